#pragma once
// Resources: the themable values of the user interface (colours, margins, integers, fonts and
// textures). Each one holds a value of its own or names another resource by a dotted ID
// ("Common.Colors.Text"); its owner finds that one, which becomes its master: the resource then
// shows the master's value, follows its changes and is told when it goes. Styles own resources
// under default IDs, resource collections own them under IDs.

#include <cstdint>
#include <functional>
#include <string_view>

#include "Platform/Classes/Persistent.h"
#include "Platform/Classes/Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.Collections.ListenerList.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImage.h"
#include "ZRL/Graphics/ZRL.Graphics.SkinImageSet.h"

class TZRLCustomResourceCollection;
class TZRLFontInfo;
class TZRLGlyph;
class TZRLResource;

using TZRLResourceClass = TClass;

// ---- Interfaces ---------------------------------------------------------------------------------
// None of them relies on reference counting: the objects behind them are owned elsewhere.

// Told that a resource changed; a nil AResource means that anything may have changed and every link
// is to be resolved again.
class IZRLResourceChangeListener : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLResourceChangeListener, "{CE4647B5-37FB-4955-B51C-9397D35C4201}")
 public:
  virtual void ResourceChanged(TObject* Sender, TZRLResource* AResource) = 0;
};

class IZRLResourceChangeNotifier : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLResourceChangeNotifier, "{EF29AFA5-5C45-44B0-915C-F1C5B9D40AE8}")
 public:
  virtual void ListenerAdd(const IRef<IZRLResourceChangeListener>& AListener) = 0;
  virtual void ListenerRemove(IZRLResourceChangeListener* AListener) = 0;
};

// Finds the resource of an ID: one of AResourceClass (or a descendant) that is not ASender.
class IZRLResourceProvider : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLResourceProvider, "{CBBB0C1E-E002-4BB3-8BCC-9F0144928E43}")
 public:
  virtual TObject* GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) = 0;
};

class IZRLResourceCollection : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLResourceCollection, "{47DA9266-349E-4294-A963-D16C8A6CF8FC}")
 public:
  virtual TZRLCustomResourceCollection* GetCollection() = 0;
};

class IZRLResourceCollectionSetter : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLResourceCollectionSetter, "{ED1CCFB7-371C-44A3-97DF-E7796122262C}")
 public:
  virtual void SetCollection(TZRLCustomResourceCollection* AValue) = 0;
};

class IZRLGlyph : public virtual IInterface {
  ZRL_INTERFACE_ID(IZRLGlyph, "{F59A5559-9DB6-4DE7-B0DC-A24A564CD78A}")
 public:
  virtual TZRLGlyph* GetGlyph() = 0;
};

// ---- Listener lists ------------------------------------------------------------------------------

// Typed notifications to the listeners that answer the interface each one needs.
class TZRLResourceListenerList : public TZRLListenerList {
  ZRL_CLASS(TZRLResourceListenerList, TZRLListenerList)

 public:
  using TZRLListenerList::TZRLListenerList;

  void NotifyBeginUpdate();
  void NotifyEndUpdate();
  void NotifyRemoving(TObject* AObject);
  void NotifyResourceChanged(TObject* Sender, TZRLResource* AResource);
};

// What an object that its owner frees (a resource, a style) puts into a notifier's listener list in
// its place. The lists hold counted references, so the object itself is never held by one and may be
// freed while a notifier still lists its link; the object cuts the link as it goes, and a cut link
// passes nothing on.
class TZRLResourceListenerLink : public TZRLInterfacedObject,
                                 public virtual IZRLResourceChangeListener,
                                 public virtual IZRLObjectRemoveNotify,
                                 public virtual IZRLUpdateLock {
  ZRL_CLASS(TZRLResourceListenerLink, TZRLInterfacedObject)

 public:
  // AUpdateLock may be nullptr: begin and end of an update then pass nothing on.
  TZRLResourceListenerLink(IZRLResourceChangeListener* AListener, IZRLObjectRemoveNotify* ARemoveNotify,
                           IZRLUpdateLock* AUpdateLock) noexcept
      : FListener(AListener), FRemoveNotify(ARemoveNotify), FUpdateLock(AUpdateLock) {}

  void Cut() noexcept {
    FListener = nullptr;
    FRemoveNotify = nullptr;
    FUpdateLock = nullptr;
  }

  void ResourceChanged(TObject* Sender, TZRLResource* AResource) override;
  void Removing(TObject* AObject) override;
  void BeginUpdate() override;
  void EndUpdate() override;

 private:
  IZRLResourceChangeListener* FListener;
  IZRLObjectRemoveNotify* FRemoveNotify;
  IZRLUpdateLock* FUpdateLock;
};

