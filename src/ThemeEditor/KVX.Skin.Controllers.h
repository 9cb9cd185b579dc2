#pragma once
// The design-time stand-in for the player behind one shown view tree: views register their
// bindings with it and ask it to fill them with sample data.

#include <cstdint>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"

class TKVXBaseControl;

class TKVXActivityController : public TObject {
  ZRL_CLASS(TKVXActivityController, TObject)

 public:
  TKVXActivityController() = default;

  // AView's binding of ALinkType (0 binder, 1 highlight, 2 visibility) changes from APrevExpr to
  // AExpr.
  virtual void SetBindingLink(const UnicodeString& AExpr, const UnicodeString& APrevExpr, TKVXBaseControl* AView,
                              int32_t ALinkType);
  // Fills AView from the binder named AExpr.
  virtual void RefreshData(const UnicodeString& AExpr, TKVXBaseControl* AView);
};
