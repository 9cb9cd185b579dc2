// The clipboard and drag and drop of the X11 backend on the fixture's display: selections between
// the program and a second client (written here, on its own connection and thread), drops from a
// small XDND source, and the program's own drag loop driven through XTest. Every wait ends with what
// it waits for, or fails after 60 s.

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Threads.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/ClipboardTargets.h"
#include "Platform/Windows/DragDrop.h"
#include "Platform/Windows/Input.h"
#include "Platform/Windows/Windows.h"
#include "Platform/Windows/X11/X11Backend.h"
#include "Support/DragProbes.h"
// Last: Xlib's macros must not reach the headers above.
#include "Support/SelectionPeer.h"
#include "X11Fixture.h"

ZRL_IMPLEMENT_CLASS(TLoggingTarget, IDropTarget)
ZRL_IMPLEMENT_CLASS(TTextSource, IDropSource)

namespace {

TBytes Bytes(std::string_view AText) { return TBytes(AText.begin(), AText.end()); }
std::string Text(const TBytes& ABytes) { return std::string(ABytes.begin(), ABytes.end()); }

class X11DataTransfer : public TX11BackendFixture {
 protected:
  void SetUp() override {
    TX11BackendFixture::SetUp();
    if (HasFatalFailure()) return;
    RegisterClass(u"Plain", TWindowProc::FromCallable([this](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
                    if (AMsg == WM_PAINT) ++FPaints;
                    if (AMsg == WM_TIMER && AWParam == 77 && FTick) FTick();
                    if (AMsg == WM_KEYDOWN && FOnKey) FOnKey();
                    if (FOnMessage) FOnMessage(AMsg);
                    return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                  }));
  }
  void TearDown() override {
    FOnKey = {};
    FOnMessage = {};
    FTargets.clear();
    if (FOther && FUser) XDestroyWindow(FUser, FOther);
    TX11BackendFixture::TearDown();
  }

