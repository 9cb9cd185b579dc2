// The editor's dialogs as the keyboard and the window manager close them, on the headless screen:
// Esc is the dialog's Cancel (no question, nothing recorded, even after an edit), the window's close
// button cancels an untouched dialog, and Ctrl+Enter is the OK button, refused while OK is.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Editor/KVX.Designer.Desktop.h"
#include "Editor/KVX.Dialogs.Attributes.h"
#include "Editor/KVX.Dialogs.ColorPicker.h"
#include "Editor/KVX.Dialogs.Drawable.h"
#include "Editor/KVX.Dialogs.DrawableList.h"
#include "Editor/KVX.Dialogs.Resources.h"
#include "Editor/KVX.Dialogs.Small.h"
#include "Pack/Pack.ImageEditor.h"
#include "Platform/Windows/Backend.h"
#include "ThemeEditor/KVX.Skin.Colors.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ThemeEditor/KVX.Skin.h"
#include "WindowDialogFixture.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.MessageForm.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"

namespace {

// Runs each dialog through its own modal call and boils the way it closed down to a TOutcome. A
// test calls Close, which queues idle steps and then blocks in the dialog's run; the steps act on
// the dialog from inside that loop. The cases of a test share one project, so a change left by one
// run would show in the checks of the next.
class DialogKeys : public WindowDialogFixture {
 protected:
  void SetUp() override {
    WindowDialogFixture::SetUp();
    // Drops whatever set-up may have recorded, so an undo count of 0 in a test means that the
    // dialogs added nothing.
    Project()->History()->Clear();
  }

  // What one way of closing did to a dialog: it asked a question, it stayed open, what it answered.
  struct TOutcome {
    // This flag and StayedOpen are set from later idle steps. When the dialog ends before those
    // steps get a turn, the false written here is the answer.
    bool Asked = false;
    bool StayedOpen = false;
    bool Result = true;
  };
  // Runs ARun; once its dialog shows, AEdit (when given) and then AClose run on it. Whatever is left
  // open after is ended (a question with No, the dialog with Esc, then by the driver).
  TOutcome Close(const std::function<bool()>& ARun, const std::function<void(TCustomForm*)>& AEdit,
                 const std::function<void(TCustomForm*)>& AClose) {
    TOutcome outcome;
    TCustomForm* dialog = nullptr;
    // The driver adds an empty step before these and an aborting one after them. Each step gets
    // its own idle turn, so what AClose caused can take effect before the next step looks.
    OnIdleSteps({[&] {
                   dialog = FApplication->Screen()->ActiveCustomForm();
                   // A failed ASSERT returns from this lambda alone: the edit is skipped, but the
                   // later steps still run.
                   ASSERT_NE(dialog, FWindow);
                   if (AEdit) AEdit(dialog);
                 },
                 [&] { AClose(dialog); },
                 [&] {
                   TCustomForm* active = FApplication->Screen()->ActiveCustomForm();
                   outcome.Asked = Is<TZRLMessageForm>(active);
                   // Answering No ends the question's own loop, so the next step can see whether
                   // the dialog underneath is active again.
                   if (outcome.Asked) active->SetModalResult(IDNO);
                 },
                 [&] {
                   // Only the address is compared. The dialog may be gone by now, so it must not
                   // be dereferenced here.
                   outcome.StayedOpen = FApplication->Screen()->ActiveCustomForm() == dialog;
                   // Esc goes to whatever form is active, hence the check that it is still the
                   // dialog and not the main window.
                   if (outcome.StayedOpen) FBackend->TypeKey(VK_ESCAPE);
                 },
                 [&] {
                   if (auto* question = Cast<TZRLMessageForm>(FApplication->Screen()->ActiveCustomForm()))
                     question->SetModalResult(IDNO);
                 }});
    // Blocks until the dialog ends, so the steps have to be queued before this call.
    outcome.Result = ARun();
    return outcome;
  }

