// Page views: the page shown and its limits, what may become a page, pages read from and written to
// their own files, the main screen's pages, the parallax background, the navigator's settings and
// the tab buttons that follow a pager.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttributesText.h"
#include "Platform/Graphics/RecordingCanvas.h"
#include "Platform/System/Exceptions.h"
#include "SkinFixtures.h"
#include "Support/ExpectRaises.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ViewRecorders.h"
#include "ViewSchemas.h"

namespace {
// A picture of a fixed size that notes where it was drawn.
class TTestPicture : public TKVXDrawable {
  ZRL_CLASS(TTestPicture, TKVXDrawable)
 public:
  // ADrawn is borrowed, not owned. The vector must outlive the picture and any clone of it, so the
  // test declares the vector before the view that holds the picture.
  TTestPicture(TSize ASize, std::vector<TRect>* ADrawn) : TKVXDrawable(nullptr), FSize(ASize), FDrawn(ADrawn) {}
  // A copy writes into the same vector, so a draw is noted whether the view draws the picture it
  // was given or a clone of it.
  TOwned<TKVXDrawable> Clone() const override { return MakeOwned<TTestPicture>(FSize, FDrawn); }
  bool IsEmpty() const override { return false; }
  // This size is what the parallax arithmetic works from. The width is the part the background
  // test varies, including a width of 0.
  TSize MeasureSize() const override { return FSize; }
  // Only the target rectangle is kept and nothing reaches the canvas, so one canvas can serve
  // several draws while the vector lists them in order.
  void Draw(TGpGraphics* /*ACanvas*/, const TRect& R) override { FDrawn->push_back(R); }
  void Load(const TZRLXMLNode* /*ANode*/, std::string_view /*AAttrName*/) override {}
  void Save(TZRLXMLNode* /*ANode*/, std::string_view /*AAttrName*/, bool /*ACheckForDefaults*/) const override {}

 private:
  TSize FSize;
  std::vector<TRect>* FDrawn;
};

// The container is created directly under AParent, so the parent's own check runs and may raise.
// The result is a plain pointer: callers drop it and leave the page to its parent, or pass it to
// Free to remove the page.
TKVXBaseControl* Page(TKVXBaseControl* AParent, std::u16string_view AName) {
  return TKVXBaseControl::Create<TKVXSkinnedContainer>(AParent, AName);
}

// A tab button's state index is 1 while its page is shown and 0 otherwise, so {0, 1, 0} reads as
// "the second is selected". The pointers are followed here, so a deleted button must be taken out
// of the list first.
std::vector<int32_t> States(const std::vector<TKVXSkinnedButton*>& AButtons) {
  std::vector<int32_t> states;
  for (TKVXSkinnedButton* button : AButtons) states.push_back(button->StateIndex());
  return states;
}
}  // namespace

ZRL_IMPLEMENT_CLASS(TTestPicture)

TEST(PageViews, ThePageShownStaysWithinThePages) {
  TOwned<TKVXSkinnedPaginatedContainer> pages = NewView<TKVXSkinnedPaginatedContainer>();
  pages->SetActivePageIndex(5);
  // With no pages there is nothing to show, and -1 stands for that whatever index was asked for.
  EXPECT_EQ(pages->ActivePageIndex(), -1);
  // The first page shows.
  Page(pages.get(), u"a");
  // The 5 set earlier was not kept for later: the first page added gets index 0.
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  Page(pages.get(), u"b");
  TKVXBaseControl* last = Page(pages.get(), u"c");
  struct TCase {
    int32_t Set, Stored;
  };
  // Three pages allow the indexes 0 to 2. So 9 is stored as 2, -3 as 0, and 1 stays as it is.
  for (const TCase& c : {TCase{9, 2}, TCase{-3, 0}, TCase{1, 1}}) {
    pages->SetActivePageIndex(c.Set);
    EXPECT_EQ(pages->ActivePageIndex(), c.Stored) << c.Set;
  }
  // The row count is held between 1 and the number of pages: 7 becomes 3, and -1 becomes 1.
  pages->SetRowCount(7);
  EXPECT_EQ(pages->RowCount(), 3);
  pages->SetRowCount(-1);
  EXPECT_EQ(pages->RowCount(), 1);
  // The default index is limited the same way, 4 to 2, and setting it also shows that page: the
  // active index moves from 1 to 2. The removal below relies on the last page being the one shown.
  pages->SetDefaultPageIndex(4);
  EXPECT_EQ(pages->DefaultPageIndex(), 2);
  EXPECT_EQ(pages->ActivePageIndex(), 2);

  // Removing the page shown, the last, shows the new last.
  pages->SetRowCount(3);
  // The row count was raised to 3 just before, so the removal has to lower it to 2 along with the
  // active index, which goes from 2 to 1.
  Free(last);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(pages->RowCount(), 2);
  // The higher index goes first. Freeing page 0 first would move the other page down to index 0,
  // and index 1 would no longer name a page.
  Free(pages->GetControl(1));
  Free(pages->GetControl(0));
  EXPECT_EQ(pages->ActivePageIndex(), -1);
  // The row count stops at 1 even when no page is left, unlike the active index, which falls back
  // to -1.
  EXPECT_EQ(pages->RowCount(), 1);
}

