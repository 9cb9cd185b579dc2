#pragma once
// Where a view sits inside its parent's rectangle, and what fills and shows it. Placement follows
// the player's relative layout: a view is anchored to sides of its parent with margins in pixels or
// in percent of the parent, has a size on the axes where it is not stretched, and hides itself when
// the parent becomes too small. The design surface also runs placement backwards (SetParameters):
// a rectangle the designer dragged becomes margins and size under the current anchors.

#include <cstdint>

#include "Platform/Classes/Alignment.h"
#include "Platform/Classes/Persistent.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"
#include "ZRL/Base/ZRL.Geometry.h"

class TKVXBaseControl;

// Each side 1 when its flag is set, else 0.
TRect AnchorsToRect(TAnchors AAnchors) noexcept;
// A side's flag is set when its number is not 0.
TAnchors RectToAnchors(const TRect& R) noexcept;

class TKVXPlaceInfo : public TPersistent {
  ZRL_CLASS(TKVXPlaceInfo, TPersistent)
  ZRL_PUBLISHED(TKVXPlaceInfo)

 public:
  // Anchored left and top, no percent sides, zero margins, size and threshold; every change is told
  // to AChangeEvent (which may be unassigned).
  explicit TKVXPlaceInfo(TNotifyEvent AChangeEvent);

  // Only from another TKVXPlaceInfo, each part through its setter.
  void Assign(TPersistent* ASource) override;
  bool Equals(const TObject* AObj) const override;

  // The view's rectangle inside the parent rectangle R.
  TRect CalculatePosition(const TRect& R) const;
  // Whether the view hides in a parent of AParentBounds: a threshold side above 0 and at least the
  // parent's.
  bool CheckAutoHide(const TRect& AParentBounds) const;
  // Margins and size such that CalculatePosition(AParentBounds) gives ABounds; margins of sides
  // without an anchor keep their values.
  void SetParameters(const TRect& ABounds, const TRect& AParentBounds);

  // The "placement_..." attributes; missing ones read as none and zero, so a view element without
  // anchors is centred on both axes.
  void Load(const TZRLXMLNode* ANode);
  // Only the attributes that differ from none and zero.
  void Save(TZRLXMLNode* ANode) const;

  TAnchors Anchors() const noexcept { return FAnchors; }
  void SetAnchors(TAnchors AValue);
  TZRLSize* AutoHideParentSizeThreshold() const noexcept { return FAutoHideParentSizeThreshold.get(); }
  void SetAutoHideParentSizeThreshold(TZRLSize* AValue) { FAutoHideParentSizeThreshold->Assign(AValue); }
  TZRLRect* Margins() const noexcept { return FMargins.get(); }
  void SetMargins(TZRLRect* AValue) { FMargins->Assign(AValue); }
  // Sides whose margin is in percent of the parent's width (left, right) or height (top, bottom).
  TAnchors MarginsInPercents() const noexcept { return FMarginsInPercents; }
  void SetMarginsInPercents(TAnchors AValue);
  TZRLSize* Size() const noexcept { return FSize.get(); }
  void SetSize(TZRLSize* AValue) { FSize->Assign(AValue); }

 private:
  void Changed();
  void PartChanged(TObject* ASender);

  TAnchors FAnchors{akLeft, akTop};
  TOwned<TZRLSize> FAutoHideParentSizeThreshold;
  TOwned<TZRLRect> FMargins;
  TAnchors FMarginsInPercents;
  TOwned<TZRLSize> FSize;
  TNotifyEvent FOnChange;
};

// The binder (data source) that fills a view and the binding-link expressions that highlight and
// show it. Every change is told to the view's controller first; a view without a controller keeps
// its texts and tells no one.
class TKVXBindings : public TPersistent {
  ZRL_CLASS(TKVXBindings, TPersistent)
  ZRL_PUBLISHED(TKVXBindings)

 public:
  // The link types the controller hears.
  static constexpr int32_t BinderLink = 0;
  static constexpr int32_t HighlightLink = 1;
  static constexpr int32_t VisibilityLink = 2;

  explicit TKVXBindings(TKVXBaseControl* AView) : FView(AView) {}
  // Releases what is still registered (see Release).
  void BeforeDestruction() override;

  // "binder", "bHighlight" and "bVisibility", through the setters, so that loading a view registers
  // its bindings with the controller.
  void Load(const TZRLXMLNode* ANode);
  // The texts that are not empty.
  void Save(TZRLXMLNode* ANode) const;
  // Empties LinkHighlight, LinkVisibility and Binder in this order, so that the controller drops
  // every registration of the view. The view owning the bindings calls it while it is whole.
  void Release();

  const UnicodeString& Binder() const noexcept { return FBinder; }
  void SetBinder(const UnicodeString& AValue);
  const UnicodeString& LinkHighlight() const noexcept { return FLinkHighlight; }
  void SetLinkHighlight(const UnicodeString& AValue);
  const UnicodeString& LinkVisibility() const noexcept { return FLinkVisibility; }
  // Once empty, nothing will show the view any more: it is made visible.
  void SetLinkVisibility(const UnicodeString& AValue);
  TKVXBaseControl* View() const noexcept { return FView; }

 private:
  // Tells the controller, then stores AValue in AField; nothing when they are equal.
  bool SetLink(UnicodeString& AField, const UnicodeString& AValue, int32_t ALinkType);

  UnicodeString FBinder;
  UnicodeString FLinkHighlight;
  UnicodeString FLinkVisibility;
  TKVXBaseControl* FView;
};
