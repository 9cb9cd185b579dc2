// The library's memo on the headless screen, on an application's form with a manual clock and a
// collection of the test's own: where its skinned bars stand for each ScrollBars value, how they
// follow the inner memo (enabled once the text overflows, the thumb with the keyboard, a thumb drag
// scrolling the lines as it goes), the size grip, the inner memo's keys, mouse and context menu
// reaching the container, and the window's text being what was typed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Graphics/Colors.h"
#include "Support/HeadlessTyping.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Memo.h"
#include "ZRL/UI/SkinnedControlFixture.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

namespace {

// The geometry checks rely on this being the thickness the skinned bars take from their textures:
// in a memo 200 wide, a vertical bar leaves the inner memo's right edge at 200 - 2 - 15 = 183.
constexpr int32_t kThickness = 15;
// All three channels are equal, so the value reads the same in either channel order.
constexpr TColor kContent = TColor(0xF0F0F0);

// ACount lines "line 0", "line 1", ... joined by CR LF.
UnicodeString NumberedLines(int32_t ACount) {
  UnicodeString text;
  for (int32_t i = 0; i < ACount; ++i) {
    if (i) text += u"\r\n";
    // The characters are ASCII, so each one widens to a single UTF-16 unit unchanged.
    for (char c : "line " + std::to_string(i)) text.push_back(static_cast<char16_t>(c));
  }
  return text;
}

// Skins the memos through the fixture's collection and drives them through the headless backend.
// Each input is followed by Pump, so that its messages are handled before a test reads the result.
// A test frees the memo it made.
class ZRLMemo : public SkinnedControlFixture {
 protected:
  // The resources are all registered here, before Make hands the collection to a memo that looks
  // them up by name.
  void SetUp() override {
    SkinnedControlFixture::SetUp();
    FCollection->Add<TZRLResourceColor>(u"EditBox.Colors.Content")->SetAsColor(kContent);
    // Both directions get the same set of names, such as "ScrollBox.Textures.Vert.Thumb". The
    // thumb's picture is the only one that is not square.
    for (const char16_t* kind : {u"Horz", u"Vert"}) {
      const UnicodeString prefix = UnicodeString(u"ScrollBox.Textures.") + kind;
      AddTexture(prefix + u".Background", kThickness, kThickness, 1);
      AddTexture(prefix + u".Buttons", kThickness, kThickness, 8);
      AddTexture(prefix + u".Thumb", kThickness, 10, 4);
    }
    AddTexture(u"ScrollBox.Textures.SizeGrip", kThickness, kThickness, 1);
  }

  // The form owns the memo, so the pointer returned is a plain one. The default rectangle is 200 x
  // 120, the size the expected numbers in the bar test are worked out from.
  TZRLMemo* Make(TScrollStyle ABars, const TRect& R = TRect(10, 10, 210, 130)) {
    auto* memo = MakeOwned<TZRLMemo>(FForm).release();
    memo->SetResourceCollection(FCollection.get());
    memo->SetParent(FForm);
    memo->SetBoundsRect(R);
    memo->SetScrollBars(ABars);
    memo->HandleNeeded();  // the inner memo joins the container with the container's window
    Pump();
    return memo;
  }
  void Type(uint16_t AKey, std::initializer_list<uint16_t> AHeld = {}) {
    TypeHeld(*FBackend, AKey, AHeld);
    Pump();
  }
  static TPoint OnScreen(TControl* AControl, const TPoint& P) { return AControl->ClientToScreen(P); }
  // The bar's Left and Top are in its parent's coordinates, so the point is shifted by them and
  // converted through the parent. With the bar at 183, an X of 7 is 190 in the parent.
  static TPoint OnBar(TZRLScrollBar* ABar, int32_t X, int32_t Y) {
    return ABar->Parent()->ClientToScreen(TPoint(ABar->Left() + X, ABar->Top() + Y));
  }
  // PixelAt takes the form's coordinates, so the point goes from the control to the screen and
  // back into the form.
  TColor PixelOf(TControl* AControl, const TPoint& P) { return PixelAt(FForm->ScreenToClient(AControl->ClientToScreen(P))); }
};

// Stands for the menu's windows: records what a popup would show.
class TMemoMenuRecorder : public TZRLUnknownObject, public virtual IZRLMenuPopupWindow {
  ZRL_CLASS(TMemoMenuRecorder, TZRLUnknownObject)

