/*
 * Holds skin resources under text IDs and answers lookups along a chain: a collection's own items
 * first, then its master, and without a master the built-in root that is loaded from the program's
 * resources. A changed resource reports to its item, the item to its list, and the list's DoUpdate
 * to the owning collection, which refreshes its resources and then tells its listeners; a
 * collection listens to its master, so a change there travels on. The item list keeps an index by
 * ID that has to follow each change of an ID. InitializeResourceCollections must run before a
 * lookup can make the built-in root, and FinalizeResourceCollections frees it and stops it from
 * being made again.
 */
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Controls/Forms.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/Windows/Input.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"
#include "ZRL/UI/ZRL.UI.Controls.BaseControls.h"
#include "ZRL/UI/ZRL.UI.Styles.h"

ZRL_IMPLEMENT_CLASS(TZRLResourceCollectionItem, IZRLResourceChangeListener, IZRLResourceCollection,
                    IZRLResourceProvider)
ZRL_IMPLEMENT_CLASS(TZRLResourceCollectionItems)
ZRL_IMPLEMENT_CLASS(TZRLCustomResourceCollection, IZRLApplicationListener, IZRLColorSchema, IZRLResourceChangeListener,
                    IZRLResourceProvider, IZRLResourceChangeNotifier, IZRLUpdateLock)
ZRL_IMPLEMENT_CLASS(TZRLResourceCollection)
ZRL_IMPLEMENT_CLASS(TZRLRootResourceCollectionImpl)

// ==== TZRLResourceCollectionItem ====

void TZRLResourceCollectionItem::PublishProperties(TClassPublisher<TZRLResourceCollectionItem>& P) {
  P.Property(u"ID", &TZRLResourceCollectionItem::ID, &TZRLResourceCollectionItem::SetID);
  P.Property(u"Description", &TZRLResourceCollectionItem::Description, &TZRLResourceCollectionItem::SetDescription)
      .Stored(&TZRLResourceCollectionItem::IsDescriptionStored);
  // Stands before Resource because setting the class name makes the object that Resource then
  // fills; SetResource does nothing while the item holds none.
  P.Property(u"ResourceClassName", &TZRLResourceCollectionItem::ResourceClassName,
             &TZRLResourceCollectionItem::SetResourceClassName)
      .Stored(&TZRLResourceCollectionItem::IsResourceClassNameStored);
  P.Property(u"Resource", &TZRLResourceCollectionItem::Resource, &TZRLResourceCollectionItem::SetResource);
}

TZRLResourceCollectionItem::TZRLResourceCollectionItem(TCollection* ACollection) : TZRLCollectionItem(ACollection) {}

TZRLResourceCollectionItem::~TZRLResourceCollectionItem() = default;

