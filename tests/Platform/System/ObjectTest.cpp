#include <gtest/gtest.h>

#include "Platform/System/Interfaces.h"
#include "Platform/System/Exceptions.h"

namespace {
class IGreeter : public virtual IInterface {
  ZRL_INTERFACE_ID("{A1B2C3D4-0001-0002-0003-000000000001}")
 public:
  virtual UnicodeString Greet() = 0;
};

class TBase : public TObject {
  ZRL_CLASS(TBase, TObject)
};
ZRL_IMPLEMENT_CLASS(TBase)
}  // namespace

TEST(ObjectModel, Smoke) {
  TOwned<TBase> b = MakeOwned<TBase>();
  EXPECT_EQ(b->ClassName(), u"TBase");
  EXPECT_TRUE(b->InheritsFrom(TObject::StaticClass()));
  EXPECT_FALSE(Supports<IGreeter>(b.get()));
}
