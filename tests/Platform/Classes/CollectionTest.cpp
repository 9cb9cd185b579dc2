/*
 * Exercises TCollection and its items through small subclasses whose Update and Notify hooks write
 * what they hear to a log, which the tests compare with an expected sequence. Notify hears of
 * single items that join or leave, while Update hears that an item or the whole list changed, and
 * BeginUpdate holds back the second but not the first. Some hooks can be told to raise, which
 * shows what stays in the list after a failure. The last tests cover the class check on a joining
 * item and the name path built from an owner's published property.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Classes/Collection.h"
#include "Platform/Classes/Component.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Unicode.h"
#include "Support/ExpectRaises.h"

namespace {
class TNamedItem : public TCollectionItem {
  ZRL_CLASS(TNamedItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  UnicodeString Text;
  void SetText(const UnicodeString& AValue) {
    Text = AValue;
    Changed(false);
  }
  // Goes through SetText, so an assigned item reports its change just as an edited one does. A
  // source of another class is left to the base class.
  void Assign(TPersistent* ASource) override {
    if (auto* source = Cast<TNamedItem>(ASource)) {
      SetText(source->Text);
      return;
    }
    TCollectionItem::Assign(ASource);
  }
};
ZRL_IMPLEMENT_CLASS(TNamedItem)

// Logs every call of the change hook and every notification.
class TLoggedCollection : public TCollection {
  ZRL_CLASS(TLoggedCollection, TCollection)
 public:
  TLoggedCollection() : TCollection(CollectionItemClass<TNamedItem>()) {}
  std::vector<std::string> Log;
  bool Refuse = false;  // both hooks raise

 protected:
  void Update(TCollectionItem* AItem) override {
    // Raised before the log is written, so a refused call leaves no entry.
    if (Refuse) throw Exception(u"refused");
    // A null item stands for a change of the list as a whole: an add, a removal or a move.
    Log.push_back(AItem ? "update item" : "update all");
  }
  void Notify(TCollectionItem*, TCollectionNotification AAction) override {
    if (Refuse) throw Exception(u"refused");
    // Indexed by the notification's value, so the names must keep the enumeration's order,
    // starting at 0.
    static const char* names[] = {"added", "extracting", "deleting"};
    Log.push_back(names[AAction]);
  }
};
ZRL_IMPLEMENT_CLASS(TLoggedCollection)

using Log = std::vector<std::string>;
}  // namespace

TEST(Collection, EveryAddRemoveAndChangeReachesTheHook) {
  TOwned<TLoggedCollection> c = MakeOwned<TLoggedCollection>();
  auto* a = static_cast<TNamedItem*>(c->Add());
  auto* b = static_cast<TNamedItem*>(c->Add());
  EXPECT_EQ(c->Log, Log({"added", "update all", "added", "update all"}));
  EXPECT_EQ(a->ID(), 0);
  EXPECT_EQ(b->ID(), 1);
  // The collection has no owner here, so the path starts with its class name; b stands at index 1.
  EXPECT_EQ(b->GetNamePath(), u"TLoggedCollection[1]");
  c->Log.clear();
  b->SetText(u"x");
  // Pushes a from index 0 to 1, so the Delete(1) below removes a and keeps b.
  b->SetIndex(0);
  EXPECT_EQ(c->Items(0), b);
  c->Delete(1);
  // SetText gives the first entry, SetIndex the second and Delete the last three.
  EXPECT_EQ(c->Log, Log({"update item", "update all", "deleting", "extracting", "update all"}));
  ExpectRaises<EListError>([&] { c->Items(5); }, u"List index out of bounds (5)");
}

TEST(Collection, FreedItemLeavesTheListEvenWhenTheHooksRaise) {
  TOwned<TLoggedCollection> c = MakeOwned<TLoggedCollection>();
  TCollectionItem* first = c->Add();
  c->Add();
  c->Refuse = true;
  ExpectRaises<Exception>([&] { Free(first); }, u"refused");  // raised once the item is gone
  EXPECT_EQ(c->Count(), 1);
  EXPECT_THROW(c->Items(0)->SetCollection(nullptr), Exception);  // outside a destructor they are heard
  // Unlike the freed item above, the one whose removal was refused is still in the list.
  EXPECT_EQ(c->Count(), 1);
  // Reset before c goes out of scope, so that freeing the remaining item meets no raising hook.
  c->Refuse = false;
}

TEST(Collection, UpdatesSilenceTheHookUntilTheEnd) {
  TOwned<TLoggedCollection> c = MakeOwned<TLoggedCollection>();
  c->BeginUpdate();
  static_cast<TNamedItem*>(c->Add())->SetText(u"a");
  c->Add();
  c->Clear();
  // Two adds, a text change and a Clear bring no Update, yet Notify hears of each join and leave.
  // Clear sends extracting alone, without the deleting that Delete sends first.
  EXPECT_EQ(c->Log, Log({"added", "added", "extracting", "extracting"}));
  c->EndUpdate();
  EXPECT_EQ(c->Log.back(), "update all");
}

TEST(Collection, AssignCopiesItemByItem) {
  TOwned<TLoggedCollection> source = MakeOwned<TLoggedCollection>();
  static_cast<TNamedItem*>(source->Add())->SetText(u"one");
  static_cast<TNamedItem*>(source->Add())->SetText(u"two");
  TOwned<TLoggedCollection> copy = MakeOwned<TLoggedCollection>();
  // An item that is there beforehand shows that Assign replaces the list: the count below is 2,
  // not 3.
  copy->Add();
  copy->Assign(source.get());
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_EQ(static_cast<TNamedItem*>(copy->Items(1))->Text, u"two");

  copy->Assign(copy.get());  // from itself: nothing to do
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_EQ(static_cast<TNamedItem*>(copy->Items(0))->Text, u"one");
}

namespace {
// Writes what its Notify hears into a log that outlives the collection.
class TWitnessCollection : public TCollection {
  ZRL_CLASS(TWitnessCollection, TCollection)
 public:
  explicit TWitnessCollection(Log& ALog) : TCollection(CollectionItemClass<TNamedItem>()), FLog(ALog) {}
  bool Refuse = false;

 protected:
  void Notify(TCollectionItem* AItem, TCollectionNotification AAction) override {
    // One entry for each item that leaves; joins are skipped, since the text is set after Add.
    if (AAction != cnExtracting) return;
    // Reads the derived class's name and field, which works only while the item's own destructor
    // has not yet run.
    FLog.push_back(UTF8Encode(AItem->ClassName()) + " " + UTF8Encode(static_cast<TNamedItem*>(AItem)->Text));
    // Raised after the entry is written, so the log also holds the items whose removal raised.
    if (Refuse) throw Exception(u"refused");
  }

 private:
  Log& FLog;
};
ZRL_IMPLEMENT_CLASS(TWitnessCollection)
}  // namespace

TEST(Collection, NotifyHearsOfTheItemWhileItIsWhole) {
  Log log;
  TOwned<TWitnessCollection> c = MakeOwned<TWitnessCollection>(log);
  static_cast<TNamedItem*>(c->Add())->SetText(u"a");
  static_cast<TNamedItem*>(c->Add())->SetText(u"b");
  static_cast<TNamedItem*>(c->Add())->SetText(u"c");
  Free(c->Items(0));
  EXPECT_EQ(log, Log({"TNamedItem a"}));

  // Freeing the collection frees its items while both are whole; every item goes though one raises.
  c->Refuse = true;
  ExpectRaises<Exception>([&] { c.Free(); }, u"refused");
  EXPECT_FALSE(c);
  // Item a was freed on its own; the collection then frees from the end, c before b.
  EXPECT_EQ(log, Log({"TNamedItem a", "TNamedItem c", "TNamedItem b"}));
}

TEST(Collection, ClearFreesEveryItemAndRaisesTheFirstErrorAfter) {
  Log log;
  TOwned<TWitnessCollection> c = MakeOwned<TWitnessCollection>(log);
  static_cast<TNamedItem*>(c->Add())->SetText(u"a");
  static_cast<TNamedItem*>(c->Add())->SetText(u"b");
  c->Refuse = true;
  ExpectRaises<Exception>([&] { c->Clear(); }, u"refused");
  EXPECT_EQ(c->Count(), 0);
  // The error from b, the last item, does not stop a from being freed.
  EXPECT_EQ(log, Log({"TNamedItem b", "TNamedItem a"}));
}

TEST(Collection, AssignAndMovesInsideNestedUpdatesEndInOneUpdate) {
  TOwned<TLoggedCollection> source = MakeOwned<TLoggedCollection>();
  static_cast<TNamedItem*>(source->Add())->SetText(u"one");
  static_cast<TNamedItem*>(source->Add())->SetText(u"two");
  TOwned<TLoggedCollection> c = MakeOwned<TLoggedCollection>();
  c->Add();
  c->Log.clear();

  c->BeginUpdate();
  c->BeginUpdate();
  c->Assign(source.get());
  // Moves "two" to the front, where the next line renames it to "changed"; "one" ends at index 1.
  c->Items(1)->SetIndex(0);
  static_cast<TNamedItem*>(c->Items(0))->SetText(u"changed");
  c->EndUpdate();
  // The inner EndUpdate leaves one update open, so no Update is heard yet. The entries come from
  // Assign: one old item out, two new ones in.
  EXPECT_EQ(c->Log, Log({"extracting", "added", "added"}));
  c->EndUpdate();
  EXPECT_EQ(c->Log, Log({"extracting", "added", "added", "update all"}));
  EXPECT_EQ(static_cast<TNamedItem*>(c->Items(1))->Text, u"one");

  // Outside an update: a move reports the whole collection, a change its item.
  c->Log.clear();
  c->Items(0)->SetIndex(5);  // clamped to the end
  EXPECT_EQ(static_cast<TNamedItem*>(c->Items(1))->Text, u"changed");
  c->Items(0)->SetIndex(0);  // where it is: nothing
  static_cast<TNamedItem*>(c->Items(0))->SetText(u"x");
  EXPECT_EQ(c->Log, Log({"update all", "update item"}));
}

namespace {
// Sets a value of its own in its constructor, which the collection reads as it joins.
class TColumn : public TCollectionItem {
  ZRL_CLASS(TColumn, TCollectionItem)
 public:
  // The base constructor runs before Width is set. A collection that announced the item from there
  // would read an unset Width, so the logged 100 shows that the join is announced later.
  explicit TColumn(TCollection* ACollection) : TCollectionItem(ACollection), Width(100) {}
  int Width;
};
ZRL_IMPLEMENT_CLASS(TColumn)

// Gives its item class itself and logs what joins it; may refuse a join.
class TColumns : public TCollection {
  ZRL_CLASS(TColumns, TCollection)
 public:
  // Passes an empty item class to the base; GetItemClass below supplies the real one.
  explicit TColumns(TPersistent* AOwner) : TCollection(AOwner, {}) {}
  Log Heard;
  bool RefuseAdded = false;

 protected:
  TCollectionItemClass GetItemClass() const override { return CollectionItemClass<TColumn>(); }
  void Notify(TCollectionItem* AItem, TCollectionNotification AAction) override {
    // Returns before RefuseAdded is looked at, so an item whose join was refused can be taken out
    // again without a second error.
    if (AAction == cnExtracting) {
      Heard.push_back("extracting");
      return;
    }
    // A checked cast, so an item of a foreign class is logged as a stranger and not read as a
    // column.
    auto* column = Cast<TColumn>(AItem);
    Heard.push_back(column ? "added width " + std::to_string(column->Width) : "added a stranger");
    if (RefuseAdded) throw Exception(u"refused");
  }
};
ZRL_IMPLEMENT_CLASS(TColumns)

// Publishes its collection as "Columns".
class TGrid : public TComponent {
  ZRL_CLASS(TGrid, TComponent)
  ZRL_PUBLISHED(TGrid)
 public:
  // The grid holds the collection and is also its owner in the TPersistent sense, which is what
  // the name path follows.
  explicit TGrid(TComponent* AOwner) : TComponent(AOwner), FColumns(MakeOwned<TColumns>(this)) {}
  TColumns* Columns() const { return FColumns.get(); }

 private:
  TOwned<TColumns> FColumns;
};
ZRL_IMPLEMENT_CLASS(TGrid)
void TGrid::PublishProperties(TClassPublisher<TGrid>& P) { P.Property(u"Columns", &TGrid::Columns); }
}  // namespace

TEST(Collection, ItemsJoinWholeAsTheirCollectionsItemClass) {
  TOwned<TColumns> columns = MakeOwned<TColumns>(nullptr);
  TCollectionItem* column = columns->Add();
  EXPECT_TRUE(Is<TColumn>(column));
  EXPECT_EQ(columns->ItemClass().Class, TColumn::StaticClass());
  // Constructing an item directly with its collection joins it just as Add does, so the result
  // need not be kept.
  Construct<TColumn>(columns.get());
  EXPECT_EQ(columns->Heard, Log({"added width 100", "added width 100"}));

  // An item of another class is refused and stays where it was.
  TOwned<TLoggedCollection> named = MakeOwned<TLoggedCollection>();
  TCollectionItem* stranger = named->Add();
  ExpectRaises<EListError>([&] { stranger->SetCollection(columns.get()); },
                           u"A TNamedItem cannot be an item of a TColumns");
  EXPECT_EQ(stranger->Collection(), named.get());
  EXPECT_EQ(columns->Count(), 2);
  ExpectRaises<EListError>([&] { column->SetCollection(named.get()); },
                           u"A TColumn cannot be an item of a TLoggedCollection");
  EXPECT_EQ(column->Collection(), columns.get());

  // A join that raises takes the item out again (its listener hears it leave) and frees it.
  columns->Heard.clear();
  columns->RefuseAdded = true;
  ExpectRaises<Exception>([&] { columns->Add(); }, u"refused");
  EXPECT_EQ(columns->Count(), 2);
  // The failed item was logged as joined and then as leaving, and the count is back at 2.
  EXPECT_EQ(columns->Heard, Log({"added width 100", "extracting"}));
  columns->RefuseAdded = false;

  // A plain TCollection with an empty item class has nothing for Add to construct.
  TOwned<TCollection> classless = MakeOwned<TCollection>(TCollectionItemClass{});
  ExpectRaises<EInvalidOperation>([&] { classless->Add(); }, u"TCollection has no item class");
}

TEST(Collection, NamePathRunsThroughTheOwnersProperty) {
  TOwned<TGrid> grid = MakeOwned<TGrid>(nullptr);
  grid->SetName(u"Grid1");
  grid->Columns()->Add();
  grid->Columns()->Add();
  EXPECT_EQ(grid->Columns()->Owner(), grid.get());
  // The last part is the name under which the grid publishes the collection, not the collection's
  // class.
  EXPECT_EQ(grid->Columns()->GetNamePath(), u"Grid1.Columns");
  EXPECT_EQ(grid->Columns()->Items(1)->GetNamePath(), u"Grid1.Columns[1]");

  // An owner that does not publish it, and one without a name.
  TOwned<TColumns> loose = MakeOwned<TColumns>(grid.get());
  // Owned by the grid but not the value of a published property, so the class name takes the
  // property's place.
  EXPECT_EQ(loose->GetNamePath(), u"Grid1.TColumns");
  grid->SetName(u"");
  // Without a name for the owner the path falls back to the class name alone.
  EXPECT_EQ(grid->Columns()->GetNamePath(), u"TColumns");
}