// The index entry goes while the ID is still there to find it by. With the ID cleared, a later
// IndexRemove for this item returns at its empty-ID test.
void TZRLResourceCollectionItem::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    if (TZRLResourceCollectionItems* items = Collection()) items->IndexRemove(this);
    FID.clear();
  });
  errors.Run([this] { FResource.Free(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// The class name comes first: it makes the object that SetResource copies into. That object is new
// even when both classes are the same, so a pointer to this item's earlier resource is no longer
// valid afterwards. A source without a resource leaves this item without one too.
void TZRLResourceCollectionItem::Assign(TPersistent* ASource) {
  auto* source = Cast<TZRLResourceCollectionItem>(ASource);
  if (!source) {
    inherited::Assign(ASource);
    return;
  }
  SetResourceClassName(source->ResourceClassName());
  SetResource(source->Resource());
  SetDescription(source->Description());
  SetID(source->ID());
}

// The ID stands in when there is no description, so two items of one class can still be told apart
// in a list.
UnicodeString TZRLResourceCollectionItem::DisplayName() const {
  if (!FResource) return u"<empty>";
  return FResource->TypeName() + u" - " + (FDescription.empty() ? FID : FDescription);
}

// The held resource reports here. The change is passed on for this item only, so that DoUpdate can
// name the resource to the listeners.
void TZRLResourceCollectionItem::ResourceChanged(TObject* /*Sender*/, TZRLResource* /*AResource*/) { Changed(false); }

// A resource that looks up another one through its item searches the whole collection and what
// lies behind it. ASender goes along so that the collection can pass over the one that asks. An
// item in no collection finds nothing.
TObject* TZRLResourceCollectionItem::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass,
                                                 TObject* ASender) {
  TZRLCustomResourceCollection* collection = GetCollection();
  return collection ? collection->GetResource(ID, AResourceClass, ASender) : nullptr;
}

TZRLCustomResourceCollection* TZRLResourceCollectionItem::GetCollection() {
  TZRLResourceCollectionItems* items = Collection();
  return items ? items->Owner() : nullptr;
}

// The cast relies on these items living only in a TZRLResourceCollectionItems. The result is
// nullptr for an item in no collection, and the callers here test for that.
TZRLResourceCollectionItems* TZRLResourceCollectionItem::Collection() const noexcept {
  return static_cast<TZRLResourceCollectionItems*>(TCollectionItem::Collection());
}

// The index is keyed by the ID and IndexRemove reads it from the item, so the entry has to leave
// before the field changes and come back after. In another order the old ID would go on leading to
// this item. The whole list is reported as changed, since both the old and the new ID may now
// resolve differently.
void TZRLResourceCollectionItem::SetID(const UnicodeString& AValue) {
  if (AValue == FID) return;
  TZRLResourceCollectionItems* items = Collection();
  if (items) items->IndexRemove(this);
  FID = AValue;
  if (items) items->IndexAdd(this);
  Changed(true);
}

void TZRLResourceCollectionItem::SetDescription(const UnicodeString& AValue) {
  if (AValue == FDescription) return;
  FDescription = AValue;
  Changed(false);
}

UnicodeString TZRLResourceCollectionItem::ResourceClassName() const {
  return FResource ? FResource->ClassName() : UnicodeString();
}

// Takes a registered class name in full or without its prefix: "Color" is first looked up as it
// stands, then as "TZRLResourceColor". A name that leads to no resource class raises EInvalidCast
// before anything is touched. Naming the class already held still replaces the resource with a
// fresh one that has lost its values.
void TZRLResourceCollectionItem::SetResourceClassName(const UnicodeString& AValue) {
  if (AValue.empty()) {
    // No class, so no resource: the item is left empty rather than holding a stale one.
    if (!FResource) return;
    FResource.Free();
    Changed(false);
    return;
  }
  TClass cls = GetClass(AValue);
  if (!cls) cls = GetClass(u"TZRLResource" + AValue);
  if (!cls || !cls->InheritsFrom(TZRLResource::StaticClass()))
    throw EInvalidCast(u"The " + AValue + u" is not valid resource");
  // Made before the old one goes: a class that cannot be made leaves the item as it was.
  TOwned<TZRLResource> made(CreateObject<TZRLResource>(cls, static_cast<TPersistent*>(this)));
  FResource.Free();
  FResource = std::move(made);
  Changed(false);
}

// Copies from AValue and takes no ownership of it. An item without a resource ignores the call, so
// the class name has to be set first.
void TZRLResourceCollectionItem::SetResource(TZRLResource* AValue) {
  if (FResource) FResource->Assign(AValue);
}

// ==== TZRLResourceCollectionItems ====

TZRLResourceCollectionItems::TZRLResourceCollectionItems(TZRLCustomResourceCollection* AOwner)
    : TZRLCollection(AOwner, CollectionItemClass<TZRLResourceCollectionItem>()), FOwner(AOwner) {}

TZRLResourceCollectionItems::~TZRLResourceCollectionItems() = default;

// The item entered last under an ID answers for it, and earlier ones with the same ID stay in the
// list unseen by lookups. Items without an ID are not indexed.
void TZRLResourceCollectionItems::IndexAdd(TZRLResourceCollectionItem* AItem) {
  if (!AItem->ID().empty()) FIndex[AItem->ID()] = AItem;
}

// Must run while AItem still has the ID it was entered under. Say A and B both have the ID "X" and
// B came last, so B answers. When A goes, the entry points to B and nothing changes; when B goes,
// the scan from the end finds A, which takes over; when A goes too, the entry is erased.
void TZRLResourceCollectionItems::IndexRemove(TZRLResourceCollectionItem* AItem) {
  if (AItem->ID().empty()) return;
  const auto found = FIndex.find(AItem->ID());
  if (found == FIndex.end() || found->second != AItem) return;
  // Another item with the same ID answers for it from now on: the last one that has it.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    auto* other = static_cast<TZRLResourceCollectionItem*>(Items(i));
    if (other != AItem && other->ID() == AItem->ID()) {
      found->second = other;
      return;
    }
  }
  FIndex.erase(found);
}

// An item moved in with SetCollection, as LoadFromStream does, brings its ID along and is indexed
// here. One made by Add has no ID yet and is indexed by SetID later.
void TZRLResourceCollectionItems::Notify(TCollectionItem* AItem, TCollectionNotification AAction) {
  inherited::Notify(AItem, AAction);
  auto* item = static_cast<TZRLResourceCollectionItem*>(AItem);
  if (AAction == cnAdded)
    IndexAdd(item);
  else if (AAction == cnExtracting)
    IndexRemove(item);
}

// Without an item the list as a whole has changed, and the owner is told nullptr, which stands for
// "no particular resource". An item that holds no resource is reported in the same way.
void TZRLResourceCollectionItems::DoUpdate(TCollectionItem* AItem) {
  if (!FOwner) return;
  auto* item = static_cast<TZRLResourceCollectionItem*>(AItem);
  FOwner->ResourceChanged(item ? item->Resource() : nullptr);
}

// Answers the resource already held under ID when its class is AClass or derives from it, so
// adding twice gives one item. When the held item is empty or of an unrelated class, a second item
// with the same ID is made and takes over the index entry. An empty ID is not in the index, so it
// makes a new item on each call. The resource returned belongs to its item.
TZRLResource* TZRLResourceCollectionItems::Add(const UnicodeString& ID, TZRLResourceClass AClass) {
  const auto update = UpdateGuard(*this);
  if (TZRLResourceCollectionItem* held = GetResource(ID))
    if (held->Resource() && AClass && held->Resource()->InheritsFrom(AClass)) return held->Resource();
  const UnicodeString className = AClass ? AClass->ClassName() : UnicodeString();
  // Only a class the registry makes resources of can be stored by name.
  if (!AClass || GetClass(className) != AClass || !AClass->InheritsFrom(TZRLResource::StaticClass()))
    throw EInvalidOperation(u"The \"" + className + u"\" is unknown resource");
  // A class that makes no resource leaves no item behind.
  TOwned<TZRLResourceCollectionItem> item(static_cast<TZRLResourceCollectionItem*>(inherited::Add()));
  item->SetResourceClassName(className);
  if (!item->Resource()) throw EInvalidOperation(u"The \"" + className + u"\" is unknown resource");
  // Set last, when the resource is there: a failure before this point has not taken the ID away
  // from the item that answered for it.
  item->SetID(ID);
  // From here the list alone owns the item; the local owner was there to remove it again if a step
  // above raised.
  return item.release()->Resource();
}

// Only resources are handed over by the enumeration, so the source items' own IDs and descriptions
// do not come along, and items without a resource are passed over.
void TZRLResourceCollectionItems::Add(TZRLResourceCollectionItems* AItems) {
  const auto update = UpdateGuard(*this);
  AItems->EnumResources([this](TZRLResource* AResource) { AddResource(AResource); });
}

void TZRLResourceCollectionItems::Add(TZRLStyle* AStyle) {
  const auto update = UpdateGuard(*this);
  AStyle->EnumResources([this](TZRLResource* AResource) { AddResource(AResource); });
}

// The colour is stored opaque, with alpha 255. The cast holds because Add answers a resource of
// the class asked for or of one derived from it. If the ID is already held by such a resource, its
// value is overwritten.
TZRLResourceColor* TZRLResourceCollectionItems::AddColor(const UnicodeString& ID, TColor AColor) {
  const auto update = UpdateGuard(*this);
  auto* color = static_cast<TZRLResourceColor*>(Add(ID, TZRLResourceColor::StaticClass()));
  color->SetValue(TAlphaColorHelper::FromColor(AColor, 255));
  return color;
}

TZRLResourceMargins* TZRLResourceCollectionItems::AddMargins(const UnicodeString& ID, const TRect& AValue) {
  const auto update = UpdateGuard(*this);
  auto* margins = static_cast<TZRLResourceMargins*>(Add(ID, TZRLResourceMargins::StaticClass()));
  margins->SetValue(AValue);
  return margins;
}

TZRLResourceTexture* TZRLResourceCollectionItems::AddTexture(const UnicodeString& ID, TZRLSkinImageSet* ASkinImage) {
  const auto update = UpdateGuard(*this);
  auto* texture = static_cast<TZRLResourceTexture*>(Add(ID, TZRLResourceTexture::StaticClass()));
  texture->SetOverriden(true);
  texture->Assign(ASkinImage);
  return texture;
}

// When a texture is already held under ID, it is given the new defaults in place, so pointers to
// it stay valid.
TZRLResourceTexture* TZRLResourceCollectionItems::AddTexture(const UnicodeString& ID, HINST AResInstance,
                                                             std::u16string_view AResName, const TRect& AMargins,
                                                             const TRect& AContentOffsets, int32_t AFrameCount,
                                                             TZRLSkinImageLayout ALayout,
                                                             TZRLStretchMode AStretchMode) {
  const auto update = UpdateGuard(*this);
  auto* texture = static_cast<TZRLResourceTexture*>(Add(ID, TZRLResourceTexture::StaticClass()));
  texture->InitailizeDefaults(u"", AResInstance, AResName, AMargins, AContentOffsets, AFrameCount, ALayout,
                              AStretchMode);
  return texture;
}

// Two IDs are in play: the item is found under ID, while the resource in it carries MasterID as
// its own. After AddRemap(u"A", u"B", AClass), a lookup of "A" answers the resource whose own ID
// is "B".
TZRLResource* TZRLResourceCollectionItems::AddRemap(const UnicodeString& ID, const UnicodeString& MasterID,
                                                    TZRLResourceClass AClass) {
  const auto update = UpdateGuard(*this);
  TZRLResource* resource = Add(ID, AClass);
  resource->SetID(MasterID);
  return resource;
}

// Stores a copy; AResource stays with the caller. An empty ID falls back to the resource's default
// one. The class asked for is the exact class of AResource, so a held resource of an unrelated
// class is not assigned to.
TZRLResource* TZRLResourceCollectionItems::AddResource(TZRLResource* AResource, const UnicodeString& ID) {
  const auto update = UpdateGuard(*this);
  TZRLResource* resource = Add(ID.empty() ? AResource->DefaultID() : ID, AResource->ClassType());
  resource->Assign(AResource);
  return resource;
}

// Goes by position and reads the count again each round, so AProc must not remove or reorder
// items, or some would be skipped.
void TZRLResourceCollectionItems::EnumResources(const std::function<void(TZRLResource* AResource)>& AProc) {
  for (int32_t i = 0; i < Count(); ++i)
    if (TZRLResource* resource = GetItem(i)->Resource()) AProc(resource);
}

// AProc answers True to stop the enumeration. A null class lets each item through that holds a
// resource; with a class, derived ones count as well.
void TZRLResourceCollectionItems::EnumResources(TZRLResourceClass AResourceClass,
                                                const std::function<bool(TZRLResourceCollectionItem* AItem)>& AProc) {
  for (int32_t i = 0; i < Count(); ++i) {
    TZRLResourceCollectionItem* item = GetItem(i);
    TZRLResource* resource = item->Resource();
    if (!resource || (AResourceClass && !resource->InheritsFrom(AResourceClass))) continue;
    if (AProc(item)) return;
  }
}

TZRLResourceCollectionItem* TZRLResourceCollectionItems::GetResource(std::u16string_view ID) const {
  const auto found = FIndex.find(UnicodeString(ID));
  return found == FIndex.end() ? nullptr : found->second;
}

// The class is checked only on the one item the index knows for the ID. If that item does not fit,
// the answer is nullptr even when another item with the same ID would.
TObject* TZRLResourceCollectionItems::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass) const {
  TZRLResourceCollectionItem* item = GetResource(ID);
  if (!item || !item->Resource()) return nullptr;
  if (AResourceClass && !item->Resource()->InheritsFrom(AResourceClass)) return nullptr;
  return item->Resource();
}

