// The main window: start-up, the project's life (asking before unsaved work is lost, opening,
// saving, a project that does not open), the title, the settings and a drop.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Editor/KVX.Designer.Commands.h"
#include "MainWindowFixture.h"
#include "Support/Environment.h"
#include "ZRL/Graphics/ZRL.Graphics.Text.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/Windows/FirstFrame.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ObjectInspector.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.TreeList.SubClass.ViewInfo.h"
#include "ZRL/UI/ZRL.UI.Controls.Buttons.h"

ZRL_IMPLEMENT_CLASS(TTestMainWindow)

namespace {

const UnicodeString kTitle = u"Tavu for Android v3.20 - Skin Editor - ";

class MainWindow : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    WriteSettings("[General]\r\nLangFile=English.lng\r\n");
  }
  // The first label of AView's tree, depth first.
  static TKVXSkinnedLabel* FindLabel(TKVXBaseControl* AView) {
    if (auto* label = Cast<TKVXSkinnedLabel>(AView)) return label;
    for (int32_t i = 0; i < AView->ControlCount(); ++i)
      if (TKVXSkinnedLabel* label = FindLabel(AView->GetControl(i))) return label;
    return nullptr;
  }
  static TRect Common(const TRect& A, const TRect& B) {
    return TRect(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                 std::min(A.Bottom, B.Bottom));
  }
  // A file whose bytes are not a project.
  UnicodeString WriteCorrupt(const std::string& AName) {
    std::ofstream(FFolder.Path() / AName, std::ios::binary) << "PK\x03\x04 not a project at all";
    return FFolder.File(UTF8ToString(AName));
  }
};

TEST_F(MainWindow, StartsWithTheTemplateUnderItsTitle) {
  OpenWindow();
  EXPECT_TRUE(Project()->Loaded());
  EXPECT_EQ(Project()->FileName(), u"");
  EXPECT_EQ(FWindow->Caption(), kTitle + u"NewProject");
  EXPECT_TRUE(FWindow->Questions.empty());
  EXPECT_TRUE(FWindow->Errors.empty());
  // The main screen is shown, and a freshly opened project has nothing to undo.
  ASSERT_NE(FWindow->DesignDesktop()->View(), nullptr);
  EXPECT_EQ(FWindow->cbViews()->SelectedItem()->Text(), u"main");
  EXPECT_FALSE(Project()->History()->CanUndo());
  EXPECT_FALSE(Project()->Modified());
  EXPECT_GT(FWindow->tlStructure()->RootNode()->ChildrenCount(), 0);
  // No tool bar button starts with the focus, which draws it active as if pressed.
  for (const char16_t* name : {u"btnNew", u"btnOpen", u"btnSave", u"btnResources", u"btnParameters", u"btnThemes"}) {
    auto* button = Cast<TZRLButton>(FWindow->FindComponent(name));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->Focused()) << Narrow(name);
  }
}

// What the first frame does not need (the input method, the survey of the installed fonts) runs at
// the loop's first wait after that frame, which shows the project's main screen already.
TEST_F(MainWindow, TheWorkAfterTheFirstFrameFindsTheMainScreenShown) {
  bool ran = false, shown = false;
  RunAfterFirstFrame(
      [&] {
        ran = true;
        shown = FWindow != nullptr && FWindow->DesignDesktop()->View() != nullptr;
        if (FWindow != nullptr) PostMessage(FWindow->Handle(), WM_NULL, 0, 0);  // wakes the loop
      },
      this);
  OpenWindow();
  while (!ran) FApplication->HandleMessage();
  EXPECT_TRUE(shown);
}

// The tool bar and the device frame take the editor's own colours, which follow night mode: white
// and FF222222 by day, FF262626 and black by night.
TEST_F(MainWindow, TheToolbarAndTheDeviceFrameFollowNightMode) {
  OpenWindow();
  const struct {
    uint8_t NightMode;
    uint32_t Toolbar;
    uint32_t Frame;
  } cases[] = {{2, 0xFF262626u, 0xFF000000u}, {1, 0xFFFFFFFFu, 0xFF222222u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.NightMode));
    TZRLApplication::SetNightMode(c.NightMode);
    EXPECT_EQ(FWindow->pnlToolbar()->Style()->ColorContent1()->GetValue(), TAlphaColor{c.Toolbar});
    EXPECT_EQ(FWindow->pnlToolbar()->Style()->ColorBorder1()->GetValue(), TAlphaColor{c.Toolbar});
    EXPECT_EQ(FWindow->DesignDesktop()->Style()->ColorDeviceFrame()->GetValue(), TAlphaColor{c.Frame});
  }
  TZRLApplication::SetNightMode(0);
}