  HWND ShownWindow(const TRect& ARect) {
    const HWND wnd = CreateWindowEx(0, u"Plain", u"", 0, ARect.Left, ARect.Top, ARect.Width(), ARect.Height(), nullptr);
    ShowWindow(wnd, SW_SHOWNORMAL);
    const Window native = FBackend->NativeWindow(wnd);
    EXPECT_TRUE(PumpUntil([&] {
      XWindowAttributes attributes{};
      return XGetWindowAttributes(FUser, native, &attributes) && attributes.map_state == IsViewable;
    }));
    return wnd;
  }
  // The window takes the keyboard, the server's focus and the layer's alike.
  void FocusOn(HWND AWnd) {
    SetFocus(AWnd);
    ASSERT_TRUE(PumpUntil([&] {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(FUser, &focus, &revert);
      return focus == FBackend->NativeWindow(AWnd) && GetForegroundWindow() == AWnd;
    }));
  }
  void TypeKey(KeySym AKey) {
    const KeyCode key = XKeysymToKeycode(FUser, AKey);
    XTestFakeKeyEvent(FUser, key, Xlib::TrueValue, CurrentTime);
    XTestFakeKeyEvent(FUser, key, Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  // The window's centre on the screen, as the server has it (a window manager may have moved it).
  TPoint Centre(HWND AWnd) {
    Window child = 0;
    int x = 0, y = 0;
    XWindowAttributes attributes{};
    XGetWindowAttributes(FUser, FBackend->NativeWindow(AWnd), &attributes);
    XTranslateCoordinates(FUser, FBackend->NativeWindow(AWnd), DefaultRootWindow(FUser), attributes.width / 2,
                          attributes.height / 2, &x, &y, &child);
    return TPoint(x, y);
  }
  IRef<TLoggingTarget> Register(HWND AWnd, const std::string& AName, uint32_t AEffect) {
    IRef<TLoggingTarget> target = MakeCounted<TLoggingTarget>(AName, FLog, AEffect);
    EXPECT_EQ(RegisterDragDrop(AWnd, target.get()), S_OK);
    FTargets.push_back(target);
    return target;
  }
  void Move(const TPoint& APoint) {
    XTestFakeMotionEvent(FUser, -1, APoint.X, APoint.Y, CurrentTime);
    XFlush(FUser);
  }
  void Button(unsigned int AButton, bool ADown) {
    XTestFakeButtonEvent(FUser, AButton, ADown ? Xlib::TrueValue : Xlib::FalseValue, CurrentTime);
    XFlush(FUser);
  }
  std::u16string DragCursor() const { return GetCursor() ? GetCursor()->Shape : u""; }
  // A plain window of another client over an area of the screen.
  void CoverWith(const TRect& AArea) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = Xlib::TrueValue;
    FOther = XCreateWindow(FUser, DefaultRootWindow(FUser), AArea.Left, AArea.Top, static_cast<unsigned>(AArea.Width()),
                           static_cast<unsigned>(AArea.Height()), 0, CopyFromParent, InputOutput, nullptr,
                           CWOverrideRedirect, &attributes);
    XMapRaised(FUser, FOther);
    XSync(FUser, Xlib::FalseValue);
  }

  // Another client drags ATypes (the first one's data is APayload) to a screen point and drops it,
  // while the program's loop runs.
  TPeer::TDrop DragFromAnotherClient(const TPoint& APoint, const std::vector<std::string>& ATypes,
                                     const std::string& APayload) {
    TPeer::TDrop result;
    std::atomic<bool> done{false};
    std::thread source([&] {
      TPeer peer;
      result = peer.DragAndDrop(APoint, ATypes, APayload);
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    source.join();
    return result;
  }

  // Steps of the user's input run from a timer of the loop (the drag's own loop, when it runs on the
  // main thread): each when the condition before it holds.
  struct TStep {
    std::function<bool()> When;
    std::function<void()> Do;
  };
  void Script(HWND AWnd, std::vector<TStep> ASteps) {
    FSteps = std::move(ASteps);
    FStep = 0;
    FTick = [this] {
      while (FStep < FSteps.size() && FSteps[FStep].When()) FSteps[FStep++].Do();
    };
    SetTimer(AWnd, 77, 10);
  }

  Window FOther = 0;
  TDragLog FLog;
  std::vector<IRef<TLoggingTarget>> FTargets;
  int32_t FPaints = 0;
  std::function<void()> FTick;
  std::function<void()> FOnKey;  // on every key press
  std::function<void(uint32_t AMsg)> FOnMessage;  // on every message of a plain window
  std::vector<TStep> FSteps;
  size_t FStep = 0;
};

uint16_t PngFormat() { return RegisterClipboardFormat(u"PNG"); }

void SetClipboard(const std::vector<std::pair<uint16_t, TBytes>>& AItems) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  for (const auto& [format, bytes] : AItems) SetClipboardData(format, BlockOfBytes(bytes));
  CloseClipboard();
}

// A file list with the names given.
TBytes FileList(const std::string& AUriList) { return UriListToDropFiles(Bytes(AUriList)); }

// A uri-list of at least ASize bytes; ACount: how many files it names.
std::string UriList(size_t ASize, size_t& ACount) {
  std::string list;
  for (ACount = 0; list.size() < ASize; ++ACount)
    list += "file:///home/user/Skins/dropped%20skin%20" + std::to_string(ACount) + ".tvsk\r\n";
  return list;
}

// Another client, on a thread of its own, drags a uri-list onto a point and drops it, sending the
// first two pieces of its data at once and the rest only once Go is set (Source.Holding tells that
// it waits): a large drop still arriving. One that vanishes ends its connection while it waits.
class TSlowDrop {
 public:
  TSlowDrop(const TPoint& APoint, const std::string& AList, bool AVanish = false) {
    Source.Gate = [this](int32_t ASent) { return ASent < 2 || Go.load(); };
    FThread = std::thread([this, APoint, &AList, AVanish] {
      if (AVanish) {
        Source.DragEnter(APoint, {"text/uri-list"}, AList);
        Source.SendDrop();
        Source.ServeUntil([this] { return Source.Holding.load(); });
        Source.Vanish();
      } else {
        Result = Source.DragAndDrop(APoint, {"text/uri-list"}, AList);
      }
      Done = true;
    });
  }
  ~TSlowDrop() {
    Go = true;
    FThread.join();
  }
  TSlowDrop(const TSlowDrop&) = delete;
  TSlowDrop& operator=(const TSlowDrop&) = delete;

  TPeer Source;
  std::atomic<bool> Go{false};
  std::atomic<bool> Done{false};
  TPeer::TDrop Result;

 private:
  std::thread FThread;
};

}  // namespace

TEST_F(X11DataTransfer, TargetsListWhatWasOfferedAndEachReadsBackInItsForm) {
  const uint16_t config = RegisterClipboardFormat(u"ZRL.CFG");
  const TBytes cfg = {0xFF, 0xFE, '[', 0, 'x', 0, ']', 0};
  SetClipboard({{CF_UNICODETEXT, UnicodeTextBytes(u"Grüße ✓")},
                {CF_TEXT, {'c', 'a', 'f', 0xE9, 0}},
                {CF_HDROP, FileList("file:///tmp/a%20b.png\r\n")},
                {PngFormat(), {0x89, 'P', 'N', 'G'}},
                {config, cfg}});
  std::map<std::string, TBytes> read;
  std::vector<std::string> targets;
  std::vector<TBytes> several;
  std::atomic<bool> done{false};
  std::thread peer([&] {
    TPeer client;
    TBytes list;
    std::string type;
    if (client.Convert("CLIPBOARD", "TARGETS", list, &type)) {
      for (const unsigned long atom : AtomListItems(32, list)) targets.push_back(client.NameOf(static_cast<Atom>(atom)));
    }
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "text/uri-list", "image/png", "ZRL.CFG",
                               "TIMESTAMP", "application/x-not-offered"}) {
      TBytes bytes;
      if (client.Convert("CLIPBOARD", target, bytes)) read[target] = bytes;
    }
    client.ConvertMultiple("CLIPBOARD", {"STRING", "image/gif", "UTF8_STRING"}, several);
    done = true;
  });
  const bool served = PumpUntil([&] { return done.load(); });
  peer.join();
  ASSERT_TRUE(served);
  EXPECT_EQ(targets, (std::vector<std::string>{"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING",
                                               "text/plain;charset=utf-8", "STRING", "TEXT", "text/plain",
                                               "text/uri-list", "image/png", "PNG", "ZRL.CFG"}));
  EXPECT_EQ(Text(read["UTF8_STRING"]), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93");
  EXPECT_EQ(read["text/plain;charset=utf-8"], read["UTF8_STRING"]);
  EXPECT_EQ(Text(read["STRING"]), "caf\xE9");
  EXPECT_EQ(Text(read["text/uri-list"]), "file:///tmp/a%20b.png\r\n");
  EXPECT_EQ(read["image/png"], (TBytes{0x89, 'P', 'N', 'G'}));
  EXPECT_EQ(read["ZRL.CFG"], cfg);
  EXPECT_EQ(read["TIMESTAMP"].size(), sizeof(long));
  EXPECT_FALSE(read.contains("application/x-not-offered"));
  // Several at once: each served, the one not offered left out.
  EXPECT_EQ(several, (std::vector<TBytes>{read["STRING"], {}, read["UTF8_STRING"]}));

  // Another client takes the clipboard: the program's copy goes, and the client's is read.
  TServedSelection owner("CLIPBOARD", {{"UTF8_STRING", Bytes("theirs \xE2\x9C\x93")}, {"text/uri-list", Bytes("file:///x%20y\r\n")}});
  EXPECT_TRUE(PumpUntil([&] { return !IsClipboardFormatAvailable(config); }));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(EnumClipboardFormats(0), CF_UNICODETEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), CF_HDROP);
  EXPECT_EQ(BlockBytes(GetClipboardData(CF_UNICODETEXT)), UnicodeTextBytes(u"theirs ✓"));
  EXPECT_EQ(DropFilesNames(BlockBytes(GetClipboardData(CF_HDROP))), std::vector<std::u16string>{u"/x y"});
  EXPECT_EQ(GetClipboardData(PngFormat()), nullptr);
  CloseClipboard();
  owner.Stop();
}

