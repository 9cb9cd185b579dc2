/*
 * Gives TTestTopLevel the class implementation its header's declaration calls for.
 */
#include "TopLevelFixture.h"

ZRL_IMPLEMENT_CLASS(TTestTopLevel)