// ---- The resource --------------------------------------------------------------------------------

class TZRLResource : public TZRLLockablePersistent,
                     public virtual IZRLResourceChangeNotifier,
                     public virtual IZRLResourceChangeListener,
                     public virtual IZRLObjectRemoveNotify {
  ZRL_CLASS(TZRLResource, TZRLLockablePersistent)
  ZRL_PUBLISHED(TZRLResource)

 public:
  // Resources are made by class with their owner.
  using FactorySignature = TFactorySignature<TPersistent*>;

  explicit TZRLResource(TPersistent* AOwner);
  ~TZRLResource() override;
  // Initializes the resource and resolves its master inside an update that is dropped, so a new
  // resource tells nobody; then joins its owner's listeners when the owner is a notifier.
  void AfterConstruction() override;
  // Holds every notification back, leaves the owner's listeners, tells its own listeners that it
  // goes and lets its master go.
  void BeforeDestruction() override;

  // IZRLResourceChangeNotifier
  void ListenerAdd(const IRef<IZRLResourceChangeListener>& AListener) override;
  void ListenerRemove(IZRLResourceChangeListener* AListener) override;
  // IZRLResourceChangeListener: inside an update, FlushCache and DoResourceChanged.
  void ResourceChanged(TObject* Sender, TZRLResource* AResource) override;
  // IZRLObjectRemoveNotify: a master that goes is let go, and the ID resolved again.
  void Removing(TObject* AObject) override;

  // Copies the value part of a resource of the same class; nothing here.
  virtual void AssignValue(TZRLResource* /*ASource*/, bool /*AOwnValue*/) {}
  // Drops cached computed values.
  virtual void FlushCache() {}
  // FlushCache, then the master resolved again.
  virtual void Refresh();
  // A new resource of the same class, without owner, assigned from this one.
  virtual TOwned<TZRLResource> Clone();
  // ToString in R inset by 2 pixels, left-aligned, vertically centred, cut with an ellipsis.
  virtual void DrawPreview(TCanvas* ACanvas, const TRect& R);
  // Sets the default ID; an ID that still equals the old default follows the new one.
  virtual void InitailizeDefaults(std::u16string_view DefaultID);

  // "Color", "Font", "Margins", "Integer", "Texture", "Glyph".
  static UnicodeString TypeName(TZRLResourceClass AClass);
  UnicodeString TypeName() const { return TypeName(ClassType()); }

  // Of the same class, with equal values.
  bool EqualsValues(TZRLResource* AResource);
  // Neither the ID nor a value needs storing.
  bool IsDefault() const { return !IsIDStored() && !IsValueStored(); }
  // Back to the state right after construction: the default ID, no own value.
  void Reset();
  // The ID, " - " when both parts are there, then the value's text.
  UnicodeString ToString() const override;

  const UnicodeString& ID() const noexcept { return FID; }
  // Stores a different ID and resolves the master by it.
  virtual void SetID(const UnicodeString& AValue);
  const UnicodeString& DefaultID() const noexcept { return FDefaultID; }
  TZRLResource* Master() const noexcept { return FMaster; }
  TPersistent* Owner() const noexcept { return FOwner; }
  int32_t TargetDPI() const noexcept { return FTargetDPI; }
  // Clamped to 96..480.
  void SetTargetDPI(int32_t AValue);

  // Stored tests of the published properties.
  virtual bool IsIDStored() const { return FID != FDefaultID; }
  virtual bool IsValueStored() const { return FMaster == nullptr; }

 protected:
  // From a resource of the same class: its ID, then its value when it has no ID.
  void DoAssign(TPersistent* ASource) override;
  // FlushCache, then the listeners (resources this one is master of), then the owner.
  void DoChanged(TZRLPersistentChanges AChanges) override;
  TPersistent* GetOwner() const override { return FOwner; }

  virtual void MasterChanged();
  virtual void DoReset();
  virtual void DoResourceChanged(TObject* Sender, TZRLResource* AResource);
  virtual void TargetDPIChanged();
  virtual bool DoEqualsValues(TZRLResource* AResource) = 0;
  // Runs once while the resource is made.
  virtual void Initialize();
  virtual UnicodeString ValueToString() const { return {}; }

  // Asks the owner for the resource of ID again.
  void ResolveMaster() { ResolveMaster(nullptr); }
  // The owner's answer for a lookup made through this resource (fonts and textures pass their
  // owner's lookups on, so that what they own resolves like themselves).
  TObject* OwnerGetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender);
  // ToString drawn right of a colour sample as high as R.
  void DrawPreviewWithSample(TCanvas* ACanvas, const TRect& R, TAlphaColor AColor);

 private:
  UnicodeString FID;
  UnicodeString FDefaultID;
  TOwned<TZRLResourceListenerList> FListeners;
  TZRLResource* FMaster = nullptr;
  TPersistent* FOwner;
  int32_t FTargetDPI = 96;
  IRef<TZRLResourceListenerLink> FLink;
  bool FJoinedOwner = false;

  // AExcluded (a master that is going) is never taken again.
  void ResolveMaster(TObject* AExcluded);
  TZRLResource* FindMaster(TObject* AExcluded);
  void SetMaster(TZRLResource* AValue);
  IRef<IZRLResourceChangeListener> Link() const;
};

