#pragma once
// The tree list's engine on a compound control of the headless screen, with trees written as text:
// "a(a1,a2(x)),b" makes a and b at the top, a1 and a2 under a, x under a2. Rows are read back the same
// way: the captions of the rows top to bottom, a group row as "[caption]".

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "ControlsFixture.h"
#include "Platform/System/Unicode.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.h"

// A host whose engine the test may choose (MakeEngine, before the host is made).
class TTestTreeListHost : public TZRLCompoundControl {
  ZRL_CLASS(TTestTreeListHost, TZRLCompoundControl)

 public:
  using TZRLCompoundControl::TZRLCompoundControl;
  static inline std::function<TOwned<TZRLTreeListSubClass>(TComponent*)> MakeEngine;

  TZRLTreeListSubClass* Engine() const { return static_cast<TZRLTreeListSubClass*>(SubClass()); }

 protected:
  TOwned<TZRLCompoundControlSubClass> CreateSubClass() override {
    if (MakeEngine) return MakeEngine(this);
    return MakeOwned<TZRLTreeListSubClass>(this);
  }
};

class TreeListEngineFixture : public ControlsFixture {
 protected:
  void TearDown() override {
    if (FHost) {
      EXPECT_FALSE(Engine()->IsUpdateLocked()) << "the engine's update lock is left taken";
      EXPECT_FALSE(Engine()->IsLongOperation()) << "a long operation is left running";
    }
    TTestTreeListHost::MakeEngine = nullptr;
    ControlsFixture::TearDown();
  }

  // The host at 200 x AHeight: rows of 20 pixels without grid lines and no column bar, so that
  // places are plain numbers.
  TZRLTreeListSubClass* Make(int32_t AHeight = 100) {
    FHost = Place<TTestTreeListHost>(TRect(0, 0, 200, AHeight));
    TZRLTreeListSubClass* engine = Engine();
    engine->BeginUpdate();
    engine->OptionsView()->SetBorders({});
    engine->OptionsView()->Columns()->SetVisible(false);
    engine->OptionsView()->Nodes()->SetGridLines({});
    engine->OptionsView()->Nodes()->SetHeight(20);
    engine->EndUpdate();
    return engine;
  }
  TZRLTreeListSubClass* Engine() const { return FHost->Engine(); }
  TZRLTreeListSubClassContentViewInfo* Content() const { return Engine()->ContentViewInfo(); }

  // Adds the tree written as text under AParent (the root when nil); every node with children
  // expanded when AExpanded.
  void AddTree(std::u16string_view AText, bool AExpanded = true, TZRLTreeListNode* AParent = nullptr) {
    TZRLTreeListNode* parent = AParent ? AParent : Engine()->RootNode();
    Engine()->BeginUpdate();
    size_t at = 0;
    AddLevel(AText, at, parent, AExpanded);
    Engine()->EndUpdate();
  }
  // The node at the path "a\a2\x" (its captions joined by "\").
  TZRLTreeListNode* Node(std::u16string_view APath) {
    TZRLTreeListNode* node = Engine()->FindByPath(APath, false, true);
    EXPECT_TRUE(node) << "no node at " << UTF8Encode(APath);
    return node;
  }
  // The rows' captions, top to bottom, group rows as "[caption]".
  std::string Rows() const {
    std::string text;
    TZRLTreeListSubClassContentViewInfo::TViewItems* rows = Content()->ViewItems();
    for (int32_t i = 0; i < rows->Count(); ++i) {
      TObject* data = rows->GetItem(i)->Data();
      text += i > 0 ? "," : "";
      if (data->InheritsFrom(TZRLTreeListGroup::StaticClass()))
        text += "[" + UTF8Encode(static_cast<TZRLTreeListGroup*>(data)->Caption()) + "]";
      else
        text += UTF8Encode(static_cast<TZRLTreeListNode*>(data)->Caption());
    }
    return text;
  }
  // The caption of a node or group, "-" for nil.
  static std::string CaptionOf(TObject* AObject) {
    if (!AObject) return "-";
    if (AObject->InheritsFrom(TZRLTreeListGroup::StaticClass()))
      return "[" + UTF8Encode(static_cast<TZRLTreeListGroup*>(AObject)->Caption()) + "]";
    return UTF8Encode(static_cast<TZRLTreeListNode*>(AObject)->Caption());
  }
  // The selection's captions in selection order.
  std::string Selected() const {
    std::string text;
    for (int32_t i = 0; i < Engine()->SelectedCount(); ++i)
      text += (i > 0 ? "," : "") + CaptionOf(Engine()->GetSelected(i));
    return text;
  }

  TTestTreeListHost* FHost = nullptr;

 private:
  static void AddLevel(std::u16string_view AText, size_t& AAt, TZRLTreeListNode* AParent, bool AExpanded) {
    while (AAt < AText.size() && AText[AAt] != u')') {
      const size_t end = AText.find_first_of(u",()", AAt);
      const std::u16string_view caption = AText.substr(AAt, end == std::u16string_view::npos ? end : end - AAt);
      TZRLTreeListNode* node = AParent->AddChild({caption});
      AAt = end == std::u16string_view::npos ? AText.size() : end;
      if (AAt < AText.size() && AText[AAt] == u'(') {
        ++AAt;
        AddLevel(AText, AAt, node, AExpanded);
        ++AAt;  // ')'
        node->SetExpanded(AExpanded);
      }
      if (AAt < AText.size() && AText[AAt] == u',') ++AAt;
    }
  }
};
