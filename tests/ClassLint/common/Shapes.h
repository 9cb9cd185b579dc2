#pragma once
// Read by the class lint, never compiled: classes that list every interface they derive from.

class IInterface {
  ZRL_INTERFACE_ID(IInterface, "{00000000-0000-0000-C000-000000000046}")
};

class IDrawable : public virtual IInterface {
  ZRL_INTERFACE_ID(IDrawable, "{5A0C2E71-0B4D-4C3E-8F21-6D7E8F9A0B1C}")
};

class IResizable : public virtual IDrawable {
  ZRL_INTERFACE_ID(IResizable, "{5A0C2E71-0B4D-4C3E-8F21-6D7E8F9A0B1D}")
};

class TShape : public TObject, public virtual IDrawable {
  ZRL_CLASS(TShape, TObject)
};

// IDrawable and IInterface come listed with TShape.
class TFrame : public TShape, public virtual IResizable {
  ZRL_CLASS(TFrame, TShape)
};

template <class T>
class TShapeList : public TObject, public virtual IDrawable {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TShapeList, IInterface, IDrawable)
};