TZRLResourceCollectionItem* TZRLResourceCollectionItems::GetItem(int32_t AIndex) const {
  return static_cast<TZRLResourceCollectionItem*>(Items(AIndex));
}

// ==== TZRLCustomResourceCollection ====

void TZRLCustomResourceCollection::PublishProperties(TClassPublisher<TZRLCustomResourceCollection>& P) {
  P.Property(u"Items", &TZRLCustomResourceCollection::Items, &TZRLCustomResourceCollection::SetItems);
}

TZRLCustomResourceCollection::TZRLCustomResourceCollection(TComponent* AOwner)
    : TZRLComponent(AOwner),
      FListeners(MakeOwned<TZRLResourceListenerList>(0)),
      FItems(MakeOwned<TZRLResourceCollectionItems>(this)),
      FLink(MakeCounted<TZRLResourceListenerLink>(static_cast<IZRLResourceChangeListener*>(this), nullptr,
                                                  static_cast<IZRLUpdateLock*>(this))),
      FApplicationLink(MakeCounted<TZRLApplicationListenerLink>(static_cast<IZRLApplicationListener*>(this))) {
  // The application and the collections listened to hold the counted links, not this object. A
  // link may therefore outlive the collection, and Cut takes away its way back to it.
  TZRLApplication::ListenerAdd(IRef<IInterface>(FApplicationLink));
}

