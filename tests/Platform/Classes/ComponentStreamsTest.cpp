/*
 * Saves a sample component to bytes, loads it into another and compares the values, and for a full
 * sample the bytes saved again. MakeFilled supplies a component with a value of every kind, and
 * Name, After and Replaced find or patch stored property names in the bytes, so that a test can
 * check their order or damage one chosen spot. Damaged, cut and endless streams must fail with an
 * error that names the property being read. Small classes of the tests' own add a stream without a
 * size, a property that writes the wrong number of values and a set too wide to store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Support/ComponentBytes.h"
#include "Support/ExpectRaises.h"
#include "Support/StreamedSample.h"

namespace {
// A property name as the stream holds it: its length, then its letters.
std::string Name(std::string_view AName) { return static_cast<char>(AName.size()) + std::string(AName); }

// Where the value after the first (or ANth) stored name AName starts.
size_t After(const std::string& ABytes, std::string_view AName, int ANth = 0) {
  // The length byte is part of the search, so a short name is not found inside a longer one:
  // "Value" is stored after a byte 5, whereas in "Resource.Value" a dot stands before it.
  size_t at = ABytes.find(Name(AName));
  while (ANth-- > 0 && at != std::string::npos) at = ABytes.find(Name(AName), at + 1);
  EXPECT_NE(at, std::string::npos) << AName;
  // Skips the length byte and the letters: for "Count" found at offset 30 the value starts at 30 +
  // 1 + 5 = 36. A missing name has already failed the test, and the end of the bytes stands in for
  // its place.
  return at == std::string::npos ? ABytes.size() : at + 1 + AName.size();
}

std::string Replaced(std::string ABytes, std::string_view AFrom, std::string_view ATo) {
  // Changes the first match only, so a name used by both items is patched in the first one.
  // Callers pass whole Name() strings, which keeps the length byte in step when the new name is
  // longer or shorter.
  const size_t at = ABytes.find(AFrom);
  EXPECT_NE(at, std::string::npos) << AFrom;
  if (at != std::string::npos) ABytes.replace(at, AFrom.size(), ATo);
  return ABytes;
}

// One of every kind: two items, the first with a picture and a named colour, the second with a
// colour only the hex form names.
TOwned<TSampleComponent> MakeFilled() {
  TOwned<TSampleComponent> c = MakeOwned<TSampleComponent>();
  c->SetName(u"Sample1");
  // The numbers are picked for their width: -70000 does not fit 16 bits, 200 does not fit a signed
  // byte, and INT64_MIN is the lowest 64-bit value.
  c->SetCount(-70000);
  c->SetLevel(200);
  c->SetBig(INT64_MIN);
  // 0.1 has no exact binary form, so the exact comparison after loading fails if the stream rounds
  // it.
  c->SetRatio(0.1);
  // Letters outside ASCII and a character that takes two UTF-16 units, so a length counted in
  // characters would come out wrong.
  c->SetCaption(u"Grüße \U0001F3B5");
  c->SetMode(smStop);
  c->SetEnabled(false);
  c->SetStyles({ssBold, ssUnderline});
  // This colour has a name, claNavy, whereas the one given to Extra below is stored in hex.
  c->SetColor(TAlphaColor{0xFF000080});
  c->Extra()->SetValue(TAlphaColor{0x80102030});
  auto* first = static_cast<TSampleItem*>(c->Items()->Add());
  first->SetName(u"Common.Colors.Text");
  first->Resource()->SetID(u"Common.Colors.Base");
  first->Resource()->SetValue(TAlphaColor{0xFFFFFFFF});
  first->Resource()->SetOpacity(100);
  // Holds a zero, a 0xFF and plain letters, so the block must be carried by its length and not end
  // at some special byte.
  first->Resource()->Data = {0, 1, 2, 0xFF, 'N', 'E', 'X', 'T'};
  // Gets neither an opacity nor data, so that loading must leave it at 255 and empty.
  auto* second = static_cast<TSampleItem*>(c->Items()->Add());
  second->Resource()->SetValue(TAlphaColor{0xFF2A2A2A});
  second->Resource()->SetStyle({ssItalic});
  return c;
}
}  // namespace

TEST(ComponentStreams, RoundTripCarriesEveryKindOfValue) {
  TOwned<TSampleComponent> source = MakeFilled();
  const std::string bytes = SaveToBytes(source.get());
  EXPECT_EQ(bytes.substr(0, 4), "TPF0");
  // One length byte and the 16 letters of the class name make the 17 bytes after the signature.
  EXPECT_EQ(bytes.substr(4, 17), Name("TSampleComponent"));

  TOwned<TSampleComponent> back = MakeOwned<TSampleComponent>();
  back->SetName(u"Kept");
  LoadFromBytes(bytes, back.get());
  EXPECT_EQ(back->Name(), u"Kept");  // a stream fills a component, it does not rename it
  EXPECT_EQ(back->Count(), -70000);
  EXPECT_EQ(back->Level(), 200);
  EXPECT_EQ(back->Big(), INT64_MIN);
  EXPECT_EQ(back->Ratio(), 0.1);
  EXPECT_EQ(back->Caption(), source->Caption());
  EXPECT_EQ(back->Mode(), smStop);
  EXPECT_FALSE(back->Enabled());
  EXPECT_EQ(back->Styles(), TSampleStyles({ssBold, ssUnderline}));
  EXPECT_EQ(back->Color(), TAlphaColor{0xFF000080});
  EXPECT_EQ(back->Extra()->Value(), TAlphaColor{0x80102030});
  ASSERT_EQ(back->Items()->Count(), 2);
  const TSampleResource* first = back->Items()->Item(0)->Resource();
  EXPECT_EQ(back->Items()->Item(0)->Name(), u"Common.Colors.Text");
  EXPECT_EQ(first->ID(), u"Common.Colors.Base");
  EXPECT_EQ(first->Value(), TAlphaColor{0xFFFFFFFF});
  EXPECT_EQ(first->Opacity(), 100);
  EXPECT_EQ(first->Data, source->Items()->Item(0)->Resource()->Data);
  const TSampleResource* second = back->Items()->Item(1)->Resource();
  EXPECT_EQ(second->Value(), TAlphaColor{0xFF2A2A2A});
  EXPECT_EQ(second->Style(), TSampleStyles({ssItalic}));
  EXPECT_EQ(second->Opacity(), 255);
  EXPECT_TRUE(second->Data.empty());
  // Gives the copy the source's name, so that the name cannot make the two streams differ. Equal
  // bytes then show that no stored value was lost or changed on the way.
  back->SetName(u"Sample1");
  EXPECT_EQ(SaveToBytes(back.get()), bytes);
}

TEST(ComponentStreams, WriterNamesPropertiesInOrderAndLeavesDefaultsOut) {
  TOwned<TSampleComponent> source = MakeFilled();
  const std::string bytes = SaveToBytes(source.get());
  // Nested objects by dotted names, the class's own properties after the published ones, the
  // trailing ID once more after the picture.
  const size_t id = After(bytes, "Resource.ID");
  const size_t value = After(bytes, "Resource.Value");
  const size_t data = After(bytes, "Resource.Data");
  // The second match of the same name; it must lie behind the picture data.
  const size_t trailingId = After(bytes, "Resource.ID", 1);
  EXPECT_LT(After(bytes, "Name"), id);
  EXPECT_LT(id, value);
  EXPECT_LT(value, data);
  EXPECT_LT(data, trailingId);
  // Each name is compared with the one before it, so the list must keep the order in which the
  // stream holds them. Extra.Value comes last, after the collection.
  const char* declared[] = {"Count", "Level", "Big", "Ratio", "Caption", "Mode", "Enabled", "Styles", "Color", "Items",
                            "Extra.Value"};
  for (size_t i = 1; i < std::size(declared); ++i)
    EXPECT_LT(After(bytes, declared[i - 1]), After(bytes, declared[i])) << declared[i];
  // The named colours by name, the others in hex; nothing is written twice for a default.
  EXPECT_NE(bytes.find(Name("claNavy")), std::string::npos);
  EXPECT_NE(bytes.find(Name("claWhite")), std::string::npos);
  EXPECT_NE(bytes.find(Name("x80102030")), std::string::npos);
  EXPECT_NE(bytes.find(Name("xFF2A2A2A")), std::string::npos);

  // An empty component: only what has no default (the colours and the collection) is written;
  // references to other components, events and the name are never written.
  TOwned<TSampleComponent> empty = MakeOwned<TSampleComponent>();
  // Set so that the missing "Partner" below shows that the reference is left out, and not just
  // that it was null.
  empty->SetPartner(source.get());
  const std::string plain = SaveToBytes(empty.get());
  for (const char* absent : {"Count", "Level", "Mode", "Enabled", "Styles", "Caption", "Partner", "OnChange",
                             "Heading", "Extra.Opacity", "Name", "Tag"})
    EXPECT_EQ(plain.find(Name(absent)), std::string::npos) << absent;
  EXPECT_NE(plain.find(Name("Color")), std::string::npos);
  EXPECT_NE(plain.find(Name("Items")), std::string::npos);

  // What is absent keeps the value the reader's component has: its default on a new one.
  TOwned<TSampleComponent> back = MakeOwned<TSampleComponent>();
  // Loads the nearly empty stream into a new component, where the defaults that were left out must
  // show up again.
  LoadFromBytes(plain, back.get());
  EXPECT_EQ(back->Count(), 0);
  EXPECT_TRUE(back->Enabled());
  EXPECT_EQ(back->Extra()->Opacity(), 255);
  EXPECT_EQ(back->Partner(), nullptr);
}

TEST(ComponentStreams, ReaderLoadsTheComponentAndTellsItOnceWhenDone) {
  TOwned<TSampleComponent> c = MakeOwned<TSampleComponent>();
  // The filled component is a temporary that lives to the end of this statement, long enough for
  // its bytes to be taken.
  LoadFromBytes(SaveToBytes(MakeFilled().get()), c.get());
  EXPECT_TRUE(c->CaptionSetWhileLoading);
  EXPECT_EQ(c->LoadedCalls, 1);
  EXPECT_FALSE(c->ComponentState().Contains(csLoading));
  EXPECT_FALSE(c->ComponentState().Contains(csReading));

  // A failed read is no load: the flags go, Loaded is not called.
  TOwned<TSampleComponent> failed = MakeOwned<TSampleComponent>();
  // The signature is right but nothing follows it, so the read fails where the class name should
  // start.
  EXPECT_THROW(LoadFromBytes("TPF0", failed.get()), EReadError);
  EXPECT_EQ(failed->LoadedCalls, 0);
  EXPECT_FALSE(failed->ComponentState().Contains(csLoading));
}

TEST(ComponentStreams, ReadingACollectionReplacesItsItems) {
  // Starts with two items, so the count of 1 after loading shows that they were replaced and not
  // added to.
  TOwned<TSampleComponent> c = MakeFilled();
  TOwned<TSampleComponent> one = MakeOwned<TSampleComponent>();
  one->Items()->Add();
  static_cast<TSampleItem*>(one->Items()->Items(0))->SetName(u"only");
  LoadFromBytes(SaveToBytes(one.get()), c.get());
  ASSERT_EQ(c->Items()->Count(), 1);
  EXPECT_EQ(c->Items()->Item(0)->Name(), u"only");
}

TEST(ComponentStreams, OlderNameIsReadIntoItsProperty) {
  TOwned<TSampleComponent> source = MakeOwned<TSampleComponent>();
  source->SetCaption(u"old title");
  TOwned<TSampleComponent> back = MakeOwned<TSampleComponent>();
  // Patches the stored name to the older one, as if an earlier writer had made the stream; the
  // text must still arrive in Caption.
  LoadFromBytes(Replaced(SaveToBytes(source.get()), Name("Caption"), Name("Heading")), back.get());
  EXPECT_EQ(back->Caption(), u"old title");
}

TEST(ComponentStreams, EveryCutOfAStreamFailsAsAReadError) {
  const std::string bytes = SaveToBytes(MakeFilled().get());
  // Stops one byte short of the full length, which would load without an error. Each cut gets a
  // component of its own, so no earlier partial load can affect it.
  for (size_t size = 0; size < bytes.size(); ++size) {
    TOwned<TSampleComponent> c = MakeOwned<TSampleComponent>();
    EXPECT_THROW(LoadFromBytes(bytes.substr(0, size), c.get()), EReadError) << size;
  }
  // Ends right after the second stored "Resource.Value", before its value. That name belongs to
  // the second item, hence Items[1] in the message.
  const std::string cut = bytes.substr(0, After(bytes, "Resource.Value", 1));
  TOwned<TSampleComponent> c = MakeOwned<TSampleComponent>();
  ExpectRaises<EReadError>([&] { LoadFromBytes(cut, c.get()); }, u"Error reading \"Items[1].Resource.Value\": Stream read error");
}

TEST(ComponentStreams, BadStreamsFailNamingTheProperty) {
  const std::string bytes = SaveToBytes(MakeFilled().get());
  // Overwrites bytes in place without changing the length, so offsets taken from the intact bytes
  // stay valid.
  const auto withByte = [&](size_t AAt, std::string_view AByte) {
    std::string patched = bytes;
    patched.replace(AAt, AByte.size(), AByte);
    return patched;
  };
  // Offset of the value's tag; the length follows at + 1. Four bytes of 0xFF there give 4294967295
  // UTF-16 units of two bytes each, which is the 8589934590 in the message.
  const size_t caption = After(bytes, "Caption");
  // A block's length counts bytes, so the same four 0xFF bytes are reported as 4294967295, not
  // doubled.
  const size_t data = After(bytes, "Resource.Data");
  struct TCase {
    const char* What;
    std::string Bytes;
    std::u16string_view Message;
  };
  // Each case damages one spot of the same good stream. Renaming a property sends its value
  // elsewhere: the enumeration value of Mode meets the text property Caption, and the -70000 of
  // Count meets Level, which cannot hold it. Where an item's property name cannot itself be read,
  // the message stops at the item, as in Items[0].
  const TCase cases[] = {
      {"signature", "TPF1" + bytes.substr(4), u"Invalid stream format"},
      {"bad tag", withByte(After(bytes, "Count"), "\xEE"), u"Error reading \"Count\": Unknown value tag 238"},
      {"huge text", withByte(caption + 1, "\xFF\xFF\xFF\xFF"),
       u"Error reading \"Caption\": A length of 8589934590 bytes runs past the end of the stream"},
      {"huge block", withByte(data + 1, "\xFF\xFF\xFF\xFF"),
       u"Error reading \"Items[0].Resource.Data\": A length of 4294967295 bytes runs past the end of the stream"},
      {"unknown property", Replaced(bytes, Name("Caption"), Name("Caprice")),
       u"Error reading \"Caprice\": Property does not exist"},
      {"unknown nested property", Replaced(bytes, Name("Resource.Value"), Name("Resource.Shade")),
       u"Error reading \"Items[0].Resource.Shade\": Property does not exist"},
      {"property that is never stored", Replaced(bytes, Name("Caption") + bytes[caption], Name("Name") + bytes[caption]),
       u"Error reading \"Name\": Property is not stored"},
      {"path through a value", Replaced(bytes, Name("Caption"), Name("Count.Caption")),
       u"Error reading \"Count.Caption\": Property does not exist"},
      {"path into another component", Replaced(bytes, Name("Caption"), Name("Partner.Caption")),
       u"Error reading \"Partner.Caption\": No object holds the property"},
      {"value of another kind", Replaced(bytes, Name("Mode"), Name("Caption")),
       u"Error reading \"Caption\": Invalid property value"},
      {"unknown enumeration value", Replaced(bytes, Name("smStop"), Name("smWalk")),
       u"Error reading \"Mode\": Invalid property value"},
      {"unknown set element", Replaced(bytes, Name("ssUnderline"), Name("ssStrike")),
       u"Error reading \"Styles\": Invalid property value"},
      {"unknown colour", Replaced(bytes, Name("claWhite"), Name("claPink")),
       u"Error reading \"Items[0].Resource.Value\": Invalid property value"},
      {"value out of range", Replaced(bytes, Name("Count"), Name("Level")), u"Error reading \"Level\": Range check error"},
      {"name that is no identifier", Replaced(bytes, Name("Caption"), Name("Cap tion")), u"Invalid name in the stream"},
      {"item name that is no identifier", Replaced(bytes, Name("Resource.Value"), Name("Resource+Value")),
       u"Error reading \"Items[0]\": Invalid name in the stream"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TOwned<TSampleComponent> partner = MakeOwned<TSampleComponent>();
    TOwned<TSampleComponent> target = MakeOwned<TSampleComponent>();
    // Gives the path "Partner.Caption" a live component to lead to; with a null partner the check
    // of its caption below would prove nothing.
    target->SetPartner(partner.get());
    ExpectRaises<EReadError>([&] { LoadFromBytes(c.Bytes, target.get()); }, c.Message);
    EXPECT_EQ(partner->Caption(), u"");  // a stream never writes into a component it refers to
  }
}

namespace {
// Answers reads from a block a few bytes at a time, and cannot seek or tell its size, as a pipe.
class TPipeStream : public TStream {
  ZRL_CLASS(TPipeStream, TStream)
 public:
  explicit TPipeStream(std::string ABytes) : FBytes(std::move(ABytes)) {}
  int32_t Read(void* ABuffer, int32_t ACount) override {
    // Hands out at most 3 bytes, fewer near the end: a request for 10 with 8 left gets 3, a repeat
    // gets 3, then 2, then 0 for the end.
    const auto count = static_cast<int32_t>(std::min<size_t>({static_cast<size_t>(ACount), FBytes.size() - FPosition, 3}));
    std::memcpy(ABuffer, FBytes.data() + FPosition, static_cast<size_t>(count));
    FPosition += static_cast<size_t>(count);
    return count;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  // A failed seek leaves the reader no way to learn how much is still to come.
  int64_t Seek(int64_t, TSeekOrigin) override { return -1; }

 private:
  std::string FBytes;
  size_t FPosition = 0;
};
ZRL_IMPLEMENT_CLASS(TPipeStream)
}  // namespace

TEST(ComponentStreams, StreamWithoutASizeIsReadAsItArrives) {
  const std::string bytes = SaveToBytes(MakeFilled().get());
  TOwned<TSampleComponent> back = MakeOwned<TSampleComponent>();
  TPipeStream pipe(bytes);
  // Values wider than 3 bytes arrive in pieces, so the reader must keep asking until it has them
  // whole.
  TReader(&pipe).ReadComponent(back.get());
  back->SetName(u"Sample1");
  EXPECT_EQ(SaveToBytes(back.get()), bytes);

  // A length far beyond what arrives fails when the bytes run out, not by asking for the memory.
  std::string huge = bytes;
  // Overwrites the four length bytes behind the tag; read with the low byte first they give
  // 2147483647. The size of a pipe is unknown, so this length cannot be turned down at once as in
  // the "huge block" case, and the error is the plain read error.
  huge.replace(After(bytes, "Resource.Data") + 1, 4, "\xFF\xFF\xFF\x7F");
  TPipeStream cut(huge);
  TOwned<TSampleComponent> target = MakeOwned<TSampleComponent>();
  ExpectRaises<EReadError>([&] { TReader(&cut).ReadComponent(target.get()); },
                           u"Error reading \"Items[0].Resource.Data\": Stream read error");
}

namespace {
// Writes a property of its own with as many values as asked.
class TChattyComponent : public TComponent {
  ZRL_CLASS(TChattyComponent, TComponent)
 public:
  using TComponent::TComponent;
  int32_t Values = 1;

 protected:
  // Passes no reading function, and the final true has the property written each time the
  // component is saved.
  void DefineProperties(TFiler* AFiler) override {
    AFiler->DefineProperty(
        u"Chat", nullptr,
        [this](TWriter* AWriter) {
          // Writes 0 to Values - 1. In the stream a value is followed by the next property's name,
          // so a second value would stand where a name is expected, and with none the next name
          // would stand where the value belongs.
          for (int32_t i = 0; i < Values; ++i) AWriter->WriteInteger(i);
        },
        true);
  }
};
ZRL_IMPLEMENT_CLASS(TChattyComponent)
}  // namespace

TEST(ComponentStreams, ClasssOwnPropertyWritesExactlyOneValue) {
  TOwned<TChattyComponent> c = MakeOwned<TChattyComponent>(nullptr);
  EXPECT_NE(SaveToBytes(c.get()).find(Name("Chat")), std::string::npos);
  c->Values = 2;
  ExpectRaises<EWriteError>([&] { SaveToBytes(c.get()); }, u"Error writing \"Chat\": The class wrote 2 values, not one");
  c->Values = 0;
  ExpectRaises<EWriteError>([&] { SaveToBytes(c.get()); }, u"Error writing \"Chat\": The class wrote 0 values, not one");
}

namespace {
// Forty elements: a set property carries the first 32 only (Properties.h).
enum TWideChannel : uint8_t { wc0 = 0, wc1 = 1, wc35 = 35 };
ZRL_DECLARE_TYPE_INFO(TWideChannel);
// Lists a name for each of the forty elements, though only three have constants in the
// enumeration.
ZRL_IMPLEMENT_ENUM(TWideChannel, u"wc0", u"wc1", u"wc2", u"wc3", u"wc4", u"wc5", u"wc6", u"wc7", u"wc8", u"wc9",
                  u"wc10", u"wc11", u"wc12", u"wc13", u"wc14", u"wc15", u"wc16", u"wc17", u"wc18",
                  u"wc19", u"wc20", u"wc21", u"wc22", u"wc23", u"wc24", u"wc25", u"wc26", u"wc27",
                  u"wc28", u"wc29", u"wc30", u"wc31", u"wc32", u"wc33", u"wc34", u"wc35", u"wc36",
                  u"wc37", u"wc38", u"wc39")
using TWideChannels = TSet<TWideChannel, 40>;

// Has a narrow set beside the wide one, so that a stream with a valid Styles can be patched to
// name Channels instead.
class TWideComponent : public TComponent {
  ZRL_CLASS(TWideComponent, TComponent)
  ZRL_PUBLISHED(TWideComponent)

 public:
  using TComponent::TComponent;
  TSampleStyles Styles() const { return FStyles; }
  void SetStyles(TSampleStyles AValue) { FStyles = AValue; }
  TWideChannels Channels() const { return FChannels; }
  void SetChannels(TWideChannels AValue) { FChannels = AValue; }
  // Keeps an empty wide set out of the stream, so a component that has one can still be saved.
  bool HasChannels() const { return !FChannels.IsEmpty(); }

 private:
  TSampleStyles FStyles;
  TWideChannels FChannels;
};
ZRL_IMPLEMENT_CLASS(TWideComponent)
void TWideComponent::PublishProperties(TClassPublisher<TWideComponent>& P) {
  P.Property(u"Styles", &TWideComponent::Styles, &TWideComponent::SetStyles);
  P.Property(u"Channels", &TWideComponent::Channels, &TWideComponent::SetChannels).Stored(&TWideComponent::HasChannels);
}
}  // namespace

// Elements from 32 up would be dropped on the way out and on the way in: such a set is refused
// whole, whichever of its elements it holds.
TEST(ComponentStreams, ASetWiderThan32ElementsIsRefusedNotCut) {
  TOwned<TWideComponent> wide = MakeOwned<TWideComponent>(nullptr);
  wide->SetStyles({ssItalic});
  // The second set would fit into 32 bits, yet it is refused too: the width of the set's type
  // decides, not the elements it holds.
  for (const TWideChannels channels : {TWideChannels{wc1, wc35}, TWideChannels{wc1}}) {
    wide->SetChannels(channels);
    ExpectRaises<EWriteError>([&] { SaveToBytes(wide.get()); },
                              u"Error writing \"Channels\": A set with elements beyond the 32nd has no form in a "
                              u"component stream");
  }
  // A stream that names the wide set is refused as well, and leaves it as it was.
  wide->SetChannels({});
  // Channels was emptied above so that this save succeeds. The stored Styles value, a set with
  // ssItalic, is then renamed to reach the wide property.
  const std::string bytes = Replaced(SaveToBytes(wide.get()), Name("Styles"), Name("Channels"));
  // Filled again before the load, so that a reader which cleared or cut the set before raising
  // would be noticed.
  wide->SetChannels({wc0, wc35});
  ExpectRaises<EReadError>([&] { LoadFromBytes(bytes, wide.get()); },
                           u"Error reading \"Channels\": A set with elements beyond the 32nd has no form in a "
                           u"component stream");
  EXPECT_EQ(wide->Channels(), (TWideChannels{wc0, wc35}));
}

TEST(ComponentStreams, AlphaColorsByNameOrInHex) {
  // Seven colours with names and two without. 0x00FFFFFF has the red, green and blue of white but
  // no alpha, so it goes out in hex: a name stands for all 32 bits.
  const struct {
    uint32_t Color;
    std::u16string_view Ident;
  } written[] = {{0x00000000, u"claNull"},   {0xFF000000, u"claBlack"},  {0xFFFFFFFF, u"claWhite"},
                 {0xFF808080, u"claGray"},   {0xFFC0C0C0, u"claSilver"}, {0xFF000080, u"claNavy"},
                 {0xFF800000, u"claMaroon"}, {0x80102030, u"x80102030"}, {0x00FFFFFF, u"x00FFFFFF"}};
  for (const auto& c : written) {
    EXPECT_EQ(AlphaColorToIdent(TAlphaColor{c.Color}), c.Ident);
    TAlphaColor back{};
    EXPECT_TRUE(IdentToAlphaColor(c.Ident, back));
    EXPECT_EQ(back, TAlphaColor{c.Color});
  }
  TAlphaColor color{};
  // Reading ignores case, both in a name and in the hex form with its x.
  EXPECT_TRUE(IdentToAlphaColor(u"CLAWHITE", color));
  EXPECT_EQ(color, TAlphaColor{0xFFFFFFFF});
  EXPECT_TRUE(IdentToAlphaColor(u"xff00aa11", color));
  EXPECT_EQ(color, TAlphaColor{0xFF00AA11});
  // The hex form needs its x and exactly eight hex digits: the list has none, seven, nine, one
  // with a G among the eight, and eight digits without the x, besides an empty text and an unknown
  // name.
  for (std::u16string_view bad : {u"", u"x", u"x1234567", u"x123456789", u"x12345G78", u"claPink", u"FF000000"})
    EXPECT_FALSE(IdentToAlphaColor(bad, color)) << UTF8Encode(UnicodeString(bad));
}