TEST_F(X11DataTransfer, AMegabytePngGoesThroughInPiecesBothWays) {
  TBytes picture(1 << 20);
  std::mt19937 random(47);
  for (uint8_t& byte : picture) byte = static_cast<uint8_t>(random());
  SetClipboard({{PngFormat(), picture}});
  TBytes received;
  int32_t pieces = 0;
  std::atomic<bool> done{false};
  std::thread peer([&] {
    TPeer client;
    client.Convert("CLIPBOARD", "image/png", received);
    pieces = client.Pieces;
    done = true;
  });
  const bool served = PumpUntil([&] { return done.load(); });
  peer.join();
  ASSERT_TRUE(served);
  EXPECT_GT(pieces, 1);
  EXPECT_TRUE(received == picture);

  std::reverse(picture.begin(), picture.end());
  TServedSelection owner("CLIPBOARD", {{"image/png", picture}});
  ASSERT_TRUE(OpenClipboard(nullptr));
  const TBytes read = BlockBytes(GetClipboardData(PngFormat()));
  CloseClipboard();
  owner.Stop();
  EXPECT_GT(owner.Peer().Pieces, 1);
  EXPECT_TRUE(read == picture) << read.size();
}

TEST_F(X11DataTransfer, AnOwnerThatNeverAnswersGivesNothingAvailable) {
  TPeer silent;
  silent.Own("CLIPBOARD", {{"UTF8_STRING", Bytes("never sent")}});  // and never serves
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(EnumClipboardFormats(0), 0);
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  CloseClipboard();
  // The program goes on: its own copy is served again.
  SetClipboard({{CF_UNICODETEXT, UnicodeTextBytes(u"ours")}});
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST_F(X11DataTransfer, AnXdndSourcesFilesThenTextReachTheTargetUnderThePoint) {
  const HWND form = ShownWindow(TRect(100, 100, 400, 300));
  const HWND drop = CreateWindowEx(0, u"Plain", u"", WS_CHILD | WS_VISIBLE, 150, 20, 140, 160, form);
  const IRef<TLoggingTarget> target = Register(drop, "drop", DROPEFFECT_COPY);

  FBackend->Sync();
  const Window native = FBackend->NativeWindow(form);
  // The point inside the registered child, on the screen.
  Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(FUser, native, DefaultRootWindow(FUser), 220, 100, &x, &y, &child);

  const auto drag = [&](const std::vector<std::string>& ATypes, const std::string& APayload) {
    return DragFromAnotherClient(TPoint(x, y), ATypes, APayload);
  };

  // XdndAware on the top-level, of version 5.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(FUser, native, XInternAtom(FUser, "XdndAware", Xlib::FalseValue), 0, 1, Xlib::FalseValue, XA_ATOM,
                     &type, &format, &count, &after, &data);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(*reinterpret_cast<long*>(data), 5);
  XFree(data);

  const TPeer::TDrop files = drag({"text/uri-list", "UTF8_STRING"},
                                  "# two files\r\nfile:///home/user/My%20Skins/night%20blue.tvsk\r\n"
                                  "file:///tmp/%C3%A9t%C3%A9%20%E2%98%80.png\r\n");
  EXPECT_TRUE(files.Accepted);
  EXPECT_TRUE(files.Finished);
  EXPECT_EQ(files.Action, "XdndActionCopy");
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"drop:enter", "drop:drop"}));
  EXPECT_EQ(target->Files, (std::vector<std::u16string>{u"/home/user/My Skins/night blue.tvsk", u"/tmp/été ☀.png"}));
  EXPECT_EQ(target->LastPoint, TPoint(x, y));

  FLog.Clear();
  const TPeer::TDrop text = drag({"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"}, "dropped text \xE2\x9C\x93");
  EXPECT_TRUE(text.Finished);
  EXPECT_EQ(target->Text, u"dropped text ✓");
  EXPECT_TRUE(target->Files.empty());  // no file list offered this time
}