TZRLCustomResourceCollection::~TZRLCustomResourceCollection() {
  // Deleted without Free (its construction failed): nobody may reach it through the links.
  if (FLink) FLink->Cut();
  if (FApplicationLink) FApplicationLink->Cut();
}

IRef<IZRLResourceChangeListener> TZRLCustomResourceCollection::Link() const {
  return IRef<IZRLResourceChangeListener>(FLink);
}

// The order matters. Listeners are told that the collection goes while its resources still exist,
// so that they can let go of them. Their list is emptied before the items are, because clearing
// the items reports changes through DoUpdate, and those should reach nobody by then. The link to
// this object is cut last, before the inherited teardown. Each step has a Run of its own, so that
// a failure in one does not keep the next from running.
void TZRLCustomResourceCollection::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { TZRLApplication::ListenerRemove(FApplicationLink.get()); });
  FApplicationLink->Cut();
  errors.Run([this] { FListeners->NotifyRemoving(this); });
  errors.Run([this] { FListeners->Clear(); });
  errors.Run([this] { FItems->Clear(); });
  FLink->Cut();
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TZRLCustomResourceCollection::Changed(TZRLApplicationChanges AChanges) {
  if (AChanges.Contains(acColorSchema)) ApplyColorSchema(TZRLApplication::ColorSchema());
}

// Resources without IZRLColorSchema are passed over. The guard gathers the changes of all the
// others, so listeners are not updated once for each resource.
void TZRLCustomResourceCollection::ApplyColorSchema(TZRLColorSchema AColorSchema) {
  const auto update = UpdateGuard(*this);
  FItems->EnumResources([AColorSchema](TZRLResource* AResource) {
    if (const IRef<IZRLColorSchema> schema = Supports<IZRLColorSchema>(AResource))
      schema->ApplyColorSchema(AColorSchema);
  });
}

// ASender is the one that asks. When the own match is ASender itself, answering it would make a
// resource refer to itself, so the search goes on behind this collection. A resource held here
// under "X" that looks up "X" therefore gets the master's or the root's "X".
TObject* TZRLCustomResourceCollection::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass,
                                                   TObject* ASender) {
  TObject* own = FItems->GetResource(ID, AResourceClass);
  if (own && own != ASender) return own;
  return DoGetResource(ID, AResourceClass, ASender);
}

