// The inspector's drawable and skin-colour editors in the main window: a colour replaced by a
// texture is one undo step, and the inspector repaints and edits on after it, after its undo and
// after its redo (ASan watches the old drawable go); a shared colour at half opacity records the
// name and 128 in one step that one undo takes back whole.

#include <gtest/gtest.h>

#include <functional>

#include "DialogFixture.h"
#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Dialogs.Drawable.h"
#include "MainWindowFixture.h"
#include "Platform/Controls/Actions.h"
#include "Platform/System/Properties.h"
#include "Support/Bitmap32.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ColorPicker.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Images.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TabControl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"

namespace {

class DrawablePropertyEditors : public DialogDriver<MainWindowFixture> {
 protected:
  void SetUp() override {
    DialogDriver<MainWindowFixture>::SetUp();
    WriteSettings("[General]\r\nLangFile=English.lng\r\n");
  }
  TZRLObjectInspector* Inspector() const { return FWindow->ObjectInspector(); }
  // Shows AView in the inspector, as choosing it in the structure does.
  void Inspect(TKVXBaseControl* AView) {
    TZRLTreeListNode* node = FWindow->tlStructure()->RootNode()->Find(static_cast<const void*>(AView), true);
    ASSERT_NE(node, nullptr);
    FWindow->tlStructure()->SetFocusedNode(node);
    FWindow->DesignDesktop()->SetSelectedObject(AView);
    Inspector()->ReloadData();
  }
  // The inspector paints every row (each reads its property) and takes an edit of another row.
  void RepaintAndEdit(const char16_t* AOtherRow, const UnicodeString& AValue) {
    Inspector()->Invalidate();
    Pump();
    TZRLObjectInspectorNode* row = Inspector()->FindItem(AOtherRow);
    ASSERT_NE(row, nullptr);
    row->PropertyEditor()->SetValue(AValue);
    Inspector()->Invalidate();
    Pump();
  }
  // The first view of the tree, depth first, that publishes a skin colour; its property's name.
  static TKVXBaseControl* FindSkinColorView(TKVXBaseControl* AView, UnicodeString& AProperty) {
    for (PPropInfo info : GetPropList(AView))
      if (info->PropType->ClassType && info->PropType->ClassType->InheritsFrom(TKVXSkinColor::StaticClass())) {
        AProperty = info->Name;
        return AView;
      }
    for (int32_t i = 0; i < AView->ControlCount(); ++i)
      if (TKVXBaseControl* found = FindSkinColorView(AView->GetControl(i), AProperty)) return found;
    return nullptr;
  }
};

TEST_F(DrawablePropertyEditors, AColourReplacedByATextureIsOneStepAndTheInspectorGoesOn) {
  OpenWindow();
  auto* root = Cast<TKVXSkinnedSimpleControl>(FWindow->DesignDesktop()->View());
  ASSERT_NE(root, nullptr);
  Inspect(root);
  // The root's background starts as a colour.
  FWindow->DesignDesktop()->Run(MakeOwned<TKVXModifyViewDrawablePropertyCommand>(
                                    FWindow->DesignDesktop(), u"Skin",
                                    MakeOwned<TKVXColor>(Project()->Skin(), TAlphaColor(0xFF336699)).get())
                                    .release());
  Project()->History()->Clear();
  Inspector()->ReloadData();
  TZRLObjectInspectorNode* row = Inspector()->FindItem(u"Skin");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(Cast<TKVXColor>(root->Skin()), nullptr);
  EXPECT_TRUE(row->PropertyEditor()->HasData());

  OnIdleSteps({[this] {
                 auto* dialog = Active<TfrmDrawablePropertyEditor>();
                 ASSERT_NE(dialog, nullptr);
                 EXPECT_EQ(dialog->Caption(), u"Skin");
                 EXPECT_TRUE(dialog->pcpTexture()->PageVisible());  // the property has a setter
                 dialog->ShowTexturePage();
                 dialog->sisTexture()->SetImageCrop(TRect(0, 0, 12, 8));
               },
               [this] { Active<TfrmDrawablePropertyEditor>()->btnOk()->Click(); }});
  row->Edit();
  auto* texture = Cast<TKVXTexture>(root->Skin());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Place()->Value(), TRect(0, 0, 12, 8));
  EXPECT_EQ(Project()->History()->UndoActionCount(), 1);
  RepaintAndEdit(u"ActivePageIndex", u"1");

