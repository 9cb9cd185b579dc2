/*
 * Puts the ZRL_IMPLEMENT_CLASS line of TControlsForm in one source file.
 */
#include "ControlsFixture.h"

ZRL_IMPLEMENT_CLASS(TControlsForm)