TEST_F(X11DataTransfer, ANestedLoopInsideADropGetsTheUsersClickAndSleepsWhileItWaits) {
  const HWND form = ShownWindow(TRect(100, 100, 400, 300));
  const IRef<TLoggingTarget> target = Register(form, "drop", DROPEFFECT_COPY);
  // The box the drop shows (an error about the file, say), and the click that closes it.
  bool clicked = false;
  RegisterClass(u"Box", TWindowProc::FromCallable([&](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
                  if (AMsg == WM_LBUTTONUP) clicked = true;
                  return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                }));
  const HWND box = CreateWindowEx(0, u"Box", u"", 0, 500, 100, 200, 150, nullptr);
  ShowWindow(box, SW_SHOWNORMAL);
  ASSERT_TRUE(PumpUntil([&] {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(FUser, FBackend->NativeWindow(box), &attributes) && attributes.map_state == IsViewable;
  }));
  const TPoint boxCentre = Centre(box);
  const auto threadTime = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  };
  bool clickedInside = false;
  double busy = 1;  // the share of an idle second the loop spent on the processor
  target->OnDrop = [&] {
    // A timer wakes the loop now and then to look at the clock.
    SetTimer(box, 1, 100);
    Move(boxCentre);
    Button(1, true);
    Button(1, false);
    // Bounded well beyond what a loaded machine needs, so that a loop that never sees it ends.
    const auto giveUp = TClock::now() + std::chrono::seconds(10);
    RunMessageLoop([&] { return clicked || TClock::now() >= giveUp; });
    clickedInside = clicked;
    // An idle second inside the nested loop.
    const auto start = TClock::now();
    const auto cpuBefore = threadTime();
    RunMessageLoop([&] { return TClock::now() >= start + std::chrono::seconds(1); });
    busy = std::chrono::duration<double>(threadTime() - cpuBefore).count() /
           std::chrono::duration<double>(TClock::now() - start).count();
    KillTimer(box, 1);
  };
  const TPoint over = Centre(form);
  TPeer::TDrop result;
  std::atomic<bool> done{false};
  std::thread source([&] {
    TPeer peer;
    result = peer.DragAndDrop(over, {"UTF8_STRING"}, "dropped");
    done = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  source.join();
  EXPECT_TRUE(clickedInside) << "the click reached the box only after the drop's loop ended";
  EXPECT_LT(busy, 0.05) << "the nested loop spun while it waited";
  EXPECT_TRUE(result.Finished);  // answered once the target ran
  EXPECT_EQ(target->Text, u"dropped");
}

// The program's own drag: across two windows, then over another client's window.
TEST_F(X11DataTransfer, ADragAcrossTwoWindowsGivesEnterOverLeaveDropAndTheEffectsCursor) {
  const HWND left = ShownWindow(TRect(100, 100, 300, 300));
  const HWND right = ShownWindow(TRect(400, 100, 600, 300));
  Register(left, "left", DROPEFFECT_COPY);
  const IRef<TLoggingTarget> rightTarget = Register(right, "right", DROPEFFECT_MOVE);
  const TPoint a = Centre(left), b = Centre(right);
  CoverWith(TRect(b.X + 40, b.Y - 20, b.X + 90, b.Y + 20));
  Move(a);
  Button(1, true);
  ASSERT_TRUE(PumpUntil([] { return GetAsyncKeyState(VK_LBUTTON) < 0; }));
  TDragLog& log = FLog;
  std::vector<std::u16string> cursors;
  const auto entered = [&](const std::string& AName, size_t ACount) {
    return [&log, AName, ACount] {
      const std::vector<std::string> entries = log.Entries();
      return static_cast<size_t>(std::count(entries.begin(), entries.end(), AName)) >= ACount;
    };
  };
  Script(left, {{[] { return true; }, [&] { Move(TPoint(a.X + 5, a.Y + 5)); }},
                {entered("left:enter", 1), [&] { cursors.push_back(DragCursor()); Move(b); }},
                {entered("right:enter", 1), [&] { cursors.push_back(DragCursor()); Move(TPoint(b.X + 60, b.Y)); }},
                {entered("right:leave", 1), [&] { cursors.push_back(DragCursor()); Move(TPoint(b.X + 5, b.Y + 5)); }},
                {entered("right:enter", 2), [&] { Button(1, false); }}});
  const IRef<TTextSource> source = MakeCounted<TTextSource>(u"moved", FLog);
  uint32_t effect = 0;
  EXPECT_EQ(DoDragDrop(source.get(), source.get(), DROPEFFECT_COPY | DROPEFFECT_MOVE, effect), DRAGDROP_S_DROP);
  KillTimer(left, 77);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  std::vector<std::string> targets;
  for (const std::string& entry : FLog.Folded())
    if (!entry.starts_with("source")) targets.push_back(entry);
  EXPECT_EQ(targets, (std::vector<std::string>{"left:enter", "left:over", "left:leave", "right:enter", "right:leave",
                                               "right:enter", "right:drop"}));
  EXPECT_EQ(cursors, (std::vector<std::u16string>{u"dnd-copy", u"dnd-move", u"dnd-no-drop"}));
  EXPECT_EQ(rightTarget->Text, u"moved");
}

TEST_F(X11DataTransfer, EscapeCancelsTheDragAndARightButtonReleaseDrops) {
  const HWND left = ShownWindow(TRect(100, 100, 300, 300));
  Register(left, "left", DROPEFFECT_COPY);
  const TPoint a = Centre(left);
  const IRef<TTextSource> source = MakeCounted<TTextSource>(u"text", FLog);
  const KeyCode escape = XKeysymToKeycode(FUser, XK_Escape);
  for (const unsigned int button : {1u, 3u}) {
    SCOPED_TRACE(button);
    FLog.Clear();
    Move(TPoint(a.X - 20, a.Y));
    Button(button, true);
    ASSERT_TRUE(PumpUntil([&] { return GetAsyncKeyState(button == 1 ? VK_LBUTTON : VK_RBUTTON) < 0; }));
    Script(left, {{[] { return true; }, [&] { Move(a); }},
                  {[&] { return FLog.Has("left:enter"); },
                   [&] {
                     if (button == 1) {
                       XTestFakeKeyEvent(FUser, escape, Xlib::TrueValue, CurrentTime);
                       XTestFakeKeyEvent(FUser, escape, Xlib::FalseValue, CurrentTime);
                       XFlush(FUser);
                     } else {
                       Button(button, false);
                     }
                   }}});
    uint32_t effect = 0;
    const HRESULT result = DoDragDrop(source.get(), source.get(), DROPEFFECT_COPY, effect);
    KillTimer(left, 77);
    if (button == 1) {
      EXPECT_EQ(result, DRAGDROP_S_CANCEL);
      EXPECT_EQ(FLog.Folded().back(), "left:leave");
      EXPECT_FALSE(FLog.Has("left:drop"));
      Button(1, false);
      ASSERT_TRUE(PumpUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }));
    } else {
      EXPECT_EQ(result, DRAGDROP_S_DROP);
      EXPECT_EQ(effect, DROPEFFECT_COPY);
      EXPECT_TRUE(FLog.Has("left:drop"));
      EXPECT_FALSE(FLog.Has("left:leave"));
    }
  }
}

