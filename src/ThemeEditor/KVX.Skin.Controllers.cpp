/*
 * Feeds preview views with sample data along two paths. On the first, a view joins a named binder,
 * and that binder's controller pushes text, a picture and a click handler into it, at joining and
 * again after each change. On the second, a Boolean expression is compiled into a link, and
 * SetState evaluates the links again to set highlight or visibility. The activity controller owns
 * binders, controllers and links, while views are only referenced. Controllers hold plain pointers
 * to their binders, so they must be destroyed first, and the first call that makes a binder's
 * controller fixes its class.
 */
#include "ThemeEditor/KVX.Skin.Controllers.h"

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/NumberText.h"
#include "ThemeEditor/KVX.Skin.Controls.Images.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.Placement.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"

ZRL_IMPLEMENT_CLASS(TKVXBinder)
ZRL_IMPLEMENT_CLASS(TKVXController)
ZRL_IMPLEMENT_CLASS(TKVXControllerAlbumArt)
ZRL_IMPLEMENT_CLASS(TKVXControllerTrackInfo)
ZRL_IMPLEMENT_CLASS(TKVXControllerTrackInfoFactory)
ZRL_IMPLEMENT_CLASS(TKVXBindingLink)
ZRL_IMPLEMENT_CLASS(TKVXBindingLinkExpressionVariable)
ZRL_IMPLEMENT_CLASS(TKVXBindingLinkExpressionCompiler)
ZRL_IMPLEMENT_CLASS(TKVXBindingLinkExpressionFactory)
ZRL_IMPLEMENT_CLASS(TKVXActivityController)

// ---- Binders ------------------------------------------------------------------------------------

void TKVXBinder::Add(TKVXBaseControl* AView) {
  FClients.Add(AView);
  // With no controller yet the view just waits in the list; SetController fills it when one
  // arrives.
  if (FController != nullptr) FController->Register(AView);
}

void TKVXBinder::Remove(TKVXBaseControl* AView) {
  const int32_t index = FClients.IndexOf(AView);
  if (index >= 0) FClients.Delete(index);
  if (FController != nullptr) FController->Unregister(AView);
}

void TKVXBinder::Clear() {
  // The views are unregistered while the list still holds them; after FClients.Clear nothing could
  // reach their click handlers.
  if (FController != nullptr) FClients.Walk([this](TKVXBaseControl* AView) { FController->Unregister(AView); });
  FClients.Clear();
}

void TKVXBinder::SetController(TKVXController* AController) {
  if (AController == FController) return;
  // The old controller must let go before the new one registers. Unregister empties a control's
  // OnClick, so the other order would wipe the handler the new controller had just set.
  if (FController != nullptr) FClients.Walk([this](TKVXBaseControl* AView) { FController->Unregister(AView); });
  FController = AController;
  if (FController != nullptr) FClients.Walk([this](TKVXBaseControl* AView) { FController->Register(AView); });
}

// ---- Controllers --------------------------------------------------------------------------------

TKVXController::TKVXController(TKVXActivityController* AActivityController, const UnicodeString& AID)
    : FBinder(AActivityController->GetBinder(AID)), FController(AActivityController) {}

void TKVXController::AfterConstruction() {
  inherited::AfterConstruction();
  try {
    // Done here and not in the constructor because registering calls the virtual ApplyToView:
    // during base construction a derived override, such as the album art one, would not run.
    FBinder->SetController(this);
  } catch (...) {
    // The object is deleted without its release: the binder must not keep it.
    if (FBinder->Controller() == this) FBinder->SetController(nullptr);
    throw;
  }
}

void TKVXController::BeforeDestruction() {
  TReleaseErrors errors;
  errors.Run([this] {
    // Another controller may have taken the binder over through SetController; in that case its
    // registration must stay.
    if (FBinder->Controller() == this) FBinder->SetController(nullptr);
  });
  errors.Finish([this] { inherited::BeforeDestruction(); });
}

