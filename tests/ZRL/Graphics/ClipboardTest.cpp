/*
 * Builds clipboard memory blocks byte by byte and checks how they are turned into file lists,
 * text, streams and INI files, and back. Blocks are made exactly as long as their bytes, so data
 * that stops without a terminator really ends at the block's end. TBlock owns a block and frees it
 * at the end of its scope, while locks are counted separately and have to be balanced by whoever
 * takes them. Output strings and the INI target start with old content where a test has to show
 * that it is replaced.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/System/Encoding.h"
#include "Support/ExpectRaises.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"

namespace {

// Lets unique_ptr release a block with GlobalFree. A null pointer never gets here, since
// unique_ptr does not call its deleter for one.
struct TBlockFree {
  void operator()(TGlobalBlock* ABlock) const noexcept { GlobalFree(ABlock); }
};
using TBlock = std::unique_ptr<TGlobalBlock, TBlockFree>;

// Copies the bytes, so the vector may be changed or reused afterwards. An empty vector gives a
// null block, as a length of 0 does in zrGlobalAllocFromBuffer.
TBlock BlockOf(const std::vector<uint8_t>& ABytes) {
  return TBlock(zrGlobalAllocFromBuffer(ABytes.data(), static_cast<int32_t>(ABytes.size())));
}

// Writes each UTF-16 unit low byte first: U+00E9 becomes E9 00. No terminator is added.
void AppendUnits(std::vector<uint8_t>& ABytes, std::u16string_view AText) {
  for (const Char unit : AText) {
    ABytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    ABytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
}

// A file-list block: the head, then the names as given (terminators are part of ANames).
std::vector<uint8_t> DropFiles(bool AWide, std::u16string_view ANames, uint32_t APFiles = sizeof(DROPFILES)) {
  DROPFILES head;
  // The offset is stored as given, while the names still follow the head directly; another value
  // thus points into the names or past the block.
  head.pFiles = APFiles;
  head.fWide = AWide ? 1 : 0;
  std::vector<uint8_t> bytes(sizeof(head));
  std::memcpy(bytes.data(), &head, sizeof(head));
  // The 8-bit form keeps only the low byte of each unit, so U+00E9 is stored as the single byte
  // 0xE9.
  if (AWide) AppendUnits(bytes, ANames);
  else for (const Char c : ANames) bytes.push_back(static_cast<uint8_t>(c));
  return bytes;
}

std::vector<UnicodeString> Names(const TZRLStringList* AList) {
  std::vector<UnicodeString> names;
  for (int32_t i = 0; i < AList->Count(); ++i) names.push_back(AList->GetString(i));
  return names;
}

// Tells a size beyond what a block holds.
class THugeStream : public TMemoryStream {
  ZRL_CLASS(THugeStream, TMemoryStream)
 public:
  // Claims 4 GiB whatever was written, which lets the size limit be tested without that much
  // memory.
  int64_t Size() override { return int64_t{1} << 32; }
};

}  // namespace

ZRL_IMPLEMENT_CLASS(THugeStream)

TEST(GlobalMemory, BlocksAreZeroFilledAndCountLocks) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 8u);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(GlobalLock(block), bytes);
  // True means that a lock remains: two were taken and one is left. False comes back both when the
  // last lock goes and when there was none.
  EXPECT_TRUE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block));  // not locked any more
  EXPECT_EQ(GlobalFree(block), nullptr);

  // A block of size 0 can be allocated, but there is nothing in it to lock.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  EXPECT_EQ(GlobalLock(empty), nullptr);
  GlobalFree(empty);
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
}

TEST(ClipboardHelpers, AllocFromBufferAndStream) {
  EXPECT_EQ(zrGlobalAllocFromBuffer("abc", 0), nullptr);
  TMemoryStream empty;
  EXPECT_EQ(zrGlobalAllocFromStream(&empty), nullptr);

  TMemoryStream stream;
  // Leaves the stream's position at its end; the block below must still receive all three bytes
  // from the start.
  stream.Write("xyz", 3);
  const TBlock block(zrGlobalAllocFromStream(&stream));
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(GlobalSize(block.get()), 3u);
  TZRLGlobalMemoryStream reader(block.get());
  EXPECT_EQ(reader.Size(), 3);
  char read[3] = {};
  EXPECT_EQ(reader.Read(read, 3), 3);
  EXPECT_EQ(std::string(read, 3), "xyz");
  ExpectRaises<EWriteError>([&] { reader.Write("a", 1); }, u"Cannot write to a read-only stream");

  THugeStream huge;
  huge.Write("x", 1);
  ExpectRaises<EOutOfMemory>([&] { zrGlobalAllocFromStream(&huge); }, u"The data is too large for the clipboard.");
}

TEST(ClipboardHelpers, GlobalMemoryStreamUnlocksButKeepsTheBlock) {
  // Declared before the streams, so that the block outlives those that read from it.
  const TBlock block = BlockOf({1, 2});
  {
    TZRLGlobalMemoryStream stream(block.get());
    // Equal pointers show that the stream reads the block's own memory rather than a copy. This
    // GlobalLock adds a second lock beside the stream's.
    EXPECT_EQ(stream.Memory(), GlobalLock(block.get()));
    EXPECT_TRUE(GlobalUnlock(block.get()));  // the stream's own lock is still held
  }
  EXPECT_FALSE(GlobalUnlock(block.get()));
  // Destroying the stream does not free the block, which still belongs to TBlock.
  EXPECT_EQ(GlobalSize(block.get()), 2u);

  TZRLGlobalMemoryStream none(nullptr);
  EXPECT_EQ(none.Size(), 0);
}

TEST(ClipboardHelpers, FormatsAndFormatEtc) {
  // Registering a name again returns the same number, so the function and a direct registration
  // must agree.
  EXPECT_EQ(CF_CONFIG(), RegisterClipboardFormat(u"ZRL.CFG"));
  EXPECT_EQ(CF_FILEURIS(), RegisterClipboardFormat(u"zrl.fileuris"));
  EXPECT_NE(CF_CONFIG(), CF_FILEURIS());
  EXPECT_GE(CF_CONFIG(), 0xC000);

  FORMATETC format;
  // A value other than -1 beforehand shows that the call sets the field itself.
  format.lindex = 7;
  zrInitFormatEtc(CF_CONFIG(), format);
  EXPECT_EQ(format.cfFormat, CF_CONFIG());
  EXPECT_EQ(format.ptd, nullptr);
  EXPECT_EQ(format.dwAspect, DVASPECT_CONTENT);
  EXPECT_EQ(format.lindex, -1);
  EXPECT_EQ(format.tymed, TYMED_HGLOBAL);
}

// Covers lists that are complete, cut short or badly addressed. The names are string views because
// they hold zeros inside, where a plain C string would stop. A missing terminator still yields the
// last name, but an empty first name or an offset without names gives false and an empty list.
// With pFiles 26 the block is 28 bytes, 20 of head and 8 of names, so only the closing zero unit
// is left to read.
TEST(ClipboardHelpers, DropFilesStayWithinTheBlock) {
  using namespace std::string_view_literals;
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool Result;
    std::vector<UnicodeString> Expected;
  } cases[] = {
      {"wide", DropFiles(true, u"/tmp/a\u00E9.png\0/tmp/b\0\0"sv), true, {u"/tmp/a\u00E9.png", u"/tmp/b"}},
      // 0xE9 in the system's code page (Windows-1252) is e acute
      {"8-bit", DropFiles(false, u"/tmp/\u00E9\0/x\0\0"sv), true, {u"/tmp/\u00E9", u"/x"}},
      {"empty first name", DropFiles(true, u"\0/tmp/b\0\0"sv), false, {}},
      {"no closing empty name", DropFiles(true, u"/a\0/b\0"sv), true, {u"/a", u"/b"}},
      {"last name cut by the end", DropFiles(false, u"/a\0/bc"sv), true, {u"/a", u"/bc"}},
      {"odd byte after a wide name", [] { auto b = DropFiles(true, u"/a\0"sv); b.push_back('x'); return b; }(), true, {u"/a"}},
      // Names are read four units at a time: each length puts the end in another of the four.
      {"wide names at an odd offset",
       [] {
         auto b = DropFiles(true, u"/\0/ab\0/abc\0/abcd\0/abcdefgh\0\0"sv, sizeof(DROPFILES) + 1);
         // The extra byte moves the names to offset 21, as the head says, so units are not aligned
         // to two bytes. Starting right after the head would take 0xFF into the first name.
         b.insert(b.begin() + sizeof(DROPFILES), 0xFF);
         return b;
       }(),
       true, {u"/", u"/ab", u"/abc", u"/abcd", u"/abcdefgh"}},
      {"long wide name cut by the end", DropFiles(true, u"/a\0/tmp/skins/night"sv), true, {u"/a", u"/tmp/skins/night"}},
      {"pFiles at the end", DropFiles(true, u"/a\0\0"sv, 26), false, {}},
      {"pFiles far past the end", DropFiles(true, u"/a\0\0"sv, 0xFFFFFFF0u), false, {}},
      {"head cut short", {20, 0, 0, 0, 0}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBlock block = BlockOf(c.Bytes);
    // A new list for each case keeps names of an earlier one out of the comparison.
    TOwned<TZRLStringList> list = MakeOwned<TZRLStringList>();
    EXPECT_EQ(zrDropFilesToStrings(block.get(), list.get()), c.Result);
    EXPECT_EQ(Names(list.get()), c.Expected);
  }

  TOwned<TZRLStringList> list = MakeOwned<TZRLStringList>();
  EXPECT_FALSE(zrDropFilesToStrings(nullptr, list.get()));
}

TEST(ClipboardHelpers, DropFilesAsText) {
  using namespace std::string_view_literals;
  const TBlock block = BlockOf(DropFiles(true, u"/a\0/b\0\0"sv));
  UnicodeString text = u"old";
  zrDropFilesToText(block.get(), text);
  // Every name is followed by CR LF, the last one included, and the old text is replaced.
  EXPECT_EQ(text, u"/a\r\n/b\r\n");
  zrDropFilesToText(nullptr, text);
  // A null block clears the text instead of leaving the previous result in place.
  EXPECT_EQ(text, u"");
}

TEST(ClipboardHelpers, TextEndsAtItsTerminatorOrTheBlocksEnd) {
  std::vector<uint8_t> wide;
  AppendUnits(wide, u"h\u00E9llo");
  const TBlock unterminated = BlockOf(wide);
  // The length is given because the literal begins with a zero and would otherwise count as empty.
  // The block made before is a copy and stays without a terminator.
  AppendUnits(wide, std::u16string_view(u"\0rest", 5));
  const TBlock terminated = BlockOf(wide);
  const TBlock narrow = BlockOf({'a', 0xE9, 0, 'b'});
  const TBlock narrowUnterminated = BlockOf({'a', 'b', 'c'});

  UnicodeString text = u"old";
  zrHGlobalToText(unterminated.get(), true, text);
  EXPECT_EQ(text, u"h\u00E9llo");
  zrHGlobalToText(terminated.get(), true, text);
  EXPECT_EQ(text, u"h\u00E9llo");
  zrHGlobalToText(narrow.get(), false, text);
  // Reading stops at the zero, so the 'b' after it is not part of the text.
  EXPECT_EQ(text, u"a\u00E9");
  zrHGlobalToText(narrowUnterminated.get(), false, text);
  EXPECT_EQ(text, u"abc");
  zrHGlobalToText(narrowUnterminated.get(), true, text);  // one whole unit; the odd byte is dropped
  // Low byte first, 'a' (0x61) and 'b' (0x62) form the one unit 0x6261.
  EXPECT_EQ(text, UnicodeString(1, static_cast<Char>('a' | 'b' << 8)));
  zrHGlobalToText(nullptr, true, text);
  EXPECT_EQ(text, u"");
}

TEST(ClipboardHelpers, IniConfigurationRoundTripsThroughABlock) {
  TOwned<TZRLIniFile> source = MakeOwned<TZRLIniFile>();
  // Characters outside ASCII and, below, an empty value have to survive the round trip.
  source->WriteString(u"View", u"Name", u"Caf\u00E9 \u4E2D");
  source->WriteString(u"Other", u"Empty", u"");
  EXPECT_EQ(zrIniFileToHGlobal(nullptr), nullptr);
  const TBlock block(zrIniFileToHGlobal(source.get()));
  ASSERT_NE(block, nullptr);
  // The text form starts with the UTF-16LE byte order mark.
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block.get()));
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  // Balances the lock taken for bytes, which must not be used from here on.
  GlobalUnlock(block.get());

  TOwned<TZRLIniFile> target = MakeOwned<TZRLIniFile>();
  // If loading merged instead of replacing, this section would remain and Equals would fail.
  target->WriteString(u"Stale", u"Key", u"1");
  zrHGlobalToIniFile(block.get(), target.get());
  EXPECT_TRUE(target->Equals(source.get()));
  EXPECT_FALSE(GlobalUnlock(block.get()));  // the reader let the block go

  // A null block still empties the target, leaving no section from the previous load.
  zrHGlobalToIniFile(nullptr, target.get());
  EXPECT_EQ(target->SectionCount(), 0);
}
