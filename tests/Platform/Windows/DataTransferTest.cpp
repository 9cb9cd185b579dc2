// The clipboard and drag and drop on the headless backend: the formats' conversions to what other
// programs exchange, the clipboard's calls, the drag loop on the main thread and on a worker, and
// drops of a pretend other program.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "Platform/System/Waits.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/ClipboardTargets.h"
#include "Platform/Windows/DragDrop.h"
#include "Platform/Windows/Input.h"
#include "Support/DragProbes.h"
#include "WindowFixture.h"

ZRL_IMPLEMENT_CLASS(TLoggingTarget, IDropTarget)
ZRL_IMPLEMENT_CLASS(TTextSource, IDropSource)

namespace {

std::span<const uint8_t> Bytes(std::string_view AText) {
  return {reinterpret_cast<const uint8_t*>(AText.data()), AText.size()};
}
std::string Text(const TBytes& ABytes) { return std::string(ABytes.begin(), ABytes.end()); }

TBytes WideFileList(const std::vector<std::u16string>& ANames) {
  TBytes block(sizeof(DROPFILES), 0);
  DROPFILES head;
  head.pFiles = sizeof(DROPFILES);
  head.fWide = 1;
  std::memcpy(block.data(), &head, sizeof(head));
  for (const std::u16string& name : ANames) {
    const TBytes units = UnicodeTextBytes(name);
    block.insert(block.end(), units.begin(), units.end());
  }
  block.push_back(0);
  block.push_back(0);
  return block;
}

}  // namespace

TEST(ClipboardTargets, EachFormatTravelsUnderItsTargetsAndComesBackWhole) {
  const uint16_t png = RegisterClipboardFormat(u"PNG");
  const uint16_t config = RegisterClipboardFormat(u"ZRL.CFG");
  const TBytes pngBytes = {0x89, 'P', 'N', 'G', 0, 0, 0xFF, 0x10};
  const TBytes configBytes = {0xFF, 0xFE, '[', 0, 'a', 0, ']', 0};
  struct TCase {
    uint16_t Format;
    std::vector<std::string> Targets;
    TBytes Block;
    std::string Outside;  // what another program gets
  };
  const TCase cases[] = {
      {CF_UNICODETEXT, {"UTF8_STRING", "text/plain;charset=utf-8"}, UnicodeTextBytes(u"Grüße \U0001F600"),
       "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80"},
      {CF_TEXT, {"STRING", "TEXT", "text/plain"}, {'c', 'a', 'f', 0xE9, 0}, "caf\xE9"},
      {CF_HDROP, {"text/uri-list"}, WideFileList({u"/tmp/a b.png", u"/tmp/ž.txt", u"https://example.org/x"}),
       "file:///tmp/a%20b.png\r\nfile:///tmp/%C5%BE.txt\r\nhttps://example.org/x\r\n"},
      {png, {"image/png", "PNG"}, pngBytes, std::string(pngBytes.begin(), pngBytes.end())},
      {config, {"ZRL.CFG"}, configBytes, std::string(configBytes.begin(), configBytes.end())},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Targets.front());
    EXPECT_EQ(TargetsOfFormat(c.Format), c.Targets);
    for (const std::string& target : c.Targets) {
      EXPECT_EQ(FormatOfTarget(target), c.Format);
      const TBytes outside = BlockToTarget(c.Format, target, c.Block);
      EXPECT_EQ(Text(outside), c.Outside);
      EXPECT_EQ(TargetToBlock(c.Format, target, outside), c.Block);
    }
  }
  // Text is read by the type its owner answered with, into either text format.
  EXPECT_EQ(TargetToBlock(CF_TEXT, "UTF8_STRING", Bytes("caf\xC3\xA9 \xE2\x9C\x93")), (TBytes{'c', 'a', 'f', 0xE9, ' ', '?', 0}));
  EXPECT_EQ(TargetToBlock(CF_UNICODETEXT, "STRING", Bytes("caf\xE9")), UnicodeTextBytes(u"café"));
  EXPECT_EQ(TargetToBlock(CF_UNICODETEXT, "TEXT", Bytes("caf\xE9")), UnicodeTextBytes(u"café"));
  EXPECT_EQ(FormatOfTarget("application/x-never-registered"), 0);
  EXPECT_TRUE(TargetsOfFormat(0xFFF0).empty());
}

