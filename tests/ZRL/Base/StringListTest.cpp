/*
 * Checks TZRLStringList, the indexed list of strings whose items can also carry an object and a
 * counted interface. The tests build small lists, apply one group of operations and compare the
 * whole contents as UTF-8 vectors, so a misplaced item shows as well as a missing one. They move
 * from storage, indexing and searching through splitting, sorting and encodings to streams, files
 * and resources. Subclasses defined here override virtual methods to make a step fail or to count
 * update locks, which also shows that the list's own operations go through those methods. File
 * tests work inside a temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Classes/Streams.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Unicode.h"
#include "Support/TempFolder.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

namespace {
using TLines = std::vector<std::string>;

// Turns the UTF-16 items into UTF-8 so that gtest can compare a whole list at once and print it
// readably on a mismatch.
TLines Lines(const TZRLStringList& AList) {
  TLines lines;
  for (int32_t i = 0; i < AList.Count(); ++i) lines.push_back(UTF8Encode(AList.GetString(i)));
  return lines;
}

TOwned<TZRLStringList> MakeList(std::initializer_list<const char16_t*> AStrings) {
  auto list = MakeOwned<TZRLStringList>();
  for (const char16_t* S : AStrings) list->Add(S);
  return list;
}

// Returns exactly what was written. The buffer is cut to the stream's Size() because it can be
// longer than the written content, and spare bytes at the end would spoil an exact comparison.
TBytes Saved(TZRLStringList& AList, TEncoding* AEncoding) {
  TBytesStream stream;
  AList.SaveToStream(&stream, AEncoding);
  TBytes bytes = stream.Bytes();
  bytes.resize(static_cast<size_t>(stream.Size()));
  return bytes;
}

// A counted object, to see the references the items hold.
class TCounted : public TZRLInterfacedObject {
  ZRL_CLASS(TCounted, TZRLInterfacedObject)
};
ZRL_IMPLEMENT_CLASS(TCounted)

// Counts the open update locks; its Insert refuses the string "boom".
class TLockWatchingList : public TZRLStringList {
  ZRL_CLASS(TLockWatchingList, TZRLStringList)

 public:
  // These overrides replace the inherited lock and only count. FDepth returns to 0 when each begin
  // has its end, while FLocks keeps growing until a test resets it.
  void BeginUpdate() override {
    ++FDepth;
    ++FLocks;
  }
  void EndUpdate() override { --FDepth; }
  // Raises before the inherited insert runs, so the refused string leaves the list as it was at
  // that moment.
  void Insert(int32_t Index, UnicodeString S, TObject* AObject, const IRef<IInterface>& AInterface) override {
    if (S == u"boom") throw Exception(u"refused");
    TZRLStringList::Insert(Index, std::move(S), AObject, AInterface);
  }
  int32_t FDepth = 0;
  int32_t FLocks = 0;
};
ZRL_IMPLEMENT_CLASS(TLockWatchingList)
}  // namespace

TEST(StringList, StartsEmptyWithEqualsDelimiterIgnoringCase) {
  auto list = MakeOwned<TZRLStringList>();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Delimiter(), u'=');
  EXPECT_TRUE(list->IgnoryCase());
  EXPECT_EQ(list->First(), u"");
  EXPECT_EQ(list->Last(), u"");

  // The flag decides whether the text is split at line breaks. With false the break stays inside a
  // single item, and the capacity is exactly 1 rather than the 4 that a first Add allocates.
  auto split = MakeOwned<TZRLStringList>(u"a\r\nb", true);
  EXPECT_EQ(Lines(*split), (TLines{"a", "b"}));
  auto whole = MakeOwned<TZRLStringList>(u"a\r\nb", false);
  EXPECT_EQ(Lines(*whole), (TLines{"a\r\nb"}));
  EXPECT_EQ(whole->Capacity(), 1);
}

TEST(StringList, GrowsByFourThenSixteenThenAQuarter) {
  auto list = MakeOwned<TZRLStringList>();
  // Records the capacity only when it changes. The steps are 4 up to 12, then 16 up to 76, then a
  // quarter rounded down: 76 + 19 = 95 and 95 + 23 = 118, which is enough for the hundred items.
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 100; ++i) {
    list->Add(u"x");
    if (capacities.empty() || capacities.back() != list->Capacity()) capacities.push_back(list->Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));

  list->SetCapacity(10);  // never below the items held
  EXPECT_EQ(list->Capacity(), 100);
  // The argument is room wanted on top of the items held: 100 + 5 gives 105. Asking for 2 more
  // needs only 102, so nothing changes, and INT32_MAX more would not fit the 32-bit count, so it
  // raises and leaves the capacity alone.
  list->EnsureCapacity(5);
  EXPECT_EQ(list->Capacity(), 105);
  list->EnsureCapacity(2);
  EXPECT_EQ(list->Capacity(), 105);
  EXPECT_THROW(list->EnsureCapacity(INT32_MAX), EOutOfMemory);
  EXPECT_EQ(list->Capacity(), 105);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Capacity(), 0);
}

// Items hold strings beyond the short-string buffer and inside it, and counted interfaces: moving
// them as raw bytes would leave strings pointing into freed items and references counted twice.
TEST(StringList, MovesItemsAsValuesThroughEveryReshuffle) {
  // The test keeps one reference of its own, so the expected count is always the number of items
  // holding the interface plus one.
  IRef<IInterface> shared = MakeCounted<TCounted, IInterface>();
  auto* counted = As<TCounted>(InterfaceObject(shared.get()));
  {
    auto list = MakeOwned<TZRLStringList>();
    TLines expected;
    for (int32_t i = 0; i < 40; ++i) {
      // Odd steps give short strings such as "s1", even steps give forty equal letters.
      // Neighbouring items therefore differ in how a typical string class stores them, inline or
      // on the heap.
      const std::string text = i % 2 ? "s" + std::to_string(i) : std::string(40, char('a' + i % 26));
      list->Insert(0, UTF8ToString(text), nullptr, shared);  // every insert moves all items up
      expected.insert(expected.begin(), text);
    }
    EXPECT_EQ(counted->RefCount(), 41);
    EXPECT_EQ(Lines(*list), expected);

    list->Exchange(0, 39);
    std::swap(expected.front(), expected.back());
    // Ten of the forty items go, and their references must go with them: 30 items plus the test's
    // own make 31.
    EXPECT_TRUE(list->DeleteRange(5, 10));
    expected.erase(expected.begin() + 5, expected.begin() + 15);
    EXPECT_EQ(counted->RefCount(), 31);
    // The inserted item carries no interface, so the list now has 31 items but still 30
    // references. Appending the list to itself doubles that to 62 items and 60 references, 61 with
    // the test's own.
    list->Insert(3, list->GetString(20));  // a string of the list itself, while it grows
    expected.insert(expected.begin() + 3, expected[20]);
    list->Append(list.get());  // doubles: the source is counted once
    const TLines firstHalf = expected;
    expected.insert(expected.end(), firstHalf.begin(), firstHalf.end());
    EXPECT_EQ(Lines(*list), expected);
    EXPECT_EQ(counted->RefCount(), 61);

    list->Sort();
    // A plain byte sort can stand in for the list's locale order here because the texts hold only
    // lower-case ASCII letters and digits.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Lines(*list), expected);
    EXPECT_EQ(counted->RefCount(), 61);
    // Zero asks for the smallest capacity possible, which is the item count and not an empty list.
    list->SetCapacity(0);
    EXPECT_EQ(list->Capacity(), list->Count());
  }
  // The list has been freed at the end of the block, so only the test's own reference may remain.
  // A higher count would mean a leaked reference, a lower one a double release.
  EXPECT_EQ(counted->RefCount(), 1);
}

TEST(StringList, AnswersInvalidIndexesQuietly) {
  auto list = MakeList({u"a", u"b", u"c"});
  // Index 4 is the first invalid one for an insert into three items, since index 3, equal to
  // Count, appends. For reading and setting, 3 is already outside.
  list->Insert(4, u"x");
  list->Insert(-1, u"x");
  list->SetString(3, u"x");
  list->SetObject(-1, list.get());
  list->SetInterface(3, static_cast<IStringReceiver*>(list.get()));
  list->Exchange(0, 3);
  list->Exchange(-1, 0);
  EXPECT_EQ(Lines(*list), (TLines{"a", "b", "c"}));
  EXPECT_EQ(list->GetString(3), u"");
  EXPECT_EQ(list->GetObject(-1), nullptr);
  EXPECT_FALSE(list->GetInterface(3));
  EXPECT_FALSE(list->IsValid(3));
  EXPECT_EQ(list->GetName(7), u"");
  EXPECT_EQ(list->GetValue(7), u"");

  list->Insert(3, u"d");  // at Count appends
  EXPECT_EQ(list->Last(), u"d");
}

TEST(StringList, DeleteRangeRefusesRangesOutsideTheList) {
  struct TCase {
    int32_t Index, Count;
  };
  // Covers a start before the list, a start at Count, an empty and a negative count, and a range
  // one item too long (1 + 4 against 4 items). In the last two cases Index + Count exceeds
  // int32_t, so a bounds check that simply adds them would overflow instead of refusing.
  for (const TCase& c : {TCase{-1, 1}, TCase{4, 1}, TCase{0, 0}, TCase{0, -1}, TCase{1, 4}, TCase{3, INT32_MAX},
                         TCase{INT32_MAX, INT32_MAX}}) {
    auto list = MakeList({u"a", u"b", u"c", u"d"});
    EXPECT_FALSE(list->DeleteRange(c.Index, c.Count)) << c.Index << " " << c.Count;
    EXPECT_EQ(list->Count(), 4);
  }
  auto list = MakeList({u"a", u"b", u"c", u"d"});
  EXPECT_TRUE(list->DeleteRange(1, 3));
  EXPECT_EQ(Lines(*list), (TLines{"a"}));
  EXPECT_TRUE(list->Delete(0));
  // The list is empty by now. Deleting from it reports False instead of raising, and so does
  // DeleteAll when there is nothing to delete.
  EXPECT_FALSE(list->Delete(0));
  EXPECT_FALSE(list->DeleteAll());
}

TEST(StringList, FindsAndRemovesByStringAndObject) {
  auto list = MakeList({u"Alpha", u"beta"});
  // The number is kept in the item's object slot as a plain tag, which is why Remove can look it
  // up by value further down.
  list->Add(u"gamma", static_cast<intptr_t>(42));
  list->Add(u"delta", list.get());
  EXPECT_EQ(list->IndexOf(u"ALPHA"), 0);
  list->SetIgnoryCase(false);
  EXPECT_EQ(list->IndexOf(u"ALPHA"), -1);
  EXPECT_EQ(list->IndexOf(u"beta"), 1);
  EXPECT_EQ(list->IndexOfObject(list.get()), 3);

  // Remove answers the index the item had. Taking out "gamma" at 2 moves "delta" from 3 to 2, so
  // the next removal answers 2 again.
  EXPECT_EQ(list->Remove(uintptr_t{42}), 2);
  EXPECT_EQ(list->Remove(static_cast<TObject*>(list.get())), 2);
  EXPECT_EQ(list->Remove(u"beta"), 1);
  EXPECT_EQ(list->Remove(u"beta"), -1);
  EXPECT_EQ(Lines(*list), (TLines{"Alpha"}));
}

TEST(StringList, NamesAndValues) {
  // Only the first delimiter separates name from value, so "b=x=y" has the value "x=y". A line
  // without one has no name and is all value. "=empty name" does have a name, the empty one, and a
  // lookup of "" finds it rather than "plain".
  auto list = MakeList({u"a=1", u"plain", u"b=x=y", u"A=2", u"=empty name"});
  EXPECT_EQ(list->GetValueFromName(u"a"), u"2");  // the later pair wins, case ignored
  EXPECT_EQ(list->GetValueFromName(u"b"), u"x=y");
  EXPECT_EQ(list->GetValueFromName(u""), u"empty name");
  EXPECT_EQ(list->GetValueFromName(u"plain"), u"");
  EXPECT_EQ(list->GetValueFromName(u"missing"), u"");
  EXPECT_EQ(list->GetName(1), u"");
  EXPECT_EQ(list->GetValue(1), u"plain");
  EXPECT_EQ(list->GetName(2), u"b");
  EXPECT_EQ(list->GetValue(2), u"x=y");

  // The pair that a lookup would find is the one replaced, here "A=2" at index 3 and not "a=1".
  // The new line takes the name as it was passed, so "A" becomes "a".
  list->SetValueFromName(u"a", u"3");
  EXPECT_EQ(Lines(*list), (TLines{"a=1", "plain", "b=x=y", "a=3", "=empty name"}));
  // A name that no line has is appended as a new pair.
  list->SetValueFromName(u"c", u"4");
  EXPECT_EQ(list->Last(), u"c=4");

  list->SetIgnoryCase(false);
  // The only "A" pair was rewritten as "a=3" above, so with case respected nothing matches any
  // more.
  EXPECT_EQ(list->GetValueFromName(u"A"), u"");
  // Changing the delimiter leaves the stored lines alone and only changes how they are read. "a=1"
  // contains no colon, so its name is now empty.
  list->SetDelimiter(u':');
  list->Add(u"key:value");
  EXPECT_EQ(list->GetValueFromName(u"key"), u"value");
  EXPECT_EQ(list->GetName(0), u"");
}

TEST(StringList, SplitsTextAtEveryKindOfLineBreak) {
  struct TCase {
    std::u16string Text;
    TLines Expected;
  };
  // A break ends a line, so one at the very end adds no further empty line. CR LF counts as one
  // break, and so does U+2028 directly followed by CR LF or LF, but LF CR counts as two. For
  // example "a\r\rb\n\n" gives "a", an empty line, "b" and another empty line.
  const TCase cases[] = {
      {u"", {}},
      {u"\r\n", {""}},
      {u"one", {"one"}},
      {u"a\rb\nc\r\nd\u2028e", {"a", "b", "c", "d", "e"}},
      {u"a\rb\nc\r\nd\u2028e\r\n", {"a", "b", "c", "d", "e"}},
      {u"a\u2028\r\nb", {"a", "b"}},
      {u"a\u2028\nb", {"a", "b"}},
      {u"a\n\rb", {"a", "", "b"}},
      {u"a\r\rb\n\n", {"a", "", "b", ""}},
      {u"\n\na", {"", "", "a"}},
      {u"a\r\n\r\n", {"a", ""}},
  };
  // One list is reused for the whole table, so each case also shows that SetText replaces the
  // earlier contents.
  auto list = MakeList({u"old"});
  for (const TCase& c : cases) {
    list->SetText(c.Text);
    EXPECT_EQ(Lines(*list), c.Expected) << UTF8Encode(c.Text);
  }
}

TEST(StringList, DelimitedTextRoundTrips) {
  auto list = MakeList({u"a", u"b"});
  // The second argument decides whether the last item is followed by a delimiter too. Text() does
  // end its last line, and an empty list gives an empty text.
  EXPECT_EQ(list->GetDelimitedText(u",", false), u"a,b");
  EXPECT_EQ(list->GetDelimitedText(u",", true), u"a,b,");
  EXPECT_EQ(list->GetDelimitedText(u"::", false), u"a::b");
  EXPECT_EQ(list->Text(), u"a\r\nb\r\n");
  EXPECT_EQ(MakeOwned<TZRLStringList>()->Text(), u"");

  struct TCase {
    std::u16string Text;
    TLines Expected;
  };
  // A delimiter at the end closes the last item and opens no new one, so "a,b," has two items and
  // "a,b,," three. A lone "," gives no item at all, whereas SetText turns a lone line break into
  // one empty line.
  const TCase cases[] = {
      {u"a,b,", {"a", "b"}}, {u"a,,b", {"a", "", "b"}}, {u"", {}},     {u",", {}},
      {u",,", {"", ""}},     {u",a", {"", "a"}},        {u"a", {"a"}}, {u"a,b,,", {"a", "b", ""}},
  };
  for (const TCase& c : cases) {
    list->SetDelimitedText(c.Text, u',');
    EXPECT_EQ(Lines(*list), c.Expected) << UTF8Encode(c.Text);
  }

  // With the trailing delimiter every list survives the round trip, empty last items included.
  for (const TLines& items : {TLines{"a", "", "b", ""}, TLines{"", ""}, TLines{"x;y", "z"}}) {
    auto source = MakeOwned<TZRLStringList>();
    for (const std::string& item : items) source->Add(UTF8ToString(item));
    list->SetDelimitedText(source->GetDelimitedText(u",", true), u',');
    EXPECT_EQ(Lines(*list), items);
    list->SetText(source->Text());
    EXPECT_EQ(Lines(*list), items);
  }
}

TEST(StringList, PacksTrimsAndRemovesDuplicates) {
  auto list = MakeList({u"a", u"A", u"b", u"a"});
  // The answer is the number of items removed. The first of equal items stays, so "A" and the
  // second "a" go, and "b" moves up behind the first.
  EXPECT_EQ(list->RemoveDuplicates(), 2);
  EXPECT_EQ(Lines(*list), (TLines{"a", "b"}));
  list = MakeList({u"a", u"A", u"b"});
  list->SetIgnoryCase(false);
  EXPECT_EQ(list->RemoveDuplicates(), 0);

  list = MakeList({u"", u" x ", u"", u"\ty", u""});
  // Pack drops only items that are empty as they stand. It runs before the trimming here, so " x "
  // and the tabbed "y" are kept and lose their white space afterwards.
  EXPECT_EQ(list->Pack(), 3);
  list->TrimLines();
  EXPECT_EQ(Lines(*list), (TLines{"x", "y"}));
  EXPECT_EQ(list->Pack(), 0);
}

TEST(StringList, AssignCopiesItemsFromStringListsOnly) {
  IRef<IInterface> counted = MakeCounted<TCounted, IInterface>();
  auto source = MakeList({u"a"});
  // The second item carries an object and an interface as well, to show that copying takes whole
  // items and not just their strings.
  source->Add(u"b", source.get(), counted);
  auto target = MakeList({u"old"});
  target->SetDelimiter(u':');
  target->Assign(source.get());
  EXPECT_EQ(Lines(*target), (TLines{"a", "b"}));
  EXPECT_EQ(target->GetObject(1), source.get());
  EXPECT_EQ(target->GetInterface(1), counted);
  EXPECT_EQ(target->Delimiter(), u':');  // only the items are copied

  target->Assign(target.get());  // assigning a list to itself keeps its items
  EXPECT_EQ(Lines(*target), (TLines{"a", "b"}));
  // Assigning nullptr neither clears the list nor raises.
  target->Assign(nullptr);
  EXPECT_EQ(target->Count(), 2);

  TOwned<TZRLStringList> clone = source->Clone();
  EXPECT_EQ(Lines(*clone), (TLines{"a", "b"}));
  EXPECT_EQ(clone->GetInterface(1), counted);
}

TEST(StringList, BracketsItsStepsInTheUpdateLockAlsoWhenTheyRaise) {
  auto list = MakeOwned<TLockWatchingList>();
  auto source = MakeList({u"a", u"boom", u"c"});
  // Append adds item by item through the virtual Insert: "a" gets in, "boom" raises and "c" is not
  // reached. The exception passes to the caller, the items already added stay, and the depth of 0
  // shows that the lock was released on the way out.
  EXPECT_THROW(list->Append(source.get()), Exception);
  EXPECT_EQ(list->FDepth, 0);
  EXPECT_EQ(Lines(*list), (TLines{"a"}));

  list->FLocks = 0;
  list->SetText(u"x\ny");
  // Only asks for at least one lock, because how many nested ones a single step opens is not part
  // of what is tested.
  EXPECT_GT(list->FLocks, 0);
  EXPECT_EQ(list->FDepth, 0);

  // A caller that knows only the interface must still reach the class's own override, which the
  // depth of 1 shows.
  IRef<IZRLUpdateLock> lock = Supports<IZRLUpdateLock>(static_cast<TObject*>(list.get()));
  ASSERT_TRUE(lock);
  lock->BeginUpdate();
  EXPECT_EQ(list->FDepth, 1);
  lock->EndUpdate();
}

TEST(StringList, ReceivesStrings) {
  auto list = MakeOwned<TZRLStringList>();
  IRef<IStringReceiver> receiver = Supports<IStringReceiver>(static_cast<TObject*>(list.get()));
  ASSERT_TRUE(receiver);
  receiver->Receive(u"one");
  receiver->Receive(u"two");
  EXPECT_EQ(Lines(*list), (TLines{"one", "two"}));
}

TEST(StringList, SortsByLocaleOrderNaturalOrderOrAGivenComparison) {
  auto list = MakeList({u"b", u"B", u"a", u"A"});
  list->Sort();
  // Case decides only between otherwise equal letters, with the lower-case one first. That makes
  // the result definite although the sort is not stable.
  EXPECT_EQ(Lines(*list), (TLines{"a", "A", "b", "B"}));

  list = MakeList({u"item10", u"Item2", u"item1", u"item02x", u"ITEM2"});
  // Digit runs compare by their number: 1, then 2, then 10. "item02x" counts as 2 followed by "x",
  // so it comes after the plain 2 and before 10.
  list->SortLogical();
  TLines lines = Lines(*list);
  if (lines[1] == "ITEM2") std::swap(lines[1], lines[2]);  // equal ignoring case: either order
  EXPECT_EQ(lines, (TLines{"item1", "Item2", "ITEM2", "item02x", "item10"}));

  // The sort is not stable: items of equal keys come together in any order.
  list = MakeList({u"b1", u"a1", u"b2", u"a2", u"b3"});
  list->Sort([](const TZRLStringListItem& Item1,
                const TZRLStringListItem& Item2) { return int32_t{Item1.FString[0]} - int32_t{Item2.FString[0]}; },
             false);
  lines = Lines(*list);
  // Only the first letters have a fixed order, so they are checked alone. Sorting the lines
  // afterwards shows that no item was lost or doubled.
  EXPECT_EQ(std::string(1, lines[0][0]) + lines[1][0] + lines[2][0] + lines[3][0] + lines[4][0], "aabbb");
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (TLines{"a1", "a2", "b1", "b2", "b3"}));
}

TEST(StringList, SortLogicalOrdersLargeListsAsTheLogicalCompareWithTheirObjects) {
  // Mixed case, digit runs with leading zeros, Latin, Greek, Cyrillic and Arabic-Indic digits;
  // with and without a superscript digit, which may sit among the digits in the locale's order.
  const char16_t* const words[] = {u"Slider", u"slider", u"Größe", u"ΠΛΆΤΟΣ", u"ширина", u"item", u"Item ", u"x", u""};
  const char16_t* const numbers[] = {u"1", u"01", u"10", u"٣", u"2.5", u"007", u"", u"99999999999999999999"};
  for (const bool superscript : {false, true}) {
    auto list = MakeOwned<TZRLStringList>();
    for (int32_t i = 0; i < 1500; ++i) {
      // The three indexes run through 9 * 8 * 9 = 648 combinations, so 1500 items contain each
      // text at least twice and the sort also meets equal keys.
      UnicodeString text = UnicodeString(words[i % 9]) + numbers[(i / 9) % 8] + words[(i / 72) % 9];
      if (superscript && i % 100 == 0) text += u"¹";
      // Stores the original position plus one in the object slot. After sorting it tells where an
      // item came from, and the pointer is only converted back, not followed.
      list->Add(text, reinterpret_cast<TObject*>(static_cast<intptr_t>(i + 1)));
    }
    std::vector<UnicodeString> before;
    for (int32_t i = 0; i < list->Count(); ++i) before.push_back(list->GetString(i));
    list->SortLogical();
    ASSERT_EQ(list->Count(), 1500);
    // Marks each original position once. Together with the unchanged count this shows that the
    // sorted list is a rearrangement of the input, with strings and objects still paired.
    std::vector<bool> seen(1500);
    for (int32_t i = 0; i < list->Count(); ++i) {
      const auto index = static_cast<size_t>(reinterpret_cast<intptr_t>(list->GetObject(i)) - 1);
      ASSERT_LT(index, seen.size());
      EXPECT_FALSE(seen[index]);
      seen[index] = true;
      EXPECT_EQ(list->GetString(i), before[index]);
      if (i > 0) {
        // Comparing neighbours with the logical compare itself ties the sort to that function,
        // whatever order the locale gives. Zero is allowed because equal texts occur.
        EXPECT_LE(zrLogicalCompare(list->GetString(i - 1), list->GetString(i), true), 0)
            << UTF8Encode(list->GetString(i - 1)) << " | " << UTF8Encode(list->GetString(i));
      }
    }
  }
}

TEST(StringList, SavesTheByteOrderMarkThenEveryLineWithCRLF) {
  auto list = MakeList({u"a", u"\u00e9"});
  // Without an encoding the list is saved as little-endian UTF-16 with its mark. The ANSI encoding
  // writes no mark and a single byte for the accented letter. In each form the last line gets its
  // CR LF too.
  EXPECT_EQ(Saved(*list, nullptr), (TBytes{0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 0xE9, 0, '\r', 0, '\n', 0}));
  EXPECT_EQ(Saved(*list, TEncoding::UTF8()), (TBytes{0xEF, 0xBB, 0xBF, 'a', '\r', '\n', 0xC3, 0xA9, '\r', '\n'}));
  EXPECT_EQ(Saved(*list, TEncoding::BigEndianUnicode()),
            (TBytes{0xFE, 0xFF, 0, 'a', 0, '\r', 0, '\n', 0, 0xE9, 0, '\r', 0, '\n'}));
  EXPECT_EQ(Saved(*list, TEncoding::ANSI()), (TBytes{'a', '\r', '\n', 0xE9, '\r', '\n'}));
}

TEST(StringList, LoadsTextByItsByteOrderMarkOrTheDefaultEncoding) {
  struct TCase {
    TBytes Bytes;
    TEncoding* Default;
    TLines Expected;
  };
  // A mark at the start wins over the default encoding, as in the UTF-16 bytes loaded with UTF-8
  // as the default. The default counts only for unmarked bytes, and without one those are read in
  // the 8-bit code page. A mark alone, like an empty stream, leaves the list empty.
  const TCase cases[] = {
      {{0xEF, 0xBB, 0xBF, 'a', '\r', '\n', 0xC3, 0xA9}, nullptr, {"a", "\u00e9"}},
      {{0xFF, 0xFE, 'a', 0, '\n', 0, 0xE9, 0}, TEncoding::UTF8(), {"a", "\u00e9"}},
      {{0xFE, 0xFF, 0, 'a', 0, '\r', 0, 0xE9}, nullptr, {"a", "\u00e9"}},
      {{'a', '\n', 0xE9}, nullptr, {"a", "\u00e9"}},  // the 8-bit code page
      {{'a', '\n', 0xC3, 0xA9}, TEncoding::UTF8(), {"a", "\u00e9"}},
      {{0xFF, 0xFE}, nullptr, {}},  // a UTF-16 file holding only its mark
      {{}, nullptr, {}},
  };
  for (const TCase& c : cases) {
    auto list = MakeList({u"old"});
    TBytesStream stream(c.Bytes);
    list->LoadFromStream(&stream, c.Default);
    EXPECT_EQ(Lines(*list), c.Expected) << c.Bytes.size();
  }

  // From the stream's position on.
  auto list = MakeOwned<TZRLStringList>();
  // The mark is looked for at the current position and not at the start of the stream, so the four
  // bytes before it neither hide it nor end up in the text.
  TBytesStream stream(TBytes{'s', 'k', 'i', 'p', 0xEF, 0xBB, 0xBF, 'x'});
  stream.SetPosition(4);
  list->LoadFromStream(&stream, nullptr);
  EXPECT_EQ(Lines(*list), (TLines{"x"}));
}

TEST(StringList, SavesAndLoadsFiles) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"lines.txt");
  auto list = MakeList({u"first", u"\u0436", u""});
  // All three encodings write a mark, so loading without a default still finds the right one. The
  // empty last item survives because it is saved with its own line break.
  for (TEncoding* encoding : {static_cast<TEncoding*>(nullptr), TEncoding::UTF8(), TEncoding::BigEndianUnicode()}) {
    ASSERT_TRUE(list->SaveToFile(name, encoding));
    auto loaded = MakeList({u"old"});
    ASSERT_TRUE(loaded->LoadFromFile(name, nullptr));
    EXPECT_EQ(Lines(*loaded), Lines(*list));
  }

  auto unchanged = MakeList({u"kept"});
  // A failed load must not clear the list first, and a save does not create the missing folder.
  EXPECT_FALSE(unchanged->LoadFromFile(folder.File(u"missing.txt"), nullptr));
  EXPECT_FALSE(unchanged->SaveToFile(folder.File(u"missing/lines.txt"), nullptr));
  EXPECT_EQ(Lines(*unchanged), (TLines{"kept"}));

  // A read-only file is replaced.
  std::filesystem::permissions(folder.Path() / "lines.txt", std::filesystem::perms::owner_read);
  EXPECT_TRUE(unchanged->SaveToFile(name, TEncoding::UTF8()));
  ASSERT_TRUE(list->LoadFromFile(name, nullptr));
  EXPECT_EQ(Lines(*list), (TLines{"kept"}));
}

namespace {
// Writes the complete contents before raising, so the failure comes at a point where the new data
// has already gone to the stream.
class TFailingList : public TZRLStringList {
  ZRL_CLASS(TFailingList, TZRLStringList)

 public:
  void SaveToStream(TStream* AStream, TEncoding* AEncoding) override {
    TZRLStringList::SaveToStream(AStream, AEncoding);
    throw EWriteError(u"Stream write error");
  }
};
ZRL_IMPLEMENT_CLASS(TFailingList)
}  // namespace

TEST(StringList, SaveToFileKeepsTheOldFileWhenWritingFails) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"lines.txt");
  ASSERT_TRUE(MakeList({u"old"})->SaveToFile(name, nullptr));
  auto failing = MakeOwned<TFailingList>();
  failing->Add(u"new");
  // SaveToFile turns the exception into False and keeps its message in FileError. The old contents
  // can still be loaded afterwards, so the failed data did not reach the file under its final
  // name.
  EXPECT_FALSE(failing->SaveToFile(name, nullptr));
  EXPECT_EQ(failing->FileError(), u"Stream write error");
  auto list = MakeOwned<TZRLStringList>();
  ASSERT_TRUE(list->LoadFromFile(name, nullptr));
  EXPECT_EQ(Lines(*list), (TLines{"old"}));
  // Counts the folder's entries. One means that only the old file is there and no partly written
  // file was left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
            1);
}

// A marked file with one invalid byte keeps its encoding: the byte becomes U+FFFD, and saving
// changes nothing else.
TEST(StringList, AMarkedFileWithAnInvalidByteKeepsItsEncoding) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"menu.txt");
  const std::string original =
      "\xEF\xBB\xBF"
      "caf\xC3\xA9\xFF\r\nna\xC3\xAFve\r\n";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the list reads it.
  std::ofstream(folder.Path() / "menu.txt", std::ios::binary) << original;
  auto list = MakeOwned<TZRLStringList>();
  ASSERT_TRUE(list->LoadFromFile(name, nullptr));
  EXPECT_EQ(list->Text(), u"caf\u00e9\ufffd\r\nna\u00efve\r\n");
  ASSERT_TRUE(list->SaveToFile(name, TEncoding::UTF8()));
  std::ifstream saved(folder.Path() / "menu.txt", std::ios::binary);
  // The one invalid byte FF comes back as EF BF BD, the UTF-8 form of U+FFFD. The valid two-byte
  // letters around it are unchanged, as they would not be had the whole file been read in an 8-bit
  // code page.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}),
            "\xEF\xBB\xBF"
            "caf\xC3\xA9\xEF\xBF\xBD\r\nna\xC3\xAFve\r\n");
}

namespace {
// Takes the place of the system's write call and fails in the same way, with -1 and the reason in
// errno, so a full disk can be tested without filling one.
ssize_t NoSpaceLeft(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}
}  // namespace

// The file routines answer False for every failure and keep the message, which names the file.
TEST(StringList, FailedSavesAnswerFalseWithTheReason) {
  TTempFolder folder;
  const UnicodeString name = folder.File(u"lines.txt");
  auto list = MakeList({u"new"});
  std::ofstream(folder.Path() / "lines.txt") << "old\n";
  {
    // Lives only in this block, so the save at the end of the test writes normally again.
    const TSaveWriteOverride fullDisk(&NoSpaceLeft);
    EXPECT_FALSE(list->SaveToFile(name, nullptr));
  }
  EXPECT_EQ(list->FileError(), u"Cannot save \"" + name + u"\": No space left on device. The previous file is kept.");
  std::ifstream kept(folder.Path() / "lines.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
            1);

  EXPECT_FALSE(list->LoadFromFile(folder.File(u"missing.txt"), nullptr));
  EXPECT_EQ(list->FileError(), u"Cannot open file \"" + folder.File(u"missing.txt") + u"\". No such file or directory");
  EXPECT_TRUE(list->SaveToFile(name, nullptr));
  // A successful call clears the message, so FileError speaks of the latest call and not of an
  // earlier failure.
  EXPECT_EQ(list->FileError(), u"");
}

TEST(StringList, LoadsAResourceInTheSystemCodePageUnlessMarked) {
  static const uint8_t plain[] = {'a', '\r', '\n', 0xE9};
  static const uint8_t marked[] = {0xEF, 0xBB, 0xBF, 0xC3, 0xA9};
  static const TResourceEntry plainEntry{u"RCDATA", u"PLAIN", plain, sizeof plain};
  static const TResourceEntry markedEntry{u"RCDATA", u"MARKED", marked, sizeof marked};
  static const TResourceEntry* const entries[] = {&plainEntry, &markedEntry};
  static const TResourceModule module{entries};

  auto list = MakeOwned<TZRLStringList>();
  // The lower-case name finds the entry "PLAIN", so resource names are matched without regard to
  // case. The unmarked byte 0xE9 is read as the accented letter in the system code page.
  list->LoadFromResource(&module, u"plain", RT_RCDATA);
  EXPECT_EQ(Lines(*list), (TLines{"a", "\u00e9"}));
  list->LoadFromResource(&module, u"MARKED", RT_RCDATA);
  EXPECT_EQ(Lines(*list), (TLines{"\u00e9"}));
  // A missing resource raises, unlike a missing file, which answers False. In both cases the list
  // keeps what it held.
  EXPECT_THROW(list->LoadFromResource(&module, u"missing", RT_RCDATA), EResNotFound);
  EXPECT_EQ(Lines(*list), (TLines{"\u00e9"}));
}
