#pragma once
// The design-time stand-in for the player behind one shown view tree. Views name binders (data
// sources such as the track title or the play button) and two Boolean expressions over the player's
// states, one for their highlight and one for their visibility. The activity controller keeps the
// binders with their views, the controllers that push sample texts, pictures and click handlers into
// them, the named states and variables, and the compiled links, applied again whenever a state
// changes.
//
//   controller->SetBindingLink(u"!isPlaying and hasLyrics", {}, view, TKVXBindings::VisibilityLink);
//   controller->SetState(u"hasLyrics", true);          // the view shows
//   controller->SetText(u"dialogs.player.value.title", u"Title");

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Classes/CalloutList.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Object.h"
#include "Platform/System/Types.h"
#include "Platform/System/Variant.h"
#include "ThemeEditor/KVX.Skin.Controls.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "WQB/WQB.FileInfo.Formatter.h"
#include "ZRL/Base/ZRL.Classes.Collections.Dictionary.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Expressions.h"
#include "ZRL/Base/ZRL.ObjectLinks.h"

class TKVXActivityController;
class TKVXBindingLinkExpressionFactory;
class TKVXController;

// A named data source: the views bound to it, in the order they came, and the controller that fills
// them. A view leaves its binders (through its bindings) before it goes.
class TKVXBinder : public TObject {
  ZRL_CLASS(TKVXBinder, TObject)

 public:
  TKVXBinder() = default;

  // Appends AView, then registers it with the controller, if any.
  void Add(TKVXBaseControl* AView);
  // Removes AView's first occurrence, then unregisters it from the controller, if any.
  void Remove(TKVXBaseControl* AView);
  // Unregisters every view from the controller, then forgets them.
  void Clear();
  // Nothing when unchanged; otherwise every view leaves the old controller and registers with the
  // new one.
  void SetController(TKVXController* AController);

  TKVXController* Controller() const noexcept { return FController; }
  int32_t ClientCount() const noexcept { return FClients.Count(); }
  TKVXBaseControl* Client(int32_t AIndex) const { return FClients.Items(AIndex); }
  // ACall(view) for every view, as the list's walk promises.
  template <class F>
  void WalkClients(F&& ACall) {
    FClients.Walk(std::forward<F>(ACall));
  }

 private:
  // Registering a view tells the designer, which may act on the tree: the walk keeps its promise.
  using TClients = TCalloutList<TKVXBaseControl*, caWaitForNextWalk>;

  TKVXController* FController = nullptr;
  TClients FClients;
};

// Fills the views of one binder with a sample text and a click handler. The class registry makes
// controllers of any class of the hierarchy with their activity controller and binder name.
class TKVXController : public TObject {
  ZRL_CLASS(TKVXController, TObject)

 public:
  using FactorySignature = TFactorySignature<TKVXActivityController*, const UnicodeString&>;

  // Serves AActivityController's binder named AID (made when missing).
  TKVXController(TKVXActivityController* AActivityController, const UnicodeString& AID);
  // Becomes the binder's controller, so that the views already bound are filled at once.
  void AfterConstruction() override;
  // Leaves the binder: every view is unregistered.
  void BeforeDestruction() override;

  // The click handler (with the activity controller as sender), then the text, into AView.
  virtual void ApplyToView(TKVXBaseControl* AView);
  void Register(TKVXBaseControl* AView) { ApplyToView(AView); }
  // A skinned control loses its click handler.
  void Unregister(TKVXBaseControl* AView);

  // Both store the value and fill every view of the binder again.
  void SetClickHandler(const TNotifyEvent& AEvent);
  void SetText(const UnicodeString& AValue);

  TKVXActivityController* ActivityController() const noexcept { return FController; }
  TKVXBinder* Binder() const noexcept { return FBinder; }
  const TNotifyEvent& OnClick() const noexcept { return FOnClick; }
  const UnicodeString& Text() const noexcept { return FText; }

 protected:
  // Fills every view of the binder again.
  void ApplyToClients();

 private:
  // The views' OnClick: calls the handler with the activity controller as sender.
  void DoClick(TObject* ASender);

  TKVXBinder* FBinder;
  TKVXActivityController* FController;
  TNotifyEvent FOnClick;
  UnicodeString FText;
};

using TKVXControllerClass = TClass;

// Also shows a picture (the album art) in the picture views of its binder.
class TKVXControllerAlbumArt : public TKVXController {
  ZRL_CLASS(TKVXControllerAlbumArt, TKVXController)

 public:
  using TKVXController::TKVXController;

  void ApplyToView(TKVXBaseControl* AView) override;

  TKVXSmartImage* AlbumArt() const noexcept { return FAlbumArtRef.get(); }
  // Referenced, not owned; a new picture fills the views again.
  void SetAlbumArt(TKVXSmartImage* AValueRef);

