/*
 * Builds a tree of views from an XML schema, places it, draws it, hit-tests it and writes it back.
 * Loading, placing and drawing run from the root down: a view handles its own properties, Bounds
 * or skin first and then its children. Edits run the other way: one reported through Changed marks
 * Bounds in the invalid area held by the root, has the parent place its children again if
 * placement is affected, and tells the one shared designer. A new view has empty Bounds, so
 * Calculate must run on the root before drawing or hit tests find anything.
 */
#include "ThemeEditor/KVX.Skin.Controls.h"

#include <algorithm>

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Format.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Math.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Properties.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"

namespace {
// The slot lives inside the function, so it is ready at its first use, even from another file's
// static initialisation. Returning a reference lets SetDesigner write the same pointer that
// Designer reads.
IKVXDesigner*& DesignerSlot() noexcept {
  static IKVXDesigner* designer = nullptr;
  return designer;
}


// For example, "skin" gives "skin_color".
std::string ColorName(std::string_view AName) { return std::string(AName) + "_color"; }
}  // namespace

IKVXDesigner* Designer() noexcept { return DesignerSlot(); }

void SetDesigner(IKVXDesigner* AValue) noexcept { DesignerSlot() = AValue; }

// ---- TKVXBaseControl ------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXBaseControl)

void TKVXBaseControl::PublishProperties(TClassPublisher<TKVXBaseControl>& P) {
  // Bindings and PlaceInfo have a getter only: the owned object is edited in place and cannot be
  // swapped for another.
  P.Property(u"Bindings", &TKVXBaseControl::Bindings);
  P.Property(u"Description", &TKVXBaseControl::Description, &TKVXBaseControl::SetDescription);
  // The default has to match FEnabled's initial value and the fallback in LoadProperties.
  P.Property(u"Enabled", &TKVXBaseControl::Enabled, &TKVXBaseControl::SetEnabled).Default(true);
  P.Property(u"ID", &TKVXBaseControl::ID, &TKVXBaseControl::SetID);
  P.Property(u"PlaceInfo", &TKVXBaseControl::PlaceInfo);
  // On a view the component name is the raw ID, which the schema stores, not a form stream.
  P.Property(u"Name", &TKVXBaseControl::Name, &TKVXBaseControl::SetName).Stored(false);
}

