// The list views: items stacked from the top, item templates read from and written to their own
// files, the palette's defaults per list class, teardown, the drag-sort list's decorations and the
// playlist row's sample.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttributesText.h"
#include "Platform/Graphics/RecordingCanvas.h"
#include "SkinFixtures.h"
#include "ThemeEditor/KVX.Skin.Files.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ViewRecorders.h"
#include "ViewSchemas.h"

namespace {
// An item named AName holding a template AHeight high.
TKVXSkinnedListViewItem* AddItem(TKVXSkinnedListView* AList, std::u16string_view AName, int32_t AHeight) {
  // The item hangs under the list and the template under the item. The template's width of 10
  // never reaches the rows, because the list sets the items' width (5 to 95 in the first test).
  // AHeight is the number that counts.
  auto* item = TKVXBaseControl::Create<TKVXSkinnedListViewItem>(AList, AName);
  TKVXBaseControl* content = TKVXBaseControl::Create<TKVXSkinnedContainer>(item, u"");
  content->PlaceInfo()->Size()->SetValue(TSize(10, AHeight));
  return item;
}

// Gives top and bottom of the children in their order in the list. A hidden child is left out
// altogether, so the result can be shorter than ControlCount.
std::vector<std::pair<int32_t, int32_t>> Rows(const TKVXBaseControl* AList) {
  std::vector<std::pair<int32_t, int32_t>> rows;
  for (int32_t i = 0; i < AList->ControlCount(); ++i)
    if (AList->GetControl(i)->ActualVisible())
      rows.emplace_back(AList->GetControl(i)->Bounds().Top, AList->GetControl(i)->Bounds().Bottom);
  return rows;
}

using TRows = std::vector<std::pair<int32_t, int32_t>>;
}  // namespace

TEST(ListViews, ItemsStackFromTheTopOfTheContent) {
  TOwned<TKVXSkinnedListView> list = NewView<TKVXSkinnedListView>();
  // Left 5, top 10, right 5: in a list 100 wide the items run from 5 to 95, and the first starts
  // at 10.
  list->ContentOffset()->SetValue(TRect(5, 10, 5, 0));
  TKVXSkinnedListViewItem* first = AddItem(list.get(), u"a", 40);
  AddItem(list.get(), u"b", 60);
  AddItem(list.get(), u"c", 90);
  // Each item starts where the one before it ends: 10 + 40 = 50, 50 + 60 = 110, 110 + 90 = 200,
  // which is 80 past the list's bottom at 120.
  list->Calculate(TRect(0, 0, 100, 120));
  // Items run on below the list; its clip cuts them.
  EXPECT_EQ(Rows(list.get()), (TRows{{10, 50}, {50, 110}, {110, 200}}));
  EXPECT_EQ(first->Bounds().Left, 5);
  EXPECT_EQ(first->Bounds().Right, 95);

  // A hidden first item: the next starts at the top.
  first->SetVisible(false);
  // With the 40 high item out of the stack the other two move up: 10 + 60 = 70 and 70 + 90 = 160.
  list->Calculate(TRect(0, 0, 100, 120));
  EXPECT_EQ(Rows(list.get()), (TRows{{10, 70}, {70, 160}}));
  first->SetVisible(true);

  // A change of an item restacks the list; removing one closes the gap.
  first->GetControl(0)->PlaceInfo()->Size()->SetHeight(20);
  // No Calculate follows, so the new rows must come from the changes themselves: 10 + 20 = 30,
  // then 90, then 180.
  first->SetDescription(u"shorter");
  EXPECT_EQ(Rows(list.get()), (TRows{{10, 30}, {30, 90}, {90, 180}}));
  // From here on the pointer dangles. The list must have dropped the child and restacked by
  // itself, since again nothing calls Calculate before the rows are read.
  Free(first);
  EXPECT_EQ(Rows(list.get()), (TRows{{10, 70}, {70, 160}}));
  // An item without a template is one pixel high, not zero. It stays in the list, so the teardown
  // below has an empty item to deal with too.
  EXPECT_EQ(TKVXBaseControl::Create<TKVXSkinnedListViewItem>(list.get(), u"empty")->GetItemHeight(), 1);

  // A list with items goes cleanly, whoever hears of it.
  TRecordingDesigner designer;
  // Freed by hand because locals go in reverse order: at the end of the scope the designer would
  // go first, and the list's teardown would have no designer to hear it.
  list.Free();
}

