// Drags on a real display, input typed through XTest: the program's own drag from a worker between
// two windows, and drops of another client (the test's XDND source), which may vanish mid-drag.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/System/Waits.h"
#include "Platform/Windows/Windows.h"
#include "Platform/Windows/X11/X11Backend.h"
#include "Support/Environment.h"
#include "ZRL/Base/ZRL.Classes.MessageWindow.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/UI/DropProbes.h"
#include "ZRL/UI/ZRL.UI.DropSource.h"
#include "ZRL/UI/ZRL.UI.DropTarget.h"
#include "ZRL/UI/ZRL.UI.Hints.h"
#include "ZRL/UI/ZRL.UILibrary.h"
// Last: Xlib's macros must not reach the headers above.
#include "Support/SelectionPeer.h"
#include "UIOnDisplayFixture.h"

ZRL_IMPLEMENT_CLASS(TScrolledArea)
ZRL_IMPLEMENT_CLASS(TOfferedData)
ZRL_IMPLEMENT_CLASS(TTextProvider)
ZRL_IMPLEMENT_CLASS(TDragOwner, IZRLDropSourceOperation)

namespace {

// A borderless top-level filled by one area.
class TDragWindow : public TCustomControl {
  ZRL_CLASS(TDragWindow, TCustomControl)
 public:
  using TCustomControl::TCustomControl;

 protected:
  void CreateParams(TCreateParams& AParams) override {
    TCustomControl::CreateParams(AParams);
    AParams.Style = WS_POPUP | WS_CLIPCHILDREN;
    AParams.WndParent = nullptr;
  }
};

}  // namespace

// The anonymous namespace is closed around this line and reopened after it, so that the macro
// expands at file scope; the class can still be named here.
ZRL_IMPLEMENT_CLASS(TDragWindow)

namespace {

// A text/uri-list: one URI to a line, each ended by CR LF, with bytes outside plain ASCII
// percent-encoded. %20 is a space and %C3%A9 the two UTF-8 bytes of é, so the second line names
// /tmp/été.png.
constexpr const char* kFiles = "file:///home/user/Skins/night%20blue.tvsk\r\nfile:///tmp/%C3%A9t%C3%A9.png\r\n";

class X11Drag : public UIOnDisplayFixture {
 protected:
  void SetUp() override {
    UIOnDisplayFixture::SetUp();
    FFormat = RegisterClipboardFormat(u"Test.Nodes");
    for (const auto& [name, bounds] : {std::pair{"left", TRect(100, 100, 300, 300)}, {"right", TRect(400, 100, 600, 300)}})
      AddWindow(name, bounds);
    // Input goes to whatever the server has on screen at that point, so no test may move the mouse
    // before both areas have painted.
    ASSERT_TRUE(PumpUntil([this] { return FAreas[0]->Paints > 0 && FAreas[1]->Paints > 0; }));
  }
  // The targets go before the windows, whose areas they are set on, and the library goes last
  // because all of these still need it. FAreas holds plain pointers that are dead once FWindows is
  // cleared.
  void TearDown() override {
    FTargets.clear();
    FWindows.clear();
    FOwner.Free();
    UIOnDisplayFixture::TearDown();
  }

  void AddWindow(const std::string& AName, const TRect& ABounds) {
    FWindows.push_back(MakeOwned<TDragWindow>(nullptr));
    TDragWindow* window = FWindows.back().get();
    window->SetBoundsRect(ABounds);
    auto* area = MakeOwned<TScrolledArea>(window).release();
    area->SetParent(window);
    area->SetAlign(alClient);
    FAreas.push_back(area);
    window->UpdateControlState();
    // Shown without asking for the activation: the drags need only the pointer.
    ShowWindow(window->Handle(), SW_SHOWNOACTIVATE);
    TOwned<TZRLDropTarget> target = MakeOwned<TZRLDropTarget>(nullptr);
    target->OnEnter = TNotifyEvent::FromCallable([this, AName](TObject*) { FLog.Add(AName + ":enter"); });
    target->OnLeave = TNotifyEvent::FromCallable([this, AName](TObject*) { FLog.Add(AName + ":leave"); });
    target->OnOver = TZRLDropTargetOverEvent::FromCallable(
        [this, AName](TObject*, TShiftState, const TPoint&, UnicodeString& AHint, bool& AAllow, TZRLDropAction&) {
          FLog.Add(AName + ":over");
          AHint = u"Drop on the " + UTF8ToString(AName);
          AAllow = true;
        });
    // The target is moved into FTargets below, so the handler keeps the plain pointer, which the
    // move leaves valid. One handler serves both kinds of drag: the nodes' text lands in FDropped,
    // file names in FFiles, and FFiles stays as it was when GetFiles answers false.
    target->OnDrop = TZRLDropTargetDropEvent::FromCallable(
        [this, AName, t = target.get()](TObject*, TShiftState, const TPoint&, TZRLDropAction) {
          FLog.Add(AName + ":drop");
          t->GetDataAsString(FFormat, FDropped);
          TOwned<TZRLStringList> files;
          if (t->GetFiles(files))
            for (int32_t i = 0; i < files->Count(); ++i) FFiles.push_back(files->GetString(i));
        });
    target->SetTarget(area);
    FTargets.push_back(std::move(target));
  }