 private:
  TZRLWeak<TKVXSmartImage> FAlbumArtRef;
};

// Shows a label's own text, read as a track-information template, as it reads for the sample track.
class TKVXControllerTrackInfo : public TKVXController {
  ZRL_CLASS(TKVXControllerTrackInfo, TKVXController)

 public:
  using TKVXController::TKVXController;

  void ApplyToView(TKVXBaseControl* AView) override;
};

// The track-information language with one macro more: "Playlist", the sample playlist's title.
class TKVXControllerTrackInfoFactory : public TWQBFileInfoFormatStringFactory {
  ZRL_CLASS(TKVXControllerTrackInfoFactory, TWQBFileInfoFormatStringFactory)

 public:
  TKVXControllerTrackInfoFactory() = default;

  // The shared factory, made on first use and freed by FreeInstance (the skin model's end). Main
  // thread only.
  static TKVXControllerTrackInfoFactory* Instance();
  static void FreeInstance();

 protected:
  void RegisterFunctions() override;
};

// A compiled highlight or visibility expression of one view.
class TKVXBindingLink : public TObject {
  ZRL_CLASS(TKVXBindingLink, TObject)

 public:
  TKVXBindingLink(TOwned<TZRLExpression> AExpression, int32_t ALinkType, TKVXBaseControl* AView);

  TZRLExpression* Expression() const noexcept { return FExpression.get(); }
  int32_t LinkType() const noexcept { return FLinkType; }
  // nullptr once the view is gone.
  TKVXBaseControl* View() const noexcept { return FView.get(); }

 private:
  TOwned<TZRLExpression> FExpression;
  int32_t FLinkType;
  TZRLWeak<TKVXBaseControl> FView;
};

// A state name in a link expression: True while the activity controller has that state set to True.
// Never folded, as the states change after compiling.
class TKVXBindingLinkExpressionVariable : public TZRLExpressionFunctionInfo {
  ZRL_CLASS(TKVXBindingLinkExpressionVariable, TZRLExpressionFunctionInfo)

 public:
  TKVXBindingLinkExpressionVariable(TKVXBindingLinkExpressionFactory* AOwner, const UnicodeString& AName);

  TKVXBindingLinkExpressionFactory* Owner() const noexcept { return FOwner; }

 private:
  TKVXBindingLinkExpressionFactory* FOwner;
};

// Words and brackets: "!", "(" and ")" stand alone, anything else up to a space, "!" or a bracket is
// a word, dots, digits and hyphens included. A word that names an operator (in any case) is that
// operator; any other word is a state.
class TKVXBindingLinkExpressionCompiler : public TZRLExpressionCompiler {
  ZRL_CLASS(TKVXBindingLinkExpressionCompiler, TZRLExpressionCompiler)

 public:
  explicit TKVXBindingLinkExpressionCompiler(TKVXBindingLinkExpressionFactory* AOwner);

  TKVXBindingLinkExpressionFactory* Owner() const noexcept { return FOwner; }

 protected:
  bool GetTokenCore(const Char*& P, int32_t& C, TZRLParserToken& AToken) override;

 private:
  TKVXBindingLinkExpressionFactory* FOwner;
};

// The link language: the operators "!" and "not" (unary, binding tighter), "and", "or" and "xor"
// (binary, from the left), brackets and state names, over an activity controller's states.
class TKVXBindingLinkExpressionFactory : public TZRLCustomExpressionFactory {
  ZRL_CLASS(TKVXBindingLinkExpressionFactory, TZRLCustomExpressionFactory)

 public:
  explicit TKVXBindingLinkExpressionFactory(TKVXActivityController* AOwner);
  // Registers the operators.
  void AfterConstruction() override;

  TOwned<TZRLExpressionCompiler> CreateCompiler() override;

  // The description of the state AName, made on first use and kept until the factory goes. With
  // CheckVariables, a name that is no state of the owner raises EZRLExpressionCompiler
  // "The %s is invalid variable".
  TKVXBindingLinkExpressionVariable* GetVariable(std::u16string_view AName);

  bool CheckVariables() const noexcept { return FCheckVariables; }
  void SetCheckVariables(bool AValue) noexcept { FCheckVariables = AValue; }
  TKVXActivityController* Owner() const noexcept { return FOwner; }

 private:
  bool FCheckVariables = false;
  TKVXActivityController* FOwner;
  TZRLObjectList<TZRLExpressionFunctionInfo> FVariables;
  TZRLDictionary<UnicodeString, TKVXBindingLinkExpressionVariable*> FVariablesByName;
};

class TKVXActivityController : public TObject {
  ZRL_CLASS(TKVXActivityController, TObject)

