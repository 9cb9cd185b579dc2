/*
 * Implements the class data of the fixed-metrics text measurer.
 */
#include "ViewSchemas.h"

ZRL_IMPLEMENT_CLASS(TFixedTextMeasurer)