  bool PumpUntilLogged(const std::string& AEntry) {
    return PumpUntil([&] { return FLog.Has(AEntry); });
  }

  // Coordinates are those of the root window. The flush matters: without it the request may sit in
  // this connection's buffer while the test waits on the program's own connection.
  void Move(const TPoint& APoint) {
    XTestFakeMotionEvent(FUser, -1, APoint.X, APoint.Y, CurrentTime);
    XFlush(FUser);
  }
  void Button(bool ADown) {
    XTestFakeButtonEvent(FUser, 1, ADown ? Xlib::TrueValue : Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  void TypeEscape() {
    const KeyCode escape = XKeysymToKeycode(FUser, XK_Escape);
    XTestFakeKeyEvent(FUser, escape, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, escape, Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  // With the bounds from SetUp this is (200, 200) for window 0, the left one, and (500, 200) for
  // window 1, the right one.
  TPoint Centre(int32_t AWindow) const {
    const TRect r = FWindows[static_cast<size_t>(AWindow)]->BoundsRect();
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // The hint of the area's hook, when one shows.
  TZRLHintWindow* Hint(int32_t AWindow) const {
    TZRLDropTargetHook* hook = TZRLDropTargetHookManager::Find(FAreas[static_cast<size_t>(AWindow)]);
    return hook ? hook->HintWindow() : nullptr;
  }

  // Presses in the left window and starts a drag of the nodes' text from a worker, the owner hearing
  // it; answers once the drag has begun.
  void StartDragFromWorker() {
    FOwner = MakeOwned<TDragOwner>(FLog);
    Move(Centre(0));
    Button(true);
    // A negative state has the high bit set, which means the button is down. The drag starts only
    // once the program itself knows of the press.
    ASSERT_TRUE(PumpUntil([] { return GetAsyncKeyState(VK_LBUTTON) < 0; }));
    TOwned<TZRLDropSource> source =
        MakeOwned<TZRLDropSource>(MakeCounted<TZRLDropSourceOwnerProxy, IInterface>(FOwner.get()).get());
    source->SetAllowedActions({dsaCopy, dsaMove});
    TOwned<TTextProvider> provider = MakeOwned<TTextProvider>(FFormat, u"Node 1");
    // A new flag for each drag, so that one already set by an earlier drag cannot satisfy
    // PumpUntilDragGone. It is shared and atomic because the source holding the provider goes to
    // another thread.
    provider->Freed = FSourceFreed = std::make_shared<std::atomic<bool>>(false);
    source->DataProviders()->Add(std::move(provider));
    // The source belongs to the worker from here on; the test follows it only through the log and
    // the flag.
    TZRLDropSource::ExecuteInThread(std::move(source));
    ASSERT_TRUE(PumpUntilLogged("begin"));
    // Five pixels on is still inside the left window: a motion that the running drag can see.
    Move(TPoint(Centre(0).X + 5, Centre(0).Y + 5));
    ASSERT_TRUE(PumpUntilLogged("left:enter"));
  }
  // Runs ASteps of another client on a thread of their own while the program's loop runs here.
  void AsAnotherClient(TPeer& APeer, const std::function<void(TPeer&)>& ASteps) {
    std::atomic<bool> done{false};
    std::thread client([&] {
      ASteps(APeer);
      done = true;
      // The loop may be asleep waiting for a message, so it is woken to look at done again.
      MainThreadWakeup().Wake();
    });
    const bool ended = PumpUntil([&] { return done.load(); });
    // Joined even when the wait has failed, since the thread uses locals of this function and of
    // the caller.
    client.join();
    EXPECT_TRUE(ended) << "the other client did not end within 60 s";
  }
  bool PumpUntilDragGone() {
    return PumpUntil([&] { return FSourceFreed && FSourceFreed->load(); });
  }

  std::vector<TOwned<TDragWindow>> FWindows;
  std::vector<TScrolledArea*> FAreas;
  std::vector<TOwned<TZRLDropTarget>> FTargets;
  TOwned<TDragOwner> FOwner;
  std::shared_ptr<std::atomic<bool>> FSourceFreed;
  uint16_t FFormat = 0;
  TDragLog FLog;
  UnicodeString FDropped;
  std::vector<std::u16string> FFiles;
};

TEST_F(X11Drag, ADragFromAWorkerDropsInTheOtherWindowAndTheOwnerHearsItOnTheMainThread) {
  StartDragFromWorker();
  Move(Centre(1));
  // The button is let go only after the right window has been entered and its hint is visible; the
  // check for no hint at the end would otherwise prove little.
  ASSERT_TRUE(PumpUntil([&] { return FLog.Has("right:enter") && Hint(1) && IsWindowVisible(Hint(1)->Handle()); }));
  Button(false);
  ASSERT_TRUE(PumpUntilDragGone());
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"begin", "left:enter", "left:over", "left:leave", "right:enter",
                                                     "right:over", "drop", "right:drop", "right:leave", "end:copy"}));
  for (const uint32_t thread : FLog.Threads()) EXPECT_EQ(thread, MainThreadID());
  EXPECT_EQ(FDropped, u"Node 1");
  EXPECT_EQ(Hint(1), nullptr);
}

TEST_F(X11Drag, EscapeOrADropOverAnotherClientsWindowEndsTheDragWithNoAction) {
  // Both passes share one fixture, so each clears the log first and ends with the button up and
  // the owner freed.
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "escape" : "another client's window");
    FLog.Clear();
    StartDragFromWorker();
    if (escape) {
      TypeEscape();
    } else {
      // Another client's window over the right one takes the pointer there.
      const TPoint over = Centre(1);
      // 80 pixels square about the centre of the right window: from (460, 160) to (540, 240).
      const Window other =
          XCreateSimpleWindow(FUser, DefaultRootWindow(FUser), over.X - 40, over.Y - 40, 80, 80, 0, 0, 0);
      XSetWindowAttributes attributes{};
      // Set before the window is mapped, so that a window manager neither moves nor frames it.
      attributes.override_redirect = Xlib::TrueValue;
      XChangeWindowAttributes(FUser, other, CWOverrideRedirect, &attributes);
      XMapRaised(FUser, other);
      XSync(FUser, Xlib::FalseValue);
      Move(over);
      // Released any earlier, the button could still drop on the left window.
      ASSERT_TRUE(PumpUntilLogged("left:leave"));
      Button(false);
      // The window stays until the drag is over; without it the pointer would be over the right
      // window again.
      ASSERT_TRUE(PumpUntilDragGone());
      XDestroyWindow(FUser, other);
      XSync(FUser, Xlib::FalseValue);
    }
    ASSERT_TRUE(PumpUntilDragGone());
    EXPECT_EQ(FLog.Folded().back(), "end:none");
    EXPECT_FALSE(FLog.Has("right:enter"));
    EXPECT_FALSE(FLog.Has("right:drop"));
    EXPECT_FALSE(FLog.Has("left:drop"));
    Button(false);
    // After Escape the button is still held. Its release must have been read before the next pass,
    // or the wait for a press there would be met by the old one.
    ASSERT_TRUE(PumpUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }));
    FOwner.Free();
  }
}

