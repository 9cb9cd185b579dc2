#pragma once
// Styles: the resources one control draws with (colours, fonts, integers, margins, textures), each
// under an index of its kind with a default ID such as "Labels.Colors.Text". A style class publishes
// them as indexed properties and sets their defaults in InitializeResources. The style finds the
// masters of its resources in a chain of resource collections and tells its owner (the control) once
// when anything it draws with has changed.

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>

#include "Platform/Classes/Persistent.h"
#include "Platform/System/Interfaces.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/UI/ZRL.UI.ResourceCollections.h"
#include "ZRL/UI/ZRL.UI.Resources.h"

using TZRLResourceEnumProc = std::function<void(TZRLResource* AResource)>;

// The resources of one kind by index, owned, made on first use with the map's owner as theirs.
template <class T>
class TZRLStyleMap : public TObject {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TZRLStyleMap)

 public:
  explicit TZRLStyleMap(TPersistent* AOwner) : FOwner(AOwner) {}
  ~TZRLStyleMap() override = default;
  void BeforeDestruction() override {
    TReleaseErrors errors;
    errors.Run([this] { Clear(); });
    errors.Finish([this] { inherited::BeforeDestruction(); });
  }

  T* GetOrCreate(int32_t Index) {
    auto found = FItems.find(Index);
    if (found != FItems.end()) return found->second.get();
    TOwned<T> resource = MakeOwned<T>(FOwner);
    T* result = resource.get();
    FItems.emplace(Index, std::move(resource));
    return result;
  }
  // Empty first, then a resource for every index of the source, assigned from the source's.
  void Assign(TZRLStyleMap* ASource) {
    Clear();
    for (const auto& [index, resource] : ASource->FItems) GetOrCreate(index)->Assign(resource.get());
  }
  // Frees every resource.
  void Clear() {
    while (!FItems.empty()) {
      auto last = std::prev(FItems.end());
      TOwned<T> resource = std::move(last->second);
      FItems.erase(last);
      resource.Free();
    }
  }
  int32_t Count() const noexcept { return static_cast<int32_t>(FItems.size()); }
  // In index order. Callees may make resources (entries only join a map while it is in use), not
  // free them.
  void EnumResources(const TZRLResourceEnumProc& AEnumProc) {
    for (auto& [index, resource] : FItems) AEnumProc(resource.get());
  }
  // Every resource resolves its master again.
  void ResourceChanged(TZRLResource* AResource) {
    EnumResources([AResource](TZRLResource* R) { R->ResourceChanged(AResource, nullptr); });
  }
  void SetTargetDPI(int32_t AValue) {
    EnumResources([AValue](TZRLResource* R) { R->SetTargetDPI(AValue); });
  }

 private:
  TPersistent* FOwner;
  std::map<int32_t, TOwned<T>> FItems;
};

class TZRLStyleColorsMap : public TZRLStyleMap<TZRLResourceColor> {
  ZRL_CLASS(TZRLStyleColorsMap, TZRLStyleMap<TZRLResourceColor>)
 public:
  using TZRLStyleMap::TZRLStyleMap;
};

class TZRLStyleFontsMap : public TZRLStyleMap<TZRLResourceFont> {
  ZRL_CLASS(TZRLStyleFontsMap, TZRLStyleMap<TZRLResourceFont>)
 public:
  using TZRLStyleMap::TZRLStyleMap;
};

