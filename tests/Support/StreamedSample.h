/*
 * Defines a small object tree for tests to write to a stream, read back and compare.
 * TSampleComponent owns a TSampleItems collection and a TSampleResource, and each TSampleItem owns
 * a further TSampleResource, so streaming has to descend through nested objects and collections.
 * Simple values travel through the accessors listed in each PublishProperties, while
 * DefineProperties adds entries with their own read and write code. LoadedCalls and
 * CaptionSetWhileLoading record what happened during loading, so a test can check the process as
 * well as the values.
 */
#pragma once
// A component with a published property of every kind that component streams carry, a collection of
// items that each hold an object of their own, and properties that classes read and write
// themselves. For the stream tests and the stream fuzz target: include it in one file of a program
// only, since it defines the classes' information.

#include <cstdint>

#include "Platform/Classes/Collection.h"
#include "Platform/Classes/Component.h"
#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Properties.h"
#include "Platform/System/Sets.h"

enum TSampleMode : uint8_t { smIdle, smRun, smStop };
ZRL_DECLARE_TYPE_INFO(TSampleMode);
// The names stand in the order of the enumerators: smIdle is 0, smRun 1 and smStop 2. A new mode
// needs its name at the same place here.
ZRL_IMPLEMENT_ENUM(TSampleMode, u"smIdle", u"smRun", u"smStop")

enum TSampleStyle : uint8_t { ssBold, ssItalic, ssUnderline };
ZRL_DECLARE_TYPE_INFO(TSampleStyle);
ZRL_IMPLEMENT_ENUM(TSampleStyle, u"ssBold", u"ssItalic", u"ssUnderline")
using TSampleStyles = TSet<TSampleStyle>;

// What an item holds, as a resource holds its value. Its picture is a binary property of its own
// ("Data"), and it writes its ID once more after everything else.
class TSampleResource : public TPersistent {
  ZRL_CLASS(TSampleResource, TPersistent)
  ZRL_PUBLISHED(TSampleResource)

 public:
  const UnicodeString& ID() const { return FID; }
  void SetID(const UnicodeString& AValue) { FID = AValue; }
  int32_t Opacity() const { return FOpacity; }
  void SetOpacity(int32_t AValue) { FOpacity = AValue; }
  TAlphaColor Value() const { return FValue; }
  void SetValue(TAlphaColor AValue) { FValue = AValue; }
  TSampleStyles Style() const { return FStyle; }
  void SetStyle(TSampleStyles AValue) { FStyle = AValue; }
  // Not in PublishProperties, so only the binary property in DefineProperties carries it.
  TBytes Data;

 protected:
  void DefineProperties(TFiler* AFiler) override {
    inherited::DefineProperties(AFiler);
    // Reading replaces all of Data with what the stream holds. The last argument tells whether
    // there is anything to write, so empty data adds no entry.
    AFiler->DefineBinaryProperty(
        u"Data", [this](TStream* AStream) { Data = ReadStreamToEnd(AStream); },
        [this](TStream* AStream) { AStream->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); },
        !Data.empty());
    // This second ID sets FID directly instead of going through SetID. It follows the binary data,
    // so a reader that takes too much or too little of the data fails to get it right.
    AFiler->DefineProperty(
        u"ID", [this](TReader* AReader) { FID = AReader->ReadString(); },
        [this](TWriter* AWriter) { AWriter->WriteString(FID); }, !FID.empty());
  }

 private:
  UnicodeString FID;
  int32_t FOpacity = 255;
  TAlphaColor FValue{};
  TSampleStyles FStyle;
};
ZRL_IMPLEMENT_CLASS(TSampleResource)

inline void TSampleResource::PublishProperties(TClassPublisher<TSampleResource>& P) {
  P.Property(u"ID", &TSampleResource::ID, &TSampleResource::SetID);
  // The default must equal the field's initial value, 255 here. If a stream leaves out a value
  // equal to its default, the object read back keeps its initial one, and the two must agree.
  P.Property(u"Opacity", &TSampleResource::Opacity, &TSampleResource::SetOpacity).Default(255);
  P.Property(u"Value", &TSampleResource::Value, &TSampleResource::SetValue);
  P.Property(u"Style", &TSampleResource::Style, &TSampleResource::SetStyle).Default(TSampleStyles());
}

class TSampleItem : public TCollectionItem {
  ZRL_CLASS(TSampleItem, TCollectionItem)
  ZRL_PUBLISHED(TSampleItem)

 public:
  using TCollectionItem::TCollectionItem;
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& AValue) { FName = AValue; }
  TSampleResource* Resource() const { return FResource.get(); }

 private:
  UnicodeString FName;
  // Created with the item, so Resource() has an object to give from the start.
  TOwned<TSampleResource> FResource = MakeOwned<TSampleResource>();
};
ZRL_IMPLEMENT_CLASS(TSampleItem)

inline void TSampleItem::PublishProperties(TClassPublisher<TSampleItem>& P) {
  P.Property(u"Name", &TSampleItem::Name, &TSampleItem::SetName);
  // Published with a getter only: reading cannot put another object in its place and has to fill
  // the one the item already owns.
  P.Property(u"Resource", &TSampleItem::Resource);
}

class TSampleItems : public TCollection {
  ZRL_CLASS(TSampleItems, TCollection)