TEST(ClipboardTargets, OutsideBytesAreReadWithinTheirLengthAndBadTextIsMarked) {
  // Invalid UTF-8 keeps its readable part; text ends at a zero.
  EXPECT_EQ(UTF8ToString(UnicodeTextBlockToUTF8(UTF8ToUnicodeTextBlock(Bytes("a\xFF" "b\xC3")))), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(UTF8ToUnicodeTextBlock(Bytes(std::string_view("ab\0cd", 5))), UnicodeTextBytes(u"ab"));
  // A block without its terminator, and one of an odd length, end at their end.
  EXPECT_EQ(UnicodeTextBlockToUTF8(TBytes{'h', 0, 'i', 0, 'x'}), "hi");
  EXPECT_EQ(TextBlockToLatin1(TBytes{'h', 'i'}), "hi");

  // A uri-list: comments and blank lines skipped, CR LF or LF, a local host, other URIs as they stand,
  // another machine's file as its URI.
  const std::string list =
      "# from a file manager\r\nfile:///home/u/My%20Skin.tvsk\r\n\r\nfile://localhost/tmp/%E2%82%AC.png\n"
      "http://example.org/a%20b\nfile://other/share/x\n";
  EXPECT_EQ(DropFilesNames(UriListToDropFiles(Bytes(list))),
            (std::vector<std::u16string>{u"/home/u/My Skin.tvsk", u"/tmp/€.png", u"http://example.org/a%20b",
                                         u"file://other/share/x"}));
  EXPECT_TRUE(UriListToDropFiles(Bytes("# nothing\r\n")).empty());
  // A CR alone ends a line too; blanks around a name go, a name with a zero byte is dropped whole.
  EXPECT_EQ(DropFilesNames(UriListToDropFiles(Bytes(std::string_view("file:///a\r \tfile:///b%20c \r\rx\0y\nfile:///%", 41)))),
            (std::vector<std::u16string>{u"/a", u"/b c", u"/%"}));
  // A file URI's path: escapes decoded (a bad or cut one stays as it stands), a query or fragment
  // cut off; one that decodes to a zero byte is no path, and its URI stands.
  for (const auto& [uri, name] : std::vector<std::pair<std::string, std::u16string>>{
           {"file:///a%41%4a%4", u"/aAJ%4"},
           {"file:///%G1%%20%", u"/%G1% %"},
           {"file:///d/e?q=%20#f", u"/d/e"},
           {"file:///d#f?g", u"/d"},
           {"file:///x%00y", u"file:///x%00y"},
           {"file:///a%20long%20name%2C%20past%20eight%20bytes%20%C3%A9t%C3%A9", u"/a long name, past eight bytes été"}})
    EXPECT_EQ(DropFilesNames(UriListToDropFiles(Bytes(uri))), std::vector<std::u16string>{name}) << uri;

  // File lists whose head points outside the block, or whose last name runs off its end.
  TBytes broken = WideFileList({u"/a"});
  std::memcpy(broken.data(), "\xFF\xFF\x00\x00", 4);
  EXPECT_TRUE(DropFilesNames(broken).empty());
  TBytes cut = WideFileList({u"/first", u"/second"});
  cut.resize(cut.size() - 6);
  EXPECT_EQ(DropFilesNames(cut), (std::vector<std::u16string>{u"/first", u"/secon"}));
  EXPECT_TRUE(DropFilesNames(TBytes{1, 2, 3}).empty());
}

TEST(ClipboardTargets, PiecesAreJoinedWithinTheLimitAndAtomListsKeepWholeItems) {
  TIncrementalTransfer transfer(10);
  EXPECT_TRUE(transfer.Add(Bytes("abcd")));
  EXPECT_TRUE(transfer.Add(Bytes("efgh")));
  EXPECT_FALSE(transfer.Done());
  EXPECT_TRUE(transfer.Add({}));
  ASSERT_TRUE(transfer.Done());
  EXPECT_EQ(Text(transfer.Take()), "abcdefgh");

  TIncrementalTransfer tooMuch(6, 1u << 30);  // an announced size is no promise
  EXPECT_TRUE(tooMuch.Add(Bytes("abcd")));
  EXPECT_FALSE(tooMuch.Add(Bytes("efg")));
  EXPECT_TRUE(tooMuch.Failed());
  EXPECT_FALSE(tooMuch.Add({}));

  const unsigned long atoms[] = {5, 0, 7, 0x1'0000'0009ul};
  TBytes bytes(reinterpret_cast<const uint8_t*>(atoms), reinterpret_cast<const uint8_t*>(atoms) + sizeof(atoms));
  bytes.pop_back();  // a last item cut short is no item
  EXPECT_EQ(AtomListItems(32, bytes), (std::vector<unsigned long>{5, 7}));
  EXPECT_TRUE(AtomListItems(8, bytes).empty());
  EXPECT_EQ(AtomListItems(32, TBytes(reinterpret_cast<const uint8_t*>(atoms), reinterpret_cast<const uint8_t*>(atoms) + sizeof(atoms)), 2),
            (std::vector<unsigned long>{5, 7}));
}

// ---- The clipboard ----

using Clipboard = WindowFixture;

TEST_F(Clipboard, TheProgramsCopyIsAnsweredUntilAnotherProgramTakesTheClipboard) {
  const uint16_t config = RegisterClipboardFormat(u"ZRL.CFG");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));  // open already
  HGLOBAL refused = BlockOfBytes({1});
  EXPECT_EQ(SetClipboardData(config, refused), nullptr);  // not emptied: the block stays the caller's
  GlobalFree(refused);
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL text = BlockOfBytes(UnicodeTextBytes(u"copied"));
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), text);
  EXPECT_NE(SetClipboardData(config, BlockOfBytes({0xFF, 0xFE})), nullptr);
  ASSERT_TRUE(CloseClipboard());

  // What the other programs see: the formats in the order set.
  ASSERT_TRUE(FBackend->Clipboard());
  EXPECT_TRUE(FBackend->ClipboardIsOurs());
  ASSERT_EQ(FBackend->Clipboard()->Items.size(), 2u);
  EXPECT_EQ(FBackend->Clipboard()->Items[0].first, CF_UNICODETEXT);

  EXPECT_TRUE(IsClipboardFormatAvailable(config));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(EnumClipboardFormats(0), CF_UNICODETEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), config);
  EXPECT_EQ(EnumClipboardFormats(config), CF_TEXT);  // the text's counterpart, after them
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0);
  EXPECT_EQ(BlockBytes(GetClipboardData(CF_UNICODETEXT)), UnicodeTextBytes(u"copied"));
  EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);
  CloseClipboard();

  // Another program takes it: the program's copy goes, the other's is read.
  FBackend->SetClipboardOfOtherProgram({{CF_UNICODETEXT, UnicodeTextBytes(u"theirs")}});
  Pump();
  EXPECT_FALSE(IsClipboardFormatAvailable(config));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(BlockBytes(GetClipboardData(CF_UNICODETEXT)), UnicodeTextBytes(u"theirs"));
  EXPECT_EQ(EnumClipboardFormats(0), CF_UNICODETEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), CF_TEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0);
  CloseClipboard();
}

