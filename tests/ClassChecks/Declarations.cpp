// Compiled, not run: as it stands it must compile; with each CASE_ macro defined it must not, because
// that mistake would otherwise compile and misbehave quietly.

#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Interfaces.h"

class TShape : public TObject {
  ZRL_CLASS(TShape, TObject)
};

class TOther : public TObject {
  ZRL_CLASS(TOther, TObject)
};

#if defined(CASE_MISSING_CLASS)
// Would report "TShape" and be made as one by the class registry.
class TCircle : public TShape {};
#elif defined(CASE_PARENT_SKIPPED)
// Is<TShape>() would answer False.
class TCircle : public TShape {
  ZRL_CLASS(TCircle, TObject)
};
#elif defined(CASE_PARENT_NOT_A_BASE)
class TCircle : public TShape {
  ZRL_CLASS(TCircle, TOther)
};
#elif defined(CASE_PARENT_UNDECLARED)
// TRound has no identity of its own, so TCircle's parent would be TShape's.
class TRound : public TShape {};
class TCircle : public TRound {
  ZRL_CLASS(TCircle, TRound)
};
#elif defined(CASE_ANOTHER_CLASS_NAMED)
class TCircle : public TShape {
  ZRL_CLASS(TOther, TShape)
};
#else
class TCircle : public TShape {
  ZRL_CLASS(TCircle, TShape)
};
#endif

class TCounter : public TInterfacedObject {
  ZRL_CLASS(TCounter, TInterfacedObject)
};

void Use() {
  Free(Construct<TCircle>());
  IRef<TCounter> counter = MakeCounted<TCounter>();
#if defined(CASE_COUNTED_OWNED)
  // Its last IRef would free it under the owner.
  TOwned<TCounter> owned;
#endif
}