// The end of the chain for a collection with nothing behind it. TZRLResourceCollection overrides
// this to go on to its master or the root.
TObject* TZRLCustomResourceCollection::DoGetResource(std::u16string_view /*ID*/, TZRLResourceClass /*AResourceClass*/,
                                                     TObject* /*ASender*/) {
  return nullptr;
}

void TZRLCustomResourceCollection::ListenerAdd(const IRef<IZRLResourceChangeListener>& AListener) {
  FListeners->Add(IRef<IInterface>(AListener));
}

void TZRLCustomResourceCollection::ListenerRemove(IZRLResourceChangeListener* AListener) {
  FListeners->Remove(AListener);
}

// Listeners are locked before the items and released after them, see EndUpdate.
void TZRLCustomResourceCollection::BeginUpdate() {
  FListeners->NotifyBeginUpdate();
  FItems->BeginUpdate();
}

// Ending the items' update may report the gathered change through DoUpdate, and that must reach
// the listeners while they are still locked. The scope exit releases them also when that report
// raises, so the two counts stay paired.
void TZRLCustomResourceCollection::EndUpdate() {
  const TScopeExit listeners([this] { FListeners->NotifyEndUpdate(); });
  FItems->EndUpdate();
}

// AResource is the one that changed, or nullptr when it may be any of them. All own resources are
// refreshed in either case, since one may take its value from another.
void TZRLCustomResourceCollection::ResourceChanged(TZRLResource* AResource) {
  FListeners->NotifyBeginUpdate();
  const TScopeExit listeners([this] { FListeners->NotifyEndUpdate(); });
  {
    // What the refresh changes in the items is part of the change being reported, not a new one.
    FItems->BeginUpdate();
    // CancelUpdate rather than EndUpdate: an ordinary end would report the refreshes through
    // DoUpdate, which leads straight back into this method.
    const TScopeExit items([this] { FItems->CancelUpdate(); });
    FItems->EnumResources([](TZRLResource* R) { R->Refresh(); });
  }
  // Comes after the refresh, so that listeners reading the resources now see the new values.
  FListeners->NotifyResourceChanged(this, AResource);
  zrDesignerSetModified(this);
}

void TZRLCustomResourceCollection::ResourceChanged(TObject* /*Sender*/, TZRLResource* /*AResource*/) {
  // The next collection changed: every own resource and every listener resolves again.
  ResourceChanged(nullptr);
}

void TZRLCustomResourceCollection::EnumResources(const std::function<void(TZRLResource* AResource)>& AProc) {
  FItems->EnumResources(AProc);
}

void TZRLCustomResourceCollection::EnumResources(
    TZRLResourceClass AResourceClass, const std::function<bool(TZRLResourceCollectionItem* AItem)>& AProc) {
  FItems->EnumResources(AResourceClass, AProc);
}

// Each entry is an item's ID with its resource as the object. AList is not cleared first: what it
// held stays and is sorted in with the rest. Answering False keeps the enumeration going to the
// last item.
void TZRLCustomResourceCollection::EnumResources(TZRLResourceClass AResourceClass, TZRLStringList* AList) {
  FItems->EnumResources(AResourceClass, [AList](TZRLResourceCollectionItem* AItem) {
    AList->Add(AItem->ID(), AItem->Resource());
    return false;
  });
  AList->SortLogical();
}

void TZRLCustomResourceCollection::LoadFromStream(TStream* AStream) {
  // Read whole into a collection of its own first, so that a stream that fails half-way costs
  // nothing that was held.
  TOwned<TZRLCustomResourceCollection> loaded = MakeOwned<TZRLCustomResourceCollection>(nullptr);
  TReader reader(AStream);
  reader.ReadComponent(loaded.get());
  TZRLResourceCollectionItems* items = loaded->Items();
  const auto update = UpdateGuard(*this);
  // The stream has been read in full by now, so only here do the held items go. The loop below
  // moves the loaded items instead of copying them: SetCollection takes item 0 out of its list, so
  // the count falls by one each round, and Notify enters the item in this collection's index.
  FItems->Clear();
  while (items->Count() > 0) items->GetItem(0)->SetCollection(FItems.get());
}

// Others may read the file during the load but not write to it.
void TZRLCustomResourceCollection::LoadFromFile(const UnicodeString& AFileName) {
  TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&stream);
}

void TZRLCustomResourceCollection::LoadFromResource(HINST AInstance, std::u16string_view AName) {
  TResourceStream stream(AInstance, AName, RT_RCDATA);
  LoadFromStream(&stream);
}

void TZRLCustomResourceCollection::SaveToStream(TStream* AStream) {
  TWriter writer(AStream);
  writer.WriteComponent(this);
}

// fmCreate replaces what an existing file of that name holds.
void TZRLCustomResourceCollection::SaveToFile(const UnicodeString& AFileName) {
  TFileStream stream(AFileName, fmCreate);
  SaveToStream(&stream);
}

// Copies the contents; the list object stays the same, so pointers to it remain valid.
void TZRLCustomResourceCollection::SetItems(TZRLResourceCollectionItems* AValue) { FItems->Assign(AValue); }