// ---- Resources holding one value -----------------------------------------------------------------

// A value and a default value of T: the value shown is the master's when linked, else the default
// when the own value is the empty one, else the own value.
template <class T>
class TZRLResourceSimple : public TZRLResource {
 public:
  using inherited = TZRLResource;
  ZRL_TEMPLATE_CLASS(TZRLResourceSimple)

 public:
  using TZRLResource::InitailizeDefaults;
  using TZRLResource::TZRLResource;

  virtual bool IsEqual(const T& A, const T& B) const { return A == B; }
  virtual T GetEmptyValue() const { return T{}; }
  virtual T GetValue() const {
    if (auto* master = static_cast<const TZRLResourceSimple*>(Master())) return master->GetValue();
    return IsEqual(FValue, GetEmptyValue()) ? FValueDefault : FValue;
  }
  // Calls the two-argument form with the empty value.
  void InitailizeDefaults(std::u16string_view DefaultID) override { InitailizeDefaults(DefaultID, GetEmptyValue()); }
  // The ID is forced to the default; an own value equal to the old default follows the new one.
  virtual void InitailizeDefaults(std::u16string_view DefaultID, const T& DefaultValue) {
    const auto update = UpdateGuard(*this);
    inherited::InitailizeDefaults(DefaultID);
    SetID(UnicodeString(DefaultID));
    if (IsEqual(FValue, FValueDefault)) FValue = DefaultValue;
    FValueDefault = DefaultValue;
    Changed({apcStruct});
  }

  // The own value (the shown one is GetValue).
  const T& Value() const noexcept { return FValue; }
  // An own value breaks the link.
  void SetValue(const T& AValue) {
    if (IsEqual(FValue, AValue)) return;
    const auto update = UpdateGuard(*this);
    FValue = AValue;
    SetID(UnicodeString());
    Changed({apcStruct});
  }
  const T& ValueDefault() const noexcept { return FValueDefault; }

  void AssignValue(TZRLResource* ASource, bool AOwnValue) override {
    if (AOwnValue) SetValue(static_cast<TZRLResourceSimple*>(ASource)->GetValue());
  }
  bool IsValueStored() const override {
    return Master() == nullptr && !IsEqual(FValue, GetEmptyValue()) && !IsEqual(FValue, FValueDefault);
  }