// Members are built in the order the class declares them, so FSkinPackage and FController are not
// yet set while the bindings and the place info are constructed. The place info gets HandleChange
// as its callback, which turns its edits into placement changes. The skin and the controller are
// plain pointers that the view does not own.
TKVXBaseControl::TKVXBaseControl(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TZRLComponent(nullptr),
      FBindings(MakeOwned<TKVXBindings>(this)),
      FPlaceInfo(MakeOwned<TKVXPlaceInfo>(MethodOf<&TKVXBaseControl::HandleChange>(this))),
      FSkinPackage(ASkinPackage),
      FController(AController) {}

TKVXBaseControl::~TKVXBaseControl() = default;

void TKVXBaseControl::BeforeDestruction() {
  TReleaseErrors errors;
  TKVXBaseControl* parent = Parent();
  // This has to come before Destroying: SetParent ends in Changed, which reports nothing once the
  // view is being destroyed.
  if (parent != nullptr && !parent->IsDestroying()) {
    errors.Run([this] { SetParent(nullptr); });
  } else if (parent != nullptr) {
    // The parent goes too: the view leaves its order quietly, and the component part its owner.
    parent->FChildren.Remove(this);
  }
  Destroying();
  errors.Run([this] { FBindings->Release(); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

// The new view is held by an owning pointer until SetParent has succeeded, so an exception on the
// way frees it.
TKVXBaseControl* TKVXBaseControl::Create(TClass AClass, TKVXBaseControl* AParent, std::u16string_view AName) {
  if (AParent == nullptr) throw EArgumentNilException(u"A view made inside a parent needs one");
  TOwned<TKVXBaseControl> view = Create(AClass, AParent->SkinPackage(), AParent->Controller());
  // Set before SetParent, so that the structure change reported there already finds the raw ID in
  // place.
  view->FName = AName;
  view->SetParent(AParent);
  // The parent owns it now.
  return view.release();
}

TOwned<TKVXBaseControl> TKVXBaseControl::Create(TClass AClass, TKVXSkin* ASkinPackage,
                                                TKVXActivityController* AController) {
  return TOwned<TKVXBaseControl>(CreateObject<TKVXBaseControl>(AClass, ASkinPackage, AController));
}

// Calculate goes on into each child's own children, so one call places the whole subtree. A child
// that has just become visible was still hidden during Calculate, which therefore marked nothing;
// SetAutoHidden then marks its new Bounds.
void TKVXBaseControl::CalculateChildren() {
  FChildren.Walk([this](TKVXBaseControl* AChild) {
    AChild->Calculate(AChild->PlaceInfo()->CalculatePosition(FBounds));
    AChild->SetAutoHidden(AChild->PlaceInfo()->CheckAutoHide(FBounds));
  });
}

// For vcPlacement the designer hears two reports: vcState before the siblings are placed again and
// vcPlacement after. Placing the children does not itself report vcPlacement, so the call to the
// parent does not loop back here. A root has no parent, so its placement change recalculates
// nothing here.
void TKVXBaseControl::Changed(uint8_t AChange) {
  if (IsDestroying()) return;
  if (AChange != vcDescription) Invalidate(FBounds);
  if (AChange == vcPlacement) {
    if (IKVXDesigner* designer = Designer()) designer->Changed(this, vcState);
    if (TKVXBaseControl* parent = Parent()) parent->CalculateChildren();
  }
  // Designer() is read again, so a surface cleared during the steps above is not called.
  if (IKVXDesigner* designer = Designer()) designer->Changed(this, AChange);
}

void TKVXBaseControl::DrawChildren(TGpGraphics* ACanvas) {
  FChildren.Walk([ACanvas](TKVXBaseControl* AChild) {
    if (AChild->ActualVisible()) AChild->Draw(ACanvas);
  });
}

// Create appends each child on top, so the first element ends up at index 0, the bottom. The child
// has its parent before it loads, and if Load throws it stays owned by this view.
void TKVXBaseControl::LoadChildren(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  for (int32_t i = 0; i < ANode->Count(); ++i) {
    const TZRLXMLNode* element = ANode->Nodes(i);
    TKVXBaseControl* child = Create(GetControlClass(element->NodeName()), this, u"");
    child->Load(AFiler, element);
  }
}

// The filer's storing options select which groups are read; a group left out keeps its current
// values. FName is written directly, without the built-in check of SetID and without a report.
void TKVXBaseControl::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::Name)) FName = attributes->GetValue("name");
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    SetDescription(attributes->GetValue("description"));
    SetEnabled(attributes->GetValueAsBoolean("enabled", true));
  }
  if (HasOption(AFiler, TKVXStoringOption::Position)) FPlaceInfo->Load(ANode);
  if (HasOption(AFiler, TKVXStoringOption::Bindings)) FBindings->Load(ANode);
}

// The walk starts at index 0, so LoadChildren, which appends, restores the same z-order.
void TKVXBaseControl::SaveChildren(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  FChildren.Walk([&](TKVXBaseControl* AChild) {
    AChild->Save(AFiler, ANode->Add(GetControlClass(AChild->ClassType())));
  });
}

void TKVXBaseControl::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::Bindings)) FBindings->Save(ANode);
  if (HasOption(AFiler, TKVXStoringOption::Position)) FPlaceInfo->Save(ANode);
  if (HasOption(AFiler, TKVXStoringOption::Name) && !FName.empty()) attributes->SetValue("name", FName);
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    if (!FDescription.empty()) attributes->SetValue("description", FDescription);
    // Only false is written, because LoadProperties reads a missing attribute as true.
    if (!FEnabled) attributes->SetValue("enabled", u"0");
  }
}