 public:
  explicit TSampleItems(TPersistent* AOwner) : TCollection(AOwner, CollectionItemClass<TSampleItem>()) {}
  // The cast relies on the constructor having named TSampleItem as the collection's item class.
  TSampleItem* Item(int32_t AIndex) const { return static_cast<TSampleItem*>(Items(AIndex)); }
};
ZRL_IMPLEMENT_CLASS(TSampleItems)

// Every kind of value; "Heading" is the name older streams gave Caption (read, never written).
class TSampleComponent : public TComponent {
  ZRL_CLASS(TSampleComponent, TComponent)
  ZRL_PUBLISHED(TSampleComponent)

 public:
  explicit TSampleComponent(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  int32_t Count() const { return FCount; }
  void SetCount(int32_t AValue) { FCount = AValue; }
  uint8_t Level() const { return FLevel; }
  void SetLevel(uint8_t AValue) { FLevel = AValue; }
  int64_t Big() const { return FBig; }
  void SetBig(int64_t AValue) { FBig = AValue; }
  double Ratio() const { return FRatio; }
  void SetRatio(double AValue) { FRatio = AValue; }
  const UnicodeString& Caption() const { return FCaption; }
  // The flag describes the latest call only: a caption set during loading makes it true, and one
  // set later by a test makes it false again.
  void SetCaption(const UnicodeString& AValue) {
    FCaption = AValue;
    CaptionSetWhileLoading = ComponentState().Contains(csLoading);
  }
  TSampleMode Mode() const { return FMode; }
  void SetMode(TSampleMode AValue) { FMode = AValue; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  TSampleStyles Styles() const { return FStyles; }
  void SetStyles(TSampleStyles AValue) { FStyles = AValue; }
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor AValue) { FColor = AValue; }
  TSampleItems* Items() const { return FItems.get(); }
  TSampleResource* Extra() const { return FExtra.get(); }
  TSampleComponent* Partner() const { return FPartner; }
  void SetPartner(TSampleComponent* AValue) { FPartner = AValue; }
  TNotifyEvent OnChange;

  // Counts the runs of Loaded, so a test can tell a component notified once from one notified
  // twice or not at all.
  int32_t LoadedCalls = 0;
  bool CaptionSetWhileLoading = false;

 protected:
  void Loaded() override {
    inherited::Loaded();
    ++LoadedCalls;
  }
  void DefineProperties(TFiler* AFiler) override {
    inherited::DefineProperties(AFiler);
    // Goes through SetCaption, so an old stream's heading also updates CaptionSetWhileLoading.
    // With no writer and false as the last argument, only Caption is written.
    AFiler->DefineProperty(u"Heading", [this](TReader* AReader) { SetCaption(AReader->ReadString()); }, nullptr, false);
  }

 private:
  int32_t FCount = 0;
  uint8_t FLevel = 0;
  int64_t FBig = 0;
  double FRatio = 0;
  UnicodeString FCaption;
  TSampleMode FMode = smIdle;
  bool FEnabled = true;
  TSampleStyles FStyles;
  TAlphaColor FColor{0xFF000000};
  // The collection gets this component as its owner while the component is still being
  // constructed. The TComponent base is complete by then, but the members declared below are not.
  TOwned<TSampleItems> FItems = MakeOwned<TSampleItems>(this);
  TOwned<TSampleResource> FExtra = MakeOwned<TSampleResource>();
  // Not owned, unlike the items and the extra resource: it refers to another component, which must
  // outlive its use here.
  TSampleComponent* FPartner = nullptr;
};
ZRL_IMPLEMENT_CLASS(TSampleComponent)

inline void TSampleComponent::PublishProperties(TClassPublisher<TSampleComponent>& P) {
  P.Property(u"Count", &TSampleComponent::Count, &TSampleComponent::SetCount).Default(0);
  P.Property(u"Level", &TSampleComponent::Level, &TSampleComponent::SetLevel).Default(0);
  P.Property(u"Big", &TSampleComponent::Big, &TSampleComponent::SetBig);
  P.Property(u"Ratio", &TSampleComponent::Ratio, &TSampleComponent::SetRatio);
  P.Property(u"Caption", &TSampleComponent::Caption, &TSampleComponent::SetCaption);
  P.Property(u"Mode", &TSampleComponent::Mode, &TSampleComponent::SetMode).Default(smIdle);
  // The one flag whose initial value is true. Its default has to be true as well, or a component
  // left as created would differ from its declared default.
  P.Property(u"Enabled", &TSampleComponent::Enabled, &TSampleComponent::SetEnabled).Default(true);
  P.Property(u"Styles", &TSampleComponent::Styles, &TSampleComponent::SetStyles).Default(TSampleStyles());
  P.Property(u"Color", &TSampleComponent::Color, &TSampleComponent::SetColor);
  P.Property(u"Items", &TSampleComponent::Items);
  P.Property(u"Extra", &TSampleComponent::Extra);
  // Has a setter, unlike Items and Extra, because reading must point it at another component
  // rather than fill an object already held.
  P.Property(u"Partner", &TSampleComponent::Partner, &TSampleComponent::SetPartner);
  // An event is published by the address of its public member and has no accessors, so its type is
  // given explicitly.
  P.Event<TNotifyEvent>(u"OnChange");
}