 protected:
  void DoReset() override {
    SetValue(GetEmptyValue());
    inherited::DoReset();
  }
  bool DoEqualsValues(TZRLResource* AResource) override {
    return IsEqual(GetValue(), static_cast<TZRLResourceSimple*>(AResource)->GetValue());
  }
  void Initialize() override {
    FValueDefault = GetEmptyValue();
    inherited::Initialize();
  }

 private:
  T FValue{};
  T FValueDefault{};
};

// ---- Colour --------------------------------------------------------------------------------------

class TZRLResourceColor : public TZRLResourceSimple<TAlphaColor>, public virtual IZRLColorSchema {
  ZRL_CLASS(TZRLResourceColor, TZRLResourceSimple<TAlphaColor>)
  ZRL_PUBLISHED(TZRLResourceColor)

 public:
  using TZRLResourceSimple::InitailizeDefaults;
  using TZRLResourceSimple::TZRLResourceSimple;

  // Default value Default: the colour follows its master or stays "Default".
  void InitailizeDefaults(std::u16string_view DefaultID, bool AIsAlphaSupported);
  // An opaque default; alpha is not supported.
  void InitailizeDefaults(std::u16string_view DefaultID, TColor DefaultValue);
  // Alpha is supported.
  void InitailizeDefaults(std::u16string_view DefaultID, const TAlphaColor& DefaultValue) override;

  // The inherited value with the opacity applied and, for an own colour that allows it, the colour
  // schema; cached until FlushCache.
  TAlphaColor GetValue() const override;
  void ApplyColorSchema(TZRLColorSchema AValue) override;
  void FlushCache() override;
  void AssignValue(TZRLResource* ASource, bool AOwnValue) override;
  void DrawPreview(TCanvas* ACanvas, const TRect& R) override;

  TZRLBoolean AllowColoration() const noexcept { return FAllowColoration; }
  void SetAllowColoration(TZRLBoolean AValue);
  uint8_t Opacity() const noexcept { return FOpacity; }
  void SetOpacity(uint8_t AValue);
  TColor AsColor() const;
  void SetAsColor(TColor AValue);
  // Set when given; else the master's; else True.
  bool ActualAllowColoration() const;
  bool IsAlphaSupported() const noexcept { return FIsAlphaSupported; }
  const TZRLColorSchema& ColorSchema() const noexcept { return FColorSchema; }
  // Alpha is supported and the value is not opaque.
  bool HasAlpha() const;
  // The value is None.
  bool IsEmpty() const { return GetValue() == TAlphaColorHelper::None; }

 protected:
  TAlphaColor GetEmptyValue() const override { return TAlphaColorHelper::Default; }
  void Initialize() override;
  void DoReset() override;
  bool DoEqualsValues(TZRLResource* AResource) override;
  UnicodeString ValueToString() const override;

 private:
  mutable TAlphaColor FActualValue = TAlphaColorHelper::Default;  // Default: not computed yet
  TZRLBoolean FAllowColoration = TZRLBoolean::Default;
  uint8_t FOpacity = 255;
  TZRLColorSchema FColorSchema;
  bool FIsAlphaSupported = true;
};

// ---- Margins and integers ------------------------------------------------------------------------

// Every rectangle other than the default one, zero included, is an own value.
class TZRLResourceMargins : public TZRLResourceSimple<TRect> {
  ZRL_CLASS(TZRLResourceMargins, TZRLResourceSimple<TRect>)
  ZRL_PUBLISHED(TZRLResourceMargins)

 public:
  using TZRLResourceSimple::TZRLResourceSimple;

  // The common value when all four sides are equal, else 0.
  int32_t All() const;
  void SetAll(int32_t AValue);
  // 0 left, 1 top, 2 right, 3 bottom; the master's side when linked. A side is at least 0.
  int32_t Side(int32_t AIndex) const;
  void SetSide(int32_t AIndex, int32_t AValue);
  bool IsSideStored(int32_t /*AIndex*/) const { return IsValueStored(); }
  bool IsAllStored() const { return IsValueStored(); }

