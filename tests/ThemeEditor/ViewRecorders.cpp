/*
 * Implements the class data that the recorder header declares.
 */
#include "ViewRecorders.h"

ZRL_IMPLEMENT_CLASS(TRecordingDesigner, IKVXDesigner)
ZRL_IMPLEMENT_CLASS(TRecordingController)
