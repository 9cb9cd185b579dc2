// A skin-model unit reaching up into the editor.
#include "Editor/KVX.Designer.Palette.h"