// Both rectangles are marked, since the old one has to be cleared and the new one drawn. FBounds
// must be set before CalculateChildren, which places the children relative to it. The children are
// placed even when the rectangle is unchanged.
void TKVXBaseControl::Calculate(const TRect& ABounds) {
  if (ABounds != FBounds && ActualVisible()) {
    Invalidate(FBounds);
    Invalidate(ABounds);
  }
  FBounds = ABounds;
  CalculateChildren();
}

// A child is asked only when the point lies in this view too, so the parts of a child that Draw
// clips away cannot be hit.
TKVXBaseControl* TKVXBaseControl::HitTest(const TPoint& P) {
  if (!FBounds.Contains(P)) return nullptr;
  if (TKVXBaseControl* child = HitTestChildren(P)) return child;
  return this;
}

TKVXBaseControl* TKVXBaseControl::HitTestChildren(const TPoint& P) {
  TKVXBaseControl* result = nullptr;
  // The walk goes on while the callback returns true, that is until a child reports a hit. HitTest
  // answers by Bounds alone, so a child that draws nothing still covers the siblings below it.
  FChildren.WalkBackwardWhile([&](TKVXBaseControl* AChild) {
    if (AChild->ActualVisible()) result = AChild->HitTest(P);
    return result == nullptr;
  });
  return result;
}

// CheckDefaults sees the loaded properties but none of the children from this node. Existing
// children are not removed, so loading the same view twice would append a second set.
void TKVXBaseControl::Load(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  LoadProperties(AFiler, ANode);
  CheckDefaults();
  LoadChildren(AFiler, ANode);
}

void TKVXBaseControl::Save(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  SaveProperties(AFiler, ANode);
  SaveChildren(AFiler, ANode);
}

void TKVXBaseControl::Draw(TGpGraphics* ACanvas) {
  // A view clipped away would draw nothing: a repaint of a small area skips the rest of the tree.
  if (!ACanvas->IsVisible(ToRectF(FBounds))) return;
  ACanvas->SaveClip();
  // Created right after SaveClip, so each saved clip is restored once, even when drawing throws.
  TScopeExit clipRestore([ACanvas] { ACanvas->RestoreClip(); });
  // The clip is intersected and not replaced, so a child is also cut off at the Bounds of all its
  // ancestors.
  ACanvas->IntersectClip(ToRectF(FBounds));
  DrawCore(ACanvas);
  DrawChildren(ACanvas);
}

void TKVXBaseControl::RefreshData() {
  if (FController != nullptr) FController->RefreshData(FBindings->Binder(), this);
}

// For example, "play" is built in, while an empty name and "id/custom:play" are not.
bool TKVXBaseControl::IsBuiltIn() const noexcept {
  return !FName.empty() && !std::u16string_view(FName).starts_with(KVXCustomIDPrefix);
}

bool TKVXBaseControl::IsChild(const TKVXBaseControl* AControl) const {
  for (const TKVXBaseControl* child : FChildren)
    if (child == AControl || child->IsChild(AControl)) return true;
  return false;
}

// Null means becoming a root, which is always possible. Refusing the view itself and its
// descendants keeps the tree free of cycles; in a cycle the climb to the root in Invalidate would
// never end.
bool TKVXBaseControl::CanBeParent(const TKVXBaseControl* AControl) const {
  if (AControl == nullptr) return true;
  return AControl != this && !IsChild(AControl);
}

TKVXBaseControl* TKVXBaseControl::GetControl(int32_t AIndex) const { return FChildren.Items(AIndex); }

// A match deep under the first child wins over a direct match in the second. An empty AName finds
// the first descendant without an ID.
TKVXBaseControl* TKVXBaseControl::GetControlByName(std::u16string_view AName) const {
  for (TKVXBaseControl* child : FChildren) {
    if (child->FName.size() == AName.size() && AnsiSameText(child->FName, AName)) return child;
    if (TKVXBaseControl* found = child->GetControlByName(AName)) return found;
  }
  return nullptr;
}