void TKVXController::ApplyToView(TKVXBaseControl* AView) {
  // Without a handler the control's OnClick is left as it is. With one, the control calls DoClick
  // on this object, not the handler itself, so a later handler takes effect through the same hook.
  if (FOnClick.Assigned())
    if (auto* control = Cast<TKVXSkinnedControl>(AView)) control->OnClick = MethodOf<&TKVXController::DoClick>(this);
  // The text is pushed even when none was set, so a label or edit that joins the binder loses the
  // sample text it had.
  TKVXActivityController::SetText(AView, {}, FText);
}

void TKVXController::Unregister(TKVXBaseControl* AView) {
  // OnClick points into this controller and must not outlive it. The text already shown stays in
  // the view.
  if (auto* control = Cast<TKVXSkinnedControl>(AView)) control->OnClick = {};
}

void TKVXController::SetClickHandler(const TNotifyEvent& AEvent) {
  FOnClick = AEvent;
  // This runs the whole of ApplyToView, so the stored text is written again too and replaces
  // whatever an edit holds by then.
  ApplyToClients();
}

void TKVXController::SetText(const UnicodeString& AValue) {
  FText = AValue;
  ApplyToClients();
}

void TKVXController::ApplyToClients() {
  FBinder->WalkClients([this](TKVXBaseControl* AView) { ApplyToView(AView); });
}

void TKVXController::DoClick(TObject* /*ASender*/) {
  // Setting an empty handler later does not detach DoClick from the views, so a click can arrive
  // with nothing to call.
  if (FOnClick.Assigned()) FOnClick(FController);
}

void TKVXControllerAlbumArt::ApplyToView(TKVXBaseControl* AView) {
  inherited::ApplyToView(AView);
  if (auto* display = Cast<TKVXSkinnedCustomImageDisplay>(AView)) display->SetDemoImageRef(FAlbumArtRef.get());
}

void TKVXControllerAlbumArt::SetAlbumArt(TKVXSmartImage* AValueRef) {
  // The comparison is by pointer: passing the same picture object after changing its contents does
  // not fill the views again.
  if (AValueRef == FAlbumArtRef.get()) return;
  FAlbumArtRef = AValueRef;
  ApplyToClients();
}

void TKVXControllerTrackInfo::ApplyToView(TKVXBaseControl* AView) {
  // The base class goes first: it writes the stored text into the label, and the evaluated
  // template then replaces it. An edit in the same binder keeps the stored text.
  inherited::ApplyToView(AView);
  if (auto* label = Cast<TKVXSkinnedLabel>(AView)) {
    TWQBFileInfoFormatStringContext context(TWQBFileInfoPreview::Instance(), 1, u"");
    label->SetDemoText(VarToStr(TKVXControllerTrackInfoFactory::Instance()->Evaluate(label->Text(), &context)), true);
  }
}

// ---- The track-information language of the previews ---------------------------------------------

namespace {
// Returns a reference to the pointer, so that Instance can fill it and FreeInstance can reset it.
TKVXControllerTrackInfoFactory*& SharedTrackInfoFactory() {
  static TKVXControllerTrackInfoFactory* factory = nullptr;
  return factory;
}
}  // namespace

TKVXControllerTrackInfoFactory* TKVXControllerTrackInfoFactory::Instance() {
  TKVXControllerTrackInfoFactory*& factory = SharedTrackInfoFactory();
  if (!factory) factory = MakeOwned<TKVXControllerTrackInfoFactory>().release();  // the shared one, freed at the end
  return factory;
}

// The pointer is null afterwards, so a later call of Instance makes a new factory instead of
// returning a freed one.
void TKVXControllerTrackInfoFactory::FreeInstance() { FreeAndNil(SharedTrackInfoFactory()); }

void TKVXControllerTrackInfoFactory::RegisterFunctions() {
  inherited::RegisterFunctions();
  RegisterMacro(u"Playlist", 10,
                TZRLFormatStringMacroProc::FromCallable([](TObject*) -> UnicodeString { return u"Playlist Title"; }));
}

