#include "Platform/Graphics/Font.h"

ZRL_IMPLEMENT_CLASS(TFont)