 public:
  // Static, because the popup factory makes the recorder and the test never holds a pointer to it.
  // What it recorded stays until the next popup or until a test clears it.
  static inline std::vector<UnicodeString> Shown;
  // Keeps the captions of the latest popup only, separators included, and opens no window. A test
  // that chooses a command therefore clicks the menu item itself.
  void PopupEx(TMenuItem* AItems, const TRect&) override {
    Shown.clear();
    for (int32_t i = 0; i < AItems->Count(); ++i) Shown.push_back(AItems->Items(i)->Caption());
  }
};
ZRL_IMPLEMENT_CLASS(TMemoMenuRecorder, IZRLMenuPopupWindow)

}  // namespace

// Makes one memo for each ScrollBars value and works out the inner memo's and the bars' rectangles
// from the 2 pixel frame and the 15 pixel bars.
TEST_F(ZRLMemo, TheBarsStandAlongTheEdgesTheirScrollBarsNameWithTheSizeGripForBoth) {
  struct TCase {
    TScrollStyle Bars;
    bool Horz;
    bool Vert;
  };
  for (const TCase& c : {TCase{ssNone, false, false}, TCase{ssHorizontal, true, false}, TCase{ssVertical, false, true},
                         TCase{ssBoth, true, true}}) {
    SCOPED_TRACE(static_cast<int>(c.Bars));
    TZRLMemo* memo = Make(c.Bars);
    TZRLScrollBar* horz = memo->ScrollBarHorz();
    TZRLScrollBar* vert = memo->ScrollBarVert();
    EXPECT_EQ(horz->Visible(), c.Horz);
    EXPECT_EQ(vert->Visible(), c.Vert);
    const TRect inner = memo->InnerMemo()->BoundsRect();
    // Inside the frame and its gap, 2 pixels from each edge.
    EXPECT_EQ(inner.Left, 2);
    EXPECT_EQ(inner.Top, 2);
    // 183 with a vertical bar and 198 without one. The bottom edge goes the same way with the
    // horizontal bar: 103 or 118.
    EXPECT_EQ(inner.Right, 200 - 2 - (c.Vert ? kThickness : 0));
    EXPECT_EQ(inner.Bottom, 120 - 2 - (c.Horz ? kThickness : 0));
    if (c.Vert) {
      // From 183 to 198, the full 15 pixels. The bar ends where the inner memo does, which leaves
      // the corner free when there is a horizontal bar below.
      EXPECT_EQ(vert->BoundsRect(), TRect(inner.Right, 2, 198, inner.Bottom));
    }
    if (c.Horz) {
      EXPECT_EQ(horz->BoundsRect(), TRect(2, inner.Bottom, inner.Right, 118));
    }
    // The corner between two bars shows the size grip; the memo keeps no frame of its own.
    const TColor corner = PixelOf(memo, TPoint(198 - 3, 118 - 3));
    // With a single bar the sampled point (195, 115) lies on that bar, so the corner is checked
    // only for both bars or none.
    if (c.Horz && c.Vert) {
      EXPECT_EQ(corner, FrameColor(0));
    } else if (!c.Horz && !c.Vert) {
      EXPECT_NE(corner, FrameColor(0));
    }
    // A client area as large as the control itself means that no border or scroll bar of its own
    // takes room from the inner memo.
    EXPECT_EQ(memo->InnerMemo()->ClientRect(), TRect(0, 0, inner.Width(), inner.Height()));
    EXPECT_EQ(SendMessage(memo->InnerMemo()->Handle(), WM_NCHITTEST, 0, 0), HTCLIENT);
    // Every pass puts its memo at the same place, so this one has to go before the next is made
    // and its pixels are read.
    FreeControl(memo);
  }
}

