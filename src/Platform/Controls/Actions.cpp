/*
 * Carries one command's state and execution from an action to the clients that show it, and groups
 * actions into lists. A setter on the action passes the new value to its links, each link decides
 * whether its client still follows, and only then does the action store the value and announce the
 * change. Execution runs the other way: a link calls the action, which updates itself, offers the
 * event to its list and falls back on its own handler. Actions, links, lists and image lists refer
 * to one another by plain pointers, so the teardown code unhooks both sides before an object goes.
 */
#include "Platform/Controls/Actions.h"

#include <algorithm>

#include "Platform/Controls/ImageList.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Guards.h"
#include "Platform/System/Properties.h"

ZRL_IMPLEMENT_CLASS(TBasicActionLink)
ZRL_IMPLEMENT_CLASS(TActionLink)
ZRL_IMPLEMENT_CLASS(TControlActionLink)
ZRL_IMPLEMENT_CLASS(TBasicAction)
ZRL_IMPLEMENT_CLASS(TContainedAction)
ZRL_IMPLEMENT_CLASS(TCustomAction)
ZRL_IMPLEMENT_CLASS(TAction)
ZRL_IMPLEMENT_CLASS(TActionList)

// ==== TBasicActionLink ====

TBasicActionLink::TBasicActionLink(TObject* AClient) : FClient(AClient) {}

// BeforeDestruction normally has cleared FAction through SetAction by now; this only unhooks a
// link that still has an action, so that the action keeps no pointer to it.
TBasicActionLink::~TBasicActionLink() {
  if (FAction) FAction->UnRegisterChanges(this);
}

void TBasicActionLink::BeforeDestruction() {
  SetAction(nullptr);
  inherited::BeforeDestruction();
}

// Keeps both sides in step: a link with an action is listed in that action's FClients. The old
// action must drop the link before FAction is overwritten, since its address is known only from
// there.
void TBasicActionLink::SetAction(TBasicAction* AValue) {
  if (AValue == FAction) return;
  if (FAction) FAction->UnRegisterChanges(this);
  FAction = AValue;
  if (FAction) FAction->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* AComponent) {
  if (!FAction) return false;
  TBasicAction* action = FAction;
  action->SetActionComponent(AComponent);
  // The action may free the client, and with it this link: only the action is touched after.
  bool result = false;
  try {
    result = action->Execute();
  } catch (...) {
    // The component is cleared on failure too, so ActionComponent names a component only while the
    // action runs; the exception then goes on to the caller.
    action->SetActionComponent(nullptr);
    throw;
  }
  action->SetActionComponent(nullptr);
  return result;
}

bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

void TBasicActionLink::Change() {
  if (OnChange.Assigned()) OnChange(FAction);
}

// ==== TActionLink ====

TCustomAction* TActionLink::CustomAction() const { return Cast<TCustomAction>(Action()); }

// At this level a property counts as linked as soon as the action is a TCustomAction, because only
// that class has these properties. Descendants narrow the answer by comparing values.
bool TActionLink::IsAutoCheckLinked() const { return CustomAction() != nullptr; }
bool TActionLink::IsCaptionLinked() const { return CustomAction() != nullptr; }
bool TActionLink::IsCheckedLinked() const { return CustomAction() != nullptr; }
bool TActionLink::IsEnabledLinked() const { return CustomAction() != nullptr; }
bool TActionLink::IsGroupIndexLinked() const { return CustomAction() != nullptr; }
bool TActionLink::IsHintLinked() const { return CustomAction() != nullptr; }
bool TActionLink::IsImageIndexLinked() const { return CustomAction() != nullptr; }
bool TActionLink::IsShortCutLinked() const { return CustomAction() != nullptr; }
bool TActionLink::IsVisibleLinked() const { return CustomAction() != nullptr; }
// OnExecute is declared in TBasicAction, so an action of any class is enough here.
bool TActionLink::IsOnExecuteLinked() const { return Action() != nullptr; }

// ==== TControlActionLink ====

TControlActionLink::TControlActionLink(TControl* AClient) : TActionLink(AClient) {}

// The client follows while its caption equals the action's. With both at "Open", setting the
// action to "Save" changes the client too; a client renamed to "Load" keeps "Load". The inherited
// test must come first: it establishes that CustomAction() is not null before it is dereferenced.
// The overrides below work the same way.
bool TControlActionLink::IsCaptionLinked() const {
  return inherited::IsCaptionLinked() && Client()->Caption() == CustomAction()->Caption();
}

bool TControlActionLink::IsEnabledLinked() const {
  return inherited::IsEnabledLinked() && Client()->Enabled() == CustomAction()->Enabled();
}

bool TControlActionLink::IsHintLinked() const {
  return inherited::IsHintLinked() && Client()->Hint() == CustomAction()->Hint();
}