// For example, "a.b.SkinnedContainer" gives the segment "SkinnedContainer" and so the class
// TKVXSkinnedContainer; a name without a dot is used whole.
TClass TKVXBaseControl::GetControlClass(std::u16string_view AElementName) {
  const size_t dot = AElementName.rfind(u'.');
  const std::u16string_view segment = dot == std::u16string_view::npos ? AElementName : AElementName.substr(dot + 1);
  TClass result = GetClass(u"TKVX" + UnicodeString(segment));
  if (result == nullptr) throw EClassNotFound(Format(u"Class \"%s\" was not found", {UnicodeString(AElementName)}));
  // Other registered classes are turned away here, before Create treats the new object as a view.
  if (!result->InheritsFrom(TKVXBaseControl::StaticClass()))
    throw EInvalidCast(Format(u"Class \"%s\" is not valid class", {UnicodeString(AElementName)}));
  return result;
}

TClass TKVXBaseControl::GetControlClass(std::string_view AElementName) {
  return GetControlClass(UTF8ToString(AElementName));
}

std::string TKVXBaseControl::GetControlClass(TClass AClass) {
  const UnicodeString className = AClass->ClassName();
  if (!std::u16string_view(className).starts_with(u"TKVX"))
    throw EInvalidOperation(Format(u"The %s is incorrect class name", {className}));
  // Drops the four characters "TKVX" and adds the package prefix. The prefix ends in a dot, so the
  // lookup by last segment finds the same class again.
  return std::string(KVXControlsPackage) + UTF8Encode(className.substr(4));
}

// With a density of 1.5, 5 gives 7.5 and so 8, while 3 gives 4.5 and so 4.
int32_t TKVXBaseControl::ScaleByDensity(int32_t AValue) const {
  return static_cast<int32_t>(Round(static_cast<double>(AValue) * FSkinPackage->Details()->Density()));
}

void TKVXBaseControl::SetDescription(const UnicodeString& AValue) {
  if (AValue == FDescription) return;
  FDescription = AValue;
  Changed(vcDescription);
}

void TKVXBaseControl::SetEnabled(bool AValue) {
  if (AValue == FEnabled) return;
  FEnabled = AValue;
  Changed(vcState);
}

// "id/custom:mine" gives "mine"; a built-in name such as "play" comes back unchanged.
UnicodeString TKVXBaseControl::ID() const {
  if (std::u16string_view(FName).starts_with(KVXCustomIDPrefix)) return FName.substr(KVXCustomIDPrefix.size());
  return FName;
}

void TKVXBaseControl::SetID(const UnicodeString& AValue) {
  // This test comes first, so giving a built-in view the ID it already has does nothing and does
  // not raise.
  if (AValue == ID()) return;
  if (IsBuiltIn()) throw Exception(u"You cannot change an ID of built-in object");
  FName = UnicodeString(KVXCustomIDPrefix) + AValue;
  Changed(vcStructure);
}

TKVXBaseControl* TKVXBaseControl::Parent() const noexcept { return Cast<TKVXBaseControl>(Owner()); }

// Ownership and the children list are separate records of the same relation, and this method keeps
// them in step. The final report is vcStructure, which places nothing: the view keeps its Bounds
// until the new parent next runs CalculateChildren.
void TKVXBaseControl::SetParent(TKVXBaseControl* AValue) {
  TKVXBaseControl* previous = Parent();
  if (AValue == previous || !CanBeParent(AValue)) return;
  // The new parent's insertion check runs before the view leaves the old one.
  if (AValue != nullptr) AValue->ValidateInsert(this);
  // Out of the old parent's order first: told of the removal, it counts its children without it.
  const int32_t previousIndex = previous != nullptr ? previous->FChildren.Remove(this) : -1;
  try {
    // AValue differs from previous here, so when AValue is null, previous is assigned and can be
    // called.
    if (AValue != nullptr)
      AValue->InsertComponent(this);
    else
      previous->RemoveComponent(this);
  } catch (...) {
    // Puts the view back only if the old parent still owns it. Add appends, so Move has to restore
    // the position: with four children and the view at index 1, it comes back at index 3 and moves
    // to 1.
    if (previous != nullptr && Owner() == previous) {
      previous->FChildren.Add(this);
      previous->FChildren.Move(previous->FChildren.Count() - 1, previousIndex);
    }
    throw;
  }
  if (AValue != nullptr) AValue->FChildren.Add(this);
  Changed(vcStructure);
}