// At night the device's frame is black, as many a status bar is: a line round the screen keeps
// its edge in sight. By day the frame needs none.
TEST_F(MainWindow, AtNightALineMarksTheDevicesScreenEdge) {
  OpenWindow();
  TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
  desktop->SetZoom(100);
  const TScopeExit day([] { TZRLApplication::SetNightMode(0); });
  for (const uint8_t nightMode : {uint8_t{1}, uint8_t{2}}) {
    SCOPED_TRACE(static_cast<int>(nightMode));
    TZRLApplication::SetNightMode(nightMode);
    desktop->Invalidate();
    Pump();
    int32_t edge = 0;
    for (int32_t y = 0; y < desktop->Height(); ++y)
      for (int32_t x = 0; x < desktop->Width(); ++x) {
        const TPoint at = FWindow->ScreenToClient(desktop->ClientToScreen(TPoint(x, y)));
        if ((FBackend->WindowPixel(FWindow->Handle(), at.X, at.Y) & 0xFFFFFFu) == 0x6E6E6Eu) ++edge;
      }
    if (nightMode == 2)
      EXPECT_GT(edge, 200);
    else
      EXPECT_EQ(edge, 0);
  }
}

// Which project the first message opens: the command line's, else the last one, else the
// template; one that does not open leaves the template, its error shown, and is not kept as the last.
TEST_F(MainWindow, StartUpPrecedence) {
  const UnicodeString first = CopyTemplate("first.tvsk");
  const UnicodeString last = CopyTemplate("last.tvsk");
  const UnicodeString corrupt = WriteCorrupt("corrupt.tvsk");
  const struct {
    const char* Name;
    std::vector<UnicodeString> Arguments;
    UnicodeString LastProject;
    UnicodeString Expected;  // the file name afterwards
    bool Error;
    bool Recent;  // the file joined the recent list
  } cases[] = {
      {"command line over the last project", {first}, last, first, false, true},
      {"the last project", {}, last, last, false, false},
      {"no last project", {}, u"", u"", false, false},
      {"a missing last project", {}, FFolder.File(u"gone.tvsk"), u"", false, false},
      {"a corrupt last project", {}, corrupt, u"", true, false},
      {"a corrupt project on the command line", {corrupt}, u"", u"", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteSettings("[General]\r\nLangFile=English.lng\r\nLastProject=" + Narrow(c.LastProject) + "\r\n");
    OpenWindow(c.Arguments);
    EXPECT_TRUE(Project()->Loaded());
    EXPECT_EQ(Project()->FileName(), c.Expected);
    EXPECT_EQ(FWindow->Errors.size(), c.Error ? 1u : 0u);
    EXPECT_FALSE(Project()->Modified());
    CloseWindow();
    TOwned<TZRLIniFile> settings = MakeOwned<TZRLIniFile>(FFolder.File(u"ThemeEditor.ini"), false);
    EXPECT_EQ(settings->ReadString(u"General", u"LastProject", u""), c.Expected);
    // The last project opened at start-up does not join the recent list; one named on the command
    // line does, unless it failed.
    const UnicodeString recent = settings->GetSectionData(u"RecentProjects");
    EXPECT_EQ(recent, c.Recent ? c.Expected + u"\r\n" : UnicodeString()) << Narrow(recent);
  }
}

TEST_F(MainWindow, TheTitleFollowsNewEditSaveAndSaveAs) {
  OpenWindow();
  Project()->SetModified(true);
  EXPECT_EQ(FWindow->Caption(), kTitle + u"NewProject*");
  const UnicodeString file = FFolder.File(u"saved.tvsk");
  FChosen = {file};
  FWindow->acSave()->Execute();
  EXPECT_EQ(FChooserRuns, std::vector<std::string>{"save"});
  EXPECT_EQ(FWindow->Caption(), kTitle + file);
  EXPECT_TRUE(std::filesystem::exists(FFolder.Path() / "saved.tvsk"));
  // Save As under another name, unmodified: the title follows all the same.
  const UnicodeString other = FFolder.File(u"other.tvsk");
  FChosen = {other};
  FWindow->acSaveAs()->Execute();
  EXPECT_EQ(FWindow->Caption(), kTitle + other);
  EXPECT_EQ(FWindow->RecentProjects()->LastAdded(), other);
  Project()->SetModified(true);
  EXPECT_EQ(FWindow->Caption(), kTitle + other + u"*");
  FWindow->Answers = {IDNO};
  FWindow->acNew()->Execute();
  EXPECT_EQ(FWindow->Caption(), kTitle + u"NewProject");
}

// Everything that closes the project asks first when it is modified: Cancel keeps it; Yes saves
// (asking for a name when it has none) and goes on only when the save took; No goes on.
TEST_F(MainWindow, QuerySaveChangesAsATable) {
  enum TPath { pClose, pNew, pOpen, pDrop };
  enum TSave { sNone, sSaveAsCancelled, sSaveFails, sSaves };
  const struct {
    bool Modified;
    int32_t Answer;  // 0: no question expected
    bool HasFileName;
    TSave Save;
    bool GoesOn;
  } rows[] = {
      {false, 0, false, sNone, true},
      {false, 0, true, sNone, true},
      {true, IDNO, false, sNone, true},
      {true, IDNO, true, sNone, true},
      {true, IDCANCEL, false, sNone, false},
      {true, IDCANCEL, true, sNone, false},
      {true, IDYES, false, sSaveAsCancelled, false},
      {true, IDYES, false, sSaves, true},
      {true, IDYES, true, sSaves, true},
      {true, IDYES, true, sSaveFails, false},
  };
  const UnicodeString target = CopyTemplate("target.tvsk");
  OpenWindow();
  for (const TPath path : {pClose, pNew, pOpen, pDrop}) {
    for (size_t r = 0; r < std::size(rows); ++r) {
      const auto& row = rows[r];
      SCOPED_TRACE("path " + std::to_string(path) + ", row " + std::to_string(r));
      // The project as the row has it.
      FChosen.clear();
      FChooserRuns.clear();
      FWindow->Answers.clear();
      FWindow->Questions.clear();
      FWindow->Errors.clear();
      std::filesystem::remove_all(FFolder.Path() / "named.tvsk");
      FWindow->acNew()->Execute();
      FWindow->Questions.clear();
      const UnicodeString named = FFolder.File(u"named.tvsk");
      if (row.HasFileName) Project()->Save(named);
      if (row.Save == sSaveFails) {
        // A folder where the file was: the save cannot replace it.
        std::filesystem::remove(FFolder.Path() / "named.tvsk");
        std::filesystem::create_directory(FFolder.Path() / "named.tvsk");
      }
      Project()->SetModified(row.Modified);
      if (row.Answer != 0) FWindow->Answers = {row.Answer};
      if (row.Save == sSaveAsCancelled) FChosen.push_back(u"");
      if (row.Save == sSaves && !row.HasFileName) FChosen.push_back(FFolder.File(u"chosen.tvsk"));
      const bool opens = path == pOpen;
      if (opens) FChosen.push_back(target);

      const UnicodeString before = Project()->FileName();
      bool wentOn = false;
      switch (path) {
        case pClose: wentOn = FWindow->CloseQuery(); break;
        case pNew:
        case pOpen:
        case pDrop:
          if (path == pNew) FWindow->acNew()->Execute();
          if (path == pOpen) FWindow->acOpen()->Execute();
          if (path == pDrop) FWindow->OpenDroppedFiles({target});
          wentOn = path == pNew ? Project()->FileName().empty() && !Project()->Modified()
                                : Project()->FileName() == target;
          break;
      }
      EXPECT_EQ(FWindow->Questions.size(), row.Answer != 0 ? 1u : 0u);
      EXPECT_EQ(wentOn, row.GoesOn);
      EXPECT_EQ(FWindow->Errors.size(), row.Save == sSaveFails ? 1u : 0u);
      if (!row.GoesOn) {
        EXPECT_EQ(Project()->FileName(), before);
        EXPECT_TRUE(Project()->Modified());
        // Cancel opens no chooser for Open.
        if (opens && row.Answer == IDCANCEL) {
          EXPECT_TRUE(FChooserRuns.empty());
        }
      }
      FWindow->Answers.clear();
      Project()->SetModified(false);
    }
  }
}

// A project that does not open: the template in its place under no name, the file untouched and
// kept out of the recent list; Save then asks for a name.
TEST_F(MainWindow, AProjectThatFailsToOpenIsNeverWritten) {
  OpenWindow();
  const UnicodeString corrupt = WriteCorrupt("corrupt.tvsk");
  const std::string bytes = ReadFile(FFolder.Path() / "corrupt.tvsk");
  EXPECT_ANY_THROW(FWindow->OpenProject(corrupt));
  EXPECT_TRUE(Project()->Loaded());
  EXPECT_EQ(Project()->FileName(), u"");
  EXPECT_EQ(FWindow->RecentProjects()->Items()->Count(), 0);
  Project()->SetModified(true);
  FChosen = {u""};
  FWindow->acSave()->Execute();
  EXPECT_EQ(FChooserRuns, std::vector<std::string>{"save"});
  EXPECT_EQ(ReadFile(FFolder.Path() / "corrupt.tvsk"), bytes);
}

// The error for a project that does not open names the file, then the cause, at start-up and when
// opened later; a cause that names the file already (the system's) is not wrapped again. Another
// kind of file is told apart from a project cut short.
TEST_F(MainWindow, AProjectThatFailsToOpenIsNamedWithItsCause) {
  auto write = [this](const std::string& AName, const std::string& ABytes) {
    std::ofstream(FFolder.Path() / AName, std::ios::binary) << ABytes;
    return FFolder.File(UTF8ToString(AName));
  };
  const std::string project = ReadFile(UTF8Encode(zrGetApplicationDir()) + "Data/Template.tvsk");
  const UnicodeString noSkin = FFolder.File(u"no-skin.tvsk");
  {
    TOwned<TKVXSkinProject> skin = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
    skin->New();
    skin->Skin()->Files()->Remove(u"skin.xml");
    TOwned<TFileStream> file = MakeOwned<TFileStream>(noSkin, fmCreate);
    skin->Skin()->Files()->SaveToStream(file.get());
  }
  std::filesystem::create_directory(FFolder.Path() / "folder.tvsk");
  const char* const notAProject = "Cannot open the project \"%s\". The file is not a skin project.";
  const char* const cutShort =
      "Cannot open the project \"%s\". The project file is damaged or incomplete: its table of contents is missing.";
  const struct {
    const char* Name;
    UnicodeString File;
    UnicodeString Expected;  // the whole message, with the file's name in place of %s
  } cases[] = {
      {"text", write("notes.tvsk", "Notes on the skin, not the skin."), UTF8ToString(notAProject)},
      {"empty", write("empty.tvsk", ""),
       u"Cannot open the project \"%s\". The file is not a skin project: it is empty."},
      {"cut in half", write("half.tvsk", project.substr(0, project.size() / 2)), UTF8ToString(cutShort)},
      {"a header and garbage", write("garbage.tvsk", "PK\x03\x04 not a project at all"), UTF8ToString(cutShort)},
      {"no skin.xml", noSkin, u"Cannot open the project \"%s\". The file is not a skin project: it holds no skin.xml."},
      {"a folder", FFolder.File(u"folder.tvsk"), u"Cannot open file \"%s\". Is a directory"},
      {"no file", FFolder.File(u"missing.tvsk"), u"Cannot open file \"%s\". No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UnicodeString expected = Format(c.Expected, {c.File});
    OpenWindow({c.File});
    ASSERT_EQ(FWindow->Errors.size(), 1u);
    EXPECT_EQ(FWindow->Errors[0], expected);
    // Opened from the window, the same message reaches the handler that shows it.
    try {
      FWindow->OpenProject(c.File);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& E) {
      const UnicodeString shown = TZRLExceptionMessageDialog::MessageOf(E);
      EXPECT_EQ(shown, FWindow->Errors[0]);
      // The file is named once.
      EXPECT_EQ(shown.find(c.File), shown.rfind(c.File)) << Narrow(shown);
    }
    EXPECT_EQ(Project()->FileName(), u"");
    CloseWindow();
  }
}

// A project whose XML entries were read past syntax errors opens with one message naming them,
// also as the last project at start-up.
TEST_F(MainWindow, RecoveredEntriesAreNamedOnceWhenTheProjectOpens) {
  const UnicodeString file = FFolder.File(u"recovered.tvsk");
  {
    TOwned<TKVXSkinProject> project = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
    project->New();
    const std::string broken = "<extra><a></extra>";
    TMemoryStream* stream = project->Skin()->Files()->Get(u"views\\extra.xml", true);
    stream->WriteBuffer(broken.data(), static_cast<int64_t>(broken.size()));
    project->Save(file);
  }
  WriteSettings("[General]\r\nLangFile=English.lng\r\nLastProject=" + Narrow(file) + "\r\n");
  OpenWindow();
  EXPECT_EQ(Project()->FileName(), file);
  ASSERT_EQ(FWindow->Errors.size(), 1u);
  // Named as the project's archive names it.
  EXPECT_NE(FWindow->Errors[0].find(u"\nviews/extra.xml"), UnicodeString::npos) << Narrow(FWindow->Errors[0]);
  FWindow->Errors.clear();
  FWindow->OpenProject(file);
  EXPECT_EQ(FWindow->Errors.size(), 1u);
}

TEST_F(MainWindow, ADropOpensTheFirstProjectAndIgnoresOtherFiles) {
  OpenWindow();
  const UnicodeString project = CopyTemplate("dropped.TVSK");
  std::ofstream(FFolder.Path() / "notes.txt") << "text";
  FWindow->OpenDroppedFiles({FFolder.File(u"notes.txt")});
  EXPECT_EQ(Project()->FileName(), u"");
  FWindow->OpenDroppedFiles({FFolder.File(u"notes.txt"), project});
  EXPECT_EQ(Project()->FileName(), project);
}

// ApplyViewChanges closes its action also when the view's save raises: later commands are steps
// of their own, not swallowed by a forgotten action.
TEST_F(MainWindow, AViewSaveThatRaisesLeavesNoActionOpen) {
  OpenWindow();
  TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
  desktop->SetProject(nullptr);  // the view stays; its save now raises
  EXPECT_ANY_THROW(FWindow->ApplyViewChanges());
  EXPECT_EQ(Project()->History()->CurrentAction(), nullptr);
  desktop->SetProject(Project());
}

// While an action is open (a drag holds one) undo and redo wait: the history's older steps are not
// undone under it.
TEST_F(MainWindow, UndoAndRedoWaitForAnOpenAction) {
  OpenWindow();
  TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
  auto* view = Cast<TKVXBaseControl>(desktop->View()->GetControl(0));
  desktop->SetSelectedObject(view);
  desktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(desktop, u"Description", Variant(u"first")).release());
  ASSERT_EQ(Project()->History()->UndoActionCount(), 1);
  Project()->History()->BeginAction(TWQBHistoryAction::StaticClass());
  FWindow->acUndo()->Execute();
  EXPECT_EQ(view->Description(), u"first");
  Project()->History()->EndAction(true);
  FWindow->acUndo()->Execute();
  EXPECT_NE(view->Description(), u"first");
  FWindow->acRedo()->Execute();
  EXPECT_EQ(view->Description(), u"first");
}

// An inspector edit is a command run through the desktop, never a direct write: undo gives the
// old value back exactly.
TEST_F(MainWindow, AnInspectorEditIsRecordedAndUndone) {
  OpenWindow();
  TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
  TKVXSkinnedLabel* label = FindLabel(desktop->View());
  ASSERT_NE(label, nullptr);
  desktop->SetSelectedObject(label);
  label->TextColorDisabled()->SetValue(Variant(static_cast<uint32_t>(0xFF102030u)));
  Project()->History()->Clear();
  Project()->SetModified(false);
  bool allow = true;
  FWindow->RecordPropertyChange(u"TextColorDisabled.Value", Variant(static_cast<uint32_t>(0x80FFFFFFu)), false, allow);
  EXPECT_FALSE(allow);
  EXPECT_EQ(label->TextColorDisabled()->AsColor(), TAlphaColor(0x80FFFFFFu));
  EXPECT_EQ(Project()->History()->UndoActionCount(), 1);
  EXPECT_TRUE(Project()->Modified());
  EXPECT_EQ(FWindow->Caption().back(), u'*');
  FWindow->acUndo()->Execute();
  EXPECT_EQ(label->TextColorDisabled()->AsColor(), TAlphaColor(0xFF102030u));
}

// The structure follows the views without being filled again: a property edit, the history's news
// and the edit's undo leave its rows as they were; Undo and Redo are enabled as the history allows.
TEST_F(MainWindow, TheStructureKeepsItsRowsThroughAPropertyEditAndItsUndo) {
  OpenWindow();
  TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
  desktop->SetSelectedObject(FindLabel(desktop->View()));
  TZRLTreeListNode* top = FWindow->tlStructure()->RootNode()->GetChildren(0);
  desktop->Run(MakeOwned<TKVXModifyViewPropertyCommand>(desktop, u"TextColorDisabled.Value",
                                                        Variant(static_cast<uint32_t>(0x80FFFFFFu)))
                   .release());
  FWindow->OnHistoryChanged();
  EXPECT_EQ(FWindow->tlStructure()->RootNode()->GetChildren(0), top);
  EXPECT_TRUE(FWindow->acUndo()->Enabled());
  FWindow->acUndo()->Execute();
  EXPECT_EQ(FWindow->tlStructure()->RootNode()->GetChildren(0), top);
  EXPECT_FALSE(FWindow->acUndo()->Enabled());
  EXPECT_TRUE(FWindow->acRedo()->Enabled());
}

// An edit repaints the inspector's rows whose text changed, and no others.
TEST_F(MainWindow, AnEditRepaintsTheInspectorRowThatChangedOnly) {
  OpenWindow();
  TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
  TKVXSkinnedLabel* label = FindLabel(desktop->View());
  ASSERT_NE(label, nullptr);
  desktop->SetSelectedObject(label);
  TZRLObjectInspector* inspector = FWindow->ObjectInspector();
  TZRLObjectInspectorNode* row = inspector->FindItem(u"TextSize");
  ASSERT_NE(row, nullptr);
  inspector->SetFocusedNode(row);  // scrolled into view
  Pump();
  const HWND handle = inspector->Control()->Handle();
  const TZRLTreeListSubClassContentCell* cell = inspector->Inspector()->ContentViewInfo()->FindViewItem(row);
  ASSERT_NE(cell, nullptr);
  const TRect shown = Common(cell->Bounds(), inspector->Control()->ClientRect());
  ASSERT_FALSE(shown.IsEmpty());
  ValidateRect(handle, nullptr);
  bool allow = true;
  FWindow->RecordPropertyChange(u"TextSize", Variant(label->TextSize() + 3), false, allow);
  TRect update;
  ASSERT_TRUE(GetUpdateRect(handle, &update, false)) << "the changed row was not repainted";
  EXPECT_EQ(update, shown);

  // Nothing changed, nothing repainted: the history's news reads every row again.
  Pump();
  ValidateRect(handle, nullptr);
  FWindow->OnHistoryChanged();
  EXPECT_FALSE(GetUpdateRect(handle, &update, false));
}

// A property edit keeps the structure tree as it was painted (a renamed view repaints its row
// alone), and the history list paints the new step's row and the row that was the current state.
TEST_F(MainWindow, AnEditRepaintsNoStructureRowAndTheNewHistoryRow) {
  OpenWindow();
  TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
  TKVXSkinnedLabel* label = FindLabel(desktop->View());
  ASSERT_NE(label, nullptr);
  desktop->SetSelectedObject(label);
  TZRLTreeList* structure = FWindow->tlStructure();
  TZRLTreeList* history = FWindow->tlHistory();
  // The label's row in view.
  TZRLTreeListNode* labelRow = structure->RootNode()->Find(static_cast<const void*>(label), true);
  ASSERT_NE(labelRow, nullptr);
  structure->SetFocusedNode(labelRow);
  Pump();
  const auto rowBounds = [](TZRLTreeList* AList, TZRLTreeListNode* ARow) {
    const TZRLTreeListSubClassContentCell* cell = AList->SubClass()->ContentViewInfo()->FindViewItem(ARow);
    return cell != nullptr ? cell->Bounds() : TRect();
  };
  const auto edit = [&](std::u16string_view APath, const Variant& AValue) {
    Pump();
    ValidateRect(structure->Handle(), nullptr);
    ValidateRect(history->Handle(), nullptr);
    bool allow = true;
    FWindow->RecordPropertyChange(UnicodeString(APath), AValue, false, allow);
  };
  TRect update;
  // Edits of different properties, each a step of its own.
  const std::pair<std::u16string_view, Variant> edits[] = {
      {u"TextSize", Variant(label->TextSize() + 3)},
      {u"PlaceInfo.Margins.Top", Variant(label->PlaceInfo()->Margins()->Top() + 4)},
      {u"TextColorDisabled.Value", Variant(static_cast<uint32_t>(0x80FFFFFFu))},
  };
  for (const auto& [path, value] : edits) {
    SCOPED_TRACE(UTF8Encode(path));
    const int32_t steps = Project()->History()->UndoActionCount();
    edit(path, value);
    ASSERT_EQ(Project()->History()->UndoActionCount(), steps + 1);
    EXPECT_FALSE(GetUpdateRect(structure->Handle(), &update, false)) << "structure repainted at " << update.Left
                                                                      << "," << update.Top;
    TZRLTreeListNodeList* rows = history->RootNode()->SubNodes();
    ASSERT_GE(rows->Count(), 2);
    const TRect before = rowBounds(history, rows->GetItem(rows->Count() - 2));
    const TRect added = rowBounds(history, rows->Last());
    ASSERT_FALSE(added.IsEmpty());
    ASSERT_TRUE(GetUpdateRect(history->Handle(), &update, false));
    EXPECT_EQ(update, TRect(before.Left, before.Top, added.Right, added.Bottom));
  }

  edit(u"Description", Variant(UnicodeString(u"renamed")));
  ASSERT_TRUE(GetUpdateRect(structure->Handle(), &update, false));
  EXPECT_EQ(update, rowBounds(structure, labelRow));

  // An undo greys the step's row and moves the current picture to the row above: those two.
  Pump();
  ValidateRect(history->Handle(), nullptr);
  FWindow->acUndo()->Execute();
  TZRLTreeListNodeList* rows = history->RootNode()->SubNodes();
  const TRect current = rowBounds(history, rows->GetItem(rows->Count() - 2));
  const TRect undone = rowBounds(history, rows->Last());
  ASSERT_TRUE(GetUpdateRect(history->Handle(), &update, false));
  EXPECT_EQ(update, TRect(current.Left, current.Top, undone.Right, undone.Bottom));
}

// A view's property edit repaints what the view reported (its rectangle with the selection frame
// round it), not the whole desktop; an undo, which may bring back other views, repaints it whole.
TEST_F(MainWindow, AViewEditRepaintsTheViewNotTheDesktop) {
  OpenWindow();
  TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
  TDesignDesktopSubClassViewInfo* viewInfo = desktop->SubClass()->ViewInfo();
  const TRect client = desktop->ClientRect();
  // A label the desktop shows.
  TKVXSkinnedLabel* label = nullptr;
  TRect shown;
  const std::function<void(TKVXBaseControl*)> find = [&](TKVXBaseControl* AView) {
    TRect bounds;
    if (auto* candidate = Cast<TKVXSkinnedLabel>(AView);
        label == nullptr && candidate != nullptr && candidate->ActualVisible() &&
        viewInfo->ContentAdapter()->GetChildBounds(candidate, bounds)) {
      shown = Common(viewInfo->ContentToControl(bounds), client);
      if (!shown.IsEmpty()) label = candidate;
    }
    for (int32_t i = 0; i < AView->ControlCount(); ++i) find(AView->GetControl(i));
  };
  find(desktop->View());
  ASSERT_NE(label, nullptr);
  desktop->SetSelectedObject(label);
  Project()->History()->Clear();
  Pump();
  ValidateRect(desktop->Handle(), nullptr);
  bool allow = true;
  FWindow->RecordPropertyChange(u"TextColorDisabled.Value", Variant(static_cast<uint32_t>(0x80FFFFFFu)), false, allow);
  TRect update;
  ASSERT_TRUE(GetUpdateRect(desktop->Handle(), &update, false));
  EXPECT_EQ(Common(update, shown), shown);
  EXPECT_LT(static_cast<int64_t>(update.Width()) * update.Height(),
            static_cast<int64_t>(client.Width()) * client.Height() / 4);

  Pump();
  ValidateRect(desktop->Handle(), nullptr);
  FWindow->acUndo()->Execute();
  ASSERT_TRUE(GetUpdateRect(desktop->Handle(), &update, false));
  EXPECT_EQ(update, client);
}

TEST_F(MainWindow, RootViewPropertiesAreFiltered) {
  OpenWindow();
  TZRLTreeList* tree = FWindow->tlStructure();
  TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
  desktop->SetSelectedObject(desktop->View());
  tree->SetFocusedNode(tree->RootNode()->GetChildren(0));
  EXPECT_TRUE(FWindow->ShowsProperty(desktop->View(), u"Skin"));
  EXPECT_TRUE(FWindow->ShowsProperty(desktop->View(), u"ActivePageIndex"));
  EXPECT_FALSE(FWindow->ShowsProperty(desktop->View(), u"Description"));
  auto* child = desktop->View()->GetControl(0);
  desktop->SetSelectedObject(child);
  EXPECT_TRUE(FWindow->ShowsProperty(child, u"Description"));
}

// A first start (no place and no zoom stored) on the 1024 x 768 screen at 96 and at 144 DPI: the
// window takes 85 % of the work area in its middle, or the design size where that is more (at 144
// DPI as much of it as the screen has, below a title bar's room); every list shows its widest
// item whole; the zoom chosen shows the device whole.
TEST_F(MainWindow, AFirstStartFitsTheWindowToTheWorkAreaWithEveryListAndTheDeviceWhole) {
  const struct {
    int32_t Dpi;
    TRect Bounds;
  } cases[] = {{96, TRect(77, 71, 947, 696)}, {144, TRect(0, 48, 1024, 768)}};
  FPlaceWindow = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Dpi);
    FBackend->SetDPI(c.Dpi);
    Pump();
    WriteSettings("[General]\r\nLangFile=English.lng\r\n");
    OpenWindow();
    EXPECT_EQ(FWindow->CurrentPPI(), c.Dpi);
    EXPECT_EQ(FWindow->BoundsRect(), c.Bounds);
    TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
    EXPECT_LT(desktop->Zoom(), 100);
    const TSize whole = desktop->SubClass()->ViewInfo()->ContentSize();
    EXPECT_LE(whole.cx, desktop->ClientWidth());
    EXPECT_LE(whole.cy, desktop->ClientHeight());
    const auto expectWhole = [](TZRLBasicComboBox* AList, const UnicodeString& AText) {
      TSize text;
      zrCalcTextSize(AList->Font(), AText, DT_SINGLELINE | DT_NOPREFIX, 1, text);
      EXPECT_LE(text.cx, AList->TextRect().Width()) << Narrow(AList->Name()) << " \"" << Narrow(AText) << "\"";
    };
    for (TZRLImageComboBox* list : {FWindow->cbViews(), FWindow->icbViewLayouts(), FWindow->icmDevices()})
      for (int32_t i = 0; i < list->Count(); ++i) expectWhole(list, list->Items()->GetItem(i)->Text());
    for (TZRLComboBox* list : {FWindow->cbZoom(), FWindow->cbViewMode()})
      for (int32_t i = 0; i < list->Count(); ++i) expectWhole(list, list->Items()->Get(i));
    CloseWindow();
  }
  FBackend->SetDPI(96);
  Pump();
}

