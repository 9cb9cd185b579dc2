// The activity controller: link expressions over states, links that follow the states, binders and
// the controllers that fill their views, and the class methods that reach views by name.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Support/ExpectRaises.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.Controls.Images.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ViewSchemas.h"

namespace {
using TStates = std::map<UnicodeString, bool>;

TOwned<TKVXActivityController> ControllerWith(const TStates& AStates) {
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  for (const auto& [name, value] : AStates) controller->SetState(name, value);
  return controller;
}

Variant Evaluate(TKVXActivityController* AController, std::u16string_view AText) {
  return AController->ExpressionsFactory()->Compile(AText, false)->Evaluate(nullptr);
}

// The view's links as "type:expression", in order.
std::vector<std::string> LinksOf(TKVXActivityController* AController, TKVXBaseControl* AView) {
  std::vector<std::string> links;
  for (int32_t i = 0; i < AController->LinkCount(); ++i)
    if (AController->Link(i)->View() == AView)
      links.push_back(std::to_string(AController->Link(i)->LinkType()) + ":" +
                      UTF8Encode(AController->Link(i)->Expression()->ToString()));
  return links;
}
}  // namespace

TEST(LinkExpressions, EvaluateOverTheStates) {
  struct TCase {
    const char16_t* Text;
    TStates States;
    bool Expected;
  };
  const TCase cases[] = {
      // Unary operators bind tighter than binary ones: (!a) and b.
      {u"!a and b", {{u"a", false}, {u"b", false}}, false},
      {u"!a and b", {{u"a", false}, {u"b", true}}, true},
      {u"!dialogs.player.links.isPlaying and dialogs.player.links.hasLyrics",
       {{u"dialogs.player.links.isPlaying", false}, {u"dialogs.player.links.hasLyrics", true}},
       true},
      // Binary operators group from the left: (a or b) xor c.
      {u"a or b xor c", {{u"a", true}, {u"b", false}, {u"c", true}}, false},
      {u"a or (b xor c)", {{u"a", true}, {u"b", false}, {u"c", true}}, true},
      {u"!(a and b)", {{u"a", true}, {u"b", true}}, false},
      {u"(a)and(b)", {{u"a", true}, {u"b", true}}, true},
      {u"not not a", {{u"a", true}}, true},
      // Operator names in any case.
      {u"a AND b", {{u"a", true}, {u"b", false}}, false},
      {u"a Or b", {{u"a", false}, {u"b", true}}, true},
      {u"NOT a", {{u"a", false}}, true},
      {u"a xOR b", {{u"a", true}, {u"b", true}}, false},
      // State names are any run of other characters, compared exactly; unknown ones read False.
      {u"ghost", {}, false},
      {u"!ghost", {}, true},
      {u"A", {{u"a", true}}, false},
      {u"eq-10.band2 and 'x'", {{u"eq-10.band2", true}, {u"'x'", true}}, true},
      {u"  a\r\n\tor\tb  ", {{u"a", false}, {u"b", true}}, true},
  };
  for (const TCase& c : cases) {
    TOwned<TKVXActivityController> controller = ControllerWith(c.States);
    const Variant value = Evaluate(controller.get(), c.Text);
    EXPECT_EQ(value.VarType(), varBoolean) << UTF8Encode(c.Text);
    EXPECT_EQ(value.AsBoolean(), c.Expected) << UTF8Encode(c.Text);
  }
}

TEST(LinkExpressions, BadTextsAreRefused) {
  struct TCase {
    const char16_t* Text;
    bool CheckVariables;
    const char16_t* Message;
  };
  const TCase cases[] = {
      // "not" after an operand is a state named "not": three operands in a row.
      {u"a not b", false, u"Syntax Error: expression is invalid"},
      {u"a not b", true, u"The not is invalid variable"},
      {u"ghost or a", true, u"The ghost is invalid variable"},
      {u"a b", false, u"Syntax Error: expression is invalid"},
      {u"(a and b", false, u"Syntax Error: unequal brackets"},
      {u"a and", false, u"Syntax Error: function \"and\" has too small arguments"},
      {u"", false, u"Syntax Error: expression is invalid"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Text));
    TOwned<TKVXActivityController> controller = ControllerWith({{u"a", true}, {u"b", false}});
    controller->ExpressionsFactory()->SetCheckVariables(c.CheckVariables);
    ExpectRaises<EZRLExpressionCompiler>([&] { Evaluate(controller.get(), c.Text); }, c.Message);
  }
  // The states checked are the owner's, as they are when the text is compiled.
  TOwned<TKVXActivityController> controller = ControllerWith({{u"a", true}, {u"b", false}});
  controller->ExpressionsFactory()->SetCheckVariables(true);
  EXPECT_TRUE(Evaluate(controller.get(), u"a and !b").AsBoolean());
}

