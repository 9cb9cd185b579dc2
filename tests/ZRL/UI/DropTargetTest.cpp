// The drop target on the headless screen: its hook driven as the window layer drives it, and drags
// of another program through the layer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DropAreaFixture.h"
#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/Windows/ClipboardTargets.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"
#include "ZRL/UI/ZRL.UI.DropTarget.h"
#include "ZRL/UI/ZRL.UI.Hints.h"
#include "ZRL/UI/ZRL.Utils.Desktop.h"

// Runs drags against one scrollable area and records what its drop targets are told, what effect
// the source gets back and what data can be read. AddTarget puts targets on the area, and Enter,
// Over and Hook()->Drop or DragLeave then play the steps of a drag in that order, since moves and
// reads need a drag that has entered. The targets share a single hook for the control, which picks
// the one under the point, and their handlers write to one common log. The last test sends the
// drag through the screen's backend instead, so that the window's registration is covered too.
ZRL_IMPLEMENT_CLASS(TOfferedData)
ZRL_IMPLEMENT_CLASS(TScrolledArea)

namespace {

// A target that claims only part of its control's client area (client coordinates).
class TAreaTarget : public TZRLDropTarget {
  ZRL_CLASS(TAreaTarget, TZRLDropTarget)

 public:
  TAreaTarget(TComponent* AOwner, const TRect& AArea) : TZRLDropTarget(AOwner), FArea(AArea) {}

 protected:
  // The hook's choice between overlapping targets rests on this rectangle, so a test can make two
  // targets compete for one control.
  TRect GetTargetClientRect() override { return FArea; }

 private:
  TRect FArea;
};

}  // namespace

ZRL_IMPLEMENT_CLASS(TAreaTarget)

namespace {

// At adds this to client coordinates, so At(20, 20) is the screen point (50, 50). It has to agree
// with the position given to MakeArea in SetUp; if only one of them changes, the points miss their
// targets.
constexpr TPoint AreaOrigin{30, 30};  // the area's client origin on the screen
constexpr TSize AreaSize{200, 150};

class DropTarget : public DropAreaFixture {
 protected:
  void SetUp() override {
    DropAreaFixture::SetUp();
    MakeArea(300, TRect(10, 10, 10 + AreaSize.cx, 10 + AreaSize.cy));
    Pump();
  }
  void TearDown() override {
    // The targets go first, while the area they are set on and the log their handlers write to
    // still exist.
    FTargets.clear();
    DropAreaFixture::TearDown();
  }

  // A target on the area, logging what reaches it as "<name>:enter" and so on.
  TZRLDropTarget* AddTarget(const std::string& AName, const TRect& AArea = TRect(0, 0, AreaSize.cx, AreaSize.cy)) {
    // The target has no owner component; FTargets owns it, and the raw pointer handed out is good
    // until TearDown.
    FTargets.push_back(MakeOwned<TAreaTarget>(nullptr, AArea));
    TZRLDropTarget* target = FTargets.back().get();
    target->OnEnter = TNotifyEvent::FromCallable([this, AName](TObject*) { FLog.Add(AName + ":enter"); });
    target->OnLeave = TNotifyEvent::FromCallable([this, AName](TObject*) { FLog.Add(AName + ":leave"); });
    // Leaves the hint, the permission and the action as the hook passed them, so tests with this
    // handler see the default answer.
    target->OnOver = TZRLDropTargetOverEvent::FromCallable(
        [this, AName](TObject*, TShiftState, const TPoint&, UnicodeString&, bool&, TZRLDropAction&) {
          FLog.Add(AName + ":over");
        });
    target->OnDrop = TZRLDropTargetDropEvent::FromCallable(
        [this, AName](TObject*, TShiftState, const TPoint& P, TZRLDropAction AAction) {
          FLog.Add(AName + ":drop");
          DropPoint = P;
          DropAction = AAction;
        });
    // The order of these calls matters to tests with overlapping targets: the one set later is
    // asked first.
    target->SetTarget(FArea);
    return target;
  }
  // The area's hook, as the window layer holds it.
  IRef<IDropTarget> Hook() const { return IRef<IDropTarget>(TZRLDropTargetHookManager::Find(FArea)); }
  static TPoint At(int32_t X, int32_t Y) { return TPoint(AreaOrigin.X + X, AreaOrigin.Y + Y); }
  // A move over the area, answering the effect.
  uint32_t Over(const TPoint& AScreen, uint32_t AEffect = DROPEFFECT_COPY) {
    // AEffect goes in as the effects the source permits and comes back as the one chosen, or
    // DROPEFFECT_NONE.
    Hook()->DragOver(0, AScreen, AEffect);
    return AEffect;
  }
  // A drag comes to the area, by default where no target claims the point (right of the area).
  IRef<TOfferedData> Enter(std::map<uint16_t, TBytes> ABlocks, const TPoint& AScreen = At(AreaSize.cx + 5, 0)) {
    // The default point is 5 pixels past the area's 200 pixel width, so the drag is known to the
    // hook but no target has been entered; the first Over inside does that. Callers that ignore
    // the result count on the hook to hold the data until DragLeave.
    IRef<TOfferedData> data = MakeCounted<TOfferedData>(std::move(ABlocks));
    uint32_t effect = DROPEFFECT_COPY;
    Hook()->DragEnter(data.get(), 0, AScreen, effect);
    return data;
  }

