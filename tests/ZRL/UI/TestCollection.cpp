/*
 * Gives TTestCollection the class implementation its header's declaration calls for.
 */
#include "TestCollection.h"

ZRL_IMPLEMENT_CLASS(TTestCollection)