TEST(ListViews, ItemsComeFromTheirOwnFilesAndGoBackThere) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  PutSchema(skin.get(), u"views\\list.xml",
            "<SkinnedListView accent_color=\"255 1 1 1\" content_offsets=\"1 2 3 4\">"
            "<SkinnedLabel name=\"ignored\"/></SkinnedListView>");
  PutSchema(skin.get(), u"views\\row.xml", "<SkinnedContainer placement_size=\"50 30\"/>");
  TKVXSkinFiler filer(skin.get(), vlDefault);
  TKVXViewLayout layout = vlDefault;
  TOwned<TKVXSkinnedListView> list = As<TKVXSkinnedListView>(LoadViewFromSchema(&filer, u"list", nullptr, layout));
  // The label inside the list's file is not loaded as a child; items come in through AddItem
  // alone.
  EXPECT_EQ(list->ControlCount(), 0);
  // The schema's name serves twice: it finds views\row.xml and becomes the item's name. The height
  // of 30 is that of the container in the file.
  TKVXSkinnedListViewItem* item = list->AddItem(&filer, u"row");
  EXPECT_EQ(item->Name(), u"row");
  EXPECT_EQ(item->Parent(), list.get());
  EXPECT_EQ(item->GetItemHeight(), 30);
  // The item is made before its file is looked up, so the exception leaves it behind and the count
  // goes to 2.
  EXPECT_THROW(list->AddItem(&filer, u"missing"), EKVXNotFoundException);
  // The item stays, empty.
  EXPECT_EQ(list->ControlCount(), 2);
  // Takes away the empty item left by the failed call, so that the save below meets just the row
  // that has a file.
  Free(list->GetControl(1));

  // The edit is made on the template inside the item, to show that saving the list also writes the
  // row's own file.
  item->GetControl(0)->SetDescription(u"edited");
  SaveViewToSchema(&filer, u"list", list.get());
  TOwned<TZRLXMLDocument> saved = Document(SchemaText(skin.get(), u"views\\list.xml"));
  EXPECT_EQ(saved->Nodes(0)->Count(), 0);
  // The file gave just the accent colour and the offsets. The four entries starting with @ are
  // palette defaults filled in by loading, and they are written like given values.
  EXPECT_EQ(
      AttributesText(saved->Nodes(0)),
      u"name=list;content_offsets=1 2 3 4;accent_color=255 1 1 1;selectedview_textcolor=@playlist_playable_track_text;"
      u"selectedview_tint_for_controls=@playlist_playable_track_tint_for_controls;"
      u"pressedview_background_color=@navigator_pressed_background;"
      u"selectedview_background_color=@playlist_playable_track_background;");
  EXPECT_NE(SchemaText(skin.get(), u"views\\row.xml").find("description=\"edited\""), std::string::npos);
}

TEST(ListViews, PaletteDefaultsPerListClass) {
  struct TCase {
    TClass Class;
    const char16_t* Pressed;
  };
  // The navigator list shares the plain list's pressed colour; the drag-sort list has its own. The
  // other defaults checked below are the same for all three.
  const TCase cases[] = {{TKVXSkinnedListView::StaticClass(), u"navigator_pressed_background"},
                         {TKVXSkinnedNavigatorListView::StaticClass(), u"navigator_pressed_background"},
                         {TKVXSkinnedDragSortListView::StaticClass(), u"listview_pressed_background"}};
  TOwned<TKVXSkin> skin = NewTestSkin();
  TKVXSkinFiler filer(skin.get(), vlDefault);
  for (const TCase& c : cases) {
    TOwned<TKVXSkinnedListView> list = As<TKVXSkinnedListView>(TKVXBaseControl::Create(c.Class, skin.get(), nullptr));
    // One of the defaulted drawables is given as an atlas rectangle, so the loop can tell a kept
    // value (a texture) from a filled-in one (a colour).
    TOwned<TZRLXMLDocument> element = Document("<x selectedview_background=\"0 0 2 2\"/>");
    list->Load(&filer, element->Nodes(0));
    const std::string name = UTF8Encode(c.Class->ClassName());
    EXPECT_EQ(list->ItemPressedBackground()->ToString(), MakeOwned<TKVXColor>(nullptr, c.Pressed)->ToString()) << name;
    // What the file gave stays.
    EXPECT_TRUE(Is<TKVXTexture>(list->ItemSelectedBackground())) << name;
    EXPECT_EQ(list->ItemSelectedTextColor()->ToString(), u"playlist_playable_track_text") << name;
    EXPECT_EQ(list->ItemSelectedTintForControls()->ToString(), u"playlist_playable_track_tint_for_controls") << name;
    // This one has no palette default: when the file does not give it, it stays null.
    EXPECT_EQ(list->ItemFloatBackground(), nullptr) << name;
  }
}

