// A skin-model header using the UI framework.
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