// The settings: the keys as the file spells them ("MaginfierZoom" so), values kept in range, and
// a settings file that cannot be written told to the user.
TEST_F(MainWindow, SettingsKeysRangesAndAFailingWrite) {
  WriteSettings(
      "[General]\r\nLangFile=English.lng\r\n[Desktop]\r\nMaginfierZoom=999\r\nMagnifierGridLines=0\r\n"
      "[RecentProjects]\r\n/a.tvsk\r\n/b.tvsk\r\n");
  OpenWindow();
  EXPECT_EQ(FWindow->seZoom()->Value().AsInteger(), 50);
  EXPECT_FALSE(FWindow->cbMagnifierCells()->Checked());
  EXPECT_EQ(FWindow->RecentProjects()->Items()->Count(), 2);
  FWindow->seZoom()->SetValue(7);
  CloseWindow();
  const std::string written = Narrow(UTF8ToString(ReadSettings()));
  TOwned<TZRLIniFile> settings = MakeOwned<TZRLIniFile>(FFolder.File(u"ThemeEditor.ini"), false);
  EXPECT_EQ(settings->ReadInteger(u"Desktop", u"MaginfierZoom", 0), 7);
  EXPECT_FALSE(settings->ReadBool(u"Desktop", u"MagnifierGridLines", true));
  EXPECT_EQ(settings->ReadString(u"General", u"LangFile", u""), u"English.lng");
  EXPECT_EQ(settings->GetSectionData(u"RecentProjects"), u"/a.tvsk\r\n/b.tvsk\r\n");
  EXPECT_TRUE(std::filesystem::exists(FFolder.Path() / "ThemeEditor.layout"));

  // A folder in the settings file's place: the write fails and says so.
  OpenWindow();
  std::filesystem::remove(FFolder.Path() / "ThemeEditor.ini");
  std::filesystem::create_directory(FFolder.Path() / "ThemeEditor.ini");
  EXPECT_FALSE(FWindow->SaveSettings());
  ASSERT_EQ(FWindow->Errors.size(), 1u);
  EXPECT_NE(FWindow->Errors[0].find(u"ThemeEditor.ini"), UnicodeString::npos);
  std::filesystem::remove(FFolder.Path() / "ThemeEditor.ini");
}

