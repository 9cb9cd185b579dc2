#pragma once
// The skinned views: the player's screens are trees of them. A tree is read from one view schema of
// the skin, placed inside a parent rectangle, drawn on the vector canvas, hit-tested, edited
// property by property and written back. Every setter reports its change at once to the design
// surface (the Designer); a placement change first makes the parent place its children again.
//
// Every child view is owned, as a component, by its parent view; the children list orders them
// (index 0 at the bottom) and frees nothing. A root view is owned by whoever loaded it.

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Classes/CalloutList.h"
#include "Platform/Graphics/VectorCanvas.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "ThemeEditor/KVX.Skin.Drawables.h"
#include "ThemeEditor/KVX.Skin.Placement.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.FileFormats.XML.h"

class TKVXActivityController;
class TKVXBaseControl;
class TKVXInvalidArea;

// The design surface's side of the views.
class IKVXDesigner : public virtual IInterface {
  ZRL_INTERFACE_ID(IKVXDesigner, "{25A03ABC-DDD2-49CB-853B-4BFAC5F831CE}")
 public:
  virtual void Changed(TKVXBaseControl* AControl, uint8_t AChange) = 0;
  // Whether AControl is the root view the surface shows; asked by the editor, never by the views.
  virtual bool IsView(TKVXBaseControl* AControl) = 0;
};

// How the design surface presses a view.
class IKVXMouseAction : public virtual IInterface {
  ZRL_INTERFACE_ID(IKVXMouseAction, "{FCDE847F-06B7-4332-84FD-BD190F965801}")
 public:
  virtual void MouseDown() = 0;
  virtual void MouseUp() = 0;
};

// Told when a view's state or page changes.
class IKVXInteractEvent : public virtual IInterface {
  ZRL_INTERFACE_ID(IKVXInteractEvent, "{4F0FF5BB-A15D-4802-A0A2-F90C9319EDD2}")
 public:
  virtual void Interact(TKVXBaseControl* ASender) = 0;
};

// The design surface that views report to: set by the surface while it exists, borrowed (the
// surface clears it before it goes); nullptr without one.
IKVXDesigner* Designer() noexcept;
void SetDesigner(IKVXDesigner* AValue) noexcept;

// What a change is, as the designer hears it.
enum : uint8_t {
  vcState = 0,        // repaint only
  vcStructure = 1,    // parent, z-order, ID
  vcPlacement = 2,    // placement and content: the parent places its children again
  vcDescription = 3,  // the designer's description
  vcVisibility = 4,   // Visible and the auto-hidden flag
};

// The prefix of a user's own view ID.
inline constexpr std::u16string_view KVXCustomIDPrefix = u"id/custom:";
// What element names start with when a schema is written.
inline constexpr std::string_view KVXControlsPackage = "com.tavu.skinengine.controls.";

class TKVXBaseControl : public TZRLComponent {
  ZRL_CLASS(TKVXBaseControl, TZRLComponent)
  ZRL_PUBLISHED(TKVXBaseControl)

 public:
  // The class registry makes views with their skin and controller.
  using FactorySignature = TFactorySignature<TKVXSkin*, TKVXActivityController*>;

  // No parent; enabled and visible, anchored left and top. AController may be nil: the view then
  // keeps its binding texts and tells no one.
  TKVXBaseControl(TKVXSkin* ASkinPackage, TKVXActivityController* AController);
  ~TKVXBaseControl() override;
  // A view leaving a live parent reports a structure change while it is whole; then its subtree
  // goes quietly (no changes reported, no parent placed again, no visibility changed) while every
  // binding still leaves the controller.
  void BeforeDestruction() override;