TEST(ListViews, DragSortDecorationsSitWhereTheyBelong) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  // The pixel sizes expected below, such as the 20 wide track area and the 40 wide indicator, are
  // those at density 1.
  skin->Details()->SetDensity(1.0F);
  TOwned<TKVXSkinnedDragSortListView> list = NewView<TKVXSkinnedDragSortListView>(skin.get());
  list->FastScrollTrackColor()->SetValue(Variant(uint32_t{0xFF102030u}));
  list->FastScrollThumbColor()->SetValue(Variant(uint32_t{0xFF405060u}));
  list->RefreshViewForegroundColor()->SetValue(Variant(uint32_t{0xFF708090u}));
  list->Calculate(TRect(10, 20, 210, 420));
  TGpRecordingGraphics canvas(TRect(0, 0, 300, 500));
  list->Draw(&canvas);
  std::vector<std::string> calls;
  for (const TGpRecord& record : canvas.Records()) calls.push_back(record.Call);
  ASSERT_EQ(calls, (std::vector<std::string>{"FillRectangle", "FillRectangle", "FillEllipse", "DrawEllipse",
                                             "DrawEllipse", "DrawLine", "DrawLine"}));
  // Cuts the recorded float bounds to whole pixels for the comparison. The index is valid because
  // the assertion above has fixed the number of records.
  const auto rect = [&](size_t AIndex) {
    const TRectF& b = canvas.Records()[AIndex].Bounds;
    return TRect(static_cast<int32_t>(b.Left), static_cast<int32_t>(b.Top), static_cast<int32_t>(b.Right),
                 static_cast<int32_t>(b.Bottom));
  };
  // The track: the right 20 pixels less 2 around, at a quarter of the colour's alpha.
  EXPECT_EQ(rect(0), TRect(192, 22, 208, 418));
  // Only the alpha changes, from 0xFF to 0x40; red, green and blue stay as set.
  EXPECT_EQ(canvas.Records()[0].Color, TAlphaColor{0x40102030u});
  // The thumb: the track less 2 around, its top 81 pixels.
  EXPECT_EQ(rect(1), TRect(194, 24, 206, 105));
  EXPECT_EQ(canvas.Records()[1].Color, TAlphaColor{0xFF405060u});
  // The refresh indicator: 40 pixels centred in the upper half (20 .. 220), ringed in black.
  EXPECT_EQ(rect(2), TRect(90, 100, 130, 140));
  // The indicator has two rings: black first, then the foreground colour over it.
  EXPECT_EQ(canvas.Records()[3].Color, TAlphaColor{0xFF000000u});
  EXPECT_EQ(canvas.Records()[4].Color, TAlphaColor{0xFF708090u});

  // On pixels: the thumb's colour inside it, the disc's inside the ring, nothing beside them.
  list->RefreshViewBackgroundColor()->SetValue(Variant(uint32_t{0xFF00FF00u}));
  TPixels pixels(300, 500);
  pixels.Draw(list.get());
  EXPECT_EQ(pixels.Pixel(200, 60), 0xFF405060u);
  // Below the thumb, the track at a quarter of its alpha.
  EXPECT_EQ(pixels.Pixel(200, 200) >> 24, 0x40u);
  // The centre of the disc: (10 + 210) / 2 = 110 across and (20 + 220) / 2 = 120 down. The next
  // point, at 88, lies two pixels left of its edge at 90.
  EXPECT_EQ(pixels.Pixel(110, 120), 0xFF00FF00u);
  EXPECT_EQ(pixels.Pixel(88, 120), 0u);
  EXPECT_EQ(pixels.Pixel(150, 60), 0u);
}

