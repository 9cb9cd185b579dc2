/*
 * Turns the calls that views make into short strings, which tests compare as whole lists. The
 * designer installs itself as the current one while it lives, whereas the controller is handed to
 * views when they are created. Both lists grow until a test clears them, usually right before the
 * step it examines.
 */
#pragma once
// What views tell the world, recorded: a designer that keeps every change it hears and a controller
// that keeps every binding and refresh call.

#include <string>
#include <vector>

#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ZRL/Base/ZRL.Classes.h"

class TRecordingDesigner : public TZRLUnknownObject, public virtual IKVXDesigner {
  ZRL_CLASS(TRecordingDesigner, TZRLUnknownObject)

 public:
  TRecordingDesigner() { SetDesigner(this); }
  ~TRecordingDesigner() override { SetDesigner(nullptr); }

  // An entry is the view's name and the numeric change code, such as "a 1".
  void Changed(TKVXBaseControl* AControl, uint8_t AChange) override {
    Changes.push_back(UTF8Encode(AControl->Name()) + " " + std::to_string(AChange));
  }
  bool IsView(TKVXBaseControl* /*AControl*/) override { return false; }

  std::vector<std::string> Changes;
};

class TRecordingController : public TKVXActivityController {
  ZRL_CLASS(TRecordingController, TKVXActivityController)

 public:
  void SetBindingLink(const UnicodeString& AExpr, const UnicodeString& APrevExpr, TKVXBaseControl* AView,
                      int32_t ALinkType) override {
    // An empty expression leaves its side of ">" blank: "link 0 >b v" sets a binder, "link 0 b> v"
    // releases it.
    Calls.push_back("link " + std::to_string(ALinkType) + " " + UTF8Encode(APrevExpr) + ">" + UTF8Encode(AExpr) +
                    " " + UTF8Encode(AView->Name()));
  }
  void RefreshData(const UnicodeString& AExpr, TKVXBaseControl* AView) override {
    Calls.push_back("refresh " + UTF8Encode(AExpr) + " " + UTF8Encode(AView->Name()));
  }

  std::vector<std::string> Calls;
};