 protected:
  TRect GetEmptyValue() const override { return ValueDefault(); }
  UnicodeString ValueToString() const override;
};

// An own value of 0 reads as the default value.
class TZRLResourceInteger : public TZRLResourceSimple<int32_t> {
  ZRL_CLASS(TZRLResourceInteger, TZRLResourceSimple<int32_t>)
  ZRL_PUBLISHED(TZRLResourceInteger)

 public:
  using TZRLResourceSimple::TZRLResourceSimple;

 protected:
  UnicodeString ValueToString() const override;
};

// ---- Font ----------------------------------------------------------------------------------------

enum TZRLResourceFontAssignedValue : uint8_t { rfavName, rfavColor, rfavHeight, rfavQuality, rfavStyle };
ZRL_DECLARE_TYPE_INFO(TZRLResourceFontAssignedValue);
using TZRLResourceFontAssignedValues = TSet<TZRLResourceFontAssignedValue, 8>;

// Each of name, height, quality, style and colour is the font's own when assigned, else the master's,
// else the platform's default font's.
class TZRLResourceFont : public TZRLResource, public virtual IZRLColorSchema, public virtual IZRLResourceProvider {
  ZRL_CLASS(TZRLResourceFont, TZRLResource)
  ZRL_PUBLISHED(TZRLResourceFont)

 public:
  explicit TZRLResourceFont(TPersistent* AOwner);
  ~TZRLResourceFont() override;
  void BeforeDestruction() override;

  void ApplyColorSchema(TZRLColorSchema AValue) override;
  // The owner's answer, so the colour's ID resolves like the font's.
  TObject* GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) override;
  // A TFont gets the cached font's handle and the colour; anything else raises the assign error.
  void AssignTo(TPersistent* ADest) override;
  void FlushCache() override;
  void Refresh() override;
  void DrawPreview(TCanvas* ACanvas, const TRect& R) override;
  bool IsValueStored() const override;

  bool AllowColoration() const;
  void SetAllowColoration(bool AValue);
  TZRLResourceFontAssignedValues AssignedValues() const noexcept { return FAssignedValues; }
  void SetAssignedValues(TZRLResourceFontAssignedValues AValue);
  TAlphaColor Color() const;
  void SetColor(TAlphaColor AValue);
  UnicodeString ColorID() const;
  void SetColorID(const UnicodeString& AValue);
  // Pixels at 96 DPI; negative: the height of the characters.
  int32_t Height() const;
  void SetHeight(int32_t AValue);
  UnicodeString Name() const;
  void SetName(const UnicodeString& AValue);
  TFontQuality Quality() const;
  void SetQuality(TFontQuality AValue);
  // Points: -MulDiv(Height, 72, 96).
  int32_t Size() const;
  void SetSize(int32_t AValue);
  TFontStyles Style() const;
  void SetStyle(TFontStyles AValue);
  // The cached font of the description at the target DPI, made on first use after FlushCache.
  TZRLFontInfo* FontInfo() const;
  TZRLResourceColor* InnerColor() const noexcept { return FColor.get(); }

  bool IsNameStored() const { return FAssignedValues.Contains(rfavName); }
  bool IsHeightStored() const { return FAssignedValues.Contains(rfavHeight); }
  bool IsQualityStored() const { return FAssignedValues.Contains(rfavQuality); }
  bool IsStyleStored() const { return FAssignedValues.Contains(rfavStyle); }
  bool IsColorStored() const;
  bool IsColorIDStored() const;

 protected:
  // The ID once more after the other properties, as stored fonts carry it.
  void DefineProperties(TFiler* AFiler) override;
  // A TFont's colour (opaque), height, style, quality and name, through the setters.
  void DoAssign(TPersistent* ASource) override;
  void DoReset() override;
  void DoResourceChanged(TObject* Sender, TZRLResource* AResource) override;
  bool DoEqualsValues(TZRLResource* AResource) override;
  UnicodeString ValueToString() const override;

 private:
  mutable TAlphaColor FActualColor = TAlphaColorHelper::Default;  // Default: not computed yet
  mutable TZRLFontInfo* FFontInfo = nullptr;
  TZRLResourceFontAssignedValues FAssignedValues;
  int32_t FHeight = 0;
  UnicodeString FName;
  TFontQuality FQuality = fqDefault;
  TFontStyles FStyle;
  TOwned<TZRLResourceColor> FColor;

  TZRLResourceFont* MasterFont() const noexcept { return static_cast<TZRLResourceFont*>(Master()); }
  // Marks AValue as assigned (a change of the set is reported).
  void Assigned(TZRLResourceFontAssignedValue AValue);
};