TEST(PageViews, OnlyContainersAndForPagersOnlyNamedOnesArePages) {
  TOwned<TKVXSkinnedPaginatedContainer> pages = NewView<TKVXSkinnedPaginatedContainer>();
  TOwned<TKVXSkinnedPager> pager = NewView<TKVXSkinnedPager>();
  // The label is made without a parent so that the refusal comes from SetParent and not from its
  // creation.
  TOwned<TKVXBaseControl> label = TKVXBaseControl::Create(TKVXSkinnedLabel::StaticClass(), nullptr, nullptr);
  ExpectRaises<EArgumentException>([&] { label->SetParent(pages.get()); },
                                   u"Only TKVXSkinnedContainer can be placed here");
  ExpectRaises<EArgumentException>([&] { label->SetParent(pager.get()); },
                                   u"Only TKVXSkinnedContainer can be placed here");
  // A refused move must leave the label without a parent. It is then still freed once, by its own
  // owner.
  EXPECT_EQ(label->Parent(), nullptr);
  // A pager refers to its pages by name, in attributes such as view0, and keeps each in a file of
  // that name. A page without a name could not be saved, so it is refused.
  ExpectRaises<EArgumentException>([&] { Page(pager.get(), u""); }, u"Custom containers cannot be placed here.");
  // The plain paginated container has no such files and takes an unnamed page.
  Page(pages.get(), u"");
  Page(pager.get(), u"p");
  // The count is 1, not 2: the container refused above did not stay behind as a child.
  EXPECT_EQ(pager->ControlCount(), 1);
}

TEST(PageViews, OnlyThePageShownIsDrawnAndHit) {
  TOwned<TKVXSkinnedPaginatedContainer> pages = NewView<TKVXSkinnedPaginatedContainer>();
  pages->Calculate(TRect(0, 0, 100, 50));
  // Without pages: nothing but the container.
  EXPECT_EQ(pages->HitTest(TPoint(5, 5)), pages.get());
  TGpRecordingGraphics empty(TRect(0, 0, 100, 50));
  pages->Draw(&empty);
  EXPECT_TRUE(empty.Records().empty());

  for (uint32_t color : {0xFF000001u, 0xFF000002u}) {
    // Both pages are called "p", so the name cannot tell them apart. Their fill colours can: the
    // last digit in the record shows which page was drawn.
    auto* page = static_cast<TKVXSkinnedContainer*>(Page(pages.get(), u"p"));
    page->SetSkin(TOwned<TKVXDrawable>(MakeOwned<TKVXColor>(nullptr, TAlphaColor{color})));
    // Pages ignore their placement.
    page->PlaceInfo()->Size()->SetValue(TSize(10, 10));
  }
  // The page to be shown is marked invisible on purpose. Among pages the active index decides, not
  // the Visible flag, so this page is still drawn and hit below.
  pages->GetControl(1)->SetVisible(false);
  pages->SetActivePageIndex(1);
  // The layout is calculated again because the pages were added and switched after the first call.
  // The shown page gets the whole 100 by 50, not the 10 by 10 it asks for.
  pages->Calculate(TRect(0, 0, 100, 50));
  TGpRecordingGraphics canvas(TRect(0, 0, 100, 50));
  pages->Draw(&canvas);
  ASSERT_EQ(canvas.Records().size(), 1u);
  EXPECT_EQ(canvas.Records()[0].Color, TAlphaColor{0xFF000002u});
  EXPECT_EQ(pages->GetControl(1)->Bounds(), TRect(0, 0, 100, 50));
  EXPECT_EQ(pages->HitTest(TPoint(50, 25)), pages->GetControl(1));
  // The right edge is exclusive: a view from 0 to 100 covers x up to 99, so x = 100 hits nothing.
  EXPECT_EQ(pages->HitTest(TPoint(100, 25)), nullptr);
}