TEST(BindingLinks, FollowTheStatesWithoutRecompiling) {
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>(nullptr, controller.get());
  label->Bindings()->SetLinkHighlight(u"playing");
  label->Bindings()->SetLinkVisibility(u"!hidden");
  const TZRLExpression* compiled = controller->Link(0)->Expression();
  // An unknown state reads False, at once.
  EXPECT_EQ(label->StateIndex(), 0);
  EXPECT_TRUE(label->Visible());

  controller->SetState(u"playing", true);
  EXPECT_EQ(label->StateIndex(), 1);
  controller->SetState(u"hidden", true);
  EXPECT_FALSE(label->Visible());
  controller->SetState(u"playing", false);
  EXPECT_EQ(label->StateIndex(), 0);
  EXPECT_EQ(controller->Link(0)->Expression(), compiled);

  // A view that goes takes its links with it; an emptied visibility link shows the view again.
  label->Bindings()->SetLinkVisibility(u"");
  EXPECT_TRUE(label->Visible());
  EXPECT_EQ(LinksOf(controller.get(), label.get()), std::vector<std::string>{"1:playing"});
  label.Free();
  EXPECT_EQ(controller->LinkCount(), 0);
  controller->SetState(u"playing", true);
}

TEST(BindingLinks, SameViewAndTypeAreReplacedTogether) {
  TOwned<TKVXActivityController> controller = ControllerWith({{u"x", true}, {u"y", false}});
  TOwned<TKVXSkinnedContainer> view = NewView<TKVXSkinnedContainer>(nullptr, controller.get());
  // Both are kept and applied in order: the later one wins.
  controller->SetBindingLink(u"x", u"", view.get(), TKVXBindings::VisibilityLink);
  controller->SetBindingLink(u"y", u"", view.get(), TKVXBindings::VisibilityLink);
  controller->SetBindingLink(u"x", u"", view.get(), TKVXBindings::HighlightLink);
  EXPECT_FALSE(view->Visible());
  EXPECT_EQ(LinksOf(controller.get(), view.get()), (std::vector<std::string>{"2:x", "2:y", "1:x"}));

  // Replacing the text drops every visibility link of the view, and only those.
  controller->SetBindingLink(u"x or y", u"y", view.get(), TKVXBindings::VisibilityLink);
  EXPECT_TRUE(view->Visible());
  EXPECT_EQ(LinksOf(controller.get(), view.get()), (std::vector<std::string>{"1:x", "2:x or y"}));

  // A text that does not compile raises before anything changes: the view keeps its link.
  ExpectRaises<EZRLExpressionCompiler>(
      [&] { controller->SetBindingLink(u"x and", u"x or y", view.get(), TKVXBindings::VisibilityLink); },
      u"Syntax Error: function \"and\" has too small arguments");
  EXPECT_EQ(LinksOf(controller.get(), view.get()), (std::vector<std::string>{"1:x", "2:x or y"}));
  // Through the bindings the text stays the old one as well.
  TOwned<TKVXSkinnedContainer> bound = NewView<TKVXSkinnedContainer>(nullptr, controller.get());
  bound->Bindings()->SetLinkVisibility(u"y");
  EXPECT_THROW(bound->Bindings()->SetLinkVisibility(u"(y"), EZRLExpressionCompiler);
  EXPECT_EQ(bound->Bindings()->LinkVisibility(), u"y");
  EXPECT_EQ(LinksOf(controller.get(), bound.get()), std::vector<std::string>{"2:y"});
  EXPECT_FALSE(bound->Visible());
}