 public:
  TKVXActivityController();
  ~TKVXActivityController() override;

  // Empties the states, the controllers, the binders and the links; the variables stay.
  void Clear();

  // Nothing for an empty AExpr. A binder link adds AView to the binder named AExpr (made when
  // missing); a highlight or visibility link compiles AExpr and applies it at once.
  void SetBindingLink(const UnicodeString& AExpr, TKVXBaseControl* AView, int32_t ALinkType);
  // AView's binding of ALinkType changes from APrevExpr to AExpr: AView leaves the binder APrevExpr,
  // or loses every link of that type, then gets the new one. A new expression that does not compile
  // raises before anything changes, so the view keeps its link.
  virtual void SetBindingLink(const UnicodeString& AExpr, const UnicodeString& APrevExpr, TKVXBaseControl* AView,
                              int32_t ALinkType);
  // Fills AView from the controller of the binder named AExpr, if it has one. A view asks while it
  // loads, before the screen chose its controllers' classes: making a plain controller here would
  // fix the class of every binder a label names.
  virtual void RefreshData(const UnicodeString& AExpr, TKVXBaseControl* AView);

  // Sets the state, then applies every link again, first to last.
  void SetState(const UnicodeString& AStateName, bool AValue);
  // True when the state is set and True; an unknown state reads False.
  bool GetState(const UnicodeString& AStateName) const;
  bool HasState(const UnicodeString& AStateName) const { return FStates.ContainsKey(AStateName); }

  void SetVariable(const UnicodeString& AID, const Variant& AValue);
  // Null for a missing variable.
  Variant GetVariable(const UnicodeString& AID) const;

  // The text or click handler of the binder's controller (a plain one made when missing).
  void SetText(const UnicodeString& ABinderId, const UnicodeString& AValue);
  void SetClickHandler(const UnicodeString& ABinderId, const TNotifyEvent& AEvent);
  // Makes the binder's controller of AControllerClass (a class of TKVXController's hierarchy) when
  // it has none; an existing controller stays whatever its class: whoever makes it first decides.
  void SetControllerClass(const UnicodeString& ABinderId, TKVXControllerClass AControllerClass);
  // The album art of the binder's controller, made as an album-art controller when missing. Another
  // controller class raises EInvalidCast.
  void SetImage(const UnicodeString& ABinderId, TKVXSmartImage* AImage);

  // The binder named AID, made when missing.
  TKVXBinder* GetBinder(const UnicodeString& AID);
  // nullptr when missing.
  TKVXBinder* FindBinder(const UnicodeString& AID) const;
  TKVXController* FindController(const UnicodeString& AID) const;
  int32_t LinkCount() const noexcept { return FLinks.Count(); }
  TKVXBindingLink* Link(int32_t AIndex) const { return FLinks[AIndex]; }
  TKVXBindingLinkExpressionFactory* ExpressionsFactory() const noexcept { return FExpressionsFactory.get(); }

  // AValue into ARootView itself (an empty AViewName) or into the view named AViewName under it:
  // a label's (or button's) sample text, an edit's text. Nothing when there is no such view.
  static void SetText(TKVXBaseControl* ARootView, std::u16string_view AViewName, const UnicodeString& AValue);
  // Ties the pager named APagerName under AView to its tab buttons APagerName + ".tab1", ".tab2"...,
  // one per caption; AHandler hears of every page change. Nothing when there is no such pager.
  static void SetPager(TKVXBaseControl* AView, const UnicodeString& APagerName,
                       const std::vector<UnicodeString>& ATabCaptions, const TNotifyEvent& AHandler);

 private:
  // The binder's controller, made of AClass when missing.
  TKVXController* GetController(const UnicodeString& ABinderId, TKVXControllerClass AClass);
  void ApplyLink(TKVXBindingLink* ALink);
  // Compiled as it will run: no folding, as the states change.
  TOwned<TZRLExpression> CompileLink(const UnicodeString& AExpr);
  void AddLink(TOwned<TZRLExpression> AExpression, TKVXBaseControl* AView, int32_t ALinkType);
  void DeleteLinks(TKVXBaseControl* AView, int32_t ALinkType);

  // Members go in the reverse order: the links first, as their compiled expressions refer to the
  // factory's state descriptions; the controllers before the binders they leave.
  TZRLDictionary<UnicodeString, bool> FStates;
  TZRLDictionary<UnicodeString, TKVXBinder*> FBinders;
  TZRLDictionary<UnicodeString, TKVXController*> FControllers;
  TZRLDictionary<UnicodeString, Variant> FVariables;
  TOwned<TKVXBindingLinkExpressionFactory> FExpressionsFactory;
  TZRLObjectList<TKVXBindingLink> FLinks;
};