// Goes from a text that fits to one that overflows by adding lines, then moves through 40 lines
// with the keyboard and compares the bar with the inner memo at each stop.
TEST_F(ZRLMemo, TheBarIsDisabledWhileTheTextFitsAndItsThumbFollowsTheKeyboard) {
  TZRLMemo* memo = Make(ssVertical);
  TZRLInnerMemo* inner = memo->InnerMemo();
  TZRLScrollBar* bar = memo->ScrollBarVert();
  memo->SetText(NumberedLines(2));
  EXPECT_FALSE(bar->Enabled());
  // The page is the number of lines that fit, so the loop below stops at the first line count that
  // no longer does.
  const int32_t page = inner->VisibleLineCount();
  while (inner->VisualLineCount() <= page) memo->Lines()->Add(u"more");
  EXPECT_TRUE(bar->Enabled()) << "enabled once the lines overflow";
  EXPECT_EQ(bar->ScrollInfo().Page, page);
  // Max is the index of the last line, not the number of lines. As in Windows scroll information,
  // the furthest position is Max - Page + 1, so one line too many gives exactly one step.
  EXPECT_EQ(bar->ScrollInfo().Max, inner->VisualLineCount() - 1);
  // The horizontal bar, shown too, can never scroll: the lines wrap.
  memo->SetScrollBars(ssBoth);
  Pump();
  EXPECT_TRUE(memo->ScrollBarHorz()->Visible());
  EXPECT_FALSE(memo->ScrollBarHorz()->Enabled());
  memo->SetText(NumberedLines(40));
  // Typed keys go to the focused window, so the inner memo needs the focus before any of them.
  inner->SetFocus();
  Pump();
  Type(VK_END, {VK_CONTROL});
  // Ctrl+End brings the last line into view at the bottom. Lines count from 0, so if 8 were
  // visible the top one would be 40 - 8 = 32.
  EXPECT_EQ(inner->TopLine(), 40 - inner->VisibleLineCount());
  EXPECT_EQ(bar->ScrollInfo().Position, inner->TopLine());
  // Taken with the thumb at its lowest, to show below that Page Up moves the drawn thumb and not
  // just the position.
  const TRect low = bar->ViewInfo()->Thumbnail()->Bounds();
  Type(VK_PRIOR);
  EXPECT_EQ(bar->ScrollInfo().Position, inner->TopLine());
  EXPECT_LT(bar->ViewInfo()->Thumbnail()->Bounds().Top, low.Top);
  Type(VK_HOME, {VK_CONTROL});
  EXPECT_EQ(bar->ScrollInfo().Position, 0);
  FreeControl(memo);
}

// The container and the inner memo each have a window, and both must report the typed text.
TEST_F(ZRLMemo, ItsWindowsTextIsWhatWasTypedIntoIt) {
  TZRLMemo* memo = Make(ssNone);
  memo->SetText(u"ab");
  memo->InnerMemo()->SetFocus();
  // Puts the caret after "ab", so that the typed letter is appended.
  memo->SetSelStart(2);
  Pump();
  TypeText(*FBackend, u"c");
  Pump();
  EXPECT_EQ(GetWindowText(memo->Handle()), u"abc");
  EXPECT_EQ(GetWindowText(memo->InnerMemo()->Handle()), u"abc");
  FreeControl(memo);
}

