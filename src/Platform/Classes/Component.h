#pragma once
// TComponent: named objects in an ownership tree. An owner frees the components it owns; components
// that refer to each other across owners register free notifications so that each hears when the
// other goes (Notification with opRemove).

#include <functional>
#include <vector>

#include "Platform/Classes/CalloutList.h"
#include "Platform/Classes/Persistent.h"
#include "Platform/System/Interfaces.h"
#include "Platform/System/Sets.h"

enum TOperation : uint8_t { opInsert, opRemove };

enum TComponentStateItem : uint8_t {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

class TComponent : public TNoRefCount<TPersistent> {
  ZRL_CLASS(TComponent, TPersistent)
  ZRL_PUBLISHED(TComponent)

 public:
  // The class registry makes components with their owner.
  using FactorySignature = TFactorySignature<TComponent*>;

  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  // Tells the partners, frees the owned components (the last first) and leaves the owner, all
  // while the component is whole. Every step runs; Free raises the first error after.
  void BeforeDestruction() override;

  TComponent* Owner() const noexcept { return FOwner; }
  int32_t ComponentCount() const noexcept { return FComponents.Count(); }
  // Raises EListError for an index out of range.
  TComponent* Components(int32_t AIndex) const;
  // Position in the owner's list; -1 without an owner.
  int32_t ComponentIndex() const;
  void SetComponentIndex(int32_t AValue);
  // The owned component of that name (compared ignoring case), or nullptr.
  TComponent* FindComponent(const UnicodeString& AName) const;

  const UnicodeString& Name() const noexcept { return FName; }
  // Raises EComponentError for a name that is not an identifier or is taken within the owner.
  virtual void SetName(const UnicodeString& ANewName);
  intptr_t Tag() const noexcept { return FTag; }
  void SetTag(intptr_t AValue) noexcept { FTag = AValue; }
  TComponentState ComponentState() const noexcept { return FComponentState; }
  // A component's path is its name.
  UnicodeString GetNamePath() const override { return FName; }

  // AComponent joins this owner, leaving its old one first. This owner's ValidateInsert may refuse
  // it before anything moves; a component cannot join itself or one of the components it owns.
  // The owner hears of it through Notification(opInsert) once it is in the list.
  void InsertComponent(TComponent* AComponent);
  // The owner hears of it through Notification(opRemove) while it is still in the list.
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component, the last first. Errors of notifications and of the components'
  // destruction do not stop it; the first one is raised at the end.
  void DestroyComponents();
  // Marks this component and everything it owns as being destroyed.
  void Destroying();

  // Asks AComponent to tell this one when it goes, and the other way round. Each call is a link of
  // its own: RemoveFreeNotification takes back one, and the partners are told once while any is left.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

 protected:
  // Called for components inserted into or removed from the owner tree, and for free notifications.
  // The base forgets a removed partner and passes the call on to every owned component.
  virtual void Notification(TComponent* AComponent, TOperation AOperation);
  // Tells every free-notification partner that this component goes, which unhooks both sides. A
  // partner that raises is unhooked all the same and the others are still told; the first error is
  // passed on at the end.
  void RemoveFreeNotifications();
  virtual void ValidateRename(TComponent* AComponent, const UnicodeString& ACurName, const UnicodeString& ANewName);
  virtual void Loaded();
  void SetDesigning(bool AValue, bool ASetChildren = true);
  // Asked before AComponent joins this owner, while nothing has moved yet: raising refuses it and it
  // stays where it was. A component made with this owner is still a TComponent when it is asked
  // about; a check by class sees the real class through InsertComponent after construction.
  virtual void ValidateInsert(TComponent* /*AComponent*/) {}
  TPersistent* GetOwner() const override { return FOwner; }

  // The components a component stream holds after this one's properties, in their order (a menu's
  // items, an item's sub-items); none by default. A stream makes each again, when it is read, through
  // the class registry and CreateStreamedChild.
  virtual void GetChildren(const std::function<void(TComponent* AChild)>& /*AProc*/) {}
  // A new child of AClass, placed after the children made so far; nullptr refuses a class this
  // component holds no child of.
  virtual TComponent* CreateStreamedChild(TClass /*AClass*/) { return nullptr; }

 private:
  friend class TReader;  // marks the component as loading while it reads it, and makes its children
  friend class TWriter;  // asks for its children

  // The teardown of BeforeDestruction, and of the destructor for a component deleted without Free.
  void TearDown(TReleaseErrors& AErrors);
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  // Drops every link between this component and AComponent, on both sides.
  void ForgetPartner(TComponent* AComponent);
  void UpdateFreeNotificationState();

  TComponent* FOwner = nullptr;
  UnicodeString FName;
  intptr_t FTag = 0;
  TCalloutList<TComponent*, caWaitForNextWalk> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
};

// A link to a component it does not own, for the platform's own classes (the library's TZRLWeak
// links any object that can have links): nullptr once the component goes, which it hears through a
// free notification of a small watcher of its own. A field or a local; not copied.
class TComponentWatch final : public TComponent {
  ZRL_CLASS(TComponentWatch, TComponent)

 public:
  TComponentWatch() : TComponent(nullptr) {}
  TComponent* Watched() const noexcept { return FWatched; }
  void Watch(TComponent* AComponent);

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TComponent* FWatched = nullptr;
};

template <class T>
class TComponentLink {
 public:
  TComponentLink() = default;
  explicit TComponentLink(T* AComponent) { *this = AComponent; }
  TComponentLink(const TComponentLink&) = delete;
  TComponentLink& operator=(const TComponentLink&) = delete;
  TComponentLink& operator=(T* AComponent) {
    if (!FWatch && !AComponent) return *this;
    if (!FWatch) FWatch = MakeOwned<TComponentWatch>();
    FWatch->Watch(AComponent);
    return *this;
  }
  T* get() const noexcept { return FWatch ? static_cast<T*>(FWatch->Watched()) : nullptr; }
  operator T*() const noexcept { return get(); }
  T* operator->() const noexcept { return get(); }

 private:
  TOwned<TComponentWatch> FWatch;
};