bool TControlActionLink::IsVisibleLinked() const {
  return inherited::IsVisibleLinked() && Client()->Visible() == CustomAction()->Visible();
}

// Compares the handlers themselves: a control whose OnClick was replaced by another handler no
// longer follows the action.
bool TControlActionLink::IsOnExecuteLinked() const {
  return inherited::IsOnExecuteLinked() && Client()->OnClick == Action()->OnExecute;
}

// Runs while the action still holds its old caption, which is what IsCaptionLinked compares with.
// The other setters below depend on the same order.
void TControlActionLink::SetCaption(const UnicodeString& AValue) {
  if (IsCaptionLinked()) Client()->SetCaption(AValue);
}

void TControlActionLink::SetEnabled(bool AValue) {
  if (IsEnabledLinked()) Client()->SetEnabled(AValue);
}

void TControlActionLink::SetHint(const UnicodeString& AValue) {
  if (IsHintLinked()) Client()->SetHint(AValue);
}

void TControlActionLink::SetVisible(bool AValue) {
  if (IsVisibleLinked()) Client()->SetVisible(AValue);
}

void TControlActionLink::SetOnExecute(const TNotifyEvent& AValue) {
  if (IsOnExecuteLinked()) Client()->OnClick = AValue;
}

// ==== TBasicAction ====

void TBasicAction::PublishProperties(TClassPublisher<TBasicAction>& P) {
  P.Event<TNotifyEvent>(u"OnExecute");
  P.Event<TNotifyEvent>(u"OnUpdate");
}

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

// Clears FAction directly instead of calling SetAction, which would remove links from FClients
// while this loop goes through it.
TBasicAction::~TBasicAction() {
  for (TBasicActionLink* link : FClients) link->FAction = nullptr;
}

void TBasicAction::BeforeDestruction() {
  TReleaseErrors errors;
  while (FClients.Count() > 0) {
    TBasicActionLink* link = FClients.Items(FClients.Count() - 1);
    errors.Run([link] { link->SetAction(nullptr); });
    // SetAction normally has unregistered the link already. Removing it here as well lets the loop
    // end even when an overridden SetAction leaves it in the list.
    FClients.Remove(link);
  }
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

bool TBasicAction::Execute() {
  if (!OnExecute.Assigned()) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate.Assigned()) return false;
  OnUpdate(this);
  return true;
}

// Asks for notice of the component's end while it is held, so that Notification can clear the
// pointer if the component is freed during the run.
void TBasicAction::SetActionComponent(TComponent* AValue) {
  if (FActionComponent == AValue) return;
  if (FActionComponent) RemoveFreeNotification(FActionComponent);
  FActionComponent = AValue;
  if (FActionComponent) FreeNotification(FActionComponent);
}

void TBasicAction::RegisterChanges(TBasicActionLink* AValue) {
  // A link is listed once however often it registers, so one change reaches it once.
  if (!FClients.Contains(AValue)) FClients.Add(AValue);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* AValue) { FClients.Remove(AValue); }

void TBasicAction::Change() {
  if (OnChange.Assigned()) OnChange(this);
  ForEachLink([](TBasicActionLink* ALink) { ALink->Change(); });
}

void TBasicAction::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation == opRemove && AComponent == FActionComponent) FActionComponent = nullptr;
}

// ==== TContainedAction ====

void TContainedAction::PublishProperties(TClassPublisher<TContainedAction>& P) {
  P.Property(u"Category", &TContainedAction::Category, &TContainedAction::SetCategory);
}