  // A view of AClass with AParent's skin and controller, the raw ID AName, appended as AParent's
  // topmost child (which owns it). AParent must be assigned. A parent that refuses it raises, and
  // the view goes.
  static TKVXBaseControl* Create(TClass AClass, TKVXBaseControl* AParent, std::u16string_view AName);
  template <class T>
  static T* Create(TKVXBaseControl* AParent, std::u16string_view AName) {
    return static_cast<T*>(Create(T::StaticClass(), AParent, AName));
  }
  // A root view of AClass, owned by the caller.
  static TOwned<TKVXBaseControl> Create(TClass AClass, TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // ---- The tree ----
  // Places the children inside Bounds, in list order, hidden ones too.
  virtual void CalculateChildren();
  // Reports a change to the designer; a placement change first reports a repaint and makes the
  // parent place its children again. Nothing while the view is being destroyed.
  virtual void Changed(uint8_t AChange);
  // The children that are ActualVisible, from the bottom up.
  virtual void DrawChildren(TGpGraphics* ACanvas);
  // The view itself.
  virtual void DrawCore(TGpGraphics* ACanvas) = 0;
  // Fills in defaults after the properties were loaded.
  virtual void CheckDefaults() {}
  // A view per child element, of the class its name gives, appended in order.
  virtual void LoadChildren(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode);
  virtual void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode);
  // A child element per child, named by its class, in z-order.
  virtual void SaveChildren(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode);
  virtual void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode);
  // Bounds becomes ABounds; then the children are placed.
  virtual void Calculate(const TRect& ABounds);
  // nullptr outside Bounds (right and bottom edges outside), else the topmost child hit, else this.
  virtual TKVXBaseControl* HitTest(const TPoint& P);
  // The first child hit from the topmost down, skipping those not ActualVisible.
  virtual TKVXBaseControl* HitTestChildren(const TPoint& P);
  // Properties, defaults, children.
  virtual void Load(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode);
  // Properties, children.
  virtual void Save(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode);

  // The view and its children clipped to Bounds; the clip is restored also when drawing raises.
  // Nothing when Bounds lie outside the canvas's clip.
  void Draw(TGpGraphics* ACanvas);
  // Asks the controller to fill the view from its binder.
  void RefreshData();
  // A standard element of the player: a raw ID that is not empty and not custom.
  bool IsBuiltIn() const noexcept;
  // Whether AControl is a child or a descendant of one.
  bool IsChild(const TKVXBaseControl* AControl) const;
  // Whether this view may be moved under AControl: not under itself or a descendant.
  bool CanBeParent(const TKVXBaseControl* AControl) const;
  // The child at AIndex; the list's range error outside 0 .. ControlCount - 1.
  TKVXBaseControl* GetControl(int32_t AIndex) const;
  // Depth first, the first descendant whose raw ID equals AName ignoring case; never this view.
  TKVXBaseControl* GetControlByName(std::u16string_view AName) const;
  // The view class an element name stands for: the name's last "."-segment after "TKVX". Raises
  // 'Class "%s" was not found' or 'Class "%s" is not valid class' with the whole name.
  static TClass GetControlClass(std::u16string_view AElementName);
  static TClass GetControlClass(std::string_view AElementName);
  // The element name of a view class; 'The %s is incorrect class name' for one without "TKVX".
  static std::string GetControlClass(TClass AClass);
  // AValue times the skin's density, halves to even.
  int32_t ScaleByDensity(int32_t AValue) const;

  // ---- Properties ----
  TKVXBindings* Bindings() const noexcept { return FBindings.get(); }
  const UnicodeString& Description() const noexcept { return FDescription; }
  void SetDescription(const UnicodeString& AValue);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool AValue);
  // The raw ID without a leading "id/custom:".
  UnicodeString ID() const;
  // "id/custom:" and AValue; a built-in view raises 'You cannot change an ID of built-in object'.
  void SetID(const UnicodeString& AValue);
  TKVXPlaceInfo* PlaceInfo() const noexcept { return FPlaceInfo.get(); }

  bool ActualVisible() const noexcept { return FVisible && !FAutoHidden; }
  bool AutoHidden() const noexcept { return FAutoHidden; }
  const TRect& Bounds() const noexcept { return FBounds; }
  int32_t ControlCount() const noexcept { return FChildren.Count(); }
  TKVXActivityController* Controller() const noexcept { return FController; }
  // Where the tree reports what its changes leave to repaint: a changed view its Bounds (a change
  // of description shows nowhere), a view placed elsewhere while ActualVisible its old and its new
  // Bounds. Only the root's area counts; nullptr (the default) collects nothing. Borrowed: whoever
  // sets it clears it before the area goes.
  TKVXInvalidArea* InvalidArea() const noexcept { return FInvalidArea; }
  void SetInvalidArea(TKVXInvalidArea* AValue) noexcept { FInvalidArea = AValue; }
  // The raw ID: a standard element ID, "id/custom:" and a user's ID, or empty. Written without a
  // notification. It stands in for the component name, which views do not use.
  const UnicodeString& Name() const noexcept { return FName; }
  void SetName(const UnicodeString& AValue) override { FName = AValue; }
  const IRef<IKVXInteractEvent>& OnInteract() const noexcept { return FOnInteract; }
  void SetOnInteract(IRef<IKVXInteractEvent> AValue) { FOnInteract = std::move(AValue); }
  // The component owner.
  TKVXBaseControl* Parent() const noexcept;
  // Nothing for the current parent or one CanBeParent refuses. The new parent's insertion check
  // runs before anything moves: a refused view stays where it was. Otherwise the view is appended
  // as the topmost child.
  void SetParent(TKVXBaseControl* AValue);
  TKVXSkin* SkinPackage() const noexcept { return FSkinPackage; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);
  // The index among the parent's children; 0 without a parent.
  int32_t ZOrder() const;
  // Moves the view to AValue among its siblings (the list's range error outside them); nothing
  // without a parent.
  void SetZOrder(int32_t AValue);

 protected:
  // The change event of owned parts: a placement change.
  void HandleChange(TObject* ASender);
  // Adds R to the invalid area of the view's root, when it has one.
  void Invalidate(const TRect& R);
  // Tells OnInteract, unless the view is being destroyed.
  void NotifyInteract();
  void SetAutoHidden(bool AValue);
  // AValue (may be nil) in place of AField's drawable, owned and watched; a placement change in
  // every case.
  void SetDrawable(TOwned<TKVXDrawable>& AField, TOwned<TKVXDrawable> AValue);
  // With the colour attribute AName + "_color".
  TOwned<TKVXDrawable> LoadDrawable(const TZRLXMLNode* ANode, std::string_view AName) const;
  // A texture of the skin when ANode has ATextureName, else a colour when it has AColorName, else nil.
  TOwned<TKVXDrawable> LoadDrawable(const TZRLXMLNode* ANode, std::string_view ATextureName,
                                    std::string_view AColorName) const;
  // With the colour attribute AName + "_color".
  void SaveDrawable(TZRLXMLNode* ANode, std::string_view AName, bool ACheckForDefaults,
                    const TKVXDrawable* ADrawable) const;
  // A colour under AColorName, a texture under ATextureName, nothing for nil; another drawable
  // class raises ENotSupportedException 'The %s was not supported'.
  void SaveDrawable(TZRLXMLNode* ANode, std::string_view ATextureName, bool ACheckForDefaults,
                    const TKVXDrawable* ADrawable, std::string_view AColorName) const;

 private:
  using TChildren = TCalloutList<TKVXBaseControl*, caWaitForNextWalk>;

  bool FAutoHidden = false;
  TOwned<TKVXBindings> FBindings;
  TRect FBounds;
  UnicodeString FDescription;
  bool FEnabled = true;
  UnicodeString FName;
  TOwned<TKVXPlaceInfo> FPlaceInfo;
  TKVXSkin* FSkinPackage;
  bool FVisible = true;
  IRef<IKVXInteractEvent> FOnInteract;
  TChildren FChildren;
  TKVXActivityController* FController;
  TKVXInvalidArea* FInvalidArea = nullptr;
};

