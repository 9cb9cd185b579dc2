/*
 * Implements two shape classes' identities, naming the interfaces each one lists.
 */
#include "Shapes.h"

ZRL_IMPLEMENT_CLASS(TShape, IInterface, IDrawable)
ZRL_IMPLEMENT_CLASS(TFrame, IResizable)