void TContainedAction::BeforeDestruction() {
  TReleaseErrors errors;
  // Leaves the list first, because the list's FActions holds a plain pointer to this action.
  errors.Run([this] { SetActionList(nullptr); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

bool TContainedAction::Execute() {
  // A true result from the list means its handler dealt with the action, and the action's own
  // OnExecute does not run.
  if (FActionList && FActionList->ExecuteAction(this)) return true;
  return inherited::Execute();
}

bool TContainedAction::Update() {
  if (FActionList && FActionList->UpdateAction(this)) return true;
  return inherited::Update();
}

// Moves the action between lists: it leaves the old one completely before FActionList changes,
// then is appended to the new one. Membership is held on both sides, so FActions must not be
// changed without FActionList.
void TContainedAction::SetActionList(TActionList* AValue) {
  if (FActionList == AValue) return;
  if (FActionList) {
    FActionList->FActions.Remove(this);
    FActionList->RemoveFreeNotification(this);
  }
  FActionList = AValue;
  if (FActionList) {
    FActionList->FActions.Add(this);
    FActionList->FreeNotification(this);
  }
}

int32_t TContainedAction::Index() const {
  return FActionList ? FActionList->FActions.IndexOf(const_cast<TContainedAction*>(this)) : -1;
}

// ==== TCustomAction ====

void TCustomAction::PublishProperties(TClassPublisher<TCustomAction>& P) {
  // Each Default here repeats the field's initial value in the class declaration, such as -1 for
  // ImageIndex; change the two together.
  P.Property(u"AutoCheck", &TCustomAction::AutoCheck, &TCustomAction::SetAutoCheck).Default(false);
  P.Property(u"Caption", &TCustomAction::Caption, &TCustomAction::SetCaption);
  P.Property(u"Checked", &TCustomAction::Checked, &TCustomAction::SetChecked).Default(false);
  P.Property(u"DisableIfNoHandler", &TCustomAction::DisableIfNoHandler, &TCustomAction::SetDisableIfNoHandler)
      .Default(true);
  P.Property(u"Enabled", &TCustomAction::Enabled, &TCustomAction::SetEnabled).Default(true);
  P.Property(u"GroupIndex", &TCustomAction::GroupIndex, &TCustomAction::SetGroupIndex).Default(0);
  P.Property(u"Hint", &TCustomAction::Hint, &TCustomAction::SetHint);
  P.Property(u"ImageIndex", &TCustomAction::ImageIndex, &TCustomAction::SetImageIndex).Default(-1);
  P.Property(u"ShortCut", &TCustomAction::ShortCut, &TCustomAction::SetShortCut).Default(TShortCut{0});
  P.Property(u"Visible", &TCustomAction::Visible, &TCustomAction::SetVisible).Default(true);
}

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

// Each link hears the new value while the action still holds the old one, so that a link can tell
// whether its client still follows; then the action takes it and tells of the change.
template <class T, class S>
void TCustomAction::Propagate(T& AField, const T& AValue, S ASetter) {
  if (AField == AValue) return;
  ForEachLink([&](TBasicActionLink* ALink) {
    // Links that are not a TActionLink have no property setters; they are skipped here and hear of
    // the change through Change below.
    if (auto* link = Cast<TActionLink>(ALink)) (link->*ASetter)(AValue);
  });
  // Storing the value before the walk would break the links' comparison: with the action already
  // at "Save", a client still at "Open" would look changed by hand and stop following.
  AField = AValue;
  Change();
}

void TCustomAction::SetAutoCheck(bool AValue) { Propagate(FAutoCheck, AValue, &TActionLink::SetAutoCheck); }
void TCustomAction::SetCaption(const UnicodeString& AValue) { Propagate(FCaption, AValue, &TActionLink::SetCaption); }
void TCustomAction::SetEnabled(bool AValue) { Propagate(FEnabled, AValue, &TActionLink::SetEnabled); }
void TCustomAction::SetGroupIndex(int32_t AValue) { Propagate(FGroupIndex, AValue, &TActionLink::SetGroupIndex); }
void TCustomAction::SetHint(const UnicodeString& AValue) { Propagate(FHint, AValue, &TActionLink::SetHint); }
void TCustomAction::SetImageIndex(int32_t AValue) { Propagate(FImageIndex, AValue, &TActionLink::SetImageIndex); }
void TCustomAction::SetShortCut(TShortCut AValue) { Propagate(FShortCut, AValue, &TActionLink::SetShortCut); }
void TCustomAction::SetVisible(bool AValue) { Propagate(FVisible, AValue, &TActionLink::SetVisible); }

void TCustomAction::SetSecondaryShortCuts(std::vector<TShortCut> AValue) {
  if (FSecondaryShortCuts == AValue) return;
  FSecondaryShortCuts = std::move(AValue);
  // Links have no setter for secondary shortcuts, so clients learn of them only through the
  // general change notice.
  Change();
}

bool TCustomAction::HasShortCut(TShortCut AShortCut) const noexcept {
  // 0 stands for no shortcut; without this test it would match every action whose ShortCut is
  // unset.
  if (AShortCut == 0) return false;
  return FShortCut == AShortCut ||
         std::find(FSecondaryShortCuts.begin(), FSecondaryShortCuts.end(), AShortCut) != FSecondaryShortCuts.end();
}

// Checks this action first and then unchecks the rest of its group, so for a moment two can be
// checked. With A checked in group 2, checking B sets B and then calls A's SetChecked(false),
// which stops at the !AValue test and does not walk the list again. Unchecking an action checks no
// other.
void TCustomAction::SetChecked(bool AValue) {
  if (FChecked == AValue) return;
  Propagate(FChecked, AValue, &TActionLink::SetChecked);
  if (!AValue || FGroupIndex <= 0 || !ActionList()) return;
  ActionList()->ForEachAction([this](TContainedAction* AAction) {
    auto* other = Cast<TCustomAction>(AAction);
    if (other && other != this && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
  });
}

void TCustomAction::SetOnExecute(const TNotifyEvent& AValue) {
  if (OnExecute == AValue) return;
  // Same order as Propagate: links compare their client's OnClick with the old OnExecute, so it is
  // assigned only after the walk.
  ForEachLink([&](TBasicActionLink* ALink) {
    if (auto* link = Cast<TActionLink>(ALink)) link->SetOnExecute(AValue);
  });
  OnExecute = AValue;
  Change();
}

bool TCustomAction::Execute() {
  // Refreshes Enabled before it is tested, so the decision does not rest on the state of an
  // earlier update.
  Update();
  if (!FEnabled) return false;
  // Toggles before the handlers run, so they see the new state. In group 0 a checked action
  // becomes unchecked; in group 3 it stays checked, and an unchecked one becomes checked.
  if (FAutoCheck && (!FChecked || FGroupIndex == 0)) SetChecked(!FChecked);
  return inherited::Execute();
}

bool TCustomAction::Update() {
  if (inherited::Update()) return true;
  // Reached only when neither the list nor the action handled the update; a handler that did
  // decides Enabled itself. Otherwise a value set by hand lasts until the next update: with
  // OnExecute assigned, SetEnabled(false) is turned back to true here.
  if (FDisableIfNoHandler)
    SetEnabled(OnExecute.Assigned() || (ActionList() && ActionList()->OnExecute.Assigned()));
  return false;
}

// ==== TActionList ====

void TActionList::PublishProperties(TClassPublisher<TActionList>& P) {
  P.Property(u"Images", &TActionList::Images, &TActionList::SetImages);
  P.Event<TActionEvent>(u"OnExecute");
  P.Event<TActionEvent>(u"OnUpdate");
  P.Event<TNotifyEvent>(u"OnChange");
}

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner), FImageChangeLink(MakeOwned<TChangeLink>()) {
  FImageChangeLink->OnChange = MethodOf<&TActionList::ImagesChanged>(this);
}

TActionList::~TActionList() = default;

void TActionList::BeforeDestruction() {
  TReleaseErrors errors;
  while (FActions.Count() > 0) {
    TContainedAction* action = FActions.Items(FActions.Count() - 1);
    errors.Run([action] { Free(action); });
    // An action normally takes itself off the list while it is freed. This removes one that is
    // still last, so the loop ends; the pointer is only compared, as the object may be gone.
    if (FActions.Count() > 0 && FActions.Items(FActions.Count() - 1) == action) FActions.Remove(action);
  }
  errors.Run([this] { SetImages(nullptr); });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

TContainedAction* TActionList::Actions(int32_t AIndex) const { return FActions.Items(AIndex); }

void TActionList::SetImages(TCustomImageList* AValue) {
  if (FImages == AValue) return;
  if (FImages) {
    FImages->UnRegisterChanges(FImageChangeLink.get());
    RemoveFreeNotification(FImages);
  }
  FImages = AValue;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink.get());
    FreeNotification(FImages);
  }
  // Runs for nullptr as well, so OnChange also reports that the images were taken away.
  ImagesChanged(FImages);
}

void TActionList::ImagesChanged(TObject*) {
  if (OnChange.Assigned()) OnChange(this);
}

bool TActionList::ExecuteAction(TBasicAction* AAction) {
  // Starts as false, so without a handler, or with one that leaves the flag alone, the action goes
  // on to its own event.
  bool handled = false;
  if (OnExecute.Assigned()) OnExecute(AAction, handled);
  return handled;
}

bool TActionList::UpdateAction(TBasicAction* AAction) {
  bool handled = false;
  if (OnUpdate.Assigned()) OnUpdate(AAction, handled);
  return handled;
}

bool TActionList::IsShortCut(TShortCut AShortCut) {
  if (AShortCut == 0) return false;
  const int32_t index = FActions.IndexOfIf([&](TContainedAction* AAction) {
    auto* action = Cast<TCustomAction>(AAction);
    return action && action->HasShortCut(AShortCut);
  });
  if (index < 0) return false;
  // Only the first match is tried. If it is disabled the result is false, even when a later action
  // has the same shortcut and is enabled.
  return FActions.Items(index)->Execute();
}

void TActionList::UpdateActions() {
  ForEachAction([](TContainedAction* AAction) { AAction->Update(); });
}

void TActionList::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FImages) {
    // Clears the pointer directly: SetImages would call into the image list, which is being
    // removed.
    FImages = nullptr;
    ImagesChanged(nullptr);
  }
  // Takes out an action that is removed while still listed. One that has already left has another
  // ActionList() and is passed over.
  if (auto* action = Cast<TContainedAction>(AComponent); action && action->ActionList() == this)
    action->SetActionList(nullptr);
}