  FWindow->acUndo()->Execute();  // the page
  FWindow->acUndo()->Execute();  // the texture
  EXPECT_NE(Cast<TKVXColor>(root->Skin()), nullptr);
  Inspector()->Invalidate();
  Pump();
  FWindow->acRedo()->Execute();
  FWindow->acRedo()->Execute();
  EXPECT_NE(Cast<TKVXTexture>(root->Skin()), nullptr);
  RepaintAndEdit(u"ActivePageIndex", u"0");
  TZRLObjectInspectorNode* again = Inspector()->FindItem(u"Skin");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->PropertyEditor()->Value(), u"(" + root->Skin()->ToString() + u")");
}

// A colour's value cell shows a swatch of the colour the views paint before its text: a colour
// drawable's, a skin colour's (a shared colour resolved through the palette); a texture shows text.
TEST_F(DrawablePropertyEditors, ColoursShowASwatchBeforeTheirText) {
  OpenWindow();
  UnicodeString property;
  TKVXBaseControl* view = nullptr;
  for (const char16_t* screen : {u"main", u"playlist", u"library", u"equalizer", u"settings", u"search"}) {
    FWindow->DesignDesktop()->LoadView(screen, vlPhonePortrait);
    if (FWindow->DesignDesktop()->View() == nullptr) continue;
    view = FindSkinColorView(FWindow->DesignDesktop()->View(), property);
    if (view != nullptr) break;
  }
  ASSERT_NE(view, nullptr) << "no view with a skin colour in the template";
  TOwned<TKVXSkinColor> shared = MakeOwned<TKVXSkinColor>();
  shared->SetValue(Variant(0xFF204080u));
  Project()->Skin()->Colors()->AddOrSetValue(u"test.shared", shared.release());
  Cast<TKVXSkinColor>(GetObjectProp(view, GetPropInfo(view, property)))->SetValue(Variant(UnicodeString(u"test.shared")));
  auto* root = Cast<TKVXSkinnedSimpleControl>(FWindow->DesignDesktop()->View());
  ASSERT_NE(root, nullptr);
  const struct {
    const char* Name;
    TKVXBaseControl* View;
    UnicodeString Property;
    std::function<void()> Prepare;
    uint32_t Swatch;  // 0: no swatch
  } cases[] = {
      {"a colour drawable", root, u"Skin",
       [&] { root->SetSkin(MakeOwned<TKVXColor>(Project()->Skin(), TAlphaColor(0xFF336699)).get()); }, 0x336699},
      {"a shared skin colour", view, property, [] {}, 0x204080},
      {"a texture", root, u"Skin", [&] { root->SetSkin(MakeOwned<TKVXTexture>(Project()->Skin()).get()); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Prepare();
    Inspect(c.View);
    TZRLObjectInspectorNode* row = Inspector()->FindItem(c.Property);
    ASSERT_NE(row, nullptr);
    const IRef<IZRLPropertyEditorCustomDraw> painter = Supports<IZRLPropertyEditorCustomDraw>(row->PropertyEditor());
    ASSERT_TRUE(painter);
    TTestBitmap32 cell(200, 20, TRGBQuad{255, 255, 255, 255});
    painter->Draw(cell.Canvas(), TRect(0, 0, 200, 20), TRect(4, 0, 200, 20));
    // The swatch is 18 pixels square from the text's left; its middle holds the colour.
    const TRGBQuad middle = cell.At(13, 10);
    const uint32_t shown = uint32_t{middle.rgbRed} << 16 | uint32_t{middle.rgbGreen} << 8 | middle.rgbBlue;
    if (c.Swatch != 0)
      EXPECT_EQ(shown, c.Swatch);
    else
      EXPECT_EQ(cell.At(5, 2).rgbGreen, 255) << "a swatch's frame for a texture";
  }
}

TEST_F(DrawablePropertyEditors, CancelRecordsNothing) {
  OpenWindow();
  TKVXBaseControl* root = FWindow->DesignDesktop()->View();
  Project()->History()->Clear();
  Inspect(root);
  TZRLObjectInspectorNode* row = Inspector()->FindItem(u"Skin");
  ASSERT_NE(row, nullptr);
  OnIdleSteps({[this] { Active<TfrmDrawablePropertyEditor>()->btnCancel()->Click(); }});
  row->Edit();
  EXPECT_EQ(Project()->History()->UndoActionCount(), 0);
}

TEST_F(DrawablePropertyEditors, ASharedColourAtHalfOpacityIsOneStepWithTheNameAnd128) {
  OpenWindow();
  UnicodeString property;
  TKVXBaseControl* view = nullptr;
  // Every screen of the template until one has a view with a skin colour.
  for (const char16_t* screen : {u"main", u"playlist", u"library", u"equalizer", u"settings", u"search"}) {
    FWindow->DesignDesktop()->LoadView(screen, vlPhonePortrait);
    if (FWindow->DesignDesktop()->View() == nullptr) continue;
    view = FindSkinColorView(FWindow->DesignDesktop()->View(), property);
    if (view != nullptr) break;
  }
  ASSERT_NE(view, nullptr) << "no view with a skin colour in the template";
  TKVXSkinColor* color = Cast<TKVXSkinColor>(GetObjectProp(view, GetPropInfo(view, property)));
  ASSERT_NE(color, nullptr);
  TOwned<TKVXSkinColor> before = color->Clone();
  TOwned<TKVXSkinColor> shared = MakeOwned<TKVXSkinColor>();
  shared->SetValue(Variant(0xFF204080u));
  Project()->Skin()->Colors()->AddOrSetValue(u"test.shared", shared.release());
  Project()->History()->Clear();
  Inspect(view);
  TZRLObjectInspectorNode* row = Inspector()->FindItem(property);
  ASSERT_NE(row, nullptr);

  OnIdleSteps({[this] {
                 auto* dialog = Active<TfrmDrawablePropertyEditor>();
                 ASSERT_NE(dialog, nullptr);
                 EXPECT_FALSE(dialog->pcpTexture()->PageVisible());
                 dialog->SetValue(Variant(UnicodeString(u"test.shared")));
                 dialog->SetOpacity(128);
               },
               [this] { Active<TfrmDrawablePropertyEditor>()->btnOk()->Click(); }});
  row->Edit();
  color = Cast<TKVXSkinColor>(GetObjectProp(view, GetPropInfo(view, property)));
  EXPECT_EQ(color->Value().AsString(), u"test.shared");
  EXPECT_EQ(color->Opacity(), 128);
  ASSERT_EQ(Project()->History()->UndoActionCount(), 1);
  TWQBHistoryAction* action = Project()->History()->GetUndoAction(0);
  EXPECT_EQ(action->Commands()->Count(), 2);
  EXPECT_EQ(action->Name(), action->Commands()->GetItem(0)->Name());
  FWindow->acUndo()->Execute();
  color = Cast<TKVXSkinColor>(GetObjectProp(view, GetPropInfo(view, property)));
  // (A colour without a value comes back as the colour 0: the command reads Value.)
  EXPECT_EQ(color->ValueIsReference(), before->ValueIsReference());
  EXPECT_EQ(color->AsColor(), before->AsColor());
  EXPECT_EQ(color->Opacity(), before->Opacity());
}

}  // namespace