  std::vector<TOwned<TZRLDropTarget>> FTargets;
  TDragLog FLog;
  TPoint DropPoint;
  // Starts as daCopy, so a test that finds daMove here knows that a drop really delivered it.
  TZRLDropAction DropAction = daCopy;
};

TEST_F(DropTarget, FilesComeFromTheirListsAsTheOptionsSayAndLinkTextCountsAsFiles) {
  const auto list = [](std::string_view AUris) { return UriListToDropFiles(Utf8Span(AUris)); };
  // Used by the case of a list whose names lie outside it: the block must count as no files, not
  // be read past its end.
  const TBytes broken{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0};
  struct TCase {
    const char* Name;
    std::map<uint16_t, TBytes> Blocks;
    bool AllowURLs;
    bool ExpandShortcuts;
    bool Found;
    std::vector<std::u16string> Files;
  };
  const TCase cases[] = {
      {"a file manager's list, with a link kept", {{CF_HDROP, list("file:///tmp/a%20b.tvsk\r\nhttp://example.com/x\r\n")}},
       true, true, true, {u"/tmp/a b.tvsk", u"http://example.com/x"}},
      {"links left out", {{CF_HDROP, list("file:///tmp/a%20b.tvsk\r\nhttp://example.com/x\r\n")}},
       false, true, true, {u"/tmp/a b.tvsk"}},
      {"nothing but links, left out", {{CF_HDROP, list("http://example.com/x\r\n")}}, false, true, false, {}},
      {"the program's own list first", {{CF_HDROP, list("file:///b\r\n")}, {CF_FILEURIS(), list("file:///a\r\n")}},
       true, true, true, {u"/a"}},
      {"a shortcut stays: none resolves here", {{CF_HDROP, list("file:///tmp/x.lnk\r\n")}}, true, true, true,
       {u"/tmp/x.lnk"}},
      {"full names, a link untouched", {{CF_HDROP, list("file:///tmp/a/../b.tvsk\r\nhttp://h/a/../b\r\n")}},
       true, false, true, {u"/tmp/b.tvsk", u"http://h/a/../b"}},
      {"a list whose names lie outside it", {{CF_HDROP, broken}}, true, true, false, {}},
      {"a browser's links as text", {{CF_UNICODETEXT, UnicodeTextBytes(u"https://a.org/x\r\nnot a link\r\n ftp://b.org/y ")}},
       true, true, true, {u"https://a.org/x", u"ftp://b.org/y"}},
      {"link text when links are left out", {{CF_UNICODETEXT, UnicodeTextBytes(u"https://a.org/x")}}, false, true,
       false, {}},
      {"text that is no link", {{CF_UNICODETEXT, UnicodeTextBytes(u"just words")}}, true, true, false, {}},
      {"8-bit link text without its end", {{CF_TEXT, TBytes{'h', 't', 't', 'p', ':', '/', '/', 'c', '.', 'o'}}},
       true, true, true, {u"http://c.o"}},
  };
  TZRLDropTarget* target = AddTarget("area");
  // One target serves all the cases, so each sets both options before its drag enters and ends the
  // drag before the next one begins.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    target->Options()->SetAllowURLsInFiles(c.AllowURLs);
    target->Options()->SetExpandShortcuts(c.ExpandShortcuts);
    Enter(c.Blocks);
    // Checked one way only: files that can be read must be announced, but HasFiles may say yes to
    // data in which GetFiles then finds nothing.
    EXPECT_TRUE(target->HasFiles() || !c.Found);
    TOwned<TZRLStringList> files;
    EXPECT_EQ(target->GetFiles(files), c.Found);
    std::vector<std::u16string> names;
    if (files)
      for (int32_t i = 0; i < files->Count(); ++i) names.push_back(files->GetString(i));
    EXPECT_EQ(names, c.Files);
    // The list is created only on success; callers must not touch it after a false result.
    EXPECT_EQ(files.get() != nullptr, c.Found);
    Hook()->DragLeave();
  }
}