  TKVXSkin* Skin() const { return Project()->Skin(); }
};

// One row of the table. Run is called two or three times (Esc untouched, Esc after the edit if
// there is one, close button), so it must be repeatable and leave no state behind.
struct TDialogCase {
  const char* Name;
  std::function<bool()> Run;
  // An edit the dialog counts as a change (nullptr: none is made).
  std::function<void(TCustomForm*)> Edit;
};

TEST_F(DialogKeys, EscCancelsEveryDialogAndTheCloseButtonEveryUntouchedOne) {
  // The objects made here outlive all the runs, and most of them are read back at the end of the
  // test to show that cancelled dialogs wrote nothing into them.
  TOwned<TKVXSmartImage> texture = MakeOwned<TKVXSmartImage>();
  texture->SetImage(TDecodedImage(16, 8, TAlphaRepresentation::Straight, u"image/png"));
  TOwned<TKVXDrawableList> list = MakeOwned<TKVXDrawableList>(Skin());
  list->Add(MakeOwned<TKVXColor>(Skin(), TAlphaColor(0xFF111111)));
  TOwned<TKVXSkinColor> color = MakeOwned<TKVXSkinColor>();
  color->SetValue(Variant(uint32_t(0xFF102030)));
  TOwned<TKVXDrawable> drawable = MakeOwned<TKVXColor>(Skin(), TAlphaColor(0xFF405060));
  uint8_t copyOptions = 0x05;
  const std::vector<TDialogCase> cases = {
      {"shared resources", [this] { return FWindow->EditResources(); },
       [&](TCustomForm* D) {
         Cast<TfrmResourceRepository>(D)->ImageEditor(TfrmResourceRepository::pgTexture)->SetPicture(texture.get());
       }},
      {"theme attributes", [this] { return TfrmThemeAttributes::Execute(Project()); },
       [](TCustomForm* D) { Cast<TfrmThemeAttributes>(D)->edName()->SetText(u"Noon"); }},
      {"skin attributes", [this] { return TfrmSkinAttributes::Execute(Project()); },
       [](TCustomForm* D) { Cast<TfrmSkinAttributes>(D)->edAuthor()->SetText(u"Someone"); }},
      {"change parent", [this] { return TfrmChangeParent::Execute(nullptr, FDesktop); }, nullptr},
      {"copy special", [&] { return TfrmCopySpecial::Execute(nullptr, copyOptions); }, nullptr},
      {"drawable list", [&] { return TfrmDrawableListEditor::Execute(u"Skins", list.get(), Project(), nullptr); },
       nullptr},
      {"binding link",
       [this] {
         TZRLObjectInspectorNode* row = FWindow->ObjectInspector()->FindItem(u"Bindings.LinkHighlight");
         // Without the row no dialog opens; returning true then fails the Result check instead of
         // dereferencing null.
         if (!row) return true;
         Supports<IZRLPropertyEditorDialog>(row->PropertyEditor())->Edit();
         // The answer is read from the label: a link that is still empty means that the edit was
         // dropped.
         return FLabel->Bindings()->LinkHighlight() != u"";
       },
       [](TCustomForm* D) { Cast<TfrmBindingLinkEditor>(D)->edLink()->SetText(u"dialogs.player.links.isPlaying"); }},
      {"colour", [&] { return TfrmColorPicker::Execute(nullptr, Project(), color.get(), Skin()->Colors(), u"Tint"); },
       nullptr},
      {"drawable", [&] { return TfrmDrawablePropertyEditor::Execute(u"Background", drawable, Project(), true); },
       nullptr},
      {"upgrade notes",
       [] {
         // This dialog gives no answer to pass on, so false is fixed and only Asked, StayedOpen
         // and the history tell anything. The same holds for the about box below.
         TfrmUpgradeNotes::Execute(nullptr, 2700, 3200);
         return false;
       },
       nullptr},
      {"about",
       [] {
         TfrmAbout::Execute(nullptr);
         return false;
       },
       nullptr},
  };
  const auto escape = [this](TCustomForm*) { FBackend->TypeKey(VK_ESCAPE); };
  const auto closeButton = [](TCustomForm* D) { BackendCloseRequested(D->Handle()); };
  TWQBHistoryManager* history = Project()->History();
  for (const TDialogCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool edited : {false, true}) {
      if (edited && !c.Edit) continue;
      SCOPED_TRACE(edited ? "after an edit" : "untouched");
      const TOutcome byEsc = Close(c.Run, edited ? c.Edit : nullptr, escape);
      EXPECT_FALSE(byEsc.Asked) << "Esc asked to save";
      EXPECT_FALSE(byEsc.StayedOpen);
      EXPECT_FALSE(byEsc.Result);
      EXPECT_EQ(history->UndoActionCount(), 0);
      // A count of 0 alone would miss an action that was begun and left open.
      EXPECT_EQ(history->CurrentAction(), nullptr);
    }
    const TOutcome byClose = Close(c.Run, nullptr, closeButton);
    EXPECT_FALSE(byClose.Asked);
    EXPECT_FALSE(byClose.StayedOpen);
    EXPECT_FALSE(byClose.Result);
    EXPECT_EQ(history->UndoActionCount(), 0);
  }
  // Checked once after all the runs, because the runs shared these objects.
  EXPECT_EQ(copyOptions, 0x05);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(color->Value().AsCardinal(), 0xFF102030u);
  EXPECT_EQ(FLabel->Bindings()->LinkHighlight(), u"");
}

TEST_F(DialogKeys, CtrlEnterIsTheOKButtonAndDoesNothingWhileItIsDisabled) {
  const auto ctrlEnter = [this](TCustomForm*) {
    // Control has to be down while Return is typed, and up again afterwards, or the Esc that Close
    // may type next would arrive as Ctrl+Esc.
    FBackend->KeyDown(VK_CONTROL);
    FBackend->TypeKey(VK_RETURN);
    FBackend->KeyUp(VK_CONTROL);
  };
  const auto rename = [](const char16_t* AName) {
    // Captures just the pointer, which is enough for the string literals passed here.
    return [AName](TCustomForm* D) { Cast<TfrmThemeAttributes>(D)->edName()->SetText(AName); };
  };
  const auto run = [this] { return TfrmThemeAttributes::Execute(Project()); };
  // An empty name disables OK: Ctrl+Enter leaves the dialog open and asks nothing.
  const TOutcome refused = Close(run, rename(u""), ctrlEnter);
  EXPECT_FALSE(refused.Asked);
  EXPECT_TRUE(refused.StayedOpen);
  // The false comes from the Esc that Close types at a dialog still open, not from Ctrl+Enter.
  EXPECT_FALSE(refused.Result);
  // A good name: OK's own path, the change recorded without a question.
  const TOutcome accepted = Close(run, rename(u"Noon"), ctrlEnter);
  EXPECT_FALSE(accepted.Asked);
  EXPECT_FALSE(accepted.StayedOpen);
  EXPECT_TRUE(accepted.Result);
  EXPECT_EQ(Skin()->Theme()->Name, u"Noon");
}

}  // namespace
