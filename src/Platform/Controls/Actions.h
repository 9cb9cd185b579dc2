#pragma once
// Actions: one command (caption, shortcut, state, what it does) shared by every control and menu
// item that shows it. A client holds an action link; the action tells its links of every change
// and each link copies the change into its client while the client still shows the action's old
// value (a client changed by hand keeps its own). Clicking a client executes the action.
//
// Action lists hold the actions of a form: their OnExecute and OnUpdate see every action first,
// and the form finds the actions' shortcuts through them. The application's idle step sends
// CM_ACTIONUPDATE to every visible, enabled form, which updates the actions of its components.

#include <cstdint>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Controls/Controls.h"
#include "Platform/System/Delegates.h"

class TBasicAction;
class TCustomAction;
class TActionList;
class TCustomImageList;
class TChangeLink;

// A key with its Shift, Ctrl and Alt (scShift, scCtrl, scAlt) in one number; 0 is none.
using TShortCut = uint16_t;

// ---- Links ----

// What a client holds of its action. The client owns the link; the action only lists it.
class TBasicActionLink : public TObject {
  ZRL_CLASS(TBasicActionLink, TObject)

 public:
  explicit TBasicActionLink(TObject* AClient);
  ~TBasicActionLink() override;
  void BeforeDestruction() override;

  TBasicAction* Action() const noexcept { return FAction; }
  virtual void SetAction(TBasicAction* AValue);
  // The action's Execute with AComponent as its ActionComponent meanwhile.
  virtual bool Execute(TComponent* AComponent = nullptr);
  virtual bool Update();
  // Runs when the action changed (the client takes its state again).
  TNotifyEvent OnChange;

 protected:
  friend class TBasicAction;
  virtual void Change();
  TObject* FClient;

 private:
  TBasicAction* FAction = nullptr;
};

// A link to a TCustomAction: the client follows each property while Is...Linked says so.
class TActionLink : public TBasicActionLink {
  ZRL_CLASS(TActionLink, TBasicActionLink)

 public:
  using TBasicActionLink::TBasicActionLink;

  virtual bool IsAutoCheckLinked() const;
  virtual bool IsCaptionLinked() const;
  virtual bool IsCheckedLinked() const;
  virtual bool IsEnabledLinked() const;
  virtual bool IsGroupIndexLinked() const;
  virtual bool IsHintLinked() const;
  virtual bool IsImageIndexLinked() const;
  virtual bool IsShortCutLinked() const;
  virtual bool IsVisibleLinked() const;
  virtual bool IsOnExecuteLinked() const;

 protected:
  friend class TCustomAction;
  // Called with the new value before the action takes it.
  virtual void SetAutoCheck(bool) {}
  virtual void SetCaption(const UnicodeString&) {}
  virtual void SetChecked(bool) {}
  virtual void SetEnabled(bool) {}
  virtual void SetGroupIndex(int32_t) {}
  virtual void SetHint(const UnicodeString&) {}
  virtual void SetImageIndex(int32_t) {}
  virtual void SetShortCut(TShortCut) {}
  virtual void SetVisible(bool) {}
  virtual void SetOnExecute(const TNotifyEvent&) {}
  // The action as a TCustomAction, or nullptr.
  TCustomAction* CustomAction() const;
};

// A control's link: caption, enabled, hint, visible and OnClick.
class TControlActionLink : public TActionLink {
  ZRL_CLASS(TControlActionLink, TActionLink)

 public:
  explicit TControlActionLink(TControl* AClient);
  TControl* Client() const noexcept { return static_cast<TControl*>(FClient); }

  bool IsCaptionLinked() const override;
  bool IsEnabledLinked() const override;
  bool IsHintLinked() const override;
  bool IsVisibleLinked() const override;
  bool IsOnExecuteLinked() const override;

 protected:
  void SetCaption(const UnicodeString& AValue) override;
  void SetEnabled(bool AValue) override;
  void SetHint(const UnicodeString& AValue) override;
  void SetVisible(bool AValue) override;
  void SetOnExecute(const TNotifyEvent& AValue) override;
};

// ---- Actions ----

class TBasicAction : public TComponent {
  ZRL_CLASS(TBasicAction, TComponent)
  ZRL_PUBLISHED(TBasicAction)

 public:
  explicit TBasicAction(TComponent* AOwner);
  ~TBasicAction() override;
  // Lets go of its links (their clients keep them, pointing at nothing).
  void BeforeDestruction() override;

  // OnExecute when assigned; false when nothing handled it.
  virtual bool Execute();
  // OnUpdate when assigned; false when nothing handled it.
  virtual bool Update();
  // The component whose click runs the action, while it runs.
  TComponent* ActionComponent() const noexcept { return FActionComponent; }
  void SetActionComponent(TComponent* AValue);

  void RegisterChanges(TBasicActionLink* AValue);
  void UnRegisterChanges(TBasicActionLink* AValue);

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;
  TNotifyEvent OnChange;

 protected:
  // OnChange, then every link's Change.
  virtual void Change();
  // Every link, in the order they came (links added meanwhile wait).
  template <class F>
  void ForEachLink(F&& ACall) {
    FClients.Walk(std::forward<F>(ACall));
  }
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TCalloutList<TBasicActionLink*, caWaitForNextWalk> FClients;
  TComponent* FActionComponent = nullptr;
};