TEST_F(X11DataTransfer, ADragFromAWorkerRunsItsSourceThereWhileTheMainLoopPaints) {
  const HWND left = ShownWindow(TRect(100, 100, 300, 300));
  const HWND right = ShownWindow(TRect(400, 100, 600, 300));
  const IRef<TLoggingTarget> leftTarget = Register(left, "left", DROPEFFECT_COPY);
  Register(right, "right", DROPEFFECT_COPY);
  const TPoint a = Centre(left), b = Centre(right);
  Move(a);
  Button(1, true);
  ASSERT_TRUE(PumpUntil([] { return GetAsyncKeyState(VK_LBUTTON) < 0; }));
  const IRef<TTextSource> source = MakeCounted<TTextSource>(u"from a worker", FLog);
  const uint32_t mainThread = GetCurrentThreadId();
  std::atomic<uint32_t> workerThread{0};
  std::atomic<bool> done{false};
  HRESULT result = 0;
  std::thread worker([&] {
    workerThread = GetCurrentThreadId();
    uint32_t effect = 0;
    result = DoDragDrop(source.get(), source.get(), DROPEFFECT_COPY, effect);
    done = true;
  });
  Move(b);
  ASSERT_TRUE(PumpUntil([&] { return FLog.Has("right:enter"); }));
  const int32_t paints = FPaints;
  InvalidateRect(right, nullptr, false);
  ASSERT_TRUE(PumpUntil([&] { return FPaints > paints; }));
  EXPECT_FALSE(done.load());
  Move(a);
  ASSERT_TRUE(PumpUntil([&] { return FLog.Has("left:enter"); }));
  Button(1, false);
  const bool ended = PumpUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(ended);
  EXPECT_EQ(result, DRAGDROP_S_DROP);
  EXPECT_EQ(leftTarget->Text, u"from a worker");
  const std::vector<std::string> entries = FLog.Entries();
  const std::vector<uint32_t> threads = FLog.Threads();
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i]);
    EXPECT_EQ(threads[i], entries[i].starts_with("source") ? workerThread.load() : mainThread);
  }
}