TEST_F(DropTarget, TextAndSettingsAreReadWithinTheirBlocks) {
  TZRLDropTarget* target = AddTarget("area");
  // Settings travel as UTF-16 with a byte order mark. The mark must be skipped, or the first
  // section would not be found under the name "Sorting".
  const TBytes config = Utf16Bytes(u"\uFEFF[Sorting]\r\nNode=Äpfel\r\n\r\n");
  // Three bytes of Unicode text make one whole character and half of another. Both text formats
  // are offered, so the "x" read below also shows that GetText prefers the Unicode one to "abc".
  Enter({{CF_TEXT, TBytes{'a', 'b', 'c'}}, {CF_CONFIG(), config}, {CF_UNICODETEXT, TBytes{'x', 0, 'y'}}});
  UnicodeString text;
  EXPECT_TRUE(target->GetText(text));
  EXPECT_EQ(text, u"x");  // the odd last byte is no character
  EXPECT_TRUE(target->GetDataAsString(CF_TEXT, text));
  EXPECT_EQ(text, u"abc");  // no terminator: the block's end ends it
  // A format that is not offered fails and also empties the string, so the "abc" of the call
  // before does not linger.
  EXPECT_FALSE(target->GetDataAsString(CF_HDROP, text));
  EXPECT_EQ(text, u"");
  TOwned<TZRLIniFile> settings;
  // Has to stop the test on failure, since the next line uses the settings object.
  ASSERT_TRUE(target->GetConfig(settings));
  EXPECT_EQ(settings->ReadString(u"Sorting", u"Node", u""), u"Äpfel");
  Hook()->DragLeave();

  // Once the drag has gone there is nothing to read.
  EXPECT_FALSE(target->HasText());
  EXPECT_FALSE(target->GetConfig(settings));
  // The object from the successful call was still in the variable; a failed GetConfig clears it,
  // so no settings of an earlier drag can be taken for new ones.
  EXPECT_EQ(settings.get(), nullptr);
  Enter({{CF_UNICODETEXT, UnicodeTextBytes(u"plain")}});
  target->Options()->SetAllowURLsInFiles(false);
  EXPECT_FALSE(target->HasFiles());
  target->Options()->SetAllowURLsInFiles(true);
  // HasFiles goes by the offered formats and the option without judging the text: "plain" is no
  // link, yet it may count as files while links are allowed.
  EXPECT_TRUE(target->HasFiles());
  Hook()->DragLeave();
}

