#pragma once
// The UI framework reaching up into the UI controls built on it.
#include "ZRL/UI/Controls/ZRL.UI.Controls.Bevel.h"