// ---- Texture -------------------------------------------------------------------------------------

// A multi-frame skin image with one picture per DPI: the master's when linked, else an image set of
// its own. Image is the picture chosen for the target DPI, ImageScaleFactor what its sizes are
// scaled by.
class TZRLResourceTexture : public TZRLResource, public virtual IZRLColorSchema, public virtual IZRLResourceProvider {
  ZRL_CLASS(TZRLResourceTexture, TZRLResource)
  ZRL_PUBLISHED(TZRLResourceTexture)

 public:
  explicit TZRLResourceTexture(TPersistent* AOwner);
  ~TZRLResourceTexture() override;
  void BeforeDestruction() override;

  void ApplyColorSchema(TZRLColorSchema AValue) override;
  TObject* GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) override;
  void AssignValue(TZRLResource* ASource, bool AOwnValue) override;

  // The picture for DPI: the master's when linked (Default coloration replaced by the texture's
  // own setting); from the own set tinted by the colour schema when coloration holds, else plain.
  virtual TZRLSkinImageSetItem* GetImage(int32_t DPI, TZRLBoolean AColoration);
  virtual TZRLSkinImageHitTestMode GetHitTestMode() const;
  virtual bool HitTest(const TRect& ABounds, int32_t X, int32_t Y);

  void Draw(HDC DC, const TRect& R, int32_t AFrameIndex, bool AEnabled = true, uint8_t AAlpha = 255);
  // The sides missing from ABorders drawn outside R and cut off.
  void Draw(HDC DC, const TRect& R, int32_t AFrameIndex, TZRLBorders ABorders);
  void DrawClipped(HDC DC, const TRect& AClipRect, const TRect& R, int32_t AFrameIndex, uint8_t AAlpha = 255);
  bool HasFrame(int32_t AIndex) const { return AIndex >= 0 && AIndex < FrameCount(); }

  // These make the texture own first.
  void Clear();
  void ImportFromImage(TBitmap* AImage, int32_t DPI);
  void ImportFromImageFile(const UnicodeString& AFileName, int32_t DPI);
  void ImportFromImageStream(TStream* AStream, int32_t DPI);
  void ImportFromImageResource(HINST AInstance, std::u16string_view AResName, std::u16string_view AResType,
                               int32_t DPI);
  using TZRLResource::InitailizeDefaults;
  // An own texture whose first picture is the RT_BITMAP resource AName, with these parameters.
  void InitailizeDefaults(std::u16string_view DefaultID, HINST AInstance, std::u16string_view AName,
                          const TRect& AMargins, const TRect& AContentOffsets, int32_t AFrameCount,
                          TZRLSkinImageLayout ALayout, TZRLStretchMode AStretchMode);
  // A linked texture gets its own copy of the master's pictures; then no picture is shared.
  void MakeUnique();

  // The "Data" property of the stream: the own image set, written while the texture has neither
  // master nor ID.
  bool IsDataStored() const { return Master() == nullptr && ID().empty(); }
  void ReadData(TStream* AStream);
  void WriteData(TStream* AStream);

  // True while the texture has no master; True clears the ID, False brings the default ID back.
  bool Overriden() const noexcept { return Master() == nullptr; }
  void SetOverriden(bool AValue);
  TZRLBoolean AllowColoration() const noexcept { return FAllowColoration; }
  void SetAllowColoration(TZRLBoolean AValue);
  TZRLBoolean Scalable() const noexcept { return FScalable; }
  void SetScalable(TZRLBoolean AValue);

  bool ActualAllowColoration() const;
  TZRLColorSchema ActualColorSchema() const;
  bool ActualScalable() const;
  TZRLSkinImageSetItem* Image() const noexcept { return FImage; }
  TZRLScaleFactor* ImageScaleFactor() const noexcept { return FImageScaleFactor.get(); }
  // The own set, or the master's.
  TZRLSkinImageSet* ImageSet() const;
  // The picture's values, scaled by ImageScaleFactor.
  TRect ContentOffsets() const;
  TRect Margins() const;
  int32_t FrameCount() const;
  int32_t FrameWidth() const;
  int32_t FrameHeight() const;
  TSize FrameSize() const;
  bool Empty() const;
  bool HasAlpha() const;
  TZRLSkinImageHitTestMode HitTestMode() const { return GetHitTestMode(); }
  TZRLStretchMode StretchMode() const;

 protected:
  // "Data": the own image set (IsDataStored, ReadData, WriteData).
  void DefineProperties(TFiler* AFiler) override;
  // From another texture as the base does; any other source (a picture, a skin image, nil) makes
  // the texture own and is assigned to its image set.
  void DoAssign(TPersistent* ASource) override;
  void MasterChanged() override;
  void DoResourceChanged(TObject* Sender, TZRLResource* AResource) override;
  void TargetDPIChanged() override;
  void Initialize() override;
  bool DoEqualsValues(TZRLResource* AResource) override;
  UnicodeString ValueToString() const override;

 private:
  TZRLBoolean FAllowColoration = TZRLBoolean::Default;
  TZRLColorSchema FColorSchema;
  TZRLSkinImageSetItem* FImage = nullptr;  // holds a reference
  TOwned<TZRLScaleFactor> FImageScaleFactor;
  TOwned<TZRLSkinImageSet> FImageSet;
  TZRLBoolean FScalable = TZRLBoolean::Default;

  TZRLResourceTexture* MasterTexture() const noexcept { return static_cast<TZRLResourceTexture*>(Master()); }
  TOwned<TZRLSkinImageSet> MakeImageSet();
  void MakeOwn();
  void SetImage(TZRLSkinImageSetItem* AValue);
  // The picture for the target DPI chosen again, and the scale factor with it.
  void UpdateImage();
  void UpdateScaleFactor();
  void ImageSetChanged(TObject* Sender);
  void ScaleFactorChanged(TObject* Sender);
};