// Scrolls by the bar's button, by dragging its thumb and by the wheel, and checks after each that
// the bar and the inner memo agree.
TEST_F(ZRLMemo, TheBarsButtonsAndADraggedThumbScrollTheLinesAsTheyGo) {
  TZRLMemo* memo = Make(ssVertical);
  TZRLInnerMemo* inner = memo->InnerMemo();
  TZRLScrollBar* bar = memo->ScrollBarVert();
  memo->SetText(NumberedLines(100));
  Pump();
  // The line-down button: one line.
  FBackend->Click(OnBar(bar, 7, bar->Height() - 5));
  Pump();
  EXPECT_EQ(inner->TopLine(), 1);
  EXPECT_EQ(bar->ScrollInfo().Position, 1);
  // The thumb dragged down: the lines follow while the button is held.
  const TRect thumb = bar->ViewInfo()->Thumbnail()->Bounds();
  // The middle of the thumb. Its bounds are relative to the bar, so OnBar can convert the point.
  const TPoint grip = OnBar(bar, 7, thumb.Top + thumb.Height() / 2);
  FBackend->Press(TPointerButton::Left, grip);
  Pump();
  std::vector<int32_t> tops;
  // Every offset counts from the grip, not from the last move. Pumping inside the loop samples the
  // top line while the button is still down.
  for (int32_t dy = 10; dy <= 40; dy += 10) {
    FBackend->MovePointer(TPoint(grip.X, grip.Y + dy));
    Pump();
    tops.push_back(inner->TopLine());
  }
  EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
  EXPECT_GT(tops.front(), 1) << "scrolled during the drag";
  EXPECT_GT(tops.back(), tops.front());
  FBackend->Release(TPointerButton::Left, TPoint(grip.X, grip.Y + 40));
  Pump();
  // It ends at the memo's position, as the memo's scroll information holds it.
  EXPECT_EQ(bar->ScrollInfo().Position, inner->TopLine());
  EXPECT_EQ(GetScrollPos(inner->Handle(), SB_VERT), inner->TopLine());
  // The release is at the last move's point, so letting go must not scroll any further.
  EXPECT_EQ(inner->TopLine(), tops.back());
  // The wheel over the memo moves the thumb too.
  FBackend->Wheel(WHEEL_DELTA, OnScreen(inner, TPoint(10, 10)));
  Pump();
  // One wheel notch away from the user scrolls three lines up.
  EXPECT_EQ(inner->TopLine(), tops.back() - 3);
  EXPECT_EQ(bar->ScrollInfo().Position, inner->TopLine());
  FreeControl(memo);
}

TEST_F(ZRLMemo, SelLineIsTheCaretsLineAndEmptyPastTheLines) {
  TZRLMemo* memo = Make(ssNone);
  memo->SetText(u"one\r\ntwo\r\n");
  memo->SetSelStart(6);
  EXPECT_EQ(memo->CaretPos(), TPoint(1, 1));
  EXPECT_EQ(memo->SelLine(), u"two");
  memo->SetSelStart(10);
  EXPECT_EQ(memo->CaretPos(), TPoint(0, 2));
  EXPECT_EQ(memo->SelLine(), u"") << "after the break at the end";
  EXPECT_EQ(memo->Lines()->Count(), 2);
  FreeControl(memo);
}