void TKVXBaseControl::SetVisible(bool AValue) {
  if (AValue == FVisible) return;
  FVisible = AValue;
  Changed(vcVisibility);
}

int32_t TKVXBaseControl::ZOrder() const {
  const TKVXBaseControl* parent = Parent();
  // The cast is needed only because the list holds non-const pointers; the view is not modified.
  return parent != nullptr ? parent->FChildren.IndexOf(const_cast<TKVXBaseControl*>(this)) : 0;
}

void TKVXBaseControl::SetZOrder(int32_t AValue) {
  TKVXBaseControl* parent = Parent();
  if (parent == nullptr) return;
  const int32_t current = ZOrder();
  if (AValue == current) return;
  // Checks the index before anything moves.
  parent->FChildren.Move(current, AValue);
  Changed(vcStructure);
}

// Edits to the place info and to drawables taken in by SetDrawable arrive here.
void TKVXBaseControl::HandleChange(TObject* /*ASender*/) { Changed(vcPlacement); }

// The root is looked up on each call, so nothing needs updating when a view moves to another tree.
void TKVXBaseControl::Invalidate(const TRect& R) {
  const TKVXBaseControl* root = this;
  while (const TKVXBaseControl* parent = root->Parent()) root = parent;
  if (root->FInvalidArea != nullptr) root->FInvalidArea->Add(R);
}

void TKVXBaseControl::NotifyInteract() {
  if (!IsDestroying() && FOnInteract) FOnInteract->Interact(this);
}

void TKVXBaseControl::SetAutoHidden(bool AValue) {
  if (AValue == FAutoHidden) return;
  FAutoHidden = AValue;
  Changed(vcVisibility);
}

void TKVXBaseControl::SetDrawable(TOwned<TKVXDrawable>& AField, TOwned<TKVXDrawable> AValue) {
  if (AValue.get() != AField.get()) {
    // The new drawable must be connected here, or its later edits would never reach HandleChange.
    if (AValue) AValue->SetOnChange(MethodOf<&TKVXBaseControl::HandleChange>(this));
    // The assignment frees the previous drawable, so pointers to it obtained earlier become
    // invalid.
    AField = std::move(AValue);
  }
  Changed(vcPlacement);
}

TOwned<TKVXDrawable> TKVXBaseControl::LoadDrawable(const TZRLXMLNode* ANode, std::string_view AName) const {
  return LoadDrawable(ANode, AName, ColorName(AName));
}

TOwned<TKVXDrawable> TKVXBaseControl::LoadDrawable(const TZRLXMLNode* ANode, std::string_view ATextureName,
                                                   std::string_view AColorName) const {
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  if (attributes->Contains(ATextureName)) {
    TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(FSkinPackage);
    texture->Load(ANode, ATextureName);
    return texture;
  }
  // Reached only without a texture attribute: a node that has both gives a texture, and saving
  // then writes only that one.
  if (attributes->Contains(AColorName)) {
    TOwned<TKVXColor> color = MakeOwned<TKVXColor>(FSkinPackage);
    color->Load(ANode, AColorName);
    return color;
  }
  return nullptr;
}

void TKVXBaseControl::SaveDrawable(TZRLXMLNode* ANode, std::string_view AName, bool ACheckForDefaults,
                                   const TKVXDrawable* ADrawable) const {
  SaveDrawable(ANode, AName, ACheckForDefaults, ADrawable, ColorName(AName));
}