// ==== TZRLResourceCollection ====

void TZRLResourceCollection::PublishProperties(TClassPublisher<TZRLResourceCollection>& P) {
  P.Property(u"MasterCollection", &TZRLResourceCollection::MasterCollection,
             &TZRLResourceCollection::SetMasterCollection);
}

// The master is let go first, so that it no longer holds a listener or a free notification for a
// collection whose inherited teardown has begun.
void TZRLResourceCollection::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] { SetMasterCollection(nullptr); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// Passing nullptr is allowed and makes lookups fall back to the root. After a real change any ID
// may resolve to something else, hence the report without a particular resource; a collection that
// is being destroyed skips it. Setting the same master again does nothing.
void TZRLResourceCollection::SetMasterCollection(TZRLCustomResourceCollection* AValue) {
  if (AValue == this) throw EInvalidOperation(u"A collection cannot be its own master");
  if (zrSetResourceCollection(FMasterCollection, this, Link(), AValue) && !IsDestroying()) ResourceChanged(nullptr);
}

// With a master set, the root is not asked from here; it is reached only if the master's own chain
// leads to it.
TObject* TZRLResourceCollection::DoGetResource(std::u16string_view ID, TZRLResourceClass AResourceClass,
                                               TObject* ASender) {
  if (FMasterCollection) return FMasterCollection->GetResource(ID, AResourceClass, ASender);
  return TZRLRootResourceCollection::GetResource(ID, AResourceClass, ASender);
}

// The master is going: the free notification that zrSetResourceCollection asked for ends up here,
// and the field is cleared before it could point to a freed object.
void TZRLResourceCollection::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FMasterCollection) SetMasterCollection(nullptr);
}

// ==== TZRLRootResourceCollectionImpl ====

void TZRLRootResourceCollectionImpl::LoadDefaultSkin(HINST AInstance) {
  // Kept so that Changed can load the other skin from the same module when night mode switches.
  FSkinInstance = AInstance;
  FFollowsNightMode = true;
  const std::u16string_view name = TZRLApplication::IsNightMode() ? DefaultSkinNameDark : DefaultSkinName;
  // Both branches below replace everything held, including items added since the last load. A
  // module without the skin leaves the root empty instead of raising.
  const auto update = UpdateGuard(*this);
  if (FindResource(AInstance, name, RT_RCDATA))
    LoadFromResource(AInstance, name);
  else
    Items()->Clear();
  // The ".W11" items are kept but never take over: this desktop is never Windows 11.
}

// The skin is loaded before the inherited call, so that a colour schema arriving in the same
// change is applied to the new items and not to ones about to be dropped.
void TZRLRootResourceCollectionImpl::Changed(TZRLApplicationChanges AChanges) {
  if (FFollowsNightMode && AChanges.Contains(acNightMode)) LoadDefaultSkin(FSkinInstance);
  inherited::Changed(AChanges);
}

namespace {
constexpr const char16_t* RT_CURSOR = u"CURSOR";

// Reads ACount bytes, at most 4, from the highest down: bytes 34 12 give first 0x12, then 0x12 <<
// 8 | 0x34 = 0x1234. The caller checks that the range lies within the data.
uint32_t LittleEndianAt(const uint8_t* AData, size_t AOffset, size_t ACount) {
  uint32_t value = 0;
  for (size_t i = ACount; i-- > 0;) value = value << 8 | AData[AOffset + i];
  return value;
}

// A cursor of our own from a cursor file (the icon format's type 2) whose first entry is a PNG;
// nullptr when there is none or it cannot be read.
HCURSOR CursorFromResource(HINST AInstance, std::u16string_view AName) {
  const TResourceEntry* entry = FindResource(AInstance, AName, RT_CURSOR);
  if (!entry) return nullptr;
  try {
    // A cursor file starts with a 6-byte header, type at 2 and number of entries at 4, followed by
    // entries of 16 bytes. The first entry therefore begins at 6, which puts its hot spot at 10
    // and 12, the picture's length at 14 and its offset at 18.
    constexpr size_t kDirectory = 6, kEntry = 16;
    const uint8_t* data = entry->Data;
    const size_t size = entry->Size;
    if (size < kDirectory + kEntry || LittleEndianAt(data, 2, 2) != 2 || LittleEndianAt(data, 4, 2) == 0)
      throw EInvalidGraphic(u"The cursor " + UnicodeString(AName) + u" is no cursor file.");
    const TPoint hotSpot(static_cast<int32_t>(LittleEndianAt(data, 10, 2)),
                         static_cast<int32_t>(LittleEndianAt(data, 12, 2)));
    const size_t length = LittleEndianAt(data, 14, 4);
    const size_t offset = LittleEndianAt(data, 18, 4);
    // Written as a subtraction so that a huge length cannot wrap round in a sum. With size 100,
    // offset 90 and length 20, only 10 bytes are left, and 20 > 10 raises. The first test keeps
    // size - offset from going below zero.
    if (offset > size || length > size - offset)
      throw EInvalidGraphic(u"The cursor " + UnicodeString(AName) + u" ends early.");
    const TDecodedImage image = DecodePNG({data + offset, length}, TAlphaRepresentation::Premultiplied);
    std::vector<uint32_t> pixels(static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()));
    // The buffer holds one 32-bit value per pixel, so this relies on the decoded picture having 4
    // bytes a pixel and no padding between rows.
    std::memcpy(pixels.data(), image.Bits(), image.ByteCount());
    return CreateCursor(image.Width(), image.Height(), hotSpot, std::move(pixels));
  } catch (const EInvalidGraphic&) {
    // Only EInvalidGraphic ends here and gives no cursor; other exceptions pass on to the caller.
    ReportTeardownError();  // a broken built-in picture is a fault of the build, not worth stopping for
    return nullptr;
  }
}
}  // namespace

