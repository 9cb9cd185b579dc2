// The drawable-list and binding editors in the main window, driven from the modal loop's idle turns:
// what each OK records (nothing without a change, one command with a new order, the compiled link),
// the list dialog's commands with a stand-in drawable editor, the binder list and the legend.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Editor/KVX.Dialogs.DrawableList.h"
#include "Platform/Controls/Menus.h"
#include "Platform/System/Properties.h"
#include "ThemeEditor/KVX.Project.Windows.h"
#include "ThemeEditor/KVX.Skin.Placement.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "WindowDialogFixture.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.GroupBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TextEdit.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.DragAndDrop.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"
#include "ZRL/UI/ZRL.UI.Controls.FormattedLabel.h"

namespace {

// Each test queues its steps with OnIdleSteps and then makes a modal call, Edit on an inspector
// row or Execute on the dialog. The queued steps run while that call is in progress: they fetch
// the active dialog, work its controls and usually close it. Control then returns to the test
// body, which compares the label's lists and links, or a list of its own, with what was expected.
// The tests share the fixture's window, label and undo history, so those that count undo steps
// clear the history after preparing their data.
class DrawableListEditors : public WindowDialogFixture {
 protected:
  void TearDown() override {
    // Goes before the base teardown because a test may have installed a handler whose lambda
    // refers to that test's local variables. Those are gone by now, so an exception reported
    // during teardown must not reach it.
    FApplication->OnException = {};
    WindowDialogFixture::TearDown();
  }