TEST_F(X11DataTransfer, AtTheEndTheProgramsCopyGoesToARunningClipboardManager) {
  SetClipboard({{CF_UNICODETEXT, UnicodeTextBytes(u"kept after the end")}});
  TPeer manager;
  manager.Own("CLIPBOARD_MANAGER", {});
  std::atomic<bool> asked{false};
  TBytes saved;
  std::thread managing([&] {
    XEvent event;
    if (!manager.Next([&](const XEvent& AEvent) {
          return AEvent.type == SelectionRequest && manager.NameOf(AEvent.xselectionrequest.target) == "SAVE_TARGETS";
        },
                      event))
      return;
    asked = true;
    // The manager reads the clipboard while the program waits for its answer.
    manager.Convert("CLIPBOARD", "UTF8_STRING", saved);
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = event.xselectionrequest.requestor;
    reply.xselection.selection = event.xselectionrequest.selection;
    reply.xselection.target = event.xselectionrequest.target;
    reply.xselection.property = event.xselectionrequest.property;
    reply.xselection.time = event.xselectionrequest.time;
    XSendEvent(manager.Dpy(), event.xselectionrequest.requestor, Xlib::FalseValue, NoEventMask, &reply);
    XFlush(manager.Dpy());
  });
  // The program ends.
  FinalizeWindows();
  FBackend.reset();
  managing.join();
  EXPECT_TRUE(asked.load());
  EXPECT_EQ(Text(saved), "kept after the end");
  FBackend = std::make_unique<TX11Backend>();
  InitializeWindows(FBackend.get());
}

TEST_F(X11DataTransfer, ACopyMadeWhileAnotherClientsTakingIsStillUnreadStaysTheProgramsOwn) {
  SetClipboard({{CF_UNICODETEXT, UnicodeTextBytes(u"first")}});
  TPeer other;
  other.Own("CLIPBOARD", {{"UTF8_STRING", Bytes("theirs")}});  // its notice waits, unread
  SetClipboard({{CF_UNICODETEXT, UnicodeTextBytes(u"second")}});
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(BlockBytes(GetClipboardData(CF_UNICODETEXT)), UnicodeTextBytes(u"second"));
  CloseClipboard();
  // And the other clients read it from the program.
  TBytes read;
  std::atomic<bool> done{false};
  std::thread peer([&] {
    TPeer client;
    client.Convert("CLIPBOARD", "UTF8_STRING", read);
    done = true;
  });
  const bool served = PumpUntil([&] { return done.load(); });
  peer.join();
  ASSERT_TRUE(served);
  EXPECT_EQ(Text(read), "second");
}

// A paste names the time of the key press that asked for it, never CurrentTime: strict owners
// refuse that, and two racing copies are told apart by it.
TEST_F(X11DataTransfer, APasteAsksWithTheTimeOfTheKeyThatCausedIt) {
  const HWND form = ShownWindow(TRect(100, 100, 300, 250));
  FocusOn(form);
  if (HasFatalFailure()) return;
  TServedSelection owner("CLIPBOARD", {{"UTF8_STRING", Bytes("pasted")}});
  TBytes pasted;
  FOnKey = [&] {
    if (!OpenClipboard(nullptr)) return;
    pasted = BlockBytes(GetClipboardData(CF_UNICODETEXT));
    CloseClipboard();
  };
  // The key press as the server stamped it: this connection hears it on the program's window too.
  XSelectInput(FUser, FBackend->NativeWindow(form), KeyPressMask);
  const KeyCode v = XKeysymToKeycode(FUser, XK_v);
  XTestFakeKeyEvent(FUser, v, Xlib::TrueValue, CurrentTime);
  XTestFakeKeyEvent(FUser, v, Xlib::FalseValue, CurrentTime);
  const bool read = PumpUntil([&] { return !pasted.empty(); });
  owner.Stop();
  ASSERT_TRUE(read);
  EXPECT_EQ(pasted, UnicodeTextBytes(u"pasted"));
  XEvent press{};
  ASSERT_TRUE(XCheckTypedWindowEvent(FUser, FBackend->NativeWindow(form), KeyPress, &press));
  ASSERT_FALSE(owner.Peer().RequestTimes.empty());
  for (const Time time : owner.Peer().RequestTimes) {
    EXPECT_NE(time, static_cast<Time>(CurrentTime));
    EXPECT_GE(time, press.xkey.time);
  }
}