// ---- Links and their language -------------------------------------------------------------------

TKVXBindingLink::TKVXBindingLink(TOwned<TZRLExpression> AExpression, int32_t ALinkType, TKVXBaseControl* AView)
    : FExpression(std::move(AExpression)), FLinkType(ALinkType), FView(AView) {}

TKVXBindingLinkExpressionVariable::TKVXBindingLinkExpressionVariable(TKVXBindingLinkExpressionFactory* AOwner,
                                                                     const UnicodeString& AName)
    : TZRLExpressionFunctionInfo(
          AName, 0, false,
          TZRLExpressionEvalProc::FromCallable([AOwner, AName](TObject*, TZRLExpressionElements*) -> Variant {
            // The state is looked up at each evaluation, not at compile time, so a link compiled
            // once follows every later SetState.
            return AOwner->Owner()->GetState(AName);
          }),
          0),
      FOwner(AOwner) {}

namespace {
// The spaces of every compiler, then the characters that stand alone.
constexpr std::u16string_view kLinkDelimiters(u" \r\n\t\0!()", 8);
}  // namespace

// The delimiter set is given with its length, 8, because it contains a zero character. Without the
// length the text would end there and "!", "(" and ")" would become parts of words.
TKVXBindingLinkExpressionCompiler::TKVXBindingLinkExpressionCompiler(TKVXBindingLinkExpressionFactory* AOwner)
    : TZRLExpressionCompiler(AOwner, UnicodeString(kLinkDelimiters)), FOwner(AOwner) {}

// Cuts one token from P and classifies it. In "!isPlaying and hasLyrics" the "!" is an operator,
// "isPlaying" a state, "and" an operator looked up with two operands as it follows an operand, and
// "hasLyrics" a state; the blanks come out as tokens of their own.
bool TKVXBindingLinkExpressionCompiler::GetTokenCore(const Char*& P, int32_t& C, TZRLParserToken& AToken) {
  if (C <= 0) return false;
  AToken.Data = P;
  if (Spaces().find(*P) != std::u16string_view::npos || Delimiters().find(*P) != std::u16string_view::npos) {
    AToken.DataLength = 1;
    // Blanks are in both sets, so the test for spaces decides; otherwise they would be reported as
    // delimiters.
    AToken.TokenType = Spaces().find(*P) != std::u16string_view::npos ? ttSpace : ttDelimiter;
    MoveToNextSymbol(P, C);
  } else {
    // No quotes here: a quote character is part of a word.
    while (C > 0 && Delimiters().find(*P) == std::u16string_view::npos) MoveToNextSymbol(P, C);
    // At least 1, as the first character is already known to be no delimiter; the loop above has
    // therefore moved on.
    AToken.DataLength = static_cast<int32_t>(P - AToken.Data);
    AToken.TokenType = ttText;
  }
  if (AToken.TokenType == ttSpace) return true;

  const std::u16string_view text(AToken.Data, static_cast<size_t>(AToken.DataLength));
  // After an operand an operator takes two operands, else one.
  TZRLExpressionFunctionInfo* info = nullptr;
  // "!" comes here as a delimiter and leaves as an operator. Brackets match none of the operators
  // registered by the factory below and stay delimiters.
  if (FRegisteredOperators->Find(text, PrevSolidToken == ecsttOperand ? 2 : 1, info)) {
    AToken.TokenType = ttOperator;
    AToken.Context = info;
  } else if (AToken.TokenType == ttText) {
    AToken.TokenType = ttFunction;
    // With CheckVariables on, this raises for an unknown state, which ends the compilation.
    AToken.Context = FOwner->GetVariable(text);
  }
  return true;
}