TEST_F(DropTarget, TheLaterTargetWinsWhereBothClaimThePointAndTheDropGoesToTheOneUnderIt) {
  AddTarget("whole");
  // Overlaps the first target from x = 100 to 200. Points left of 100 belong to "whole" alone, and
  // from 100 on both claim them.
  AddTarget("right", TRect(100, 0, AreaSize.cx, AreaSize.cy));
  const IRef<TOfferedData> data = Enter({{CF_UNICODETEXT, UnicodeTextBytes(u"x")}});
  // The four moves fall on "whole", "right", "right" and "whole" again, so each change of target
  // must give a leave for the old one before the enter of the new one.
  EXPECT_EQ(Over(At(20, 20)), DROPEFFECT_COPY);
  EXPECT_EQ(Over(At(150, 20)), DROPEFFECT_COPY);
  EXPECT_EQ(Over(At(160, 40)), DROPEFFECT_COPY);
  EXPECT_EQ(Over(At(50, 40)), DROPEFFECT_COPY);
  // The source permits both effects; with the action left alone by the handler the answer is copy.
  uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  Hook()->Drop(data.get(), 0, At(50, 41), effect);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  // Folded joins repeats, so the two moves over "right" show as a single over. A drop ends with a
  // leave as well, and handlers can rely on that to clean up.
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"whole:enter", "whole:over", "whole:leave", "right:enter",
                                                     "right:over", "right:leave", "whole:enter", "whole:over",
                                                     "whole:drop", "whole:leave"}));
  // The drop was made at the screen point (80, 71); the target hears it in client coordinates.
  EXPECT_EQ(DropPoint, TPoint(50, 41));
}

TEST_F(DropTarget, TheActionTheTargetChoseIsTheDropsAndARefusalShowsNoEffectAndNoHint) {
  TZRLDropTarget* target = AddTarget("area");
  bool allow = true;
  target->OnOver = TZRLDropTargetOverEvent::FromCallable(
      [&](TObject*, TShiftState AShift, const TPoint&, UnicodeString& AHint, bool& AAllow, TZRLDropAction& AAction) {
        AHint = u"Move the node here";
        AAllow = allow;
        // The action follows the keys of each move, which lets the drop below tell a remembered
        // action from one worked out afresh.
        AAction = AShift.Contains(ssShift) ? daMove : daCopy;
      });
  // The pointer stands where the move below says it is, the screen point (70, 70), which is also
  // the point the hint's expected position is measured from.
  FBackend->MovePointer(At(40, 40));
  Pump();
  const IRef<TOfferedData> data = Enter({{CF_UNICODETEXT, UnicodeTextBytes(u"x")}});
  uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  Hook()->DragOver(MK_SHIFT | MK_LBUTTON, At(40, 40), effect);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  // Kept as a plain pointer through the test, which works because the target stays on the area and
  // the hook with it.
  TZRLDropTargetHook* hook = TZRLDropTargetHookManager::Find(FArea);
  ASSERT_NE(hook->HintWindow(), nullptr);
  EXPECT_TRUE(IsWindowVisible(hook->HintWindow()->Handle()));
  const TSize cursor = zrGetCursorSize();
  // The hint is offset by the cursor's size in both directions, so the cursor does not cover it.
  EXPECT_EQ(hook->HintWindow()->BoundsRect().TopLeft(), TPoint(At(40, 40).X + cursor.cx, At(40, 40).Y + cursor.cy));

  allow = false;
  // The handler still supplies a hint text and an action here; the refusal outweighs both.
  EXPECT_EQ(Over(At(41, 40), DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_NONE);
  EXPECT_EQ(hook->HintWindow(), nullptr);

  // What the last move settled on is what is dropped.
  allow = true;
  // The variable is both input and output. After a move it holds only the chosen effect, so the
  // permitted ones are put back before each call.
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  Hook()->DragOver(MK_SHIFT | MK_LBUTTON, At(42, 40), effect);
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  target->OnDrop = TZRLDropTargetDropEvent::FromCallable(
      [&](TObject*, TShiftState, const TPoint&, TZRLDropAction AAction) { DropAction = AAction; });
  // No Shift is passed here. Had the drop asked OnOver again, the action would be daCopy; daMove
  // shows that the one from the last DragOver was kept.
  Hook()->Drop(data.get(), 0, At(42, 40), effect);
  EXPECT_EQ(DropAction, daMove);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  EXPECT_EQ(hook->HintWindow(), nullptr);
}

TEST_F(DropTarget, NearTheEdgesTheTargetScrollsLineByLineUnlessOnScrollTakesIt) {
  struct TCase {
    int32_t Y;
    int32_t Lines;
  };
  // With d as the distance from the top (y) or from the bottom (150 - y), d below 8 scrolls four
  // lines, d below 16 one line, and anything further none. So y = 7 gives -4 and y = 8 gives -1,
  // while y = 142 (d = 8) gives 1 and y = 143 (d = 7) gives 4. Negative is up.
  const TCase cases[] = {{0, -4}, {5, -4}, {7, -4}, {8, -1}, {12, -1}, {15, -1}, {16, 0}, {75, 0},
                         {AreaSize.cy - 16, 0}, {AreaSize.cy - 15, 1}, {AreaSize.cy - 12, 1}, {AreaSize.cy - 8, 1},
                         {AreaSize.cy - 7, 4}, {AreaSize.cy - 1, 4}};
  TZRLDropTarget* target = AddTarget("area");
  Enter({{CF_UNICODETEXT, UnicodeTextBytes(u"x")}});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Y);
    // Cleared for each case, so that the count belongs to this one move.
    FArea->Lines = 0;
    Over(At(50, c.Y));
    EXPECT_EQ(FArea->Lines, c.Lines);
  }
  std::vector<std::pair<int32_t, TZRLMouseWheelDirection>> asked;
  target->OnScroll = TZRLDropTargetScrollEvent::FromCallable(
      [&](TObject*, const TPoint&, int32_t ALines, TZRLMouseWheelDirection ADirection, bool& AHandled) {
        asked.emplace_back(ALines, ADirection);
        // Marking the scroll as handled keeps the target from scrolling the area itself, which is
        // why Lines stays 0 below.
        AHandled = true;
      });
  FArea->Lines = 0;
  Over(At(50, 5));
  Over(At(50, AreaSize.cy - 12));
  EXPECT_EQ(FArea->Lines, 0);
  // The handler gets the number of lines without a sign and the direction apart: y = 5 is in the
  // upper four line band, y = 138 in the lower one line band.
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, TZRLMouseWheelDirection>>{{4, mwdUp}, {1, mwdDown}}));
  Hook()->DragLeave();
}

