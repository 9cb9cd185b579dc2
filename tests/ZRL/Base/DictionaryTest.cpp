/*
 * Checks the dictionary, the class map, the value cache, the two-way map and the string comparer
 * that can serve as a dictionary's key comparison. The dictionary tests either pin down exact
 * results, such as capacities, messages and the order of notifications, or replay a seeded random
 * run against std::unordered_map and compare the two. Ownership is observed through a TLog:
 * TTracked objects write to it when they are freed and the notification handlers write to the same
 * log, so one comparison shows both what happened and in which order. The log has to outlive the
 * containers and objects that write to it, so it is declared before them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Unicode.h"
#include "Support/Tracked.h"
#include "ZRL/Base/ZRL.Classes.Collections.h"
#include "ZRL/Base/ZRL.Hashes.h"

namespace {

// Integer keys with a hash chosen by the test, to force collisions and runs that wrap around.
class TChosenHash : public TEqualityComparer<int> {
  ZRL_CLASS(TChosenHash, TEqualityComparer<int>)

 public:
  using inherited::Equals;
  using inherited::GetHashCode;
  explicit TChosenHash(std::function<int32_t(int)> AHash) : FHash(std::move(AHash)) {}
  bool Equals(const int& ALeft, const int& ARight) override { return ALeft == ARight; }
  // The result is passed on unchanged, so a test can feed the dictionary negative and extreme
  // hashes as well as equal ones.
  int32_t GetHashCode(const int& AValue) override { return FHash(AValue); }

 private:
  std::function<int32_t(int)> FHash;
};

// Tracked objects equal by name.
class TByName : public TEqualityComparer<TTracked*> {
  ZRL_CLASS(TByName, TEqualityComparer<TTracked*>)

 public:
  using inherited::Equals;
  using inherited::GetHashCode;
  // Both pointers are dereferenced, so keys must not be null. Two different objects with the same
  // name count as one key.
  bool Equals(TTracked* const& ALeft, TTracked* const& ARight) override { return ALeft->Name() == ARight->Name(); }
  // Equal names have equal lengths, so equal keys hash equal as a dictionary requires. Different
  // names of one length merely collide.
  int32_t GetHashCode(TTracked* const& AValue) override { return static_cast<int32_t>(AValue->Name().size()); }
};

// Installs handlers that append texts such as "removed key k1" to the log. The handlers outlive
// this call, so they copy the text functions but hold the log by reference: the log must live as
// long as the dictionary, or the handlers must be reset first. Callers spell out K and V because
// they cannot be deduced through a std::function parameter that is given a lambda or a plain
// function.
template <class K, class V>
void LogNotifications(TZRLDictionary<K, V>& ADictionary, TLog& ALog, std::function<std::string(const K&)> AKeyText,
                      std::function<std::string(const V&)> AValueText) {
  auto action = [](TCollectionNotification A) {
    return A == cnAdded ? "added " : (A == cnRemoved ? "removed " : (A == cnExtracted ? "extracted " : "other "));
  };
  ADictionary.SetOnKeyNotify(TCollectionNotifyEvent<K>::FromCallable(
      [&ALog, action, AKeyText](TObject*, const K& AKey, TCollectionNotification A) {
        ALog.push_back(action(A) + std::string("key ") + AKeyText(AKey));
      }));
  ADictionary.SetOnValueNotify(TCollectionNotifyEvent<V>::FromCallable(
      [&ALog, action, AValueText](TObject*, const V& AValue, TCollectionNotification A) {
        ALog.push_back(action(A) + std::string("value ") + AValueText(AValue));
      }));
}

// The parameter is a reference to a const pointer, which is what const K& becomes when K is
// TTracked*.
std::string NameOf(TTracked* const& AObject) { return AObject->Name(); }
ZRL_IMPLEMENT_CLASS(TChosenHash)
ZRL_IMPLEMENT_CLASS(TByName)
}  // namespace

TEST(Dictionary, CapacityGrowsAtThreeQuarters) {
  TOwned<TZRLDictionary<int, int>> dictionary = MakeOwned<TZRLDictionary<int, int>>();
  EXPECT_EQ(dictionary->Capacity(), 0);
  // A table of 4 holds 3 pairs, so the 4th add doubles it to 8; 8 holds 6, so the 7th add doubles
  // it to 16.
  const int expected[] = {4, 4, 4, 8, 8, 8, 16};  // after the 1st .. 7th add
  for (int i = 0; i < 7; ++i) {
    dictionary->Add(i, i);
    EXPECT_EQ(dictionary->Capacity(), expected[i]) << "after add " << i + 1;
  }

  struct Case {
    int32_t Requested;
    int32_t Capacity;
  };
  // A requested size is rounded up to a power of two and is at least 4, so 5 gives 8 and 100 gives
  // 128. A request of 0 allocates no slots.
  for (Case c : {Case{0, 0}, Case{1, 4}, Case{4, 4}, Case{5, 8}, Case{100, 128}}) {
    TOwned<TZRLDictionary<int, int>> sized = MakeOwned<TZRLDictionary<int, int>>(c.Requested);
    EXPECT_EQ(sized->Capacity(), c.Capacity) << c.Requested;
  }
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument.
  EXPECT_THROW((MakeOwned<TZRLDictionary<int, int>>(-1)), EArgumentOutOfRangeException);

  TOwned<TZRLDictionary<int, int>> five = MakeOwned<TZRLDictionary<int, int>>(64);
  for (int i = 0; i < 5; ++i) five->Add(i, i);
  // A capacity below the number of stored pairs is refused, and the checks below show that the
  // five pairs survive the refusal.
  EXPECT_THROW(five->SetCapacity(4), EArgumentOutOfRangeException);
  // Five pairs no longer fit in 4 slots, so trimming from 64 stops at 8. The pairs move to a
  // smaller table and must still be found there.
  five->TrimExcess();
  EXPECT_EQ(five->Capacity(), 8);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(five->GetItem(i), i);
}

TEST(Dictionary, TableSizedToItsCountStillEndsEveryLookup) {
  // Probing stops at an empty slot: a table sized to exactly its pairs must keep one.
  TOwned<TZRLDictionary<int, int>> dictionary = MakeOwned<TZRLDictionary<int, int>>();
  for (int i = 0; i < 4; ++i) dictionary->Add(i, i * 10);
  // Asks for 4 slots for 4 pairs. Taken literally this would leave no empty slot, so the capacity
  // has to end up above the count.
  dictionary->SetCapacity(dictionary->Count());
  EXPECT_GT(dictionary->Capacity(), dictionary->Count());
  int value = 7;
  // Key 99 is absent, so its search ends only at an empty slot. In a full table this lookup,
  // ContainsKey and Remove would not return.
  EXPECT_FALSE(dictionary->TryGetValue(99, value));
  EXPECT_FALSE(dictionary->ContainsKey(99));
  dictionary->Remove(99);
  EXPECT_EQ(dictionary->Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dictionary->GetItem(i), i * 10);
}

// Runs the same random operations on the dictionary and on a std::unordered_map, once for each
// hash function. The poor hashes build long runs of colliding keys, where removing one pair can
// make others unreachable if the run is not closed up properly.
TEST(Dictionary, MatchesAModelUnderCollisionsAndWrapAround) {
  struct Case {
    const char* Name;
    std::function<int32_t(int)> Hash;
  };
  const Case cases[] = {
      // Every key at the last slot: every run wraps past the end.
      {"all at the end", [](int) { return 0x7FFFFFFE; }},
      {"four homes near the end", [](int AKey) { return 0x7FFFFFFE - AKey % 4; }},
      // -1 and $7FFFFFFF are both stored as 0, mixed with ordinary hashes.
      {"extremes and spread", [](int AKey) { return AKey % 3 == 0 ? -1 : (AKey % 3 == 1 ? 0x7FFFFFFF : AKey * 37); }},
      {"default-like", [](int AKey) { return AKey * 2654435761u; }},
  };
  for (const Case& c : cases) {
    TOwned<TZRLDictionary<int, int>> dictionary =
        MakeOwned<TZRLDictionary<int, int>>(MakeCounted<TChosenHash, IEqualityComparer<int>>(c.Hash));
    std::unordered_map<int, int> model;
    // The fixed seed makes a failure come back at the same step with the same key.
    std::mt19937 random(11);
    for (int step = 0; step < 6000; ++step) {
      // Only 40 different keys are drawn, so duplicates, replacements and removals of keys that
      // are present all occur often.
      const int key = static_cast<int>(random() % 40);
      const int value = static_cast<int>(random() % 1000);
      switch (random() % 5) {
        case 0:
        // Both calls leave an existing value alone and return whether they inserted, so the
        // results can be compared directly.
        case 1: EXPECT_EQ(dictionary->AddIfAbsent(key, value), model.emplace(key, value).second); break;
        case 2:
          dictionary->AddOrSetValue(key, value);
          model[key] = value;
          break;
        case 3:
          dictionary->Remove(key);
          model.erase(key);
          break;
        case 4: {
          int extracted = -1;
          // Presence is read from the model before anything is erased, because the expected value
          // is still needed after the extraction.
          const bool present = model.count(key) > 0;
          ASSERT_EQ(dictionary->TryExtract(key, extracted), present) << c.Name;
          if (present) {
            EXPECT_EQ(extracted, model[key]);
            model.erase(key);
          }
          break;
        }
      }
      ASSERT_EQ(dictionary->Count(), static_cast<int32_t>(model.size())) << c.Name << " step " << step;
      // Looks up every key after every step, not just the one touched: a faulty removal damages
      // the neighbours in the run, and this reports it at the step that caused it.
      for (int k = 0; k < 40; ++k) {
        int found = -1;
        const auto it = model.find(k);
        ASSERT_EQ(dictionary->TryGetValue(k, found), it != model.end()) << c.Name << " step " << step << " key " << k;
        if (it != model.end()) {
          ASSERT_EQ(found, it->second);
        }
      }
    }
    int visited = 0;
    // A pair the model does not know makes at() throw, and the count afterwards catches pairs that
    // were skipped or visited twice.
    for (const auto& item : *dictionary) {
      EXPECT_EQ(model.at(item.Key), item.Value);
      // The std::string on one side makes this a comparison of the text instead of the two
      // pointers. Keys with remainder 2 are left out because their hash is an ordinary one.
      if (c.Name == std::string("extremes and spread") && item.Key % 3 != 2) {
        EXPECT_EQ(item.HashCode, 0);
      }
      ++visited;
    }
    EXPECT_EQ(visited, dictionary->Count());
  }
}

// With the hash the key itself and every key below the capacity, each key lies at its home, so
// slot order is key order: the walks (for, the enumerator, Enum) read the marks a group at a time
// and must give that order on tables of every size, sparse and full, across group ends.
TEST(Dictionary, WalksVisitThePairsInSlotOrder) {
  std::mt19937 random(3);
  for (const int32_t capacity : {4, 8, 16, 32, 64, 1024, 8192}) {
    for (const double fill : {0.0, 0.05, 0.4, 0.8}) {
      SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", fill " << fill);
      // Asking for one less than the wanted size rounds up to it: 3 gives 4 and 8191 gives 8192.
      TOwned<TZRLDictionary<int, int>> dictionary = MakeOwned<TZRLDictionary<int, int>>(
          capacity - 1, MakeCounted<TChosenHash, IEqualityComparer<int>>([](int AKey) { return AKey; }));
      ASSERT_EQ(dictionary->Capacity(), capacity);
      std::vector<int> expected;
      // Keys are picked in ascending order, so the list already is the expected slot order.
      // Picking stops at three quarters of the capacity, 768 keys for 1024 slots, because one more
      // add would grow the table.
      for (int key = 0; key < capacity - 1; ++key)
        if (std::uniform_real_distribution<double>(0, 1)(random) < fill && expected.size() < static_cast<size_t>(capacity / 4 * 3))
          expected.push_back(key);
      std::vector<int> shuffled = expected;
      // The order of insertion is mixed so that a walk returning pairs in the order they were
      // added would fail.
      std::shuffle(shuffled.begin(), shuffled.end(), random);
      // The value is derived from the key, so the walk below can tell whether a key comes with its
      // own value.
      for (const int key : shuffled) dictionary->Add(key, -key);
      ASSERT_EQ(dictionary->Capacity(), capacity);

      std::vector<int> walked, enumerated, listed;
      for (const auto& item : *dictionary) {
        EXPECT_EQ(item.Value, -item.Key);
        walked.push_back(item.Key);
      }
      for (const TPair<int, int>& pair : dictionary->ToArray()) enumerated.push_back(pair.Key);
      dictionary->Enum([&listed](const int& AKey, const int&) { listed.push_back(AKey); });
      EXPECT_EQ(walked, expected);
      EXPECT_EQ(enumerated, expected);
      EXPECT_EQ(listed, expected);
    }
  }
}

// Keys of the default comparison are compared as soon as a slot's mark matches: with thousands of
// keys many share a mark, and growth, removal's shifts, kept and trimmed tables must keep the marks.
template <class K>
void ExpectDefaultComparisonMatchesAModel(const std::function<K(int)>& AKey) {
  // Compares a dictionary that uses the default comparison with a model. The model is keyed by the
  // plain number, so AKey must turn different numbers into different keys. Half of the draws add
  // and a quarter remove, which lets the table grow into the thousands while pairs keep being
  // taken out.
  TOwned<TZRLDictionary<K, int>> dictionary = MakeOwned<TZRLDictionary<K, int>>();
  std::unordered_map<int, int> model;
  std::mt19937 random(5);
  for (int step = 0; step < 40000; ++step) {
    const int key = static_cast<int>(random() % 3000);
    const int value = static_cast<int>(random() % 1000);
    switch (random() % 8) {
      case 0:
      case 1:
      case 2:
      case 3: EXPECT_EQ(dictionary->AddIfAbsent(AKey(key), value), model.emplace(key, value).second); break;
      case 4:
      case 5:
        dictionary->Remove(AKey(key));
        model.erase(key);
        break;
      case 6: {
        int found = -1;
        const auto it = model.find(key);
        ASSERT_EQ(dictionary->TryGetValue(AKey(key), found), it != model.end()) << step;
        if (it != model.end()) {
          ASSERT_EQ(found, it->second) << step;
        }
        break;
      }
      case 7:
        // Trims in the middle of the run, so the following operations work on a table that was
        // just rebuilt.
        if (step % 97 == 0) dictionary->TrimExcess();
        // Eight of the 40000 steps are multiples of 5001, and of those only the ones that also
        // draw 7 clear. The capacity is kept, so later adds reuse slots that held pairs before.
        if (step % 5001 == 0) {
          dictionary->Clear(true);
          model.clear();
        }
        break;
    }
  }
  ASSERT_EQ(dictionary->Count(), static_cast<int32_t>(model.size()));
  // The loop checks only the key it has drawn, so all 3000 possible keys are compared once at the
  // end.
  for (int k = 0; k < 3000; ++k) ASSERT_EQ(dictionary->ContainsKey(AKey(k)), model.count(k) > 0) << k;
  int visited = 0;
  for ([[maybe_unused]] const auto& item : *dictionary) ++visited;
  EXPECT_EQ(visited, dictionary->Count());
}

TEST(Dictionary, DefaultComparisonMatchesAModel) {
  // The largest product, 2999 * 7919 = 23749081, fits an int, so no two numbers give the same key.
  ExpectDefaultComparisonMatchesAModel<int>([](int AKey) { return AKey * 7919; });
  // The texts share a prefix of 15 characters and differ only in the digits at the end, so telling
  // them apart depends on the whole text.
  ExpectDefaultComparisonMatchesAModel<UnicodeString>(
      [](int AKey) { return u"slider.caption." + IntToStr(int64_t{AKey}); });
}

TEST(Dictionary, ErrorsLeaveTheDictionaryUnchanged) {
  TOwned<TZRLDictionary<UnicodeString, int>> dictionary = MakeOwned<TZRLDictionary<UnicodeString, int>>();
  dictionary->Add(u"one", 1);
  try {
    dictionary->Add(u"one", 2);
    FAIL() << "no exception";
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), u"Duplicates not allowed");
  }
  try {
    dictionary->GetItem(u"two");
    FAIL() << "no exception";
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), u"Item not found");
  }
  // SetItem only replaces: a missing key raises and is not inserted, as the count of 1 confirms.
  EXPECT_THROW(dictionary->SetItem(u"two", 2), EListError);
  EXPECT_EQ(dictionary->Count(), 1);
  EXPECT_EQ(dictionary->GetItem(u"one"), 1);
  int value = 7;
  EXPECT_FALSE(dictionary->TryGetValue(u"two", value));
  // A failed lookup overwrites the caller's variable with the default value, here 7 with 0, so
  // callers cannot keep a fallback in it.
  EXPECT_EQ(value, 0);

  // Ownership is accepted only for a side that holds objects; int keys and string values are
  // refused on construction.
  EXPECT_THROW((MakeOwned<TZRLDictionary<int, TTracked*>>(TDictionaryOwnerships{doOwnsKeys})), EInvalidCast);
  EXPECT_THROW((MakeOwned<TZRLDictionary<TTracked*, UnicodeString>>(TDictionaryOwnerships{doOwnsValues})),
               EInvalidCast);
}

TEST(Dictionary, OwningDictionaryFreesWhatItRemovesAndNotWhatItHandsOver) {
  TLog log;
  {
    TOwned<TZRLDictionary<TTracked*, TTracked*>> dictionary =
        MakeOwned<TZRLDictionary<TTracked*, TTracked*>>(TDictionaryOwnerships{doOwnsKeys, doOwnsValues});
    LogNotifications<TTracked*, TTracked*>(*dictionary, log, NameOf, NameOf);
    auto* k1 = new TTracked(log, "k1");
    auto* k2 = new TTracked(log, "k2");
    auto* k3 = new TTracked(log, "k3");
    dictionary->Add(k1, new TTracked(log, "v1"));
    dictionary->Add(k2, new TTracked(log, "v2"));
    dictionary->Add(k3, new TTracked(log, "v3"));
    // Drops the entries for the three adds, so that each comparison below sees one operation.
    log.clear();

    dictionary->Remove(k1);
    // The key goes first, and each object is reported before it is freed, so a handler can still
    // read its name.
    EXPECT_EQ(log, (TLog{"removed key k1", "free k1", "removed value v1", "free v1"}));

    log.clear();
    TTracked* extracted = nullptr;
    // Extraction hands both objects to the caller: they are reported as extracted and not freed,
    // so the test deletes them itself.
    ASSERT_TRUE(dictionary->TryExtract(k2, extracted));
    EXPECT_EQ(extracted->Name(), "v2");
    EXPECT_EQ(log, (TLog{"extracted key k2", "extracted value v2"}));
    delete k2;
    delete extracted;

    log.clear();
    // The key is already there, so only the value side is reported. The old value is reported and
    // freed before the new one is announced.
    dictionary->AddOrSetValue(k3, new TTracked(log, "v3b"));
    EXPECT_EQ(log, (TLog{"removed value v3", "free v3", "added value v3b"}));
    log.clear();
  }
  // Destroying the dictionary at the end of the scope reports and frees the remaining pair like a
  // removal does.
  EXPECT_EQ(log, (TLog{"removed key k3", "free k3", "removed value v3b", "free v3b"}));
}

TEST(Dictionary, StoringTheValueAlreadyThereKeepsIt) {
  // The new value may be a reference into the very slot it replaces.
  TOwned<TZRLDictionary<int, UnicodeString>> texts = MakeOwned<TZRLDictionary<int, UnicodeString>>();
  texts->Add(1, u"one");
  texts->SetItem(1, texts->GetItem(1));
  EXPECT_EQ(texts->GetItem(1), u"one");
  texts->AddOrSetValue(1, texts->GetItem(1));
  EXPECT_EQ(texts->GetItem(1), u"one");

  // An owning dictionary given the object it holds neither frees it nor reports a change.
  TLog log;
  {
    TOwned<TZRLDictionary<int, TTracked*>> objects =
        MakeOwned<TZRLDictionary<int, TTracked*>>(TDictionaryOwnerships{doOwnsValues});
    auto* stored = new TTracked(log, "v");
    objects->Add(1, stored);
    // The handlers are installed after the add, so the log stays empty unless one of the two calls
    // below reports or frees something.
    LogNotifications<int, TTracked*>(
        *objects, log, [](const int& K) { return std::to_string(K); }, NameOf);
    objects->AddOrSetValue(1, stored);
    objects->SetItem(1, stored);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(objects->GetItem(1), stored);
    // Without handlers the destruction logs only the object's own message, which shows that it is
    // freed exactly once.
    objects->SetOnKeyNotify(nullptr);
    objects->SetOnValueNotify(nullptr);
  }
  EXPECT_EQ(log, (TLog{"free v"}));
}

TEST(Dictionary, RemovalReportsTheStoredKeyNotTheCallersEqualOne) {
  TLog log;
  // The probe lives on the stack and equals the stored key by name only. Freeing it in place of
  // the stored key would delete an object that did not come from new.
  TTracked probe(log, "same name");
  {
    TOwned<TZRLDictionary<TTracked*, int>> dictionary = MakeOwned<TZRLDictionary<TTracked*, int>>(
        TDictionaryOwnerships{doOwnsKeys}, MakeCounted<TByName, IEqualityComparer<TTracked*>>());
    auto* stored = new TTracked(log, "same name");
    dictionary->Add(stored, 1);
    TTracked* reported = nullptr;
    dictionary->SetOnKeyNotify(TCollectionNotifyEvent<TTracked*>::FromCallable(
        [&](TObject*, TTracked* const& AKey, TCollectionNotification) { reported = AKey; }));
    dictionary->Remove(&probe);
    // Compares the addresses only, since the stored key has been freed by now.
    EXPECT_EQ(reported, stored);
    EXPECT_EQ(log, (TLog{"free same name"}));  // the stored key, once; the probe lives on
  }
}

TEST(Dictionary, ClearKeepingCapacityReportsEachPairOnce) {
  TLog log;
  TOwned<TZRLDictionary<int, UnicodeString>> dictionary = MakeOwned<TZRLDictionary<int, UnicodeString>>();
  for (int i = 0; i < 5; ++i) dictionary->Add(i, u"v");
  LogNotifications<int, UnicodeString>(
      *dictionary, log, [](const int& K) { return std::to_string(K); }, [](const UnicodeString&) { return "v"; });
  // Keeps the 8 slots that five pairs needed. Ten messages are expected, one for the key and one
  // for the value of each pair, with no particular order among the pairs.
  dictionary->Clear(true);
  EXPECT_EQ(dictionary->Capacity(), 8);
  EXPECT_EQ(dictionary->Count(), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "removed value v"), 5);
  EXPECT_EQ(log.size(), 10u);
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(std::find(log.begin(), log.end(), "removed key " + std::to_string(i)), log.end());

  // The emptied table must still accept and find pairs.
  dictionary->Add(9, u"x");
  int key = 0;
  UnicodeString value;
  EXPECT_TRUE(dictionary->TryExtractFirst(key, value));
  EXPECT_EQ(key, 9);
  EXPECT_EQ(value, u"x");
  // With nothing left to extract, the call returns false and resets the outputs, so key goes from
  // 9 back to 0.
  EXPECT_FALSE(dictionary->TryExtractFirst(key, value));
  EXPECT_EQ(key, 0);
  // Without the argument the slots are released as well, which brings the capacity back to 0.
  dictionary->Clear();
  EXPECT_EQ(dictionary->Capacity(), 0);
}

// A lookup climbs from the given class towards its ancestors until one has a value. It does not go
// downwards, so TObject and TPersistent find nothing although descendants of theirs are
// registered.
TEST(ClassMap, ValueOfAnAncestorServesItsDescendants) {
  TOwned<TZRLClassMap<int>> map = MakeOwned<TZRLClassMap<int>>();
  map->Add(TComponent::StaticClass(), 1);
  map->Add(TZRLCollection::StaticClass(), 2);
  int value = -1;
  EXPECT_TRUE(map->TryGetValue(TZRLComponent::StaticClass(), value));
  EXPECT_EQ(value, 1);
  TOwned<TZRLComponent> component = MakeOwned<TZRLComponent>(nullptr);
  EXPECT_TRUE(map->TryGetValue(component.get(), value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(map->TryGetValue(TObject::StaticClass(), value));
  // The cast selects the overload that takes an object; a null object simply has no value.
  EXPECT_FALSE(map->TryGetValue(static_cast<const TObject*>(nullptr), value));

  map->AddOrSetValue(TZRLComponent::StaticClass(), 3);  // its own value now wins
  EXPECT_EQ(map->GetItem(TZRLComponent::StaticClass()), 3);
  // Removing the class's own value uncovers the ancestor's again. The answer for TZRLComponent
  // goes from 1 to 3 and back, so an earlier result must not stick.
  map->Remove(TZRLComponent::StaticClass());
  EXPECT_EQ(map->GetItem(TZRLComponent::StaticClass()), 1);
  // Only a value registered for the very same class is a duplicate; inheriting one, as
  // TZRLComponent did above, does not prevent adding.
  EXPECT_THROW(map->Add(TComponent::StaticClass(), 5), EListError);
  try {
    map->GetItem(TPersistent::StaticClass());
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Value for the TPersistent class was not found");
  }
}

namespace {
// A cache that hears of removed values through its override rather than the event.
using TIntCache = TZRLValueCacheManager<UnicodeString, int>;

// Writes each value that leaves the cache to a log it only refers to, so the log must outlive the
// cache.
class TLoggingCache : public TIntCache {
  ZRL_CLASS(TLoggingCache, TIntCache)

 public:
  TLoggingCache(int32_t ACapacity, TLog& ALog) : TZRLValueCacheManager(ACapacity), FLog(ALog) {}

 protected:
  void DoRemove(const int& AValue) override { FLog.push_back("gone " + std::to_string(AValue)); }

 private:
  TLog& FLog;
};
ZRL_IMPLEMENT_CLASS(TLoggingCache)
}  // namespace

TEST(ValueCache, EvictsTheOldestEntryWhateverWasRead) {
  TLog log;
  // A plain pointer lets the test free the cache at a chosen point and look at the log afterwards.
  TLoggingCache* cache = Construct<TLoggingCache>(2, log);
  cache->Add(u"A", 1);
  cache->Add(u"B", 2);
  int value = 0;
  EXPECT_TRUE(cache->Get(u"A", value));  // reading A does not keep it longer
  // Capacity 2 is used up by A and B, so C takes the slot of A, and the cursor moves on to B.
  cache->Add(u"C", 3);
  EXPECT_EQ(log, (TLog{"gone 1"}));
  EXPECT_FALSE(cache->Get(u"A", value));
  EXPECT_TRUE(cache->Get(u"B", value));
  EXPECT_EQ(value, 2);

  // The ring keeps its order: after a removal the next add still evicts the entry at the cursor (B),
  // and the hole is filled by the add after it.
  cache->Remove(u"C");
  EXPECT_EQ(log, (TLog{"gone 1", "gone 3"}));
  cache->Add(u"D", 4);
  EXPECT_EQ(log, (TLog{"gone 1", "gone 3", "gone 2"}));
  cache->Add(u"E", 5);
  EXPECT_EQ(log.size(), 3u);

  // The slot at the cursor is emptied before the duplicate is noticed, so the failed add still
  // costs the cache D, and 6 is not stored.
  EXPECT_THROW(cache->Add(u"E", 6), EListError);  // E is cached; D was evicted first
  EXPECT_EQ(log.back(), "gone 4");
  EXPECT_FALSE(cache->Get(u"D", value));

  // The values still cached reach the override when the cache is freed.
  log.clear();
  // A base class destructor no longer reaches a derived override, so the remaining values have to
  // be reported before the TLoggingCache part is destroyed.
  Free(cache);
  EXPECT_EQ(log, (TLog{"gone 5"}));

  EXPECT_THROW((MakeOwned<TZRLValueCacheManager<int, int>>(0)), EArgumentOutOfRangeException);
}

TEST(Map, DuplicateOnEitherSideLeavesTheMapAsItWas) {
  TOwned<TZRLStringsMap> map = MakeOwned<TZRLStringsMap>();
  map->Add(u"key", u"value");
  EXPECT_THROW(map->Add(u"key", u"other"), EListError);
  // Here the key is new and only the value collides. The lookups below check both directions, so
  // that no half of a rejected pair stays behind.
  EXPECT_THROW(map->Add(u"other", u"value"), EListError);
  EXPECT_EQ(map->Count(), 1);
  EXPECT_EQ(map->GetValue(u"key"), u"value");
  EXPECT_EQ(map->GetKey(u"value"), u"key");
  UnicodeString found = u"stale";
  EXPECT_FALSE(map->TryGetKey(u"other", found));
  // A failed search clears the output instead of leaving the old text in it.
  EXPECT_EQ(found, u"");
  EXPECT_FALSE(map->TryGetValue(u"other", found));
  try {
    map->GetKey(u"missing");
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"This value was not found in map");
  }
}

TEST(Map, DeletingAPairFreesTheOwnedKeyAndValue) {
  TLog log;
  TOwned<TZRLMap<TTracked*, TTracked*>> map =
      MakeOwned<TZRLMap<TTracked*, TTracked*>>(TDictionaryOwnerships{doOwnsKeys, doOwnsValues});
  auto* k1 = new TTracked(log, "k1");
  auto* v1 = new TTracked(log, "v1");
  auto* k2 = new TTracked(log, "k2");
  auto* v2 = new TTracked(log, "v2");
  map->Add(k1, v1);
  map->Add(k2, v2);

  // Deleting by either side has to remove the pair from both directions. The key is freed before
  // the value, also when the value was the one given.
  map->DeleteByKey(k1);
  EXPECT_EQ(log, (TLog{"free k1", "free v1"}));
  TTracked* key = nullptr;
  EXPECT_FALSE(map->TryGetKey(v1, key));

  log.clear();
  map->DeleteByValue(v2);
  EXPECT_EQ(log, (TLog{"free k2", "free v2"}));
  EXPECT_EQ(map->Count(), 0);

  map->DeleteByKey(k1);  // gone already: nothing
  map->Add(new TTracked(log, "k3"), new TTracked(log, "v3"));
  log.clear();
  map.reset();
  EXPECT_EQ(log, (TLog{"free k3", "free v3"}));
}

// Checks the rule a dictionary depends on: texts that compare equal must have equal hashes, or a
// lookup would start at the wrong place and miss a stored key. The reverse is not required, so
// unequal texts may share a hash.
TEST(StringComparer, KeysEqualIgnoringCaseAlwaysHashEqual) {
  IRef<TZRLStringComparer> ignoringCase = MakeCounted<TZRLStringComparer>(true);
  IRef<TZRLStringComparer> withCase = MakeCounted<TZRLStringComparer>(false);
  // Pairs whose case differs, also beyond ASCII (final and medial sigma upper-case alike), and
  // letters that collation ignoring case takes as equal although they upper-case apart (full-width).
  const UnicodeString texts[] = {u"abc",   u"ABC", u"aBc", u"abcd", u"Äpfel", u"äPFEL", u"ΣΟΦΟΣ", u"σοφος",
                                 u"σοφοσ", u"ß",   u"SS",  u"",     u"Ａ",    u"A",     u"ᵃ",     u"ａ"};
  // Compares every text with every other in both orders and with itself, 256 pairs for the 16
  // texts.
  for (const UnicodeString& a : texts) {
    for (const UnicodeString& b : texts) {
      if (ignoringCase->Equals(a, b)) {
        EXPECT_EQ(ignoringCase->GetHashCode(a), ignoringCase->GetHashCode(b)) << UTF8Encode(a) << " " << UTF8Encode(b);
      }
      EXPECT_EQ(withCase->Equals(a, b), a == b);
      // Texts of different length are never equal, even where upper-casing could make them so, as
      // with the single letter ß and the two letters SS.
      if (a.size() != b.size()) {
        EXPECT_FALSE(ignoringCase->Equals(a, b));
      }
    }
  }
  EXPECT_TRUE(ignoringCase->Equals(u"abc", u"ABC"));
  EXPECT_TRUE(ignoringCase->Equals(u"ΣΟΦΟΣ", u"σοφος"));
  EXPECT_FALSE(ignoringCase->Equals(u"ß", u"SS"));
  EXPECT_NE(withCase->GetHashCode(u"abc"), withCase->GetHashCode(u"ABC"));
  EXPECT_EQ(withCase->GetHashCode(u"abc"), TZRLHashBobJenkins::Calculate(UnicodeString(u"abc"), nullptr));
  EXPECT_EQ(ignoringCase->Compare(u"abc", u"ABC"), 0);
  // By character code the capital B would come before the small a, so this order holds only if
  // case is really ignored.
  EXPECT_LT(ignoringCase->Compare(u"apple", u"Banana"), 0);
  EXPECT_LT(withCase->Compare(u"apple", u"banana"), 0);

  // Uses the comparer as the dictionary's key comparison, so "CAPTION" finds "Caption", and adding
  // "caption" counts as a duplicate.
  TOwned<TZRLDictionary<UnicodeString, int>> names =
      MakeOwned<TZRLDictionary<UnicodeString, int>>(IRef<IEqualityComparer<UnicodeString>>(ignoringCase.get()));
  names->Add(u"Caption", 1);
  names->Add(u"Äpfel", 2);
  int value = 0;
  EXPECT_TRUE(names->TryGetValue(u"CAPTION", value));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(names->TryGetValue(u"äpfel", value));
  EXPECT_EQ(value, 2);
  EXPECT_THROW(names->Add(u"caption", 3), EListError);
}