// A texture that draws one frame of its picture, at the picture's own frame size, blended into the
// target.
class TZRLGlyph : public TZRLResourceTexture {
  ZRL_CLASS(TZRLGlyph, TZRLResourceTexture)
  ZRL_PUBLISHED(TZRLGlyph)

 public:
  using TZRLResourceTexture::Draw;
  using TZRLResourceTexture::TZRLResourceTexture;

  void Draw(HDC DC, const TRect& R, bool AEnabled, uint8_t AAlpha);

  int32_t FrameIndex() const noexcept { return FFrameIndex; }
  // Clamped to the frames; a new index is a change of content.
  void SetFrameIndex(int32_t AValue);

 protected:
  // Clamps the index again after any change.
  void DoChanged(TZRLPersistentChanges AChanges) override;

 private:
  int32_t FFrameIndex = 0;

  int32_t ClampFrameIndex(int32_t AValue) const;
};

// ---- Registry of the resource classes --------------------------------------------------------------

// The resource classes a collection can hold, in the order registered; each is also in the platform's
// class registry, so that it is found by name.
class TZRLResourceClassRepository {
 public:
  TZRLResourceClassRepository() = delete;

  static void Register(TZRLResourceClass AClass);
  static void Unregister(TZRLResourceClass AClass);
  static void Enum(const std::function<void(TZRLResourceClass AClass)>& AProc);
};

// The unit's start registers the colour, font, margins, texture and integer classes, in that order;
// its end unregisters them.
void InitializeResourceItems();
void FinalizeResourceItems();