TEST_F(ZRLMemo, TheInnerMemosKeysMouseAndChangesReachTheContainersEvents) {
  TZRLMemo* memo = Make(ssVertical);
  TZRLInnerMemo* inner = memo->InnerMemo();
  std::vector<std::string> heard;
  memo->OnKeyDown = TKeyEvent::FromCallable([&](TObject*, uint16_t& AKey, TShiftState) {
    heard.push_back("down " + std::to_string(AKey));
    // The handler gets the key by reference, and a zero keeps the inner memo from acting on it.
    if (AKey == VK_DELETE) AKey = 0;  // the container may stop a key
  });
  memo->OnKeyPress = TKeyPressEvent::FromCallable([&](TObject*, char16_t& AKey) { heard.push_back("press " + std::to_string(AKey)); });
  memo->OnKeyUp = TKeyEvent::FromCallable([&](TObject*, uint16_t& AKey, TShiftState) { heard.push_back("up " + std::to_string(AKey)); });
  memo->OnMouseDown = TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) {
    heard.push_back("mouse " + std::to_string(X) + "," + std::to_string(Y));
  });
  int32_t changes = 0;
  memo->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  FBackend->Click(OnScreen(inner, TPoint(5, 6)));
  Pump();
  EXPECT_TRUE(inner->Focused());
  EXPECT_TRUE(memo->Focused());
  ASSERT_FALSE(heard.empty());
  // The inner memo stands at (2, 2) in the container, so a click at its (5, 6) is heard as "mouse
  // 7,8".
  EXPECT_EQ(heard[0], "mouse " + std::to_string(5 + inner->Left()) + "," + std::to_string(6 + inner->Top()))
      << "in the container's coordinates";
  heard.clear();
  FBackend->TypeKey('A', u"a");
  Pump();
  EXPECT_EQ(heard, (std::vector<std::string>{"down 65", "press 97", "up 65"}));
  EXPECT_EQ(memo->Text(), u"a");
  Type(VK_RETURN);
  EXPECT_EQ(memo->Text(), u"a\r\n");
  // Moves the caret from the new line back to the end of the first, where Delete would join the
  // two if the handler let it through.
  Type(VK_LEFT);
  Type(VK_DELETE);
  EXPECT_EQ(memo->Text(), u"a\r\n") << "the container stopped Delete";
  // One for the letter and one for Return. Neither the caret move nor the stopped Delete counts as
  // a change.
  EXPECT_EQ(changes, 2);
  memo->Lines()->Add(u"b");
  EXPECT_EQ(changes, 3);
  FreeControl(memo);
}

TEST_F(ZRLMemo, ARightClickFocusesTheMemoAndShowsTheContainersMenuElseTheEditCommands) {
  // The factory is shared by all popup menus, so the one in place before is kept and put back at
  // the end.
  const TZRLMenuPopupWindowFactory before = TZRLPopupMenu::SetPopupWindowFactory(
      [](TZRLPopupMenu*) -> TOwned<TObject> { return MakeOwned<TMemoMenuRecorder>(); });
  TZRLMemo* memo = Make(ssVertical);
  memo->SetText(u"one\r\ntwo");
  // Without a menu of the container's own, the memo's commands, as they stand.
  memo->InnerMemo()->SetFocus();
  // "one" and its break take 5 characters, so this selects "two", which Delete removes further
  // down.
  memo->SetSelStart(5);
  memo->SetSelLength(3);
  Type(VK_F10, {VK_SHIFT});
  EXPECT_EQ(TMemoMenuRecorder::Shown, (std::vector<UnicodeString>{u"&Undo", u"-", u"Cu&t", u"&Copy", u"&Paste",
                                                                  u"&Delete", u"-", u"Select &All"}));
  TZRLPopupMenu* commands = memo->InnerMemo()->ContextMenu();
  ASSERT_NE(commands, nullptr);
  EXPECT_FALSE(commands->Items()->Items(0)->Enabled()) << "nothing to undo";
  // Separators count as items, which puts Delete at index 5.
  commands->Items()->Items(5)->Click();  // Delete
  EXPECT_EQ(memo->Text(), u"one\r\n");
  TOwned<TZRLPopupMenu> own = MakeOwned<TZRLPopupMenu>(nullptr);
  own->Items()->Add(own->CreateMenuItem(own.get()).release());
  own->Items()->Items(0)->SetCaption(u"Own");
  memo->SetPopupMenu(own.get());
  // Takes the focus away first, so that the check after the right click shows the click brought it
  // back.
  FocusSink()->SetFocus();
  Pump();
  TMemoMenuRecorder::Shown.clear();
  FBackend->Click(OnScreen(memo->InnerMemo(), TPoint(5, 5)), TPointerButton::Right);
  Pump();
  EXPECT_TRUE(memo->InnerMemo()->Focused());
  EXPECT_EQ(TMemoMenuRecorder::Shown, std::vector<UnicodeString>{u"Own"});
  own.Free();
  TZRLPopupMenu::SetPopupWindowFactory(before);
  FreeControl(memo);
}