// Text copied as Unicode only reaches clients that ask for STRING or TEXT (Latin-1, "?" for the
// rest), and text of a Latin-1 owner or a UTF-8 one reads as either text format.
TEST_F(X11DataTransfer, EitherTextFormatServesClientsOfTheOther) {
  SetClipboard({{CF_UNICODETEXT, UnicodeTextBytes(u"café ✓")}});
  std::map<std::string, std::string> printed;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    for (const char* target : {"STRING", "TEXT", "UTF8_STRING"}) {
      const std::string command = std::string("xclip -o -selection clipboard -t ") + target + " 2>&1";
      if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        size_t length = 0;
        while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) printed[target].append(buffer, got), length += got;
        ::pclose(pipe);
      }
    }
    done = true;
  });
  const bool served = PumpUntil([&] { return done.load(); });
  reader.join();
  ASSERT_TRUE(served);
  EXPECT_EQ(printed["STRING"], "caf\xE9 ?");
  EXPECT_EQ(printed["TEXT"], "caf\xE9 ?");
  EXPECT_EQ(printed["UTF8_STRING"], "caf\xC3\xA9 \xE2\x9C\x93");

  struct TCase {
    std::string Target;
    std::string Bytes;
  };
  for (const TCase& owned : {TCase{"STRING", "na\xEFve"}, TCase{"UTF8_STRING", "na\xC3\xAFve \xE2\x9C\x93"}}) {
    SCOPED_TRACE(owned.Target);
    TServedSelection owner("CLIPBOARD", {{owned.Target, Bytes(owned.Bytes)}});
    ASSERT_TRUE(PumpUntil([&] { return IsClipboardFormatAvailable(CF_TEXT) && IsClipboardFormatAvailable(CF_UNICODETEXT); }));
    ASSERT_TRUE(OpenClipboard(nullptr));
    const TBytes wide = BlockBytes(GetClipboardData(CF_UNICODETEXT));
    const TBytes narrow = BlockBytes(GetClipboardData(CF_TEXT));
    CloseClipboard();
    owner.Stop();
    EXPECT_EQ(wide, UnicodeTextBytes(owned.Target == "STRING" ? u"naïve" : u"naïve ✓"));
    EXPECT_EQ(narrow, owned.Target == "STRING" ? (TBytes{'n', 'a', 0xEF, 'v', 'e', 0})
                                               : (TBytes{'n', 'a', 0xEF, 'v', 'e', ' ', '?', 0}));
  }
}

// A drop larger than a drop may hold is refused whole: the target gets none of its data, the source
// hears it was not taken, and standard error says why.
TEST_F(X11DataTransfer, ADropOverSixtyFourMebibytesIsRefusedWhole) {
  const HWND form = ShownWindow(TRect(100, 100, 400, 300));
  const IRef<TLoggingTarget> target = Register(form, "form", DROPEFFECT_COPY);
  std::string list;
  list.reserve((size_t{64} << 20) + 4096);
  for (size_t i = 0; list.size() <= (size_t{64} << 20); ++i) list += "file:///tmp/dropped/name%20" + std::to_string(i) + "\r\n";
  testing::internal::CaptureStderr();
  const TPeer::TDrop drop = DragFromAnotherClient(Centre(form), {"text/uri-list"}, list);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(drop.Accepted);
  EXPECT_FALSE(drop.Finished);
  EXPECT_TRUE(target->Files.empty());
  EXPECT_NE(said.find("A drop was refused: its data is larger than the 64 MiB"), std::string::npos) << said;

  // The next drop, of an ordinary size, is taken.
  EXPECT_TRUE(DragFromAnotherClient(Centre(form), {"text/uri-list"}, "file:///tmp/a\r\n").Finished);
  EXPECT_EQ(target->Files, std::vector<std::u16string>{u"/tmp/a"});
}