// The drawable's class picks the attribute name, so LoadDrawable creates the same class when it
// reads the node back.
void TKVXBaseControl::SaveDrawable(TZRLXMLNode* ANode, std::string_view ATextureName, bool ACheckForDefaults,
                                   const TKVXDrawable* ADrawable, std::string_view AColorName) const {
  if (ADrawable == nullptr) return;
  if (Is<TKVXColor>(ADrawable))
    ADrawable->Save(ANode, AColorName, ACheckForDefaults);
  else if (Is<TKVXTexture>(ADrawable))
    ADrawable->Save(ANode, ATextureName, ACheckForDefaults);
  else
    throw ENotSupportedException(Format(u"The %s was not supported", {ADrawable->ClassName()}));
}

// ---- TKVXInvalidArea ------------------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXInvalidArea)

void TKVXInvalidArea::Add(const TRect& R) noexcept {
  if (R.IsEmpty()) return;
  // An empty area is replaced and not merged, since a union with the zero rectangle would stretch
  // it to the origin: adding (10, 10, 20, 20) would give (0, 0, 20, 20). Adding (30, 5, 40, 15)
  // next gives (10, 5, 40, 20).
  if (FBounds.IsEmpty()) {
    FBounds = R;
    return;
  }
  FBounds = TRect(std::min(FBounds.Left, R.Left), std::min(FBounds.Top, R.Top), std::max(FBounds.Right, R.Right),
                  std::max(FBounds.Bottom, R.Bottom));
}

void TKVXInvalidArea::Repaint(TKVXBaseControl* AView, TGpGraphics* ACanvas) {
  if (FBounds.IsEmpty()) return;
  const TRectF area = ToRectF(FBounds);
  ACanvas->SaveClip();
  TScopeExit clipRestore([ACanvas] { ACanvas->RestoreClip(); });
  ACanvas->IntersectClip(area);
  {
    // Without smoothing a fill takes whole pixels: the one a size larger covers every pixel of the
    // clip, and the clip keeps it off the rest.
    const TGpCompositingMode compositing = ACanvas->CompositingMode();
    const TGpSmoothingMode smoothing = ACanvas->SmoothingMode();
    // Restored at the end of this inner block, before the views draw, so they draw with the
    // canvas's own modes.
    TScopeExit modesRestore([&] {
      ACanvas->SetCompositingMode(compositing);
      ACanvas->SetSmoothingMode(smoothing);
    });
    // Blending a fully transparent colour over the old pixels would leave them as they are;
    // copying overwrites them.
    ACanvas->SetCompositingMode(cmSourceCopy);
    ACanvas->SetSmoothingMode(smNone);
    ACanvas->FillRectangle(TGpSolidBrush(TAlphaColor{0}),
                           TRectF{area.Left - 1, area.Top - 1, area.Right + 1, area.Bottom + 1});
  }
  AView->Draw(ACanvas);
  // Comes last, so if drawing throws, the area is kept for the next Repaint.
  Clear();
}

// ---- Loading and saving schemas -------------------------------------------------------------------

TOwned<TKVXBaseControl> LoadViewFromSchema(TKVXSkinFiler* AFiler, std::u16string_view AViewName,
                                           TKVXActivityController* AController, TKVXViewLayout& AViewLayout) {
  TOwned<TZRLXMLDocument> document = AFiler->LoadViewSchema(AViewName, AViewLayout);
  // The node belongs to the document, which therefore has to live until the view is loaded.
  const TZRLXMLNode* element = document->Nodes(0);
  if (element == nullptr)
    throw EReadError(Format(u"The view schema \"%s\" holds no view", {UnicodeString(AViewName)}));
  TOwned<TKVXBaseControl> view =
      TKVXBaseControl::Create(TKVXBaseControl::GetControlClass(element->NodeName()), AFiler->Skin(), AController);
  view->Load(AFiler, element);
  if (view->Name().empty()) view->SetName(UnicodeString(AViewName));
  return view;
}