class TZRLStyle : public TZRLLockablePersistent,
                  public virtual IZRLResourceProvider,
                  public virtual IZRLResourceCollectionSetter,
                  public virtual IZRLResourceCollection,
                  public virtual IZRLResourceChangeListener,
                  public virtual IZRLColorSchema,
                  public virtual IZRLObjectRemoveNotify {
  ZRL_CLASS(TZRLStyle, TZRLLockablePersistent)
  ZRL_PUBLISHED(TZRLStyle)

 public:
  using FactorySignature = TFactorySignature<TPersistent*>;

  explicit TZRLStyle(TPersistent* AOwner);
  ~TZRLStyle() override;
  // Joins the root collection's listeners, then sets up the resources inside an update that is
  // dropped, so a new style tells nobody.
  void AfterConstruction() override;
  // Holds every notification back, leaves the collections' listeners and frees the resources.
  void BeforeDestruction() override;

  // Inside an update, DoReset: every resource as right after construction.
  void Reset();
  // Every resource resolves its master again.
  void Refresh();
  // Refresh of every published property of AObject that holds a style (components and nil values
  // skipped; no descent into other objects).
  static void Refresh(TObject* AObject);
  // Inside an update, to every resource that takes a colour schema.
  void ApplyColorSchema(TZRLColorSchema AValue) override;
  // Colours, fonts, integers, margins, textures.
  virtual void EnumResources(const TZRLResourceEnumProc& AEnumProc);
  // The lookup of the style's resources: Collection, else the owner's collection, else the root;
  // only the first one found is asked.
  TObject* GetResource(std::u16string_view ID, TZRLResourceClass AResourceClass, TObject* ASender) override;

  // The collection searched first; nil by default.
  TZRLCustomResourceCollection* Collection() const noexcept { return FCollection; }
  TZRLCustomResourceCollection* GetCollection() override { return FCollection; }
  // Leaves the old collection's listeners, joins the new one's and resolves every resource again.
  void SetCollection(TZRLCustomResourceCollection* AValue) override;
  // A resource of this style changed: one change of the style; anything else: every resource
  // resolves again inside an update.
  void ResourceChanged(TObject* Sender, TZRLResource* AResource) override;
  // The collection that goes is let go.
  void Removing(TObject* AObject) override;

  TPersistent* Owner() const noexcept { return FOwner; }
  int32_t TargetDPI() const noexcept { return FTargetDPI; }
  virtual void SetTargetDPI(int32_t AValue);

  TZRLStyleColorsMap* Colors() const noexcept { return FColors.get(); }
  TZRLStyleFontsMap* Fonts() const noexcept { return FFonts.get(); }
  TZRLStyleMap<TZRLResourceInteger>* Integers() const noexcept { return FIntegers.get(); }
  TZRLStyleMap<TZRLResourceMargins>* Margins() const noexcept { return FMargins.get(); }
  TZRLStyleMap<TZRLResourceTexture>* Textures() const noexcept { return FTextures.get(); }

 protected:
  // From another style: its collection, its resources, this style's target DPI applied to them.
  void DoAssign(TPersistent* ASource) override;
  // The owner hears ResourceChanged(Self, nil), inside an update that is dropped after.
  void DoChanged(TZRLPersistentChanges AChanges) override;

  virtual void AssignResources(TZRLStyle* ASource);
  virtual void DoReset();
  virtual void DoResourceChanged(TZRLResource* AResource);
  virtual void DoSetTargetDPI(int32_t AValue);
  // Where a style class sets the default IDs and values of its resources.
  virtual void InitializeResources() {}
  // A 96-DPI pixel value at the target DPI.
  int32_t ScaleValue(int32_t AValue) const;

  // The accessors of a style class's indexed resource properties: the resource exists from its
  // first use, a written one is assigned in, and it is stored while it is not default.
  TZRLResourceColor* GetColor(int32_t AIndex) { return FColors->GetOrCreate(AIndex); }
  void SetColor(int32_t AIndex, TZRLResourceColor* AValue) { GetColor(AIndex)->Assign(AValue); }
  bool IsColorStored(int32_t AIndex) { return !GetColor(AIndex)->IsDefault(); }
  TZRLResourceFont* GetFont(int32_t AIndex) { return FFonts->GetOrCreate(AIndex); }
  void SetFont(int32_t AIndex, TZRLResourceFont* AValue) { GetFont(AIndex)->Assign(AValue); }
  bool IsFontStored(int32_t AIndex) { return !GetFont(AIndex)->IsDefault(); }
  TZRLResourceInteger* GetInteger(int32_t AIndex) { return FIntegers->GetOrCreate(AIndex); }
  void SetInteger(int32_t AIndex, TZRLResourceInteger* AValue) { GetInteger(AIndex)->Assign(AValue); }
  bool IsIntegerStored(int32_t AIndex) { return !GetInteger(AIndex)->IsDefault(); }
  TZRLResourceMargins* GetMargins(int32_t AIndex) { return FMargins->GetOrCreate(AIndex); }
  void SetMargins(int32_t AIndex, TZRLResourceMargins* AValue) { GetMargins(AIndex)->Assign(AValue); }
  bool IsMarginsStored(int32_t AIndex) { return !GetMargins(AIndex)->IsDefault(); }
  TZRLResourceTexture* GetTexture(int32_t AIndex) { return FTextures->GetOrCreate(AIndex); }
  void SetTexture(int32_t AIndex, TZRLResourceTexture* AValue) { GetTexture(AIndex)->Assign(AValue); }
  bool IsTextureStored(int32_t AIndex) { return !GetTexture(AIndex)->IsDefault(); }

 private:
  TZRLCustomResourceCollection* FCollection = nullptr;
  TOwned<TZRLStyleColorsMap> FColors;
  TOwned<TZRLStyleFontsMap> FFonts;
  TOwned<TZRLStyleMap<TZRLResourceInteger>> FIntegers;
  TOwned<TZRLStyleMap<TZRLResourceMargins>> FMargins;
  TPersistent* FOwner;
  int32_t FTargetDPI = 96;
  TOwned<TZRLStyleMap<TZRLResourceTexture>> FTextures;
  IRef<TZRLResourceListenerLink> FLink;

  IRef<IZRLResourceChangeListener> Link() const;
};