TEST(BindingLinks, FreeingTheControllerWithLinksIsClean) {
  // Views without a controller of their own do not call back, so the links are still held when
  // the controller goes.
  TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>();
  TOwned<TKVXActivityController> controller = ControllerWith({{u"a", true}});
  controller->SetBindingLink(u"a and !b", label.get(), TKVXBindings::HighlightLink);
  controller->SetBindingLink(u"a or b", label.get(), TKVXBindings::VisibilityLink);
  controller->SetText(u"title", u"Title");
  controller->GetBinder(u"title")->Add(label.get());
  EXPECT_EQ(label->StateIndex(), 1);
  controller.Free();
  // And a link outlives no view: the view may go first.
  controller = MakeOwned<TKVXActivityController>();
  controller->SetBindingLink(u"a", label.get(), TKVXBindings::HighlightLink);
  label.Free();
  EXPECT_EQ(controller->Link(0)->View(), nullptr);
  controller->SetState(u"a", true);
}

TEST(Binders, AViewMovesFromBinderToBinder) {
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  int32_t clicks = 0;
  TObject* sender = nullptr;
  controller->SetClickHandler(u"a", TNotifyEvent::FromCallable([&](TObject* ASender) {
                                ++clicks;
                                sender = ASender;
                              }));
  controller->SetText(u"b", u"from b");
  TOwned<TKVXSkinnedButton> button = NewView<TKVXSkinnedButton>(nullptr, controller.get());
  TKVXBinder* a = controller->GetBinder(u"a");
  TKVXBinder* b = controller->GetBinder(u"b");

  // An empty binding adds nothing.
  button->Bindings()->SetBinder(u"");
  EXPECT_EQ(a->ClientCount() + b->ClientCount(), 0);
  button->Bindings()->SetBinder(u"a");
  ASSERT_EQ(a->ClientCount(), 1);
  EXPECT_EQ(a->Client(0), button.get());
  button->MouseUp();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sender, controller.get());

  // Leaving a takes its click handler away; b fills the button.
  button->Bindings()->SetBinder(u"b");
  EXPECT_EQ(a->ClientCount(), 0);
  ASSERT_EQ(b->ClientCount(), 1);
  EXPECT_EQ(button->DemoText(), u"from b");
  EXPECT_FALSE(button->OnClick.Assigned());
  button->MouseUp();
  EXPECT_EQ(clicks, 1);
  // The same text again changes nothing.
  button->Bindings()->SetBinder(u"b");
  EXPECT_EQ(b->ClientCount(), 1);

  // Values set later reach the views already bound.
  controller->SetText(u"b", u"later");
  EXPECT_EQ(button->DemoText(), u"later");
  EXPECT_FALSE(button->DemoTextIsFormatted());
  button.Free();
  EXPECT_EQ(b->ClientCount(), 0);
}

TEST(Controllers, TheFirstCreatorFixesTheClass) {
  TOwned<TKVXSmartImage> image = MakeOwned<TKVXSmartImage>();
  struct TCase {
    const char* Steps;
    TClass Expected;
  };
  const TCase cases[] = {
      // A plain controller made first stays plain.
      {"text class", TKVXController::StaticClass()},
      {"click class", TKVXController::StaticClass()},
      // The class named first is kept; the album art needs its own class.
      {"class text", TKVXControllerTrackInfo::StaticClass()},
      {"class refresh", TKVXControllerTrackInfo::StaticClass()},
      // A view asking to be filled makes no controller.
      {"refresh class", TKVXControllerTrackInfo::StaticClass()},
      {"image class", TKVXControllerAlbumArt::StaticClass()},
      {"class image", TKVXControllerTrackInfo::StaticClass()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Steps);
    TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
    TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>(nullptr, controller.get());
    const std::string steps = c.Steps;
    for (size_t at = 0; at < steps.size();) {
      const size_t end = std::min(steps.find(' ', at), steps.size());
      const std::string step = steps.substr(at, end - at);
      at = end + 1;
      if (step == "text") controller->SetText(u"id", u"x");
      if (step == "refresh") controller->RefreshData(u"id", label.get());
      if (step == "click") controller->SetClickHandler(u"id", {});
      // The screens name the class, which the registry makes.
      if (step == "class") controller->SetControllerClass(u"id", FindClass(u"TKVXControllerTrackInfo"));
      if (step == "image") {
        if (c.Expected == TKVXControllerAlbumArt::StaticClass())
          controller->SetImage(u"id", image.get());
        else
          ExpectRaises<EInvalidCast>([&] { controller->SetImage(u"id", image.get()); }, u"Invalid class typecast");
      }
    }
    ASSERT_NE(controller->FindController(u"id"), nullptr);
    EXPECT_EQ(controller->FindController(u"id")->ClassType(), c.Expected);
    EXPECT_EQ(controller->FindController(u"id")->Binder(), controller->FindBinder(u"id"));
  }
}