// An action that belongs to an action list.
class TContainedAction : public TBasicAction {
  ZRL_CLASS(TContainedAction, TBasicAction)
  ZRL_PUBLISHED(TContainedAction)

 public:
  using TBasicAction::TBasicAction;
  void BeforeDestruction() override;

  // The list's OnExecute first; unhandled, the action's own.
  bool Execute() override;
  bool Update() override;
  TActionList* ActionList() const noexcept { return FActionList; }
  void SetActionList(TActionList* AValue);
  // Its place in the list; -1 outside one.
  int32_t Index() const;
  const UnicodeString& Category() const noexcept { return FCategory; }
  void SetCategory(const UnicodeString& AValue) { FCategory = AValue; }

 private:
  TActionList* FActionList = nullptr;
  UnicodeString FCategory;
};

class TCustomAction : public TContainedAction {
  ZRL_CLASS(TCustomAction, TContainedAction)
  ZRL_PUBLISHED(TCustomAction)

 public:
  explicit TCustomAction(TComponent* AOwner);

  // Updates first; a disabled action does nothing. AutoCheck toggles Checked (a checked action of
  // a group stays checked).
  bool Execute() override;
  // With no update handler and DisableIfNoHandler, the action is enabled exactly when something
  // would execute it.
  bool Update() override;

  bool AutoCheck() const noexcept { return FAutoCheck; }
  void SetAutoCheck(bool AValue);
  const UnicodeString& Caption() const noexcept { return FCaption; }
  void SetCaption(const UnicodeString& AValue);
  // Checking an action of a group (GroupIndex > 0) unchecks the others of its list's group.
  bool Checked() const noexcept { return FChecked; }
  void SetChecked(bool AValue);
  bool DisableIfNoHandler() const noexcept { return FDisableIfNoHandler; }
  void SetDisableIfNoHandler(bool AValue) noexcept { FDisableIfNoHandler = AValue; }
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool AValue);
  int32_t GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(int32_t AValue);
  const UnicodeString& Hint() const noexcept { return FHint; }
  void SetHint(const UnicodeString& AValue);
  int32_t ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int32_t AValue);
  TShortCut ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(TShortCut AValue);
  // Further keys that execute the action as its ShortCut does; menus show them after it.
  const std::vector<TShortCut>& SecondaryShortCuts() const noexcept { return FSecondaryShortCuts; }
  void SetSecondaryShortCuts(std::vector<TShortCut> AValue);
  // ShortCut or one of the SecondaryShortCuts (never 0).
  bool HasShortCut(TShortCut AShortCut) const noexcept;
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);
  // Setting OnExecute through here tells the links (their clients' OnClick follows).
  void SetOnExecute(const TNotifyEvent& AValue);

 private:
  template <class T, class S>
  void Propagate(T& AField, const T& AValue, S ASetter);

  UnicodeString FCaption;
  UnicodeString FHint;
  std::vector<TShortCut> FSecondaryShortCuts;
  int32_t FGroupIndex = 0;
  int32_t FImageIndex = -1;
  TShortCut FShortCut = 0;
  bool FAutoCheck = false;
  bool FChecked = false;
  bool FDisableIfNoHandler = true;
  bool FEnabled = true;
  bool FVisible = true;
};

class TAction : public TCustomAction {
  ZRL_CLASS(TAction, TCustomAction)

 public:
  using TCustomAction::TCustomAction;
};

// ---- Action lists ----

using TActionEvent = TMethod<void(TBasicAction* Action, bool& Handled)>;

class TActionList : public TComponent {
  ZRL_CLASS(TActionList, TComponent)
  ZRL_PUBLISHED(TActionList)

 public:
  explicit TActionList(TComponent* AOwner);
  ~TActionList() override;
  // Frees the actions it still holds, then lets go of its images.
  void BeforeDestruction() override;

  int32_t ActionCount() const noexcept { return FActions.Count(); }
  // Raises EListError for an index out of range.
  TContainedAction* Actions(int32_t AIndex) const;
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* AValue);

  // OnExecute or OnUpdate of the list; true when it handled the action.
  virtual bool ExecuteAction(TBasicAction* AAction);
  virtual bool UpdateAction(TBasicAction* AAction);
  // The first action with that shortcut (its ShortCut or a secondary one): updated, then executed
  // when enabled. True when it ran.
  virtual bool IsShortCut(TShortCut AShortCut);
  // Every action's Update.
  void UpdateActions();
  // Calls ACall(TContainedAction*) for every action, in order (actions added meanwhile wait).
  template <class F>
  void ForEachAction(F&& ACall) {
    FActions.Walk(std::forward<F>(ACall));
  }

  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  TNotifyEvent OnChange;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  friend class TContainedAction;
  void ImagesChanged(TObject* ASender);

  TCalloutList<TContainedAction*, caWaitForNextWalk> FActions;
  TCustomImageList* FImages = nullptr;
  TOwned<TChangeLink> FImageChangeLink;
};
