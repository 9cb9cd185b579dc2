/*
 * Frees the objects an owning list drops: the base list reports each removal to Notify, which runs
 * the handler before Release.
 */
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"

#include "Platform/System/Exceptions.h"

ZRL_IMPLEMENT_CLASS_NAMED(TZRLObjectList<TObject>, "TZRLObjectList<TObject>")

TZRLObjectList<TObject>::TZRLObjectList(IRef<IComparer<TObject*>> AComparer, bool AOwnsObjects)
    : inherited(std::move(AComparer)), FOwnsObjects(AOwnsObjects) {
  UpdateNotificationFlag();
}

TZRLObjectList<TObject>::~TZRLObjectList() {
  if (FOwnsObjects)
    for (TObject* item : *this) try {
        ::Free(item);
      } catch (...) {
        // Caught per item, so one failure neither leaves the destructor, which would terminate the
        // program, nor stops the remaining frees.
        ReportTeardownError();
      }
}

void TZRLObjectList<TObject>::SetOwnsObjects(bool AValue) {
  FOwnsObjects = AValue;
  UpdateNotificationFlag();
}

void TZRLObjectList<TObject>::Notify(TObject* const& AItem, TCollectionNotification AAction) {
  inherited::Notify(AItem, AAction);
  Release(AItem, AAction);
}

void TZRLObjectList<TObject>::UpdateNotificationFlag() {
  inherited::UpdateNotificationFlag();
  // Without the flag the base list skips Notify, and removed objects would leak when no handler is
  // set.
  if (FOwnsObjects) SetNotifications(true);
}

void TZRLObjectList<TObject>::Release(TObject* AItem, TCollectionNotification AAction) {
  if (FOwnsObjects && AAction == cnRemoved) ::Free(AItem);
}