// Does nothing without an application or its screen, as in a program that has no windows.
void TZRLRootResourceCollectionImpl::InstallCursors(HINST AInstance) {
  TApplication* application = Application();
  TScreen* screen = application ? application->Screen() : nullptr;
  if (!screen) return;
  struct TSystemCursor {
    TControlCursor Index;
    int32_t Shape;
  };
  // Maps the controls' cursor numbers to system shapes; several numbers may share one, as -18 and
  // -13 do with IDC_NO. Where a shape cannot be loaded, the screen keeps the cursor it had for
  // that number.
  static constexpr TSystemCursor kSystem[] = {
      {-18, IDC_NO},     {-19, IDC_APPSTARTING}, {-21, IDC_HAND},   {-11, IDC_WAIT},
      {-22, IDC_SIZEALL}, {-6, IDC_SIZENESW},    {-7, IDC_SIZENS},  {-8, IDC_SIZENWSE},
      {-9, IDC_SIZEWE},  {-13, IDC_NO},          {-14, IDC_SIZEWE}, {-15, IDC_SIZENS}};
  for (const TSystemCursor& cursor : kSystem)
    if (HCURSOR handle = LoadCursor(cursor.Shape)) screen->SetCursors(cursor.Index, handle);
  struct TOwnCursor {
    TControlCursor Index;
    const char16_t* Name;
  };
  static constexpr TOwnCursor kOwn[] = {{crDrag, u"CR_DRAG"}, {-25, u"CR_REMOVE"}, {-26, u"CR_DRAGLINK"}};
  // As above, a picture that is missing or broken leaves the screen's cursor for that number
  // alone.
  for (const TOwnCursor& cursor : kOwn)
    if (HCURSOR handle = CursorFromResource(AInstance, cursor.Name)) screen->SetCursors(cursor.Index, handle);
}

// ==== TZRLRootResourceCollection ====

namespace {
// The slot is a local static, so it is ready whenever it is first asked for, whatever the start
// order of the units.
TZRLRootResourceCollection::TInstanceFunc& InstanceFunc() noexcept {
  static TZRLRootResourceCollection::TInstanceFunc func = nullptr;
  return func;
}

// With ACreate False the function is asked only for a root that already exists. Without a function
// there is no root at all.
TZRLCustomResourceCollection* Root(bool ACreate) {
  const TZRLRootResourceCollection::TInstanceFunc func = InstanceFunc();
  return func ? func(ACreate) : nullptr;
}

// The built-in root: made on first use while the library runs.
struct TBuiltInRoot {
  TOwned<TZRLRootResourceCollectionImpl> Instance;
  // True between InitializeResourceCollections and FinalizeResourceCollections. Outside that span
  // a lookup makes no root, so a late one during shutdown cannot bring it back.
  bool Running = false;
  // True while the root loads its skin. It keeps a lookup made during the load from starting a
  // second root, and so on without end.
  bool Creating = false;
};

TBuiltInRoot& BuiltInRoot() {
  static TBuiltInRoot root;
  return root;
}

TZRLCustomResourceCollection* BuiltInRootInstance(bool ACreate) {
  TBuiltInRoot& root = BuiltInRoot();
  // While it loads its skin, the root's own lookups find no root yet.
  if (!root.Instance && ACreate && root.Running && !root.Creating) {
    root.Creating = true;
    const TScopeExit done([&root] { root.Creating = false; });
    // Held locally until the skin is loaded. If loading raises, this object is freed, Creating is
    // reset, Instance stays empty and the next request tries again.
    TOwned<TZRLRootResourceCollectionImpl> made = MakeOwned<TZRLRootResourceCollectionImpl>(nullptr);
    made->LoadDefaultSkin(HInstance());
    root.Instance = std::move(made);
    // Runs once for each root made, after Instance is set.
    TZRLRootResourceCollectionImpl::InstallCursors(HInstance());
  }
  return root.Instance.get();
}
}  // namespace

// Answers the function held before, so that a caller can put it back.
TZRLRootResourceCollection::TInstanceFunc TZRLRootResourceCollection::SetInstanceFunc(TInstanceFunc AFunc) noexcept {
  return std::exchange(InstanceFunc(), AFunc);
}

TZRLCustomResourceCollection* TZRLRootResourceCollection::GetInstance() { return Root(true); }

