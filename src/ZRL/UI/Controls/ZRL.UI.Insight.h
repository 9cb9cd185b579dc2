#pragma once
// UI insight: what a control shows a person, told without drawing it. For any control it can say
// the control's caption, its keywords, the caption its children are listed under, where it is on
// the screen and which children it has, and a collector turns a form into a flat list of texts,
// each with the chain of objects and captions that leads to it ("Options » Layout"). What each kind
// of control knows lives in an adapter registered for its class (the most derived registration
// wins) or for a single object (which wins over its class).
//
// Adapters hold no state: each is one shared instance of its class, and the registries keep
// pointers to them. The library that owns a control class registers its adapter in its start-up
// routine.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"

class TZRLUIInsightSearchQueueBuilder;

// The knowledge of one kind of control. An adapter never holds state: every call gets its object.
class TZRLUIInsightAdapter {
 public:
  virtual ~TZRLUIInsightAdapter() = default;

  // Where AObject is on the screen; False when it is not shown.
  virtual bool GetBoundsOnScreen(TObject* AObject, TRect& ABounds) const;
  virtual bool GetCaption(TObject* AObject, UnicodeString& AValue) const;
  // Hands AObject's children to ABuilder (its Add).
  virtual void GetChildren(TObject* AObject, TZRLUIInsightSearchQueueBuilder* ABuilder) const;
  // The caption the children are listed under: GetCaption's here.
  virtual bool GetGroupCaption(TObject* AObject, UnicodeString& AValue) const;
  virtual bool GetKeywors(TObject* AObject, UnicodeString& AValue) const;
  // Brings AObject's content into view; False when it cannot.
  virtual bool MakeVisible(TObject* AObject) const;
};

// Every control: its published "Caption" and "Hint", and its bounds through its parent's window.
class TZRLUIInsightAdapterControl : public TZRLUIInsightAdapter {
 public:
  bool GetBoundsOnScreen(TObject* AObject, TRect& ABounds) const override;
  bool GetCaption(TObject* AObject, UnicodeString& AValue) const override;
  bool GetKeywors(TObject* AObject, UnicodeString& AValue) const override;
};

// Every windowed control: its own window's client area, and its visible children in order.
class TZRLUIInsightAdapterWinControl : public TZRLUIInsightAdapterControl {
 public:
  bool GetBoundsOnScreen(TObject* AObject, TRect& ABounds) const override;
  void GetChildren(TObject* AObject, TZRLUIInsightSearchQueueBuilder* ABuilder) const override;
};

// The one instance of an adapter class, made on first use.
template <class TAdapter>
const TZRLUIInsightAdapter* zrUIInsightAdapter() {
  static const TAdapter adapter;
  return &adapter;
}

// The registries: per class and per object, each made on first registration and freed by
// FinalizeUIInsight.
class TZRLUIInsight {
 public:
  TZRLUIInsight() = delete;

  // An entry already there for the same key raises, as the dictionary does.
  static void Register(TClass AClass, const TZRLUIInsightAdapter* AAdapter);
  // The object's own adapter leaves the registry as the object goes. The object must be able to
  // have links (a component, or a class that releases its links): any other raises "Object must
  // implement the IZRLObjectLinksSupport interface" and nothing is registered.
  static void Register(TObject* AObject, const TZRLUIInsightAdapter* AAdapter);
  static void Unregister(TClass AClass);
  static void Unregister(TObject* AObject);
  // The object's own adapter, else its class's or its nearest registered ancestor's.
  static bool GetAdapter(TObject* AObject, const TZRLUIInsightAdapter*& AAdapter);
};

// One text found: the chain of objects from the outermost one added to the one that gave it, the
// group captions on the way (outermost first, joined by " » ") and the text itself.
class TZRLUIInsightCandidate : public TObject {
  ZRL_CLASS(TZRLUIInsightCandidate, TObject)

 public:
  TZRLUIInsightCandidate(std::vector<TObject*> ALocation, UnicodeString ALocationText, UnicodeString AText);

  TOwned<TZRLUIInsightCandidate> Clone() const;

  const std::vector<TObject*>& Location() const noexcept { return FLocation; }
  const UnicodeString& LocationText() const noexcept { return FLocationText; }
  const UnicodeString& Text() const noexcept { return FText; }

 private:
  std::vector<TObject*> FLocation;
  UnicodeString FLocationText;
  UnicodeString FText;
};

using TZRLUIInsightCandidates = TZRLObjectList<TZRLUIInsightCandidate>;

// Walks controls through their adapters and collects their texts as candidates.
class TZRLUIInsightSearchQueueBuilder : public TObject {
  ZRL_CLASS(TZRLUIInsightSearchQueueBuilder, TObject)

 public:
  // " » ": what joins the captions of a location.
  static constexpr std::u16string_view kLocationSeparator = u" \u00BB ";

  // Candidates go to ATarget, which the builder does not own.
  explicit TZRLUIInsightSearchQueueBuilder(TZRLUIInsightCandidates* ATarget);

  // AObject's caption and keywords, then its children under its group caption. Nothing for an
  // object without an adapter, nor for its children. Both stacks are as they were afterwards,
  // also when an adapter raised.
  void Add(TObject* AObject);
  // The children of AObject through its adapter (for adapters that hand on an inner control's).
  void AddChildren(TObject* AObject);
  // Nothing for an empty text.
  void AddCandidate(TObject* AObject, const UnicodeString& AValue);

 private:
  TZRLUIInsightCandidates* FCandidates;
  std::vector<UnicodeString> FNestedCaptions;
  std::vector<TObject*> FNestedObjects;
};

// The adapters of TControl and TWinControl; FinalizeUIInsight frees both registries.
void InitializeUIInsight();
void FinalizeUIInsight();