TEST(PageViews, TheBackgroundMovesWithThePageShown) {
  std::vector<TRect> drawn;
  TOwned<TKVXSkinnedPaginatedContainer> pages = NewView<TKVXSkinnedPaginatedContainer>();
  pages->SetSkin(TOwned<TKVXDrawable>(MakeOwned<TTestPicture>(TSize(240, 50), &drawn)));
  for (const char16_t* name : {u"a", u"b", u"c"}) Page(pages.get(), name);
  // The view is 100 wide and the picture 240, which leaves 140 to travel. Three pages make two
  // steps of 70, so the left edge goes from 30 to -40 to -110. The view starts at (30, 40) so that
  // a forgotten offset would show.
  pages->Calculate(TRect(30, 40, 130, 90));
  TGpRecordingGraphics canvas(TRect(0, 0, 300, 200));
  for (int32_t page : {0, 1, 2}) {
    pages->SetActivePageIndex(page);
    pages->Draw(&canvas);
  }
  // Page 0 puts the picture's corner on the view's; the last aligns the right edges.
  EXPECT_EQ(drawn, (std::vector<TRect>{TRect(30, 40, 270, 90), TRect(-40, 40, 200, 90), TRect(-110, 40, 130, 90)}));
  // A picture without a size fills the view.
  drawn.clear();
  // A width of 0 is enough to count as having no size, although the height is 50. The last page is
  // still shown, yet the picture is not shifted.
  pages->SetSkin(TOwned<TKVXDrawable>(MakeOwned<TTestPicture>(TSize(0, 50), &drawn)));
  pages->Draw(&canvas);
  EXPECT_EQ(drawn, std::vector<TRect>{TRect(30, 40, 130, 90)});
}

TEST(PageViews, PagerPagesAreFilesOfTheirOwn) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  PutSchema(skin.get(), u"views\\pager.xml",
            "<SkinnedPager view0=\"one\" view2=\"three\" row_count=\"4\" default_page_index=\"3\"/>");
  // There is a view0 and a view2 but no view1, so this page is the only one the pager reaches. The
  // file for view2 exists and must still be ignored.
  PutSchema(skin.get(), u"views\\one.xml", "<SkinnedContainer description=\"first\"/>");
  PutSchema(skin.get(), u"views\\three.xml", "<SkinnedContainer/>");
  PutSchema(skin.get(), u"views\\label.xml", "<SkinnedPager view0=\"text\"/>");
  PutSchema(skin.get(), u"views\\text.xml", "<SkinnedLabel/>");
  // The two pagers hold each other, so loading either one would never end without a check.
  PutSchema(skin.get(), u"views\\loop.xml", "<SkinnedPager view0=\"inner\"/>");
  PutSchema(skin.get(), u"views\\inner.xml", "<SkinnedPager view0=\"loop\"/>");
  TKVXSkinFiler filer(skin.get(), vlDefault);
  TKVXViewLayout layout = vlDefault;
  TOwned<TKVXBaseControl> loaded = LoadViewFromSchema(&filer, u"pager", nullptr, layout);
  auto* pager = As<TKVXSkinnedPager>(loaded.get());
  // Page 1 is missing: the pages end there.
  ASSERT_EQ(pager->ControlCount(), 1);
  EXPECT_EQ(pager->GetControl(0)->Name(), u"one");
  // The file asks for 4 rows and default page 3. With a single page loaded these come out as 1 and
  // 0.
  EXPECT_EQ(pager->RowCount(), 1);
  EXPECT_EQ(pager->DefaultPageIndex(), 0);

  // This page exists only in memory. Saving the pager has to create its file, named after the
  // page.
  Page(pager, u"two")->SetDescription(u"second");
  SaveViewToSchema(&filer, u"pager", pager);
  TOwned<TZRLXMLDocument> saved = Document(SchemaText(skin.get(), u"views\\pager.xml"));
  // The pages are numbered anew from view0 without a gap, so "two" takes the place the missing
  // view1 had. The row count is written even at 1, while the default page index of 0 is left out.
  EXPECT_EQ(AttributesText(saved->Nodes(0)), u"name=pager;view0=one;view1=two;row_count=1;");
  EXPECT_NE(SchemaText(skin.get(), u"views\\two.xml").find("description=\"second\""), std::string::npos);

  // A page file whose view is no container, or one that holds itself, stops the load.
  ExpectRaises<EArgumentException>([&] { LoadViewFromSchema(&filer, u"label", nullptr, layout); },
                                   u"Only TKVXSkinnedContainer can be placed here");
  // The message names "inner", although the load began with "loop".
  ExpectRaises<EReadError>([&] { LoadViewFromSchema(&filer, u"loop", nullptr, layout); },
                           u"The view schema \"inner\" holds itself as a page");
  // Nothing of the failed loads stays behind: the next load starts afresh.
  EXPECT_EQ(LoadViewFromSchema(&filer, u"pager", nullptr, layout)->ControlCount(), 2);
}