// Asks without creating, so the question itself does not load the skin.
bool TZRLRootResourceCollection::HasInstance() { return Root(false) != nullptr; }

TObject* TZRLRootResourceCollection::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass,
                                                 TObject* ASender) {
  TZRLCustomResourceCollection* root = Root(true);
  return root ? root->GetResource(ID, AResourceClass, ASender) : nullptr;
}

bool TZRLRootResourceCollection::GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender,
                                             TObject*& AResource) {
  AResource = GetResource(ID, AResourceClass, ASender);
  return AResource != nullptr;
}

// Adding makes the root if need be, since a listener wants to hear of its later changes.
void TZRLRootResourceCollection::ListenerAdd(const IRef<IZRLResourceChangeListener>& AListener) {
  if (TZRLCustomResourceCollection* root = Root(true)) root->ListenerAdd(AListener);
}

// Removing does not make the root: one that does not exist has no listeners, and releasing
// controls at shutdown must not load a skin.
void TZRLRootResourceCollection::ListenerRemove(IZRLResourceChangeListener* AListener) {
  if (TZRLCustomResourceCollection* root = Root(false)) root->ListenerRemove(AListener);
}

// ==== Unit routines ====

bool zrSetResourceCollection(TZRLCustomResourceCollection*& AField, TComponent* ANotifyComponent,
                             const IRef<IZRLResourceChangeListener>& AListener, TZRLCustomResourceCollection* AValue) {
  // Answers True only when the field has really changed, which callers use to decide whether to
  // report. Returning early also keeps a listener from being added twice to the same collection.
  if (AField == AValue) return false;
  // The field is emptied before the old collection is told, so that code run by these calls does
  // not find a collection that is half let go.
  if (TZRLCustomResourceCollection* old = std::exchange(AField, nullptr)) {
    if (ANotifyComponent) old->RemoveFreeNotification(ANotifyComponent);
    old->ListenerRemove(AListener.get());
  }
  AField = AValue;
  if (AValue) {
    AValue->ListenerAdd(AListener);
    if (ANotifyComponent) AValue->FreeNotification(ANotifyComponent);
  }
  return true;
}

namespace {
// Goes down through the readable published properties that hold objects. AObject itself is not
// asked for IZRLColorSchema, only what it holds. An object that supports the interface gets the
// schema and is not searched further, as its parts are its own affair; the others are searched in
// turn.
void ApplyColorSchemaTo(TObject* AObject, TZRLColorSchema ASchema, std::vector<TObject*>& AVisited) {
  if (std::find(AVisited.begin(), AVisited.end(), AObject) != AVisited.end()) return;
  AVisited.push_back(AObject);
  for (PPropInfo prop : GetPropList(AObject)) {
    if (prop->PropType->Kind != tkClass || !prop->IsReadable()) continue;
    TObject* held = GetObjectProp(AObject, prop);
    // Components are left out: such a property usually refers to an object with an owner of its
    // own, not to a part of this one.
    if (!held || Is<TComponent>(held)) continue;
    if (const IRef<IZRLColorSchema> schema = Supports<IZRLColorSchema>(held))
      schema->ApplyColorSchema(ASchema);
    else
      ApplyColorSchemaTo(held, ASchema, AVisited);
  }
}
}  // namespace

void zrApplyColorSchema(TObject* AObject, TZRLColorSchema ASchema) {
  if (!AObject) return;
  // Objects that hold each other are visited once.
  std::vector<TObject*> visited;
  ApplyColorSchemaTo(AObject, ASchema, visited);
}

// Makes no root yet; the first lookup does. The classes are registered by name so that component
// streams can create them.
void InitializeResourceCollections() {
  RegisterClasses({TZRLCustomResourceCollection::StaticClass(), TZRLResourceCollection::StaticClass(),
                   TZRLRootResourceCollectionImpl::StaticClass()});
  BuiltInRoot().Running = true;
  TZRLRootResourceCollection::SetInstanceFunc(&BuiltInRootInstance);
}

void FinalizeResourceCollections() {
  TBuiltInRoot& root = BuiltInRoot();
  // Must come first: lookups made while the root is freed and the hint window is rebuilt then find
  // no root instead of making a new one.
  root.Running = false;
  TReleaseErrors errors;
  errors.Run([&root] { root.Instance.Free(); });
  // The hint window holds a style: made again, it holds none of the root's resources.
  errors.Run([] {
    if (TApplication* application = Application(); application && application->ShowHint()) {
      application->SetShowHint(false);
      application->SetShowHint(true);
    }
  });
  // Cleared only if it is still the built-in function; one that someone else has put in stays.
  if (InstanceFunc() == &BuiltInRootInstance) TZRLRootResourceCollection::SetInstanceFunc(nullptr);
  errors.Run([] {
    UnRegisterClass(TZRLRootResourceCollectionImpl::StaticClass());
    UnRegisterClass(TZRLResourceCollection::StaticClass());
    UnRegisterClass(TZRLCustomResourceCollection::StaticClass());
  });
  // Errors gathered above are raised only now, when each step has had its turn.
  errors.Raise();
}