// Either text format answers for the other, after the formats really there, as the platform
// converts them: the program's own copy and another program's alike.
TEST_F(Clipboard, EachTextFormatIsAnsweredFromTheOther) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  SetClipboardData(CF_UNICODETEXT, BlockOfBytes(UnicodeTextBytes(u"café ✓")));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));  // not before it closes
  ASSERT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), CF_TEXT);
  EXPECT_EQ(BlockBytes(GetClipboardData(CF_TEXT)), (TBytes{'c', 'a', 'f', 0xE9, ' ', '?', 0}));
  CloseClipboard();

  FBackend->SetClipboardOfOtherProgram({{CF_TEXT, {'c', 'a', 'f', 0xE9, 0x80, 0}}});
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(EnumClipboardFormats(0), CF_TEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), CF_UNICODETEXT);
  EXPECT_EQ(BlockBytes(GetClipboardData(CF_UNICODETEXT)), UnicodeTextBytes(u"café€"));
  EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);
  CloseClipboard();
}

// ---- Drags inside the program ----

class DragDrop : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    FForm = Make("form", WS_POPUP | WS_VISIBLE, TRect(0, 0, 200, 100), nullptr, {clWhite});
    FLeft = Make("left", WS_CHILD | WS_VISIBLE, TRect(10, 10, 90, 90), FForm, {clRed});
    FRight = Make("right", WS_CHILD | WS_VISIBLE, TRect(110, 10, 190, 90), FForm, {clBlue});
    FLeftTarget = MakeCounted<TLoggingTarget>("left", FLog, DROPEFFECT_COPY);
    FRightTarget = MakeCounted<TLoggingTarget>("right", FLog, DROPEFFECT_MOVE);
    ASSERT_EQ(RegisterDragDrop(FLeft, FLeftTarget.get()), S_OK);
    ASSERT_EQ(RegisterDragDrop(FRight, FRightTarget.get()), S_OK);
    FSource = MakeCounted<TTextSource>(u"dragged", FLog);
    RegisterClass(u"Script", TWindowProc::FromCallable([this](HWND AWnd, uint32_t AMsg, WPARAM AWParam, LPARAM ALParam) {
                    if (AMsg != WM_USER) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                    FSteps[AWParam]();
                    if (AWParam + 1 < FSteps.size())
                      FBackend->AfterInput([this, AWParam] { PostMessage(FScript, WM_USER, AWParam + 1, 0); });
                    return LRESULT(0);
                  }));
    FScript = CreateWindow(u"Script", u"", true);
    Pump();
  }
  void TearDown() override {
    FLeftTarget.reset();
    FRightTarget.reset();
    FSource.reset();
    WindowFixture::TearDown();
  }
  // The user's input during a drag on the main thread: each step runs from the drag's own loop,
  // once the input of the step before was delivered.
  void Script(std::vector<std::function<void()>> ASteps) {
    FSteps = std::move(ASteps);
    if (!FSteps.empty()) PostMessage(FScript, WM_USER, 0, 0);
  }
  HRESULT Drag(uint32_t AAllowed, uint32_t& AEffect) {
    return DoDragDrop(FSource.get(), FSource.get(), AAllowed, AEffect);
  }
  std::u16string CursorShape() const { return FBackend->Cursor() ? FBackend->Cursor()->Shape : u""; }

  HWND FForm = nullptr, FLeft = nullptr, FRight = nullptr, FScript = nullptr;
  TDragLog FLog;
  IRef<TLoggingTarget> FLeftTarget, FRightTarget;
  IRef<TTextSource> FSource;
  std::vector<std::function<void()>> FSteps;
};