TKVXBaseControl* LoadViewFromSchema(TKVXSkinFiler* AFiler, std::u16string_view AViewName,
                                    TKVXActivityController* AController, TKVXBaseControl* AParent,
                                    TKVXViewLayout& AViewLayout) {
  TOwned<TKVXBaseControl> view = LoadViewFromSchema(AFiler, AViewName, AController, AViewLayout);
  if (AParent == nullptr) return view.release();
  // The new root has no parent and AParent cannot be inside it, so SetParent either attaches it or
  // throws. Ownership is given up only afterwards, so a refused view is freed.
  view->SetParent(AParent);
  return view.release();
}

// The whole tree is written to a document in memory first, so an exception from Save reaches the
// caller before the filer is asked to store anything.
void SaveViewToSchema(TKVXSkinFiler* AFiler, std::u16string_view AViewName, TKVXBaseControl* AView) {
  if (AViewName.empty()) throw EInvalidArgument(u"ViewName is not specified");
  TOwned<TZRLXMLDocument> document = MakeOwned<TZRLXMLDocument>();
  AView->Save(AFiler, document->Add(TKVXBaseControl::GetControlClass(AView->ClassType())));
  AFiler->SaveViewSchema(AViewName, document.get(), AFiler->ViewLayout());
}

// ---- TKVXSkinnedControl ---------------------------------------------------------------------------

ZRL_IMPLEMENT_ENUM(TKVXAnimation, u"None", u"Fading", u"Ripple")

ZRL_IMPLEMENT_CLASS(TKVXSkinnedControl, IKVXMouseAction)

void TKVXSkinnedControl::PublishProperties(TClassPublisher<TKVXSkinnedControl>& P) {
  P.Property(u"Animation", &TKVXSkinnedControl::Animation, &TKVXSkinnedControl::SetAnimation)
      .Default(TKVXAnimation::Fading);
  P.Property(u"Skins", &TKVXSkinnedControl::Skins);
  P.Property(u"StateIndex", &TKVXSkinnedControl::StateIndex, &TKVXSkinnedControl::SetStateIndex).Stored(false);
}

TKVXSkinnedControl::TKVXSkinnedControl(TKVXSkin* ASkinPackage, TKVXActivityController* AController)
    : TKVXBaseControl(ASkinPackage, AController), FSkins(MakeOwned<TKVXDrawableList>(ASkinPackage)) {}

// SetStateIndex sets no upper limit, so the index is checked against the number of skins at each
// draw.
void TKVXSkinnedControl::DrawCore(TGpGraphics* ACanvas) {
  if (FStateIndex >= 0 && FStateIndex < FSkins->Count()) FSkins->GetItem(FStateIndex)->Draw(ACanvas, Bounds());
}

void TKVXSkinnedControl::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  const TZRLXMLAttributes* attributes = ANode->Attributes();
  if (HasOption(AFiler, TKVXStoringOption::AllOther)) {
    if (attributes->Contains("animation")) {
      // An ordinal the type does not have reads as the default.
      const int32_t value = attributes->GetValueAsInteger("animation", 1);
      // "2" gives Ripple and "7" gives Fading. Without "animation", a false "allow_animation"
      // gives None.
      SetAnimation(value >= 0 && value <= static_cast<int32_t>(TKVXAnimation::Ripple) ? static_cast<TKVXAnimation>(value)
                                                                                     : TKVXAnimation::Fading);
    } else {
      SetAnimation(attributes->GetValueAsBoolean("allow_animation", true) ? TKVXAnimation::Fading
                                                                            : TKVXAnimation::None);
    }
  }
  if (HasOption(AFiler, TKVXStoringOption::Drawables)) {
    // Without this, loading into a view that already has skins would append the new ones behind
    // the old.
    FSkins->Clear();
    // State indices have no gaps: the first index without a drawable ends the list.
    for (int32_t i = 0;; ++i) {
      TOwned<TKVXDrawable> skin = LoadDrawable(ANode, Numbered("skin", i), Numbered("background_color", i));
      if (!skin) break;
      FSkins->Add(std::move(skin));
    }
  }
}