TEST(PageViews, MainViewPagesAreNamedElements) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  PutSchema(skin.get(), u"views\\home.xml", "<SkinnedContainer/>");
  PutSchema(skin.get(), u"views\\common_playlist.xml", "<SkinnedContainer description=\"list\"/>");
  TKVXSkinFiler filer(skin.get(), vlDefault);
  // Pages are taken by their name attribute and not by their element name, so "anything" is as
  // good as "view".
  TOwned<TZRLXMLDocument> document = Document(
      "<mainView background_color=\"255 0 0 0\" row_count=\"2\"><view name=\"home\"/><view/>"
      "<anything name=\"common_playlist\"/></mainView>");
  TOwned<TKVXMainView> main = NewView<TKVXMainView>(skin.get());
  main->Load(&filer, document->Nodes(0));
  // The unnamed element has no file: it is left out.
  ASSERT_EQ(main->ControlCount(), 2);
  EXPECT_EQ(main->GetControl(0)->Name(), u"home");
  // The page is read from common_playlist.xml but carries the name main_playlist from then on.
  // Saving therefore writes it to main_playlist.xml.
  EXPECT_EQ(main->GetControl(1)->Name(), u"main_playlist");
  // Two pages would allow the 2 rows the element asks for, but the main view stays at 1, and the
  // save below writes no row_count.
  EXPECT_EQ(main->RowCount(), 1);

  TOwned<TZRLXMLNode> saved = MakeOwned<TZRLXMLNode>(nullptr);
  // Save does two things: it fills the node with one child element for each page, and writes each
  // page's content to its own file in the skin.
  main->Save(&filer, saved.get());
  EXPECT_EQ(AttributesText(saved.get()), u"background_color=255 0 0 0;");
  ASSERT_EQ(saved->Count(), 2);
  EXPECT_EQ(saved->Nodes(0)->NodeName(), "view");
  EXPECT_EQ(AttributesText(saved->Nodes(1)), u"name=main_playlist;");
  EXPECT_NE(SchemaText(skin.get(), u"views\\main_playlist.xml").find("description=\"list\""), std::string::npos);
}

