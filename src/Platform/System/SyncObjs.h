#pragma once
// Read-write locks behind one interface, so that a container can take either kind.

#include <mutex>
#include <shared_mutex>

#include "Platform/System/InterfacedObject.h"

class IReadWriteSync : public virtual IInterface {
  ZRL_INTERFACE_ID(IReadWriteSync, "{5F2B8A61-3C4D-4E7A-9B1F-2A6C8D0E4F13}")
 public:
  virtual void BeginRead() = 0;
  virtual void EndRead() = 0;
  // True when no other writer changed the data since this thread last held the lock; these locks
  // never let a reader turn into a writer, so it is always True.
  virtual bool BeginWrite() = 0;
  virtual void EndWrite() = 0;
};

// One exclusive lock for readers and writers alike, re-enterable by the thread that holds it.
class TSimpleRWSync : public TInterfacedObject, public virtual IReadWriteSync {
  ZRL_CLASS(TSimpleRWSync, TInterfacedObject)

 public:
  void BeginRead() override { FLock.lock(); }
  void EndRead() override { FLock.unlock(); }
  bool BeginWrite() override {
    FLock.lock();
    return true;
  }
  void EndWrite() override { FLock.unlock(); }

 private:
  std::recursive_mutex FLock;
};

// Many readers at once or one writer. Not re-enterable: a thread that holds it must not take it again.
class TMultiReadExclusiveWriteSynchronizer : public TInterfacedObject, public virtual IReadWriteSync {
  ZRL_CLASS(TMultiReadExclusiveWriteSynchronizer, TInterfacedObject)

 public:
  void BeginRead() override { FLock.lock_shared(); }
  void EndRead() override { FLock.unlock_shared(); }
  bool BeginWrite() override {
    FLock.lock();
    return true;
  }
  void EndWrite() override { FLock.unlock(); }

 private:
  std::shared_mutex FLock;
};
