#pragma once
// TZRLObjectList<T>: a list of objects that can own (free) its items.

#include <utility>

#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Classes.Collections.List.h"

// A list of objects that frees the items leaving it with cnRemoved when it owns them (after OnNotify
// has seen them); extracted items go to the caller unfreed.
template <class T>
  requires(!CountedClass<T>)
class TZRLObjectList : public TZRLList<T*> {
 public:
  using inherited = TZRLList<T*>;
  ZRL_TEMPLATE_CLASS(TZRLObjectList)

 public:
  explicit TZRLObjectList(bool AOwnsObjects = true) : TZRLObjectList(nullptr, AOwnsObjects) {}
  explicit TZRLObjectList(IRef<IComparer<T*>> AComparer, bool AOwnsObjects = true)
      : inherited(std::move(AComparer)), FOwnsObjects(AOwnsObjects) {
    UpdateNotificationFlag();
  }
  // Freed without Free (a list held by value): the objects still owned go too, without notifications.
  ~TZRLObjectList() override {
    if (FOwnsObjects)
      for (T* item : *this) try {
          ::Free(item);
        } catch (...) {
          ReportTeardownError();
        }
  }

  bool OwnsObjects() const noexcept { return FOwnsObjects; }
  void SetOwnsObjects(bool AValue) {
    FOwnsObjects = AValue;
    UpdateNotificationFlag();
  }

 protected:
  void Notify(T* const& AItem, TCollectionNotification AAction) override {
    inherited::Notify(AItem, AAction);
    if (FOwnsObjects && AAction == cnRemoved) ::Free(AItem);
  }
  void UpdateNotificationFlag() override {
    inherited::UpdateNotificationFlag();
    if (FOwnsObjects) this->SetNotifications(true);
  }

 private:
  bool FOwnsObjects;
};