// What the edits of a view tree leave to repaint: the union of the rectangles (in the views'
// coordinates) whose pixels may have changed since the area was last emptied. Set on the root view
// (SetInvalidArea), it hears every view of the tree.
class TKVXInvalidArea : public TObject {
  ZRL_CLASS(TKVXInvalidArea, TObject)

 public:
  TKVXInvalidArea() = default;

  // An empty rectangle adds nothing.
  void Add(const TRect& R) noexcept;
  void Clear() noexcept { FBounds = TRect(); }
  bool IsEmpty() const noexcept { return FBounds.IsEmpty(); }
  // The smallest rectangle holding every one added; empty when none was.
  const TRect& Bounds() const noexcept { return FBounds; }

  // Draws AView's tree again over the area's pixels of ACanvas, which are first cleared to
  // transparent as a new picture is, so that they come out as a whole new drawing would make
  // them; only the views that reach the area draw. Then the area is empty. Nothing when it is.
  void Repaint(TKVXBaseControl* AView, TGpGraphics* ACanvas);

 private:
  TRect FBounds;
};

using TKVXBaseControlClass = TClass;

// Reads the schema AViewName of AFiler's layout (with its fallbacks; AViewLayout receives the
// layout read) and builds its view tree; the root's raw ID is AViewName when the schema gives none.
// The caller owns the root.
TOwned<TKVXBaseControl> LoadViewFromSchema(TKVXSkinFiler* AFiler, std::u16string_view AViewName,
                                           TKVXActivityController* AController, TKVXViewLayout& AViewLayout);