TEST(Controllers, TheAlbumArtReachesThePictureViews) {
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  TOwned<TKVXSmartImage> first = MakeOwned<TKVXSmartImage>();
  TOwned<TKVXSmartImage> second = MakeOwned<TKVXSmartImage>();
  controller->SetImage(u"art", first.get());
  TOwned<TKVXSkinnedImageDisplay> display = NewView<TKVXSkinnedImageDisplay>(nullptr, controller.get());
  display->Bindings()->SetBinder(u"art");
  EXPECT_EQ(display->DemoImageRef(), first.get());
  controller->SetImage(u"art", second.get());
  EXPECT_EQ(display->DemoImageRef(), second.get());
  // The picture is referenced, not owned.
  second.Free();
  EXPECT_EQ(display->DemoImageRef(), nullptr);
  EXPECT_EQ(As<TKVXControllerAlbumArt>(controller->FindController(u"art"))->AlbumArt(), nullptr);
}

TEST(Controllers, TrackInfoLabelsShowTheSampleTrack) {
  struct TCase {
    const char16_t* Template;
    const char16_t* Shown;
  };
  const TCase cases[] = {
      {u"%Artist - %Title", u"Artist - Title"},
      {u"%Playlist", u"Playlist Title"},
      {u"Album: %Album (%Year)", u"Album: Album (2007)"},
      {u"plain", u"plain"},
  };
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  controller->SetControllerClass(u"dialogs.player.value.title", TKVXControllerTrackInfo::StaticClass());
  TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>(nullptr, controller.get());
  label->Bindings()->SetBinder(u"dialogs.player.value.title");
  for (const TCase& c : cases) {
    // A new text asks for the sample again.
    label->SetText(c.Template);
    EXPECT_EQ(label->DemoText(), c.Shown) << UTF8Encode(c.Template);
    EXPECT_TRUE(label->DemoTextIsFormatted());
    EXPECT_EQ(label->ActualText(), c.Shown);
  }
}

TEST(Controllers, ALabelLoadedBeforeItsScreenChoseTheClassShowsTheTrack) {
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>(nullptr, controller.get());
  // As a schema loads it: the binding first, then the text, which asks to be filled.
  label->Bindings()->SetBinder(u"dialogs.player.value.trackInfo");
  label->SetText(u"%Artist - %Title");
  EXPECT_EQ(controller->FindController(u"dialogs.player.value.trackInfo"), nullptr);
  // Then the screen prepares its sample data.
  controller->SetControllerClass(u"dialogs.player.value.trackInfo", TKVXControllerTrackInfo::StaticClass());
  EXPECT_EQ(label->ActualText(), u"Artist - Title");
}

TEST(Controllers, AControllerThatCannotFillItsViewsIsNotKept) {
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>(nullptr, controller.get());
  label->Bindings()->SetBinder(u"info");
  // A template whose value would grow beyond any text's length.
  const UnicodeString many(5000, u'x');
  label->SetText(u"%Replace(" + many + u",x," + many + u")");
  EXPECT_THROW(controller->SetControllerClass(u"info", TKVXControllerTrackInfo::StaticClass()), EZRLExpression);
  EXPECT_EQ(controller->FindController(u"info"), nullptr);
  EXPECT_EQ(controller->FindBinder(u"info")->Controller(), nullptr);
  // The binder takes the next controller.
  label->SetText(u"%Title");
  controller->SetControllerClass(u"info", TKVXControllerTrackInfo::StaticClass());
  EXPECT_EQ(label->ActualText(), u"Title");
}