  TWQBHistoryManager* History() const { return Project()->History(); }
  // The inspector's row of the label's property at APath; its editor.
  TZRLPropertyEditor* Row(std::u16string_view APath) {
    // A missing row is reported with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. The caller then gets null and has to cope with it.
    TZRLObjectInspectorNode* row = FWindow->ObjectInspector()->FindItem(APath);
    EXPECT_NE(row, nullptr) << UTF8Encode(UnicodeString(APath));
    return row ? row->PropertyEditor() : nullptr;
  }
  // The label's text colours set to AColors without a command.
  void SetTextColors(std::initializer_list<uint32_t> AColors) {
    FLabel->TextColors()->Clear();
    for (uint32_t color : AColors) FLabel->TextColors()->Add(MakeOwned<TKVXColor>(Skin(), TAlphaColor(color)));
    // Drops whatever filling the list may have recorded, so that UndoActionCount counts only what
    // the dialog does afterwards.
    History()->Clear();
  }
  std::vector<uint32_t> TextColors() const {
    std::vector<uint32_t> colors;
    for (TKVXDrawable* item : *FLabel->TextColors())
      colors.push_back(static_cast<uint32_t>(As<TKVXColor>(item)->Value()->AsColor()));
    return colors;
  }
  TKVXSkin* Skin() const { return Project()->Skin(); }
  static std::string Texts(TZRLTreeList* AList) {
    std::string texts;
    // Reads the direct children of the root only and puts the separator before every row but the
    // first, so two rows give "a|b" and an empty list gives an empty string.
    for (int32_t i = 0; i < AList->RootNode()->ChildrenCount(); ++i)
      texts += (i ? "|" : "") + UTF8Encode(AList->RootNode()->GetChildren(i)->Caption());
    return texts;
  }
  // Enters the tree's drag-sorting target over the point (the tree's client) and drops there.
  static void DragSortTo(TZRLTreeList* ATree, const TPoint& AClient) {
    // Calls the drop target directly in the order of a real drag: enter, over, drop, leave. The
    // point is converted first because the target is given screen coordinates, and the action that
    // DoOver may change is the one handed on to DoDrop.
    auto target = MakeOwned<TZRLTreeListSubClassNodeDragSortingDropTarget>(ATree->SubClass());
    const TPoint screen = ATree->ClientToScreen(AClient);
    UnicodeString hint;
    bool allow = false;
    TZRLDropAction action = daMove;
    target->DoEnter();
    target->DoOver({}, screen, hint, allow, action);
    // Since allow starts as false, this shows that DoOver accepted the position. On failure only
    // this helper returns, without dropping, and the calling step carries on.
    ASSERT_TRUE(allow);
    target->DoDrop({}, screen, action);
    target->DoLeave();
  }

};

TEST_F(DrawableListEditors, TheRegistrationsGiveEachPropertyItsEditor) {
  const struct {
    const char16_t* Path;
    TClass Editor;
  } cases[] = {
      {u"TextColors", TKVXTextColorsPropertyEditor::StaticClass()},
      {u"Glyphs", TKVXTextureListPropertyEditor::StaticClass()},
      {u"Skins", TKVXDrawableListPropertyEditor::StaticClass()},
      {u"Bindings.Binder", TZRLPropertyEditorBinder::StaticClass()},
      {u"Bindings.LinkHighlight", TZRLPropertyEditorBindingLink::StaticClass()},
      {u"Bindings.LinkVisibility", TZRLPropertyEditorBindingLink::StaticClass()},
  };
  for (const auto& c : cases) {
    TZRLPropertyEditor* editor = Row(c.Path);
    ASSERT_NE(editor, nullptr);
    // Compares the class itself, so an editor that merely derives from the expected one would fail
    // here.
    EXPECT_EQ(editor->ClassType(), c.Editor) << UTF8Encode(c.Path);
  }
  EXPECT_TRUE(Row(u"Bindings.LinkHighlight")->Attributes().IsEmpty()) << "edited only in its dialog";
}

TEST_F(DrawableListEditors, OkWithoutAChangeRecordsNothing) {
  SetTextColors({0xFF102030, 0xFF405060});
  TfrmDrawableListEditor* dialog = nullptr;
  std::string caption, rows;
  // The steps are queued before Edit because Edit returns only once the dialog has closed. The
  // first step stores the dialog pointer that the later ones use.
  OnIdleSteps({[&] { dialog = Active<TfrmDrawableListEditor>(); },
               [&] {
                 // Caption and rows are copied out while the dialog is open; the expectations
                 // after Edit work on these copies and no longer touch the dialog.
                 caption = UTF8Encode(dialog->Caption());
                 rows = Texts(dialog->tlDrawables());
                 dialog->btnOK()->Click();
               }});
  static_cast<IZRLPropertyEditorDialog*>(As<TKVXTextColorsPropertyEditor>(Row(u"TextColors")))->Edit();
  EXPECT_EQ(caption, "Drawable List Editor - TextColors");
  EXPECT_EQ(rows, UTF8Encode(FLabel->TextColors()->GetItem(0)->ToString() + u"|" +
                             FLabel->TextColors()->GetItem(1)->ToString()));
  EXPECT_EQ(History()->UndoActionCount(), 0);
}

TEST_F(DrawableListEditors, SwappingTwoTextColoursByDragSortingRecordsOneCommandWithTheNewOrder) {
  SetTextColors({0xFF102030, 0xFF405060});
  TfrmDrawableListEditor* dialog = nullptr;
  OnIdleSteps({[&] { dialog = Active<TfrmDrawableListEditor>(); },
               [&] {
                 TZRLTreeList* tree = dialog->tlDrawables();
                 TZRLTreeListNode* second = tree->RootNode()->GetChildren(1);
                 // The simulated drop passes only a point and names no row, so the row to be moved
                 // has to come from the tree's own state. That is why the second row is both
                 // focused and selected first.
                 tree->SetFocusedNode(second);
                 second->SetSelected(true);
                 // The top edge of the first row: before it.
                 DragSortTo(tree, TPoint(20, 4));
               },
               [&] { dialog->btnOK()->Click(); }});
  static_cast<IZRLPropertyEditorDialog*>(As<TKVXTextColorsPropertyEditor>(Row(u"TextColors")))->Edit();
  EXPECT_EQ(TextColors(), (std::vector<uint32_t>{0xFF405060, 0xFF102030}));
  EXPECT_EQ(History()->UndoActionCount(), 1);
  // A single undo has to bring back the whole earlier order, which shows that the move was not
  // split into a removal and an insertion.
  FWindow->acUndo()->Execute();
  EXPECT_EQ(TextColors(), (std::vector<uint32_t>{0xFF102030, 0xFF405060}));
}

// The list dialog on its own, with a stand-in for the drawable editor that records what it was
// offered and does what the test says.
struct TOffered {
  std::vector<std::string> Classes;
  std::vector<bool> CanChangeClass;
  std::vector<std::string> Captions;
};

TEST_F(DrawableListEditors, AddMakesTheListsClassAndOffersAClassChangeOnlyInAPlainList) {
  // A list class fixes both the class of a new row and the class the editor may leave it with.
  // With a null class the new row starts as a TKVXColor and the editor is told that it may change
  // the class.
  const struct {
    const char* Name;
    TClass ListClass;
    std::string WantClass;
    bool WantCanChange;
  } cases[] = {
      {"texture list", TKVXTexture::StaticClass(), "TKVXTexture", false},
      {"text colours", TKVXColor::StaticClass(), "TKVXColor", false},
      {"plain list", nullptr, "TKVXColor", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOffered offered;
    TfrmDrawableListEditor* dialog = nullptr;
    OnIdleSteps({[&] {
                   dialog = Active<TfrmDrawableListEditor>();
                   dialog->SetDrawableEditor([&](const UnicodeString& AName, TOwned<TKVXDrawable>& ADrawable,
                                                 TKVXSkinProject* AProject, bool ACanChange) {
                     EXPECT_EQ(AProject, Project());
                     offered.Captions.push_back(UTF8Encode(AName));
                     offered.Classes.push_back(UTF8Encode(ADrawable->ClassName()));
                     offered.CanChangeClass.push_back(ACanChange);
                     // False stands for a cancelled editor, the case in which the added row might
                     // have been taken back.
                     return false;
                   });
                 },
                 [&] { dialog->miAdd()->Click(); }, [&] { dialog->btnOK()->Click(); }});
    TOwned<TKVXDrawableList> list = MakeOwned<TKVXDrawableList>(Skin());
    ASSERT_TRUE(TfrmDrawableListEditor::Execute(u"Glyphs", list.get(), Project(), c.ListClass));
    // An assertion rather than an expectation, because the lines below index element 0 of each
    // vector.
    ASSERT_EQ(offered.Classes.size(), 1u) << "Add runs Edit on the new row";
    EXPECT_EQ(offered.Classes[0], c.WantClass);
    EXPECT_EQ(offered.CanChangeClass[0], c.WantCanChange);
    EXPECT_EQ(offered.Captions[0], "Glyphs");
    // The new row stays, even though its editor was cancelled.
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(UTF8Encode(list->GetItem(0)->ClassName()), c.WantClass);
  }
}

TEST_F(DrawableListEditors, AnEditorThatReplacesTheColourByATextureLeavesTheRowWithTheTexture) {
  SetTextColors({});
  FLabel->Skins()->Clear();
  FLabel->Skins()->Add(MakeOwned<TKVXColor>(Skin(), TAlphaColor(0xFF00FF00)));
  History()->Clear();
  TfrmDrawableListEditor* dialog = nullptr;
  std::string row;
  OnIdleSteps({[&] {
                 dialog = Active<TfrmDrawableListEditor>();
                 dialog->SetDrawableEditor([](const UnicodeString&, TOwned<TKVXDrawable>& ADrawable,
                                              TKVXSkinProject* AProject, bool ACanChange) {
                   EXPECT_TRUE(ACanChange);
                   auto texture = MakeOwned<TKVXTexture>(AProject->Skin());
                   // A distinctive rectangle lets the test recognise this very value in the
                   // label's list after OK, which a default texture would not allow.
                   texture->Place()->SetValue(TRect(1, 2, 3, 4));
                   ADrawable = std::move(texture);  // the colour is freed here
                   return true;
                 });
               },
               [&] {
                 TZRLTreeList* tree = dialog->tlDrawables();
                 tree->SetFocusedNode(tree->RootNode()->GetChildren(0));
                 tree->RootNode()->GetChildren(0)->SetSelected(true);
                 dialog->miEdit()->Click();
                 // Taken right after the edit and before OK, so it shows that the row itself was
                 // refreshed from the new texture and does not still describe the freed colour.
                 row = Texts(tree);
               },
               [&] { dialog->btnOK()->Click(); }});
  static_cast<IZRLPropertyEditorDialog*>(As<TKVXDrawableListPropertyEditor>(Row(u"Skins")))->Edit();
  ASSERT_EQ(FLabel->Skins()->Count(), 1);
  auto* texture = Cast<TKVXTexture>(FLabel->Skins()->GetItem(0));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(row, UTF8Encode(texture->ToString()));
  EXPECT_EQ(texture->Place()->Value(), TRect(1, 2, 3, 4));
  EXPECT_EQ(History()->UndoActionCount(), 1);
  FWindow->acUndo()->Execute();
  ASSERT_EQ(FLabel->Skins()->Count(), 1);
  EXPECT_NE(Cast<TKVXColor>(FLabel->Skins()->GetItem(0)), nullptr);
  FWindow->acRedo()->Execute();
  EXPECT_NE(Cast<TKVXTexture>(FLabel->Skins()->GetItem(0)), nullptr);
}

TEST_F(DrawableListEditors, CloneAndDeleteOnlyWithASelection) {
  TOwned<TKVXDrawableList> list = MakeOwned<TKVXDrawableList>(Skin());
  list->Add(MakeOwned<TKVXColor>(Skin(), TAlphaColor(0xFF111111)));
  list->Add(MakeOwned<TKVXColor>(Skin(), TAlphaColor(0xFF222222)));
  // The texts are kept as strings because the second drawable is deleted during the test and could
  // not be asked for its text later.
  const UnicodeString first = list->GetItem(0)->ToString();
  const UnicodeString second = list->GetItem(1)->ToString();
  TfrmDrawableListEditor* dialog = nullptr;
  std::vector<std::string> log;
  // Condenses the dialog into one string: E, C, D and A for an enabled Edit, Clone, Delete and
  // Add, a dash for a disabled one, then the rows. With a row selected this reads "ECDA a|b",
  // without one "---A a|b".
  const auto state = [&] {
    TfrmDrawableListEditor* d = dialog;
    return std::string(d->miEdit()->Enabled() ? "E" : "-") + (d->miClone()->Enabled() ? "C" : "-") +
           (d->miDelete()->Enabled() ? "D" : "-") + (d->miAdd()->Enabled() ? "A" : "-") + " " +
           Texts(d->tlDrawables());
  };
  OnIdleSteps({[&] { dialog = Active<TfrmDrawableListEditor>(); },
               [&] {
                 log.push_back(state());
                 dialog->miClone()->Click();  // disabled: nothing
                 // Calling the method directly goes round the menu item's disabled state, so this
                 // exercises the method's own check.
                 dialog->CloneDrawable();     // no focused row: nothing
                 log.push_back(state());
                 TZRLTreeList* tree = dialog->tlDrawables();
                 tree->SetFocusedNode(tree->RootNode()->GetChildren(0));
                 tree->RootNode()->GetChildren(0)->SetSelected(true);
                 log.push_back(state());
                 dialog->miClone()->Click();
                 log.push_back(state());
                 // The old selection is cleared first so that Delete is left with exactly one
                 // selected row, the second. The rows a|b|a then become a|a.
                 tree->SelectNone();
                 tree->RootNode()->GetChildren(1)->SetSelected(true);
                 dialog->miDelete()->Click();
                 log.push_back(state());
               },
               [&] { dialog->btnOK()->Click(); }});
  ASSERT_TRUE(TfrmDrawableListEditor::Execute(u"Skins", list.get(), Project(), nullptr));
  const std::string a = UTF8Encode(first), b = UTF8Encode(second);
  EXPECT_EQ(log, (std::vector<std::string>{"---A " + a + "|" + b, "---A " + a + "|" + b, "ECDA " + a + "|" + b,
                                           "ECDA " + a + "|" + b + "|" + a, "---A " + a + "|" + a}));
  ASSERT_EQ(list->Count(), 2);
  // The second item is now the clone of the first, so it has the first one's text although the
  // original second item is gone.
  EXPECT_EQ(list->GetItem(1)->ToString(), first);
}

// The menu's keys reach it from the list: Enter edits rather than closing the dialog with OK.
TEST_F(DrawableListEditors, TheMenusKeysWorkInTheList) {
  TOwned<TKVXDrawableList> list = MakeOwned<TKVXDrawableList>(Skin());
  list->Add(MakeOwned<TKVXColor>(Skin(), TAlphaColor(0xFF102030)));
  int32_t edits = 0;
  TfrmDrawableListEditor* dialog = nullptr;
  std::vector<std::string> log;
  // Each step logs the previous key before it types the next one, which gives the loop a turn to
  // handle the key. The dialog is also compared with the active one, so a key that closed it would
  // show up as ", closed".
  const auto note = [&](const char* AKey) {
    log.push_back(std::string(AKey) + " " + std::to_string(dialog->tlDrawables()->RootNode()->ChildrenCount()) +
                  " rows, " + std::to_string(edits) + " edits" +
                  (Active<TfrmDrawableListEditor>() == dialog ? "" : ", closed"));
  };
  OnIdleSteps({[&] {
                 dialog = Active<TfrmDrawableListEditor>();
                 dialog->SetDrawableEditor([&](const UnicodeString&, TOwned<TKVXDrawable>&, TKVXSkinProject*, bool) {
                   ++edits;
                   return false;
                 });
                 // Typed keys go to the focused control, so without this they might never pass
                 // through the list.
                 dialog->tlDrawables()->SetFocus();
               },
               [&] { FBackend->TypeKey(VK_INSERT); }, [&] { note("Insert"); FBackend->TypeKey(VK_RETURN); },
               [&] {
                 note("Enter");
                 // Alt is held down around the C and released afterwards, so that the following
                 // Delete is typed without it.
                 FBackend->KeyDown(VK_MENU);
                 FBackend->TypeKey('C');
                 FBackend->KeyUp(VK_MENU);
               },
               [&] { note("Alt+C"); FBackend->TypeKey(VK_DELETE); }, [&] { note("Del"); }});
  // No step clicks OK, and the call is expected to answer false although the keys have added and
  // removed rows. From one row, Insert makes two and opens the editor, Enter opens it again, Alt+C
  // makes three without an edit, and Del leaves two.
  EXPECT_FALSE(TfrmDrawableListEditor::Execute(u"Skins", list.get(), Project(), nullptr));
  EXPECT_EQ(log, (std::vector<std::string>{"Insert 2 rows, 1 edits", "Enter 2 rows, 2 edits", "Alt+C 3 rows, 2 edits",
                                           "Del 2 rows, 2 edits"}));
}

TEST_F(DrawableListEditors, TheBinderListIsAnEmptyEntryThenTheScreensBindersInNaturalOrder) {
  TOwned<TZRLStringList> values = MakeOwned<TZRLStringList>();
  Supports<IZRLPropertyEditorValueList>(Row(u"Bindings.Binder"))->GetValues(values.get());
  std::vector<UnicodeString> binders;
  // The binders are also fetched straight from the desktop, which gives a list to check the
  // editor's values against.
  FDesktop->WindowInfo()->PopulateBinders([&](const UnicodeString& AName) { binders.push_back(AName); });
  // With at least three binders there are at least four values, so the order loop below compares
  // two pairs or more and cannot pass for want of data.
  ASSERT_GT(binders.size(), 2u);
  ASSERT_EQ(values->Count(), static_cast<int32_t>(binders.size()) + 1);
  EXPECT_EQ(values->GetString(0), u"");
  // Starts at 2 because index 0 is the empty entry; the first pair compared is values 1 and 2.
  // Equal neighbours are accepted.
  for (int32_t i = 2; i < values->Count(); ++i)
    EXPECT_LE(zrLogicalCompare(values->GetString(i - 1), values->GetString(i), true), 0) << i;
  // An index of at least 1 rules out both a binder that was not found and one matched to the empty
  // entry.
  for (const UnicodeString& binder : binders) EXPECT_GE(values->IndexOf(binder), 1) << UTF8Encode(binder);
}

// Both dialogs built and localized under a language file that records every text asked for: each
// caption a user sees is in the file (the window's "miClone" included).
TEST_F(DrawableListEditors, TheLanguageFileHoldsEveryTextOfTheDialogs) {
  // A set keeps repeated reads of a text as one entry, but a text both found and missed gives two,
  // since the flag is part of the tuple.
  std::set<std::tuple<std::string, std::string, bool>> reads;
  zrLocalization()->SetReadObserver([&reads](std::u16string_view ASection, std::u16string_view AKey, bool AFound) {
    reads.emplace(UTF8Encode(ASection), UTF8Encode(AKey), AFound);
  });
  // The captions a user sees: each menu item, button and group, by its form's section.
  std::set<std::string> wanted = {"frmThemeEditorMain/miClone"};
  std::vector<std::string> captions;
  // Runs while the form is open and gathers the keys it ought to have read. Only menu items,
  // buttons and groups are required, so other components may go without a text.
  const auto keep = [&](TCustomForm* AForm) {
    captions.push_back(UTF8Encode(AForm->Caption()));
    wanted.insert(UTF8Encode(AForm->Name() + u"/Caption"));
    for (int32_t i = 0; i < AForm->ComponentCount(); ++i) {
      TComponent* component = AForm->Components(i);
      if (Cast<TMenuItem>(component) || Cast<TZRLButton>(component) || Cast<TZRLGroupBox>(component))
        wanted.insert(UTF8Encode(AForm->Name() + u"/" + component->Name()));
    }
  };
  OnIdleSteps({[&] { keep(Active<TfrmDrawableListEditor>()); }});
  TOwned<TKVXDrawableList> list = MakeOwned<TKVXDrawableList>(Skin());
  TfrmDrawableListEditor::Execute(u"Skins", list.get(), Project(), nullptr);
  OnIdleSteps({[&] { keep(Active<TfrmBindingLinkEditor>()); }});
  Supports<IZRLPropertyEditorDialog>(Row(u"Bindings.LinkVisibility"))->Edit();
  // The observer writes into a local set, so it has to be removed before the test ends, or a later
  // read would reach a destroyed object.
  zrLocalization()->SetReadObserver(nullptr);

  EXPECT_EQ(captions, (std::vector<std::string>{"Drawable List Editor - Skins", "Binding Link Editor"}));
  // One key for the window, one caption for each of the two dialogs and nine components. The fixed
  // count catches a change in the dialogs, and also a walk that found no components and would
  // otherwise pass unnoticed.
  EXPECT_EQ(wanted.size(), 12u);
  for (const auto& [section, key, found] : reads) {
    // Erasing succeeds only for the first entry of a key. Tuples with false sort before those with
    // true, so if a text was ever missed, the miss is the entry that gets checked.
    if (wanted.erase(section + "/" + key)) {
      EXPECT_TRUE(found) << section << "/" << key;
    }
  }
  // The message is evaluated only when the expectation fails, which means the set then has a first
  // element to print.
  EXPECT_TRUE(wanted.empty()) << "never read: " << *wanted.begin();
}

class BindingLinkEditor : public DrawableListEditors {
 protected:
  // Opens the highlight link's dialog and runs ASteps on it.
  void EditHighlight(std::vector<std::function<void(TfrmBindingLinkEditor*)>> ASteps) {
    // A step of its own fetches the dialog first, because it comes into being only when Edit runs,
    // after all the steps have been built.
    std::vector<std::function<void()>> steps{[this] { FDialog = Active<TfrmBindingLinkEditor>(); }};
    // The step is captured by copy, while FDialog is read through this at the moment the step
    // runs. Passing its value here would hand over null or the pointer from an earlier call.
    for (auto& step : ASteps) steps.push_back([this, step] { step(FDialog); });
    OnIdleSteps(steps);
    Supports<IZRLPropertyEditorDialog>(Row(u"Bindings.LinkHighlight"))->Edit();
  }
  TfrmBindingLinkEditor* FDialog = nullptr;
};

TEST_F(BindingLinkEditor, TheLegendHoldsTheOperatorsThenTheScreensStates) {
  const UnicodeString legend = TfrmBindingLinkEditor::BuildLegend(FDesktop);
  // The target of each link is the exact text a click inserts, surrounding spaces included, so the
  // spaces inside the url part matter as much as the visible word.
  EXPECT_TRUE(legend.starts_with(u"[url= and ] and [/url], [url= or ] or [/url], [url= xor ] xor [/url], "
                                 u"[url= not ] not [/url], [url= () ] () [/url]\r\n\r\n"))
      << UTF8Encode(legend);
  EXPECT_NE(legend.find(u"[url=dialogs.player.links.isPlaying]dialogs.player.links.isPlaying[/url]\r\n"),
            UnicodeString::npos);
}

TEST_F(BindingLinkEditor, ALegendClickInsertsItsTextAndPutsTheCaretInsideBrackets) {
  std::string text;
  int32_t caret = -1;
  std::string after;
  EditHighlight({[&](TfrmBindingLinkEditor* D) {
                   EXPECT_EQ(D->edLink()->Text(), u"");
                   // Inserting " () " into the empty edit puts the caret at 2, after the space and
                   // the opening bracket, so the next click lands between the brackets.
                   D->lbLegend()->SubClass()->ExecuteLink(u" () ");
                   text = UTF8Encode(D->edLink()->Text());
                   caret = D->edLink()->SelStart();
                   D->lbLegend()->SubClass()->ExecuteLink(u"dialogs.player.links.isPlaying");
                   // Moves the caret out of the brackets to the end of the text. The space that
                   // ends " () " then meets the one that begins " and ", which explains the two
                   // spaces in the expected result.
                   D->edLink()->SetSelStart(static_cast<int32_t>(D->edLink()->Text().size()));
                   D->lbLegend()->SubClass()->ExecuteLink(u" and ");
                   after = UTF8Encode(D->edLink()->Text());
                 },
                 [](TfrmBindingLinkEditor* D) { D->btnCancel()->Click(); }});
  EXPECT_EQ(text, " () ");
  EXPECT_EQ(caret, 2);
  EXPECT_EQ(after, " (dialogs.player.links.isPlaying)  and ");
  EXPECT_EQ(History()->UndoActionCount(), 0);
}

TEST_F(BindingLinkEditor, ALinkThatCompilesIsStoredInItsCompiledForm) {
  History()->Clear();
  EditHighlight({[](TfrmBindingLinkEditor* D) {
                   D->edLink()->SetText(u"  dialogs.player.links.isPlaying   AND NOT(dialogs.player.links.isPaused)");
                 },
                 [](TfrmBindingLinkEditor* D) { D->btnOK()->Click(); }});
  const UnicodeString stored = FLabel->Bindings()->LinkHighlight();
  // The typed text differs from this in spacing, in the case of the operators and in where the
  // brackets stand, so a match shows that the link was written back from the compiled expression
  // and not copied from the edit.
  EXPECT_EQ(stored, u"dialogs.player.links.isPlaying and (not dialogs.player.links.isPaused)");
  // Its text form reads back as itself.
  TOwned<TKVXBindingLinkExpressionFactory> factory = MakeOwned<TKVXBindingLinkExpressionFactory>(FDesktop->Controller());
  // Compiling the stored form must reproduce it exactly; otherwise opening the dialog and pressing
  // OK could look like a change, which the next step checks through the undo count.
  EXPECT_EQ(factory->Compile(stored, false)->ToString(), stored);
  EXPECT_EQ(History()->UndoActionCount(), 1);
  // OK again without a change records nothing; an emptied link is recorded.
  EditHighlight({[](TfrmBindingLinkEditor* D) { D->btnOK()->Click(); }});
  EXPECT_EQ(History()->UndoActionCount(), 1);
  // An empty link is valid input and removes the binding, so it counts as a change and becomes the
  // second undo step.
  EditHighlight({[](TfrmBindingLinkEditor* D) { D->edLink()->SetText(u""); },
                 [](TfrmBindingLinkEditor* D) { D->btnOK()->Click(); }});
  EXPECT_EQ(FLabel->Bindings()->LinkHighlight(), u"");
  EXPECT_EQ(History()->UndoActionCount(), 2);
  FWindow->acUndo()->Execute();
  EXPECT_EQ(FLabel->Bindings()->LinkHighlight(), stored);
}

TEST_F(BindingLinkEditor, ALinkThatDoesNotCompileShowsTheFactorysErrorAndRecordsNothing) {
  History()->Clear();
  std::vector<std::string> errors;
  FApplication->OnException = TExceptionEvent::FromCallable(
      [&](TObject*, const std::exception& E) { errors.push_back(E.what()); });
  bool stillOpen = false;
  const struct {
    const char16_t* Text;
    std::string Error;
  } cases[] = {
      {u"dialogs.player.links.isPlaying and", "Syntax Error: function \"and\" has too small arguments"},
      {u"noSuchState", "The noSuchState is invalid variable"},
      {u"(dialogs.player.links.isPlaying", "Syntax Error: unequal brackets"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Text));
    // Emptied for each case so that the size check below counts only the errors of the current
    // text.
    errors.clear();
    EditHighlight({[&](TfrmBindingLinkEditor* D) { D->edLink()->SetText(c.Text); },
                   [this](TfrmBindingLinkEditor* D) {
                     // As the loop does with what a clicked button raises.
                     try {
                       // OK is expected to throw here. The exception is caught inside the step and
                       // passed to the application, whose OnException handler above collects the
                       // message.
                       D->btnOK()->Click();
                     } catch (...) {
                       FApplication->HandleException(D);
                     }
                   },
                   [&](TfrmBindingLinkEditor* D) {
                     stillOpen = Active<TfrmBindingLinkEditor>() == D;
                     // The failed OK leaves the dialog open, so it has to be cancelled for Edit to
                     // return and the next case to start.
                     D->btnCancel()->Click();
                   }});
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.Error);
    EXPECT_EQ(FLabel->Bindings()->LinkHighlight(), u"");
    EXPECT_EQ(History()->UndoActionCount(), 0);
  }
}

}  // namespace