namespace {
template <class F>
TZRLExpressionEvalProc Unary(F AOperation) {
  return TZRLExpressionEvalProc::FromCallable([AOperation](TObject* AContext, TZRLExpressionElements* AParams) {
    return AOperation(AParams->Evaluate(0, AContext));
  });
}

// Both operands are evaluated, whatever the first gives.
template <class F>
TZRLExpressionEvalProc Binary(F AOperation) {
  return TZRLExpressionEvalProc::FromCallable([AOperation](TObject* AContext, TZRLExpressionElements* AParams) {
    // The left operand gets its own statement because C++ does not fix the order in which function
    // arguments are evaluated.
    const Variant left = AParams->Evaluate(0, AContext);
    return AOperation(left, AParams->Evaluate(1, AContext));
  });
}
}  // namespace

TKVXBindingLinkExpressionFactory::TKVXBindingLinkExpressionFactory(TKVXActivityController* AOwner)
    : FOwner(AOwner), FVariables(true) {}

void TKVXBindingLinkExpressionFactory::AfterConstruction() {
  inherited::AfterConstruction();
  // Priority 8 against 7 makes "!a and b" read as "(!a) and b".
  RegisterOperator(u"!", 1, Unary(VarNot), 8);
  RegisterOperator(u"and", 2, Binary(VarAnd), 7);
  RegisterOperator(u"not", 1, Unary(VarNot), 8);
  // "or" has the same priority as "and", so "a or b and c" reads as "(a or b) and c". With a True
  // and b and c False the result is False, where the customary priority of "and" would give True.
  RegisterOperator(u"or", 2, Binary(VarOr), 7);
  RegisterOperator(u"xor", 2, Binary(VarXor), 7);
}

TOwned<TZRLExpressionCompiler> TKVXBindingLinkExpressionFactory::CreateCompiler() {
  return MakeOwned<TKVXBindingLinkExpressionCompiler>(this);
}

TKVXBindingLinkExpressionVariable* TKVXBindingLinkExpressionFactory::GetVariable(std::u16string_view AName) {
  const UnicodeString name(AName);
  // Checked before the lookup by name, so a description made earlier does not let a name pass once
  // its state is gone.
  if (FCheckVariables && !FOwner->HasState(name))
    // Put together by concatenation: a "%" in the name is no format directive.
    throw EZRLExpressionCompiler(u"The " + name + u" is invalid variable");
  TKVXBindingLinkExpressionVariable* variable = nullptr;
  if (FVariablesByName.TryGetValue(name, variable)) return variable;
  TOwned<TKVXBindingLinkExpressionVariable> made = MakeOwned<TKVXBindingLinkExpressionVariable>(this, name);
  variable = made.get();
  // The owning list takes the object before the name index does, so the index never holds a
  // description without an owner.
  FVariables.Add(std::move(made));
  FVariablesByName.Add(name, variable);
  return variable;
}

// ---- The activity controller --------------------------------------------------------------------

TKVXActivityController::TKVXActivityController()
    : FBinders(TDictionaryOwnerships{doOwnsValues}),
      FControllers(TDictionaryOwnerships{doOwnsValues}),
      FExpressionsFactory(MakeOwned<TKVXBindingLinkExpressionFactory>(this)),
      FLinks(true) {}

TKVXActivityController::~TKVXActivityController() = default;

void TKVXActivityController::Clear() {
  FStates.Clear();
  // Each controller unregisters its views through its binder as it goes, so the binders must still
  // exist here. Links are not applied again: views keep their last highlight and visibility.
  FControllers.Clear();
  FBinders.Clear();
  FLinks.Clear();
}

void TKVXActivityController::SetBindingLink(const UnicodeString& AExpr, TKVXBaseControl* AView, int32_t ALinkType) {
  // Earlier links are not removed in this overload. A second visibility link for the same view is
  // added behind the first, and as links are applied in order, the later one decides.
  if (AExpr.empty()) return;
  if (ALinkType == TKVXBindings::BinderLink)
    GetBinder(AExpr)->Add(AView);
  else
    AddLink(CompileLink(AExpr), AView, ALinkType);
}

