/*
 * Holds just the two locks' class macros; their methods are inline.
 */
#include "Platform/System/SyncObjs.h"

ZRL_IMPLEMENT_CLASS(TSimpleRWSync, IReadWriteSync)
ZRL_IMPLEMENT_CLASS(TMultiReadExclusiveWriteSynchronizer, IReadWriteSync)