TEST_F(DropTarget, TheSettingsGoToTheSourceWhileTheTargetIsActiveAndAreClearedWhenItLeaves) {
  TZRLDropTarget* target = AddTarget("area");
  // Written before the drag, so it must be sent when the target is entered and not only when
  // something changes.
  target->Config()->WriteString(u"Sorting", u"Mode", u"into");
  const IRef<TOfferedData> data = Enter({{CF_UNICODETEXT, UnicodeTextBytes(u"x")}});
  EXPECT_TRUE(data->Sent.empty());  // nothing before a target is entered
  Over(At(50, 50));
  // A change while the target is active is sent at once, without another move.
  target->Config()->WriteString(u"Sorting", u"Mode", u"after");
  Hook()->DragLeave();
  target->Config()->WriteString(u"Sorting", u"Mode", u"before");  // inactive: not sent
  // Turns one sent block back into its Mode value. Empty bytes stand for a null block, which
  // leaves the settings empty and so gives "(none)".
  const auto settings = [](const TBytes& ABytes) {
    TOwned<TZRLIniFile> ini = MakeOwned<TZRLIniFile>();
    HGLOBAL block = ABytes.empty() ? nullptr : BlockOfBytes(ABytes);
    zrHGlobalToIniFile(block, ini.get());
    GlobalFree(block);
    return ini->ReadString(u"Sorting", u"Mode", u"(none)");
  };
  std::vector<std::u16string> sent;
  for (const auto& [format, bytes] : data->Sent) {
    EXPECT_EQ(format, CF_CONFIG());
    sent.push_back(settings(bytes));
  }
  // One entry for the enter, one for the change during the drag and one that clears the settings
  // at the leave; "before" must not appear.
  EXPECT_EQ(sent, (std::vector<std::u16string>{u"into", u"after", u"(none)"}));
  EXPECT_TRUE(data->Sent.back().second.empty());  // a null block
}