// A settings file beside the program keeps every file there (a program in a folder of its own);
// without one, the settings go to the user's configuration folder and the state to the cache, both
// named after the program, and the languages and help come from the program's data folder.
TEST_F(MainWindow, FilesBesideTheProgramWinOverTheUserFolders) {
  const TEnvironmentGuard config("XDG_CONFIG_HOME", "/x/config");
  const TEnvironmentGuard cache("XDG_CACHE_HOME", "/x/cache");
  const UnicodeString program = FFolder.File(u"bin/editor");
  std::filesystem::create_directories(FFolder.Path() / "bin");
  std::filesystem::create_directories(FFolder.Path() / "share/editor");

  TKVXEditorFiles files = TKVXEditorFiles::Locate(program);
  EXPECT_EQ(files.Settings, u"/x/config/editor/editor.ini");
  EXPECT_EQ(files.Layout, u"/x/config/editor/editor.layout");
  EXPECT_EQ(files.State, u"/x/cache/editor/editor.state");
  EXPECT_EQ(files.Languages, FFolder.File(u"share/editor/Langs/"));
  EXPECT_EQ(files.Help, FFolder.File(u"share/editor/Help/"));

  std::ofstream(FFolder.Path() / "bin/editor.ini") << "[General]\n";
  files = TKVXEditorFiles::Locate(program);
  EXPECT_EQ(files.Settings, FFolder.File(u"bin/editor.ini"));
  EXPECT_EQ(files.Layout, FFolder.File(u"bin/editor.layout"));
  EXPECT_EQ(files.State, FFolder.File(u"bin/editor.state"));
  EXPECT_EQ(files.Languages, FFolder.File(u"bin/Langs/"));
}