TEST_F(DragDrop, ADragAcrossTwoWindowsEntersLeavesAndDropsInOrder) {
  FBackend->Press(TPointerButton::Left, TPoint(20, 20));
  Pump();
  std::vector<std::u16string> cursors;
  bool grabbed = false;
  Script({[&] { grabbed = FBackend->Grabbed() && FBackend->KeyboardGrabbed(); },
          [&] { FBackend->MovePointer(TPoint(30, 30)); },
          [&] { cursors.push_back(CursorShape()); },
          [&] { FBackend->MovePointer(TPoint(100, 50)); },  // the form, which takes no drops
          [&] { cursors.push_back(CursorShape()); },
          [&] { FBackend->MovePointer(TPoint(150, 50)); },
          [&] { cursors.push_back(CursorShape()); },
          [&] { FBackend->Release(TPointerButton::Left, TPoint(150, 50)); }});
  uint32_t effect = 99;
  EXPECT_EQ(Drag(DROPEFFECT_COPY | DROPEFFECT_MOVE, effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_MOVE);
  std::vector<std::string> targets;
  for (const std::string& entry : FLog.Folded())
    if (!entry.starts_with("source")) targets.push_back(entry);
  EXPECT_EQ(targets, (std::vector<std::string>{"left:enter", "left:over", "left:leave", "right:enter", "right:drop"}));
  EXPECT_EQ(FRightTarget->Text, u"dragged");
  EXPECT_EQ(FRightTarget->LastPoint, TPoint(150, 50));
  EXPECT_TRUE(grabbed);
  EXPECT_EQ(cursors, (std::vector<std::u16string>{u"dnd-copy", u"dnd-no-drop", u"dnd-move"}));
  // Input is the windows' again: no grab, the cursor of before, and the release went to nobody.
  EXPECT_FALSE(FBackend->Grabbed());
  EXPECT_FALSE(FBackend->KeyboardGrabbed());
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(FSource->FeedbackEffects().front(), DROPEFFECT_COPY);
}

// The window pressed to start a drag holds the capture: the drag takes it, and none is left after
// the drag (else the capture would hold every later click, the release having gone to the drag).
TEST_F(DragDrop, TheDragTakesTheCaptureFromThePressedWindow) {
  FBackend->Press(TPointerButton::Left, TPoint(20, 20));
  Pump();
  SetCapture(FLeft);
  HWND during = FLeft;
  Script({[&] { during = GetCapture(); }, [&] { FBackend->Release(TPointerButton::Left, TPoint(150, 50)); }});
  uint32_t effect = 99;
  Drag(DROPEFFECT_COPY | DROPEFFECT_MOVE, effect);
  EXPECT_EQ(during, nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(FBackend->Grabbed());
}

TEST_F(DragDrop, EscapeCancelsAndARightButtonReleaseDrops) {
  FBackend->Press(TPointerButton::Left, TPoint(20, 20));
  Pump();
  Script({[&] { FBackend->MovePointer(TPoint(150, 50)); }, [&] { FBackend->TypeKey(VK_ESCAPE); }});
  uint32_t effect = 99;
  EXPECT_EQ(Drag(DROPEFFECT_MOVE, effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_TRUE(FLog.Has("right:leave"));
  EXPECT_FALSE(FLog.Has("right:drop"));
  FBackend->Release(TPointerButton::Left, TPoint(150, 50));
  Pump();

  FLog.Clear();
  FBackend->Press(TPointerButton::Right, TPoint(20, 20));
  Pump();
  Script({[&] { FBackend->MovePointer(TPoint(40, 40)); }, [&] { FBackend->Release(TPointerButton::Right, TPoint(40, 40)); }});
  EXPECT_EQ(Drag(DROPEFFECT_COPY, effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_TRUE(FLog.Has("left:drop"));
  EXPECT_EQ(FLeftTarget->Text, u"dragged");
}

// The button went up after the drag was decided on and before its loop took the input (a drag on a
// worker starts while the main thread's loop goes on): the drag drops where it began instead of
// waiting for the next input.
TEST_F(DragDrop, AReleaseBeforeTheLoopTookTheInputDropsAtOnce) {
  FBackend->Press(TPointerButton::Left, TPoint(20, 20));
  Pump();
  FBackend->Release(TPointerButton::Left, TPoint(20, 20));
  Pump();
  Script({[&] { FBackend->TypeKey(VK_ESCAPE); }});  // reaches only a drag still waiting
  uint32_t effect = 99;
  EXPECT_EQ(Drag(DROPEFFECT_COPY, effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_TRUE(FLog.Has("left:drop"));
  EXPECT_FALSE(FBackend->Grabbed());
  Pump();
}

TEST_F(DragDrop, NoTargetAcceptingTheEffectOrAnotherProgramsWindowMeansNoDrop) {
  // The right window takes only moves; another program's window covers the left one.
  FBackend->SetOtherProgramWindow(TRect(0, 0, 100, 100));
  FBackend->Press(TPointerButton::Left, TPoint(20, 20));
  Pump();
  Script({[&] { FBackend->MovePointer(TPoint(30, 30)); },
          [&] { FBackend->MovePointer(TPoint(150, 50)); },
          [&] { FBackend->Release(TPointerButton::Left, TPoint(150, 50)); }});
  uint32_t effect = 99;
  EXPECT_EQ(Drag(DROPEFFECT_COPY, effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_FALSE(FLog.Has("left:enter"));
  EXPECT_EQ(FLog.Folded().back(), "right:leave");  // refused: no drop, the target left
  EXPECT_EQ(FSource->FeedbackEffects().back(), DROPEFFECT_NONE);
}

TEST_F(DragDrop, RegistrationsAreCheckedAndGoWithTheirWindow) {
  EXPECT_EQ(RegisterDragDrop(FLeft, FLeftTarget.get()), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(RegisterDragDrop(nullptr, FLeftTarget.get()), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(FForm, nullptr), E_INVALIDARG);
  EXPECT_TRUE(FBackend->AcceptsDrops(FForm));
  EXPECT_EQ(RevokeDragDrop(FLeft), S_OK);
  EXPECT_EQ(RevokeDragDrop(FLeft), DRAGDROP_E_NOTREGISTERED);
  EXPECT_TRUE(FBackend->AcceptsDrops(FForm));  // the right window still takes them
  const int32_t before = FRightTarget->RefCount();
  DestroyWindow(FRight);
  EXPECT_EQ(FRightTarget->RefCount(), before - 1);  // released with its window
  EXPECT_FALSE(FBackend->AcceptsDrops(FForm));
  uint32_t effect = 0;
  EXPECT_EQ(DoDragDrop(nullptr, FSource.get(), DROPEFFECT_COPY, effect), E_INVALIDARG);
}

TEST_F(DragDrop, FromAWorkerTheSourceRunsThereAndTheTargetsOnTheMainThreadWhichKeepsPainting) {
  FBackend->Press(TPointerButton::Left, TPoint(20, 20));
  Pump();
  const uint32_t mainThread = GetCurrentThreadId();
  std::atomic<uint32_t> workerThread{0};
  std::atomic<bool> done{false};
  HRESULT result = 0;
  uint32_t effect = 0;
  std::thread worker([&] {
    workerThread = GetCurrentThreadId();
    EXPECT_TRUE(AttachThreadInput(GetCurrentThreadId(), mainThread, true));
    result = DoDragDrop(FSource.get(), FSource.get(), DROPEFFECT_COPY, effect);
    done = true;
    MainThreadWakeup().Wake();
  });
  // The main thread's own loop; every wait ends with what it waits for, or after 60 s.
  const auto pumpUntil = [&](const std::function<bool()>& ACondition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ACondition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Pump();
      MainThreadWakeup().Wait(10);
    }
    return true;
  };
  ASSERT_TRUE(pumpUntil([&] { return FBackend->Grabbed() && FLog.Has("source:feedback"); }));
  FBackend->MovePointer(TPoint(150, 50));
  ASSERT_TRUE(pumpUntil([&] { return FLog.Has("right:enter"); }));
  FLog.Add("painting");
  InvalidateRect(FForm, nullptr, false);
  ASSERT_TRUE(pumpUntil([&] { return Log({WM_PAINT}).size() > 0 && !done; }));
  FLog.Clear();
  FBackend->MovePointer(TPoint(30, 30));
  ASSERT_TRUE(pumpUntil([&] { return FLog.Has("left:enter"); }));
  FBackend->Release(TPointerButton::Left, TPoint(30, 30));
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(result, DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(FLeftTarget->Text, u"dragged");
  // The targets ran on the main thread; the source and the data object (asked by the target's
  // drop) on the worker.
  const std::vector<std::string> entries = FLog.Entries();
  const std::vector<uint32_t> threads = FLog.Threads();
  ASSERT_EQ(entries.size(), threads.size());
  bool sawGetData = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i]);
    EXPECT_EQ(threads[i], entries[i].starts_with("source") ? workerThread.load() : mainThread);
    sawGetData = sawGetData || entries[i] == "source:getdata";
  }
  EXPECT_TRUE(sawGetData);
  EXPECT_FALSE(FBackend->Grabbed());
}

// ---- Drops of another program ----

TEST_F(DragDrop, AnotherProgramsDropReachesTheTargetUnderThePointWithItsDataReadOnDemand) {
  const uint16_t png = RegisterClipboardFormat(u"PNG");
  const std::string list = "file:///tmp/a%20b.png\r\nfile:///tmp/%C3%A9t%C3%A9.png\r\n";
  // The loop delivers each of the other program's moves; the backend answers it with the effect.
  const auto answered = [this] {
    Pump();
    return FBackend->DragAnswers().empty() ? DROPEFFECT_NONE + 99 : FBackend->DragAnswers().back();
  };
  FBackend->ForeignDragEnter({{CF_HDROP, UriListToDropFiles(Bytes(list))}, {png, TBytes{1, 2, 3}}});
  FBackend->ForeignDragMove(TPoint(30, 30), DROPEFFECT_COPY);
  EXPECT_EQ(answered(), DROPEFFECT_COPY);
  FBackend->ForeignDragMove(TPoint(150, 50), DROPEFFECT_COPY);
  EXPECT_EQ(answered(), DROPEFFECT_NONE);  // moves only
  FBackend->ForeignDragMove(TPoint(40, 40), DROPEFFECT_COPY);
  EXPECT_EQ(answered(), DROPEFFECT_COPY);
  EXPECT_TRUE(FBackend->ForeignReads().empty());
  FBackend->ForeignDrop(TPoint(40, 40), DROPEFFECT_COPY);
  EXPECT_EQ(answered(), DROPEFFECT_COPY);
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"left:enter", "left:leave", "right:enter", "right:leave",
                                                     "left:enter", "left:drop"}));
  EXPECT_EQ(FLeftTarget->Files, (std::vector<std::u16string>{u"/tmp/a b.png", u"/tmp/été.png"}));
  EXPECT_EQ(FBackend->ForeignReads(), std::vector<uint16_t>{CF_HDROP});  // asked for, PNG never

  // A drag that leaves drops nothing.
  FLog.Clear();
  FBackend->ForeignDragEnter({{CF_UNICODETEXT, UnicodeTextBytes(u"text")}});
  FBackend->ForeignDragMove(TPoint(30, 30), DROPEFFECT_COPY);
  FBackend->ForeignDragLeave();
  Pump();
  EXPECT_EQ(FLog.Folded(), (std::vector<std::string>{"left:enter", "left:leave"}));
  FBackend->ForeignDrop(TPoint(30, 30), DROPEFFECT_COPY);
  EXPECT_EQ(answered(), DROPEFFECT_NONE);
}