TEST_F(DropTarget, TargetsThatLeaveDuringTheirOwnCallsAreSkippedNeverCalledTwice) {
  TZRLDropTarget* whole = AddTarget("whole");
  TZRLDropTarget* right = AddTarget("right", TRect(100, 0, AreaSize.cx, AreaSize.cy));
  // Set last, so it wins from x = 50 to 150 over both others; "right" is alone with "whole" from
  // 150 on.
  TZRLDropTarget* middle = AddTarget("middle", TRect(50, 0, 150, AreaSize.cy));
  // The middle one leaves for good when it is left, taking the whole one with it; the right one
  // leaves in its own OnOver.
  middle->OnLeave = TNotifyEvent::FromCallable([&](TObject*) {
    FLog.Add("middle:leave");
    // Taking a target off during its own OnLeave must not bring a second leave.
    middle->SetTarget(nullptr);
    // "whole" is the very target the move to (20, 10) would enter next, so the hook has to look
    // again at what is still there after calling OnLeave.
    whole->SetTarget(nullptr);
  });
  right->OnOver = TZRLDropTargetOverEvent::FromCallable(
      [&](TObject*, TShiftState, const TPoint&, UnicodeString&, bool&, TZRLDropAction&) {
        FLog.Add("right:over");
        // Removal in the middle of a move still gives the target its leave, and the move then
        // answers no effect.
        right->SetTarget(nullptr);
      });
  const IRef<TOfferedData> data = Enter({{CF_UNICODETEXT, UnicodeTextBytes(u"x")}});
  EXPECT_EQ(Over(At(60, 10)), DROPEFFECT_COPY);
  EXPECT_EQ(Over(At(20, 10)), DROPEFFECT_NONE);  // the whole one went with the middle one
  EXPECT_EQ(Over(At(160, 10)), DROPEFFECT_NONE);  // the right one went during its move
  // Entries are compared unfolded, so a call made twice would show.
  EXPECT_EQ(FLog.Entries(), (std::vector<std::string>{"middle:enter", "middle:over", "middle:leave", "right:enter",
                                                      "right:over", "right:leave"}));
  // With its last target gone the area takes no drops and has no hook.
  EXPECT_EQ(TZRLDropTargetHookManager::Find(FArea), nullptr);
  EXPECT_FALSE(FBackend->AcceptsDrops(FForm->Handle()));
  EXPECT_EQ(whole->Target(), nullptr);
}

TEST_F(DropTarget, RegistrationFollowsTheWindowAndAFreedControlLeavesItsTargetsWithout) {
  TZRLDropTarget* target = AddTarget("area");
  target->OnOver = TZRLDropTargetOverEvent::FromCallable(
      [&](TObject*, TShiftState, const TPoint&, UnicodeString&, bool&, TZRLDropAction&) { FLog.Add("area:over"); });
  EXPECT_TRUE(FBackend->AcceptsDrops(FForm->Handle()));
  // Gives the area a new window. Drops must be accepted again without SetTarget being called a
  // second time.
  FArea->RecreateWnd();
  Pump();
  EXPECT_TRUE(FBackend->AcceptsDrops(FForm->Handle()));
  // Another program's drag reaches the target through the new window.
  FBackend->ForeignDragEnter({{CF_HDROP, UriListToDropFiles(Utf8Span("file:///tmp/a.tvsk\r\n"))}});
  FBackend->ForeignDragMove(At(50, 50), DROPEFFECT_COPY);
  FBackend->ForeignDrop(At(50, 50), DROPEFFECT_COPY);
  Pump();
  EXPECT_EQ(FBackend->DragAnswers(), (std::vector<uint32_t>{DROPEFFECT_COPY, DROPEFFECT_COPY}));
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"area:enter", "area:over", "area:drop", "area:leave"}));

  // The target outlives its control here and must let go of it by itself; otherwise clearing it in
  // TearDown would reach a freed control.
  Free(FArea);
  EXPECT_EQ(target->Target(), nullptr);
  EXPECT_EQ(TZRLDropTargetHookManager::Find(FArea), nullptr);
  // The fixture must not keep the pointer to the freed control.
  FArea = nullptr;
  EXPECT_FALSE(FBackend->AcceptsDrops(FForm->Handle()));
}

}  // namespace