// A settings folder that cannot be made or written is said once, at the start; the program works
// on with the settings it has, and its exit writes nothing and says nothing more.
TEST_F(MainWindow, ASettingsFolderThatCannotBeWrittenIsSaidOnce) {
  std::ofstream(FFolder.Path() / "blocked") << "a file where the folder would be";
  TTestMainWindow::SettingsFolder = FFolder.File(u"blocked/editor/");
  const UnicodeString project = CopyTemplate("a.tvsk");
  OpenWindow({project});
  ASSERT_EQ(FWindow->Errors.size(), 1u);
  EXPECT_NE(FWindow->Errors[0].find(FFolder.File(u"blocked/editor/")), UnicodeString::npos) << Narrow(FWindow->Errors[0]);
  EXPECT_EQ(Project()->FileName(), project);
  EXPECT_EQ(FWindow->Caption(), kTitle + project);

  EXPECT_FALSE(FWindow->SaveSettings());
  EXPECT_EQ(FWindow->Errors.size(), 1u);
  CloseWindow();
  EXPECT_TRUE(std::filesystem::is_regular_file(FFolder.Path() / "blocked"));
}

// The inspector shows the desktop's selection; a value typed into a row is a command of the
// history, never a write of its own; with the screen's root view focused only its screen-wide
// properties are listed.
TEST_F(MainWindow, TheInspectorShowsTheSelectionAndItsEditsAreCommands) {
  OpenWindow();
  TKVXDesignDesktop* desktop = FWindow->DesignDesktop();
  TZRLObjectInspector* inspector = FWindow->ObjectInspector();
  TKVXSkinnedLabel* label = FindLabel(desktop->View());
  ASSERT_NE(label, nullptr);
  desktop->SetSelectedObject(label);
  EXPECT_EQ(inspector->InspectedObject(), label);
  Project()->History()->Clear();
  const int32_t before = label->TextSize();
  TZRLObjectInspectorNode* row = inspector->FindItem(u"TextSize");
  ASSERT_NE(row, nullptr);
  row->PropertyEditor()->SetValue(IntToStr(before + 7));
  EXPECT_EQ(label->TextSize(), before + 7);
  EXPECT_EQ(Project()->History()->UndoActionCount(), 1);
  FWindow->acUndo()->Execute();
  EXPECT_EQ(label->TextSize(), before);
  // Hidden everywhere: the views' Name, Tag and ID.
  EXPECT_EQ(inspector->FindItem(u"ID"), nullptr);
  EXPECT_EQ(inspector->FindItem(u"Tag"), nullptr);
  // The root view, focused in the structure.
  TZRLTreeList* tree = FWindow->tlStructure();
  tree->SetFocusedNode(tree->RootNode()->GetChildren(0));
  desktop->SetSelectedObject(desktop->View());
  inspector->ReloadData();
  TZRLTreeListNode* rows = inspector->Inspector()->RootNode();
  ASSERT_GT(rows->ChildrenCount(), 0);
  for (int32_t i = 0; i < rows->ChildrenCount(); ++i) {
    const UnicodeString name = rows->GetChildren(i)->Caption();
    EXPECT_TRUE(name == u"ActivePageIndex" || name == u"Glyphs" || name == u"DragSortAreaSize" ||
                name == u"ShowAddButtonAtTopOfList" || name == u"Skin")
        << Narrow(name);
  }
}

}  // namespace