TEST_F(X11Drag, AnotherClientsDropGivesTheFileNamesWithSpacesAndLettersBeyondASCII) {
  TPeer fileManager;
  TPeer::TDrop drop;
  AsAnotherClient(fileManager, [&](TPeer& APeer) {
    drop = APeer.DragAndDrop(Centre(1), {"text/uri-list", "UTF8_STRING"}, kFiles);
  });
  // The client's thread wrote drop, and it has been joined, so reading it here is no race.
  EXPECT_TRUE(drop.Accepted);
  EXPECT_TRUE(drop.Finished);
  EXPECT_EQ(drop.Action, "XdndActionCopy");
  ASSERT_TRUE(PumpUntilLogged("right:drop"));
  EXPECT_EQ(FFiles, (std::vector<std::u16string>{u"/home/user/Skins/night blue.tvsk", u"/tmp/été.png"}));
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"right:enter", "right:over", "right:drop", "right:leave"}));
}

TEST_F(X11Drag, ASourceThatVanishesMidDragLeavesTheTargetAndItsHint) {
  {
    TPeer fileManager;
    Move(Centre(1));
    bool accepted = false;
    AsAnotherClient(fileManager, [&](TPeer& APeer) { accepted = APeer.DragEnter(Centre(1), {"text/uri-list"}, kFiles); });
    EXPECT_TRUE(accepted);
    // The hint has to be up before the source goes, so that its absence afterwards shows it was
    // taken down.
    ASSERT_TRUE(PumpUntil([&] { return Hint(1) && IsWindowVisible(Hint(1)->Handle()); }));
    fileManager.Vanish();
  }
  ASSERT_TRUE(PumpUntilLogged("right:leave"));
  EXPECT_EQ(Hint(1), nullptr);
  EXPECT_FALSE(FLog.Has("right:drop"));
  // The next drag is a drag of its own.
  FLog.Clear();
  // A second client drops on the other window; the exact log below shows that nothing of the
  // broken drag carries over.
  TPeer other;
  bool finished = false;
  AsAnotherClient(other, [&](TPeer& APeer) { finished = APeer.DragAndDrop(Centre(0), {"text/uri-list"}, kFiles).Finished; });
  EXPECT_TRUE(finished);
  ASSERT_TRUE(PumpUntilLogged("left:drop"));
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"left:enter", "left:over", "left:drop", "left:leave"}));
}

}  // namespace