TEST(ListViews, PlaylistRowSampleAndAttributes) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  TKVXSkinFiler filer(skin.get(), vlDefault);
  TOwned<TKVXSkinnedPlaylistItem> row = NewView<TKVXSkinnedPlaylistItem>(skin.get());
  TOwned<TZRLXMLDocument> element =
      Document("<x line2_text_size=\"9\" queue_typeface=\"3\" time1_text_color=\"@accent\"/>");
  row->Load(&filer, element->Nodes(0));
  EXPECT_EQ(row->GetTextSize(TKVXSkinnedPlaylistItem::Line1), 12);
  EXPECT_EQ(row->GetTextSize(TKVXSkinnedPlaylistItem::Line2), 9);
  EXPECT_EQ(row->GetTypeface(TKVXSkinnedPlaylistItem::Queue),
            (TKVXFontStyles{TKVXFontStyle::Bold, TKVXFontStyle::Italic}));
  TOwned<TZRLXMLNode> saved = MakeOwned<TZRLXMLNode>(nullptr);
  row->SaveProperties(&filer, saved.get());
  // Sizes, typefaces and areas are written even at their defaults. A text colour is written only
  // where one was given, here for time 1.
  EXPECT_EQ(AttributesText(saved.get()),
            u"line1_text_size=12;line1_typeface=0;line2_text_size=9;line2_typeface=0;time1_text_color=@accent;"
            u"time1_text_size=12;time1_typeface=0;time2_text_size=12;time2_typeface=0;queue_text_size=12;"
            u"queue_typeface=3;queue_area_size=0;time_area_size=0;");

  struct TCase {
    int32_t Time, Queue;
    std::vector<TRect> Texts;  // time 1, queue, title, time 2, more
  };
  // The height of 51 makes two lines of 25 with one pixel between them. In the second case time
  // takes 100 - 30 = 70 to 100, the queue 70 - 10 = 60 to 70, and the title the rest. The lower
  // line has no queue, so its text runs on to 70.
  const TCase cases[] = {
      {0,
       0,
       {TRect(100, 0, 100, 25), TRect(100, 0, 100, 25), TRect(0, 0, 100, 25), TRect(100, 26, 100, 51),
        TRect(0, 26, 100, 51)}},
      {30,
       10,
       {TRect(70, 0, 100, 25), TRect(60, 0, 70, 25), TRect(0, 0, 60, 25), TRect(70, 26, 100, 51),
        TRect(0, 26, 70, 51)}},
  };
  for (const TCase& c : cases) {
    row->SetTimeAreaSize(c.Time);
    row->SetQueueAreaSize(c.Queue);
    row->Calculate(TRect(0, 0, 100, 51));
    TGpRecordingGraphics canvas(TRect(0, 0, 100, 51));
    row->Draw(&canvas);
    std::vector<TRect> texts;
    for (const TGpRecord& record : canvas.Records()) {
      EXPECT_EQ(record.Call, "DrawString");
      texts.emplace_back(static_cast<int32_t>(record.Bounds.Left), static_cast<int32_t>(record.Bounds.Top),
                         static_cast<int32_t>(record.Bounds.Right), static_cast<int32_t>(record.Bounds.Bottom));
    }
    // Empty areas draw nothing; the title then spans the row.
    std::vector<TRect> expected;
    // With both areas at 0 three of the five rectangles are empty, which leaves the title and the
    // lower text. Order matters, as the lists are compared whole.
    for (const TRect& r : c.Texts)
      if (!r.IsEmpty()) expected.push_back(r);
    EXPECT_EQ(texts, expected) << c.Time;
  }
}
