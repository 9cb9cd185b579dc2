#pragma once
// TPersistent: objects that can copy themselves into one another (Assign / AssignTo).

#include "Platform/System/Object.h"

class TFiler;  // component streaming, where it is needed

class TPersistent : public TObject {
  ZRL_CLASS(TPersistent, TObject)

 public:
  // Copies Source into this object. The base asks Source to copy itself (AssignTo); when neither
  // side knows the other, EConvertError "Cannot assign a <source> to a <this>".
  virtual void Assign(TPersistent* ASource);
  // Copies this object into ADest; the base raises the conversion error.
  virtual void AssignTo(TPersistent* ADest);
  // The dotted path of the object within its owners ("Form1.Button1.Font").
  virtual UnicodeString GetNamePath() const;
  // The object's owner (GetOwner) for code outside the class: the object inspector walks it up to
  // the component whose components a reference may name. nil for nil.
  static TPersistent* OwnerOf(const TPersistent* AObject) { return AObject ? AObject->GetOwner() : nullptr; }

 protected:
  friend class TFiler;
  // Defines the properties the class reads and writes itself in component streams, after its
  // published ones (TFiler::DefineProperty). Overrides call the inherited one.
  virtual void DefineProperties(TFiler* /*AFiler*/) {}
  virtual TPersistent* GetOwner() const { return nullptr; }
  [[noreturn]] void AssignError(TPersistent* ASource);
};
