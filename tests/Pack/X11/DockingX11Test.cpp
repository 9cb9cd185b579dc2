// The docking host on a display, bare and under the window managers, with input through XTest: a
// floating panel dragged by its caption shows the site's zones and docks where it is let go, and
// Escape during the drag puts its window back and docks nothing.

#include <gtest/gtest.h>

#include "Pack/Pack.Docking.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/ZRL.UI.Controls.CompoundControl.SubClass.h"
#include "ZRL/UI/ZRL.UI.Forms.h"
// Last: its Xlib macros must not reach the headers above.
#include "ZRL/UI/X11/UIOnDisplayFixture.h"

namespace {

class DockingOnDisplay : public ProgramOnDisplayFixture {
 protected:
  void SetUp() override {
    ProgramOnDisplayFixture::SetUp();
    FForm = FApplication->CreateForm<TZRLForm>();
    FForm->SetCaption(u"Docking");
    FForm->SetBounds(40, 40, 600, 400);
    FSite = MakeOwned<TDockSite>(FForm).release();
    FSite->SetParent(FForm);
    FSite->SetAlign(alClient);
    FTools = AddPanel(u"dpTools", dcLeft);
    FPreview = AddPanel(u"dpPreview", dcCenter);
    FForm->Show();
    ASSERT_TRUE(PumpUntil([this] { return Viewable(FForm); })) << "the form did not come up";
    FTools->Float(TRect(700, 80, 900, 330));
    ASSERT_TRUE(PumpUntil([this] { return FTools->Floating() && Viewable(FTools->FloatForm()); }));
    // The program has the keyboard: in its window, or in the tool window (a window manager may give
    // the new window the focus); Escape is heard in either.
    ASSERT_TRUE(PumpUntil([this] { return Active(FForm) || Active(FTools->FloatForm()); }))
        << "the program did not get the keyboard";
  }

  void TearDown() override {
    // A test that stopped half-way leaves no button held on the server for the next one.
    Button(false);
    XSync(FUser, Xlib::FalseValue);
    ProgramOnDisplayFixture::TearDown();
  }

  TDockPanel* AddPanel(const char16_t* AName, TDockColumn AColumn) {
    auto* panel = MakeOwned<TDockPanel>(FForm).release();
    panel->SetName(AName);
    panel->SetCaption(AName);
    panel->SetColumn(AColumn);
    FSite->AddPanel(panel);
    return panel;
  }
  // A point of AControl on the root, from X's own view of where its top-level window is.
  TPoint OnRoot(TWinControl* AControl, const TPoint& P) {
    TCustomForm* form = GetParentForm(AControl);
    const TPoint inForm = AControl->ClientToParent(P, form);
    const TPoint origin = RootPosition(form);
    return TPoint(origin.X + inForm.X, origin.Y + inForm.Y);
  }
  TPoint CaptionOnRoot(TDockPanel* APanel) {
    const TRect caption = APanel->CaptionRect();
    return OnRoot(APanel, TPoint(caption.Left + caption.Height(), caption.Top + caption.Height() / 2));
  }
  void MoveTo(const TPoint& AAt) {
    XTestFakeMotionEvent(FUser, -1, AAt.X, AAt.Y, CurrentTime);
    XFlush(FUser);
  }
  void Button(bool ADown) {
    XTestFakeButtonEvent(FUser, 1, ADown ? Xlib::TrueValue : Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  // Pressed on the caption and moved in steps to AAt, each step read before the next.
  void DragCaptionTo(TDockPanel* APanel, const TPoint& AAt) {
    const TPoint from = CaptionOnRoot(APanel);
    MoveTo(from);
    ASSERT_TRUE(PumpUntil([&] {
      TPoint at;
      return GetCursorPos(at) && at == from;
    }));
    Button(true);
    for (int32_t step = 1; step <= 4; ++step) {
      const TPoint at(from.X + (AAt.X - from.X) * step / 4, from.Y + (AAt.Y - from.Y) * step / 4);
      MoveTo(at);
      ASSERT_TRUE(PumpUntil([&] {
        TPoint now;
        return GetCursorPos(now) && now == at;
      }));
    }
  }
  bool ZonesShow() { return FSite->ZoneWindow() && Viewable(FSite->ZoneWindow()); }

  TZRLForm* FForm = nullptr;
  TDockSite* FSite = nullptr;
  TDockPanel* FTools = nullptr;
  TDockPanel* FPreview = nullptr;
};

}  // namespace

TEST_F(DockingOnDisplay, AFloatingPanelDraggedOntoAZoneDocksThere) {
  // Over the site's left part: the left column's zone (no panel there yet).
  const TPoint drop = OnRoot(FSite, TPoint(40, FSite->Height() / 2));
  DragCaptionTo(FTools, drop);
  ASSERT_TRUE(PumpUntil([this] { return FTools->CaptionDragging(); })) << "the drag did not start";
  ASSERT_TRUE(PumpUntil([this] { return ZonesShow(); })) << "no zones while dragging";
  Button(false);
  ASSERT_TRUE(PumpUntil([this] { return !FTools->Floating(); })) << "the panel did not dock";
  EXPECT_EQ(FTools->Parent(), FSite);
  EXPECT_TRUE(FTools->Showing());
  EXPECT_EQ(FTools->Column(), dcLeft);
  EXPECT_TRUE(PumpUntil([this] { return !ZonesShow(); }));
  EXPECT_EQ(GetCapture(), nullptr);
  // The centre panel gave the left column its room.
  EXPECT_EQ(FPreview->Left(), FTools->Left() + FTools->Width() + FSite->GetScaleFactor()->Apply(TDockSite::kSplitterSize));
}

TEST_F(DockingOnDisplay, EscapeDuringTheDragPutsTheWindowBackAndDocksNothing) {
  TDockFloatForm* window = FTools->FloatForm();
  const TRect before = window->BoundsRect();
  DragCaptionTo(FTools, OnRoot(FSite, TPoint(FSite->Width() / 2, FSite->Height() / 2)));
  ASSERT_TRUE(PumpUntil([this] { return FTools->CaptionDragging() && ZonesShow(); }));
  const KeyCode escape = XKeysymToKeycode(FUser, XK_Escape);
  XTestFakeKeyEvent(FUser, escape, Xlib::TrueValue, CurrentTime);
  XTestFakeKeyEvent(FUser, escape, Xlib::FalseValue, CurrentTime);
  XFlush(FUser);
  ASSERT_TRUE(PumpUntil([this] { return !FTools->CaptionDragging(); })) << "Escape did not end the drag";
  EXPECT_TRUE(PumpUntil([this] { return !ZonesShow(); }));
  Button(false);
  EXPECT_TRUE(PumpUntil([&] { return window->BoundsRect() == before; })) << "the window stayed where it was dragged";
  EXPECT_TRUE(FTools->Floating());
  EXPECT_EQ(FTools->FloatForm(), window);
  EXPECT_EQ(GetCapture(), nullptr);
}