void TKVXSkinnedControl::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  if (HasOption(AFiler, TKVXStoringOption::AllOther) && FAnimation != TKVXAnimation::Fading)
    ANode->Attributes()->SetValueAsInteger("animation", static_cast<int32_t>(FAnimation));
  // Each state needs its attribute, because LoadProperties stops at the first index that has none.
  if (HasOption(AFiler, TKVXStoringOption::Drawables))
    for (int32_t i = 0; i < FSkins->Count(); ++i)
      SaveDrawable(ANode, Numbered("skin", i), false, FSkins->GetItem(i), Numbered("background_color", i));
}

void TKVXSkinnedControl::MouseUp() {
  if (OnClick.Assigned()) OnClick(this);
}

void TKVXSkinnedControl::SetAnimation(TKVXAnimation AValue) { FAnimation = AValue; }

// Negative values are reduced before the comparison, so -5 on a view already at -1 reports
// nothing. The listener hears of the change before the designer does, and both find the new index
// in place.
void TKVXSkinnedControl::SetStateIndex(int32_t AValue) {
  if (AValue < 0) AValue = -1;
  if (AValue == FStateIndex) return;
  FStateIndex = AValue;
  NotifyInteract();
  Changed(vcState);
}

// ---- TKVXSkinnedSimpleControl ---------------------------------------------------------------------

ZRL_IMPLEMENT_CLASS(TKVXSkinnedSimpleControl)

void TKVXSkinnedSimpleControl::PublishProperties(TClassPublisher<TKVXSkinnedSimpleControl>& P) {
  // The cast picks the pointer overload of SetSkin, so assigning the property stores a copy.
  P.Property(u"Skin", &TKVXSkinnedSimpleControl::Skin,
             static_cast<void (TKVXSkinnedSimpleControl::*)(TKVXDrawable*)>(&TKVXSkinnedSimpleControl::SetSkin));
}

void TKVXSkinnedSimpleControl::DrawCore(TGpGraphics* ACanvas) {
  if (FSkin) FSkin->Draw(ACanvas, Bounds());
}

// The attribute names come from virtual methods, so a derived class can store its skin under other
// names without overriding this. When neither attribute is present, the current skin is removed.
void TKVXSkinnedSimpleControl::LoadProperties(TKVXSkinFiler* AFiler, const TZRLXMLNode* ANode) {
  inherited::LoadProperties(AFiler, ANode);
  if (HasOption(AFiler, TKVXStoringOption::Drawables))
    SetSkin(LoadDrawable(ANode, GetSkinAttributeName(), GetColorAttributeName()));
}

void TKVXSkinnedSimpleControl::SaveProperties(TKVXSkinFiler* AFiler, TZRLXMLNode* ANode) {
  inherited::SaveProperties(AFiler, ANode);
  if (HasOption(AFiler, TKVXStoringOption::Drawables))
    SaveDrawable(ANode, GetSkinAttributeName(), true, FSkin.get(), GetColorAttributeName());
}

void TKVXSkinnedSimpleControl::SetSkin(TOwned<TKVXDrawable> AValue) { SetDrawable(FSkin, std::move(AValue)); }

void TKVXSkinnedSimpleControl::SetSkin(TKVXDrawable* AValue) {
  // Assigning the current skin makes no copy, which would free the object the caller is holding;
  // it only reports a placement change.
  if (AValue == FSkin.get()) {
    Changed(vcPlacement);
    return;
  }
  SetDrawable(FSkin, AValue != nullptr ? AValue->Clone() : TOwned<TKVXDrawable>());
}

// Differs from its base only by its class, which gives it an element name of its own ending in
// "SkinnedContainer".
ZRL_IMPLEMENT_CLASS(TKVXSkinnedContainer)