TEST(PageViews, NavigatorSettingsLiveInSkinVariables) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  TRecordingDesigner designer;
  TOwned<TKVXNavigatorView> navigator = NewView<TKVXNavigatorView>(skin.get());
  EXPECT_EQ(navigator->DragSortAreaSize(), 36);
  EXPECT_FALSE(navigator->ShowAddButtonAtTopOfList());
  navigator->SetDragSortAreaSize(-5);
  // The fallback of 99 is returned only if the variable is missing, so 0 proves that -5 was
  // stored, raised to 0.
  EXPECT_EQ(skin->Variables()->Get(u"navigator.dragSortAreaSize", 99), 0);
  navigator->SetShowAddButtonAtTopOfList(true);
  EXPECT_EQ(skin->Variables()->Get(u"navigator.playlist.addButtonFirst", 99), 1);
  // Changing the two settings reports no change to the designer.
  EXPECT_TRUE(designer.Changes.empty());

  // The glyphs are the skin's, made when first asked for.
  TKVXTexture* favorites = navigator->Glyphs()->GetGlyph(TKVXNavigatorGlyphs::Favorites);
  ASSERT_NE(favorites, nullptr);
  // Both ways lead to the same texture object, so the navigator keeps no copy of its own.
  EXPECT_EQ(skin->Glyphs()->GetOrCreate(u"glyph.favorites"), favorites);

  // The drag-sort line: dotted red, the area's width right of the left edge.
  navigator->SetDragSortAreaSize(12);
  navigator->Calculate(TRect(10, 0, 200, 300));
  TGpRecordingGraphics canvas(TRect(0, 0, 300, 300));
  navigator->Draw(&canvas);
  ASSERT_EQ(canvas.Records().size(), 1u);
  EXPECT_EQ(canvas.Records()[0].Call, "DrawLine");
  EXPECT_EQ(canvas.Records()[0].Color, TAlphaColor{0xFFFF0000u});
  // The view starts at x = 10 and the area is 12 wide, so the line stands at 22. Comparing Left +
  // Right with 44 checks the middle of the recorded bounds, whatever width they have.
  EXPECT_FLOAT_EQ(canvas.Records()[0].Bounds.Left + canvas.Records()[0].Bounds.Right, 2 * 22.0f);
}

TEST(PageViews, TabButtonsFollowThePager) {
  TOwned<TKVXSkinnedPager> pager = NewView<TKVXSkinnedPager>();
  for (const char16_t* name : {u"a", u"b", u"c"}) Page(pager.get(), name);
  // Page 1 is chosen before any button is there, so AddButton itself has to give each new button
  // the right state.
  pager->SetActivePageIndex(1);
  TOwned<TKVXBaseControl> row = TKVXBaseControl::Create(TKVXSkinnedContainer::StaticClass(), nullptr, nullptr);
  std::vector<TKVXSkinnedButton*> buttons;
  for (int32_t i = 0; i < 3; ++i) buttons.push_back(TKVXBaseControl::Create<TKVXSkinnedButton>(row.get(), u""));
  int32_t updates = 0;
  // The callback holds updates and pager by reference and counts each notification. The sender
  // must be the pager, not the button that was pressed.
  IRef<TKVXInteractWithPager> tabs =
      MakeCounted<TKVXInteractWithPager>(pager.get(), TNotifyEvent::FromCallable([&](TObject* ASender) {
                                           EXPECT_EQ(ASender, pager.get());
                                           ++updates;
                                         }));
  // The order of adding ties buttons to pages: the first stands for page 0, the third for page 2.
  for (TKVXSkinnedButton* button : buttons) tabs->AddButton(button, u"tab");
  EXPECT_EQ(States(buttons), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(buttons[0]->ActualText(), u"tab");

  // Pressing the third shows page 2, and it stays selected after the release.
  IRef<IKVXMouseAction> press = Supports<IKVXMouseAction>(buttons[2]);
  // The page changes when the button goes down. The release must then not reset the button to its
  // unselected state.
  press->MouseDown();
  EXPECT_EQ(pager->ActivePageIndex(), 2);
  EXPECT_EQ(States(buttons), (std::vector<int32_t>{0, 0, 1}));
  press->MouseUp();
  press.reset();
  EXPECT_EQ(pager->ActivePageIndex(), 2);
  EXPECT_EQ(States(buttons), (std::vector<int32_t>{0, 0, 1}));

  // The pager's own change updates the buttons; a deleted button is skipped.
  Free(buttons[1]);
  // The helper copes with the deleted button itself, but States would follow the dead pointer, so
  // it leaves this list.
  buttons.erase(buttons.begin() + 1);
  // The press above was counted too. Starting from 0 shows that one change of page gives exactly
  // one notification.
  updates = 0;
  pager->SetActivePageIndex(0);
  EXPECT_EQ(States(buttons), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(updates, 1);
  // Without its pager no button is selected, and nothing reaches the pager that went.
  pager.Free();
  tabs->Interact(buttons[1]);
  EXPECT_EQ(States(buttons), (std::vector<int32_t>{0, 0}));
}