// The same, appended as AParent's topmost child, which owns it (nullptr leaves it to the caller:
// use the form above).
TKVXBaseControl* LoadViewFromSchema(TKVXSkinFiler* AFiler, std::u16string_view AViewName,
                                    TKVXActivityController* AController, TKVXBaseControl* AParent,
                                    TKVXViewLayout& AViewLayout);
// Writes AView's tree as the schema AViewName of AFiler's layout. An empty name raises
// EInvalidArgument 'ViewName is not specified'.
void SaveViewToSchema(TKVXSkinFiler* AFiler, std::u16string_view AViewName, TKVXBaseControl* AView);

// ---- Skinned view bases ----

// The player's press animation.
enum class TKVXAnimation : uint8_t { None, Fading, Ripple };
ZRL_DECLARE_TYPE_INFO(TKVXAnimation);

// A view with one drawable per state, showing the one at StateIndex.
class TKVXSkinnedControl : public TKVXBaseControl, public virtual IKVXMouseAction {
  ZRL_CLASS(TKVXSkinnedControl, TKVXBaseControl)
  ZRL_PUBLISHED(TKVXSkinnedControl)

 public:
  TKVXSkinnedControl(TKVXSkin* ASkinPackage, TKVXActivityController* AController);

  // The state skin at StateIndex into Bounds; nothing for an index without one.
  void DrawCore(TGpGraphics* ACanvas) override;
  // "animation" (else "allow_animation": Fading or None), then the state skins "skin<i>" or
  // "background_color<i>" from 0 up to the first index with neither.
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  // Nothing here.
  void MouseDown() override {}
  // Fires OnClick.
  void MouseUp() override;

  TKVXAnimation Animation() const noexcept { return FAnimation; }
  void SetAnimation(TKVXAnimation AValue);
  TKVXDrawableList* Skins() const noexcept { return FSkins.get(); }
  int32_t StateIndex() const noexcept { return FStateIndex; }
  // Negative values become -1 (no state).
  void SetStateIndex(int32_t AValue);

  TNotifyEvent OnClick;

 private:
  TKVXAnimation FAnimation = TKVXAnimation::Fading;
  TOwned<TKVXDrawableList> FSkins;
  int32_t FStateIndex = 0;
};

// A view with one background drawable.
class TKVXSkinnedSimpleControl : public TKVXBaseControl {
  ZRL_CLASS(TKVXSkinnedSimpleControl, TKVXBaseControl)
  ZRL_PUBLISHED(TKVXSkinnedSimpleControl)

 public:
  using TKVXBaseControl::TKVXBaseControl;

  // Skin into Bounds.
  void DrawCore(TGpGraphics* ACanvas) override;
  // Skin from the texture attribute, else the colour attribute, else none.
  void LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) override;
  void SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) override;

  virtual std::string_view GetColorAttributeName() const { return "background_color"; }
  virtual std::string_view GetSkinAttributeName() const { return "skin"; }

  TKVXDrawable* Skin() const noexcept { return FSkin.get(); }
  // Takes AValue over (nil removes the skin).
  void SetSkin(TOwned<TKVXDrawable> AValue);
  // A copy of AValue (the caller keeps its own); nil removes the skin.
  void SetSkin(TKVXDrawable* AValue);

 private:
  TOwned<TKVXDrawable> FSkin;
};

// A background and child views; the editor puts new views into the nearest one.
class TKVXSkinnedContainer : public TKVXSkinnedSimpleControl {
  ZRL_CLASS(TKVXSkinnedContainer, TKVXSkinnedSimpleControl)

 public:
  using TKVXSkinnedSimpleControl::TKVXSkinnedSimpleControl;
};