// A large drop arrives in pieces while the program goes on: a key, a click and a paint meanwhile are
// handled before the drop reaches its target, which then gets every name.
TEST_F(X11DataTransfer, TheUserIsAnsweredWhileALargeDropIsStillArriving) {
  const HWND form = ShownWindow(TRect(100, 100, 400, 300));
  FocusOn(form);
  if (HasFatalFailure()) return;
  const IRef<TLoggingTarget> target = Register(form, "form", DROPEFFECT_COPY);
  std::vector<std::string> handled;
  const auto has = [&](const std::string& AWhat) { return std::find(handled.begin(), handled.end(), AWhat) != handled.end(); };
  FOnMessage = [&](uint32_t AMsg) {
    if (AMsg == WM_KEYDOWN) handled.push_back("key");
    if (AMsg == WM_LBUTTONUP) handled.push_back("click");
    if (AMsg == WM_PAINT) handled.push_back("paint");
  };
  target->OnDrop = [&] { handled.push_back("drop"); };
  size_t names = 0;
  const std::string list = UriList(size_t{16} << 20, names);
  TSlowDrop drop(Centre(form), list);
  ASSERT_TRUE(PumpUntil([&] { return drop.Source.Holding.load(); }));
  TypeKey(XK_a);
  Move(Centre(form));
  Button(1, true);
  Button(1, false);
  InvalidateRect(form, nullptr, false);
  EXPECT_TRUE(PumpUntil([&] { return has("key") && has("click") && has("paint"); }));
  EXPECT_FALSE(has("drop")) << "the drop reached its target before its data was in";
  drop.Go = true;
  ASSERT_TRUE(PumpUntil([&] { return drop.Done.load(); }));
  EXPECT_TRUE(drop.Result.Finished);
  EXPECT_TRUE(has("drop"));
  ASSERT_EQ(target->Files.size(), names);
  EXPECT_EQ(target->Files.front(), u"/home/user/Skins/dropped skin 0.tvsk");
  EXPECT_EQ(target->Files.back(), u"/home/user/Skins/dropped skin " + UTF8ToString(std::to_string(names - 1)) + u".tvsk");
}

// A source that stops sending its drop's data, or goes, mid-transfer: the drop never reaches its
// target, which is left; the loop wakes for that by itself, with no input to wake it.
TEST_F(X11DataTransfer, ADropWhoseSourceStallsOrVanishesMidTransferOnlyLeavesItsTarget) {
  const HWND form = ShownWindow(TRect(100, 100, 400, 300));
  const IRef<TLoggingTarget> target = Register(form, "form", DROPEFFECT_COPY);
  size_t names = 0;
  const std::string list = UriList(size_t{1} << 20, names);
  for (const bool vanish : {false, true}) {
    SCOPED_TRACE(vanish ? "vanishes" : "stalls");
    FLog.Clear();
    testing::internal::CaptureStderr();
    {
      TSlowDrop drop(Centre(form), list, vanish);
      // A wait that nothing ends is ended by a timer a minute on.
      bool woken = false;
      FTick = [&] { woken = true; };
      SetTimer(form, 77, 60000);
      RunMessageLoop([&] { return FLog.Has("form:leave") || woken; });
      KillTimer(form, 77);
      EXPECT_FALSE(woken) << "the loop slept through the drop's end";
      EXPECT_TRUE(PumpUntil([&] { return drop.Done.load(); }));
      if (!vanish) {
        EXPECT_TRUE(drop.Result.Answered);
        EXPECT_FALSE(drop.Result.Finished);
      }
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(FLog.Has("form:drop"));
    if (!vanish) {
      EXPECT_NE(said.find("A drop was given up: its source stopped sending its data."), std::string::npos) << said;
    }
  }
  // The next drop is taken.
  EXPECT_TRUE(DragFromAnotherClient(Centre(form), {"text/uri-list"}, "file:///tmp/a\r\n").Finished);
  EXPECT_EQ(target->Files, std::vector<std::u16string>{u"/tmp/a"});
}

// While a drop arrives the user may close the window it was meant for, and its target may raise
// once it has it: either way the source hears that the drop was not taken.
TEST_F(X11DataTransfer, ADropWhoseWindowClosesMeanwhileOrWhoseTargetRaisesIsNotTaken) {
  size_t names = 0;
  const std::string list = UriList(size_t{1} << 20, names);
  for (const bool raise : {false, true}) {
    SCOPED_TRACE(raise ? "the target raises" : "a key closes the window");
    const HWND form = ShownWindow(TRect(100, 100, 400, 300));
    FocusOn(form);
    if (HasFatalFailure()) return;
    const IRef<TLoggingTarget> target = Register(form, "form", DROPEFFECT_COPY);
    if (raise) {
      target->OnDrop = [] { throw EInvalidOperation(u"This drop cannot be taken"); };
    } else {
      FOnMessage = [form](uint32_t AMsg) {
        if (AMsg == WM_KEYDOWN) DestroyWindow(form);
      };
    }
    TSlowDrop drop(Centre(form), list);
    ASSERT_TRUE(PumpUntil([&] { return drop.Source.Holding.load(); }));
    if (!raise) {
      TypeKey(XK_Escape);
      ASSERT_TRUE(PumpUntil([&] { return !IsWindow(form); }));
    }
    drop.Go = true;
    bool raised = false;
    try {
      PumpUntil([&] { return drop.Done.load(); });
    } catch (const EInvalidOperation&) {
      raised = true;
    }
    ASSERT_TRUE(PumpUntil([&] { return drop.Done.load(); }));
    EXPECT_EQ(raised, raise);
    EXPECT_TRUE(drop.Result.Answered);
    EXPECT_FALSE(drop.Result.Finished);
    EXPECT_TRUE(target->Files.empty());
    FOnMessage = {};
    if (IsWindow(form)) DestroyWindow(form);
  }
}