void TKVXActivityController::SetBindingLink(const UnicodeString& AExpr, const UnicodeString& APrevExpr,
                                            TKVXBaseControl* AView, int32_t ALinkType) {
  if (ALinkType == TKVXBindings::BinderLink) {
    // Leaving comes before joining, since leaving clears OnClick and would otherwise remove the
    // handler just set by the new binder's controller.
    if (!APrevExpr.empty()) GetBinder(APrevExpr)->Remove(AView);
    SetBindingLink(AExpr, AView, ALinkType);
    return;
  }
  TOwned<TZRLExpression> expression;
  if (!AExpr.empty()) expression = CompileLink(AExpr);
  // Deleting a link does not undo its effect: with an empty new expression the view stays as
  // highlighted or visible as it last was.
  if (!APrevExpr.empty()) DeleteLinks(AView, ALinkType);
  if (expression) AddLink(std::move(expression), AView, ALinkType);
}

void TKVXActivityController::RefreshData(const UnicodeString& AExpr, TKVXBaseControl* AView) {
  if (TKVXController* controller = AExpr.empty() ? nullptr : FindController(AExpr)) controller->ApplyToView(AView);
}

void TKVXActivityController::SetState(const UnicodeString& AStateName, bool AValue) {
  FStates.AddOrSetValue(AStateName, AValue);
  // No record is kept of which link uses which state, so all are evaluated. After
  // SetState(u"hasLyrics", true) with isPlaying never set, "!isPlaying and hasLyrics" gives True
  // and True, and a visibility link shows its view.
  for (int32_t i = 0; i < FLinks.Count(); ++i) ApplyLink(FLinks[i]);
}

bool TKVXActivityController::GetState(const UnicodeString& AStateName) const {
  bool value = false;
  return FStates.TryGetValue(AStateName, value) && value;
}

void TKVXActivityController::SetVariable(const UnicodeString& AID, const Variant& AValue) {
  // Only stored: link expressions read states, not variables, so no link needs applying.
  FVariables.AddOrSetValue(AID, AValue);
}

Variant TKVXActivityController::GetVariable(const UnicodeString& AID) const {
  Variant value;
  if (!FVariables.TryGetValue(AID, value)) return Variant::Null();
  return value;
}

void TKVXActivityController::SetText(const UnicodeString& ABinderId, const UnicodeString& AValue) {
  // When the binder has no controller this makes a plain one for good. A later SetControllerClass
  // then changes nothing and SetImage raises, so a special class has to be chosen before the first
  // text or click handler.
  GetController(ABinderId, TKVXController::StaticClass())->SetText(AValue);
}

void TKVXActivityController::SetClickHandler(const UnicodeString& ABinderId, const TNotifyEvent& AEvent) {
  GetController(ABinderId, TKVXController::StaticClass())->SetClickHandler(AEvent);
}

void TKVXActivityController::SetControllerClass(const UnicodeString& ABinderId, TKVXControllerClass AControllerClass) {
  GetController(ABinderId, AControllerClass);
}

void TKVXActivityController::SetImage(const UnicodeString& ABinderId, TKVXSmartImage* AImage) {
  As<TKVXControllerAlbumArt>(GetController(ABinderId, TKVXControllerAlbumArt::StaticClass()))->SetAlbumArt(AImage);
}

TKVXBinder* TKVXActivityController::GetBinder(const UnicodeString& AID) {
  TKVXBinder* binder = nullptr;
  if (FBinders.TryGetValue(AID, binder)) return binder;
  TOwned<TKVXBinder> made = MakeOwned<TKVXBinder>();
  // The local owner lets go only after the dictionary has taken the binder, so a failing Add does
  // not leak it.
  FBinders.Add(AID, made.get());
  return made.release();  // the dictionary owns it now
}

TKVXBinder* TKVXActivityController::FindBinder(const UnicodeString& AID) const {
  TKVXBinder* binder = nullptr;
  FBinders.TryGetValue(AID, binder);
  return binder;
}

TKVXController* TKVXActivityController::FindController(const UnicodeString& AID) const {
  TKVXController* controller = nullptr;
  FControllers.TryGetValue(AID, controller);
  return controller;
}