TEST(ActivityController, SetsTextsIntoViewsByName) {
  TOwned<TKVXSkinnedContainer> root = NewView<TKVXSkinnedContainer>();
  auto* label = TKVXBaseControl::Create<TKVXSkinnedLabel>(root.get(), u"dialogs.player.value.title");
  auto* edit = TKVXBaseControl::Create<TKVXSkinnedEdit>(root.get(), u"dialogs.search.edit");
  TKVXActivityController::SetText(root.get(), u"DIALOGS.PLAYER.VALUE.TITLE", u"Title");
  TKVXActivityController::SetText(root.get(), u"dialogs.search.edit", u"query");
  TKVXActivityController::SetText(root.get(), u"missing", u"nothing");
  TKVXActivityController::SetText(nullptr, u"", u"nothing");
  EXPECT_EQ(label->DemoText(), u"Title");
  EXPECT_FALSE(label->DemoTextIsFormatted());
  EXPECT_EQ(edit->Text(), u"query");
  TKVXActivityController::SetText(label, u"", u"itself");
  EXPECT_EQ(label->DemoText(), u"itself");
}

TEST(ActivityController, SetPagerTiesTheTabButtons) {
  TOwned<TKVXSkinnedContainer> root = NewView<TKVXSkinnedContainer>();
  auto* pager = TKVXBaseControl::Create<TKVXSkinnedPager>(root.get(), u"dialogs.fileinfo.tabs");
  for (const char16_t* page : {u"tags", u"file"}) TKVXBaseControl::Create<TKVXSkinnedContainer>(pager, page);
  auto* tab1 = TKVXBaseControl::Create<TKVXSkinnedButton>(root.get(), u"dialogs.fileinfo.tabs.tab1");
  auto* tab2 = TKVXBaseControl::Create<TKVXSkinnedButton>(root.get(), u"dialogs.fileinfo.tabs.tab2");
  std::vector<TObject*> senders;
  TKVXActivityController::SetPager(root.get(), u"dialogs.fileinfo.tabs", {u"Tags", u"File"},
                                   TNotifyEvent::FromCallable([&](TObject* ASender) { senders.push_back(ASender); }));
  EXPECT_EQ(tab1->DemoText(), u"Tags");
  EXPECT_EQ(tab2->DemoText(), u"File");
  EXPECT_EQ(tab1->StateIndex(), 1);
  EXPECT_EQ(tab2->StateIndex(), 0);

  senders.clear();
  IRef<IKVXMouseAction> press = Supports<IKVXMouseAction>(tab2);
  press->MouseDown();
  press.reset();
  EXPECT_EQ(pager->ActivePageIndex(), 1);
  EXPECT_EQ(tab1->StateIndex(), 0);
  EXPECT_EQ(tab2->StateIndex(), 1);
  ASSERT_FALSE(senders.empty());
  EXPECT_EQ(senders.back(), pager);

  // A name that is no pager does nothing.
  TKVXActivityController::SetPager(root.get(), u"dialogs.fileinfo.tabs.tab1", {u"x"}, {});
  EXPECT_EQ(tab1->DemoText(), u"Tags");
}

TEST(ActivityController, ClearKeepsTheVariables) {
  TOwned<TKVXActivityController> controller = ControllerWith({{u"a", true}});
  controller->SetVariable(u"IsPlaying", true);
  controller->SetVariable(u"Volume", 7);
  controller->SetVariable(u"Volume", 8);
  controller->SetText(u"title", u"Title");
  TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>();
  controller->SetBindingLink(u"a", label.get(), TKVXBindings::HighlightLink);
  EXPECT_TRUE(controller->GetVariable(u"Missing").IsNull());

  controller->Clear();
  EXPECT_FALSE(controller->HasState(u"a"));
  EXPECT_EQ(controller->FindController(u"title"), nullptr);
  EXPECT_EQ(controller->FindBinder(u"title"), nullptr);
  EXPECT_EQ(controller->LinkCount(), 0);
  EXPECT_TRUE(controller->GetVariable(u"IsPlaying").AsBoolean());
  EXPECT_EQ(controller->GetVariable(u"Volume").AsInteger(), 8);
  // Keys are compared exactly.
  EXPECT_TRUE(controller->GetVariable(u"isplaying").IsNull());
}