TKVXController* TKVXActivityController::GetController(const UnicodeString& ABinderId, TKVXControllerClass AClass) {
  if (TKVXController* controller = FindController(ABinderId)) return controller;
  // The controller's constructor calls GetBinder with the same name, so a binder exists for each
  // controller made here.
  TOwned<TKVXController> made(CreateObject<TKVXController>(AClass, this, ABinderId));
  FControllers.Add(ABinderId, made.get());
  return made.release();  // the dictionary owns it now
}

void TKVXActivityController::ApplyLink(TKVXBindingLink* ALink) {
  TKVXBaseControl* view = ALink->View();
  // A link outlives its view and is merely skipped from then on; it stays in FLinks until Clear or
  // the end.
  if (view == nullptr) return;
  // No context object is needed, as each state description carries its own way to the activity
  // controller.
  const bool value = ALink->Expression()->Evaluate(nullptr).AsBoolean();
  if (ALink->LinkType() == TKVXBindings::HighlightLink) {
    // True selects state 1 and False state 0; views that are not skinned controls have no
    // highlight to set.
    if (auto* control = Cast<TKVXSkinnedControl>(view)) control->SetStateIndex(value ? 1 : 0);
  } else if (ALink->LinkType() == TKVXBindings::VisibilityLink) {
    view->SetVisible(value);
  }
}

TOwned<TZRLExpression> TKVXActivityController::CompileLink(const UnicodeString& AExpr) {
  return FExpressionsFactory->Compile(AExpr, false);
}

void TKVXActivityController::AddLink(TOwned<TZRLExpression> AExpression, TKVXBaseControl* AView, int32_t ALinkType) {
  TOwned<TKVXBindingLink> made = MakeOwned<TKVXBindingLink>(std::move(AExpression), ALinkType, AView);
  // Taken before the move, which leaves the local owner empty.
  TKVXBindingLink* link = made.get();
  FLinks.Add(std::move(made));
  ApplyLink(link);
}

void TKVXActivityController::DeleteLinks(TKVXBaseControl* AView, int32_t ALinkType) {
  // Runs backwards because a deletion shifts the later links down; going forwards would skip the
  // one after it.
  for (int32_t i = FLinks.Count() - 1; i >= 0; --i)
    if (FLinks[i]->View() == AView && FLinks[i]->LinkType() == ALinkType) FLinks.Delete(i);
}

// Controllers fill their bound views through this overload with an empty name. Controls that are
// neither label nor edit are left untouched.
void TKVXActivityController::SetText(TKVXBaseControl* ARootView, std::u16string_view AViewName,
                                     const UnicodeString& AValue) {
  if (ARootView == nullptr) return;
  TKVXBaseControl* target = AViewName.empty() ? ARootView : ARootView->GetControlByName(AViewName);
  if (auto* label = Cast<TKVXSkinnedLabel>(target))
    label->SetDemoText(AValue, false);
  else if (auto* edit = Cast<TKVXSkinnedEdit>(target))
    edit->SetText(AValue);
}

void TKVXActivityController::SetPager(TKVXBaseControl* AView, const UnicodeString& APagerName,
                                      const std::vector<UnicodeString>& ATabCaptions, const TNotifyEvent& AHandler) {
  if (AView == nullptr) return;
  auto* pager = Cast<TKVXSkinnedPager>(AView->GetControlByName(APagerName));
  if (pager == nullptr) return;
  // The pager's OnInteract keeps it.
  IRef<TKVXInteractWithPager> interaction = MakeCounted<TKVXInteractWithPager>(pager, AHandler);
  // Captions count from 0 and button names from 1: for a pager named "pages" with two captions,
  // the first goes to "pages.tab1" and the second to "pages.tab2".
  for (size_t i = 0; i < ATabCaptions.size(); ++i)
    interaction->AddButton(
        Cast<TKVXSkinnedButton>(AView->GetControlByName(APagerName + u".tab" + IntToStr(static_cast<int32_t>(i + 1)))),
        ATabCaptions[i]);
}
