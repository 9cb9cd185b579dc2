// The text views: attributes read and written back, colours, glyphs and the press of a button,
// automatic sizing through a measurer of fixed metrics, and text and shadow drawn on pixels.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "AttributesText.h"
#include "Platform/Graphics/RecordingCanvas.h"
#include "Platform/System/Properties.h"
#include "SkinFixtures.h"
#include "ThemeEditor/KVX.Skin.ListViews.h"
#include "ThemeEditor/KVX.Skin.PageViews.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"
#include "ViewRecorders.h"
#include "ViewSchemas.h"
#include "ZRL/Base/ZRL.Utils.RTTI.h"

namespace {
// Saves the view into a node without a parent and flattens its attributes into one string.
// Comparing that string checks names, values and order together, and also that nothing else was
// written.
std::u16string Saved(TKVXBaseControl* AView, TKVXSkin* ASkin) {
  TKVXSkinFiler filer(ASkin, vlDefault);
  TOwned<TZRLXMLNode> node = MakeOwned<TZRLXMLNode>(nullptr);
  AView->SaveProperties(&filer, node.get());
  return AttributesText(node.get());
}

// A texture without a skin has no atlas to draw from, but its place still gives it a size, which
// is what the glyph tests need. The caller passes ownership on to the glyph list.
TOwned<TKVXDrawable> Glyph(int32_t AWidth, int32_t AHeight) {
  TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(nullptr);
  texture->Place()->SetValue(TRect(0, 0, AWidth, AHeight));
  return texture;
}

}  // namespace

TEST(TextViews, LabelAttributesReadWithTheirDefaultsAndWriteBack) {
  // One element as XML, what the label must hold after reading it, and the exact attributes it
  // must write back. Colors is the number of entries held, which can be more than the number
  // written.
  struct TCase {
    const char* Element;
    TKVXSkinnedLabelLayout Layout;
    TKVXTextVertAlignment AlignVert;
    int32_t TextSize;
    bool Clip;
    int32_t Colors;
    const char16_t* Written;
  };
  const TCase cases[] = {
      // A label element without a text size draws no text; without "clip_to_padding" it clips.
      {"<SkinnedLabel/>", TKVXSkinnedLabelLayout::SingleLine, TKVXTextVertAlignment::Center, 0, true, 0,
       u"text_padding=0 0 0 0;text_align=0;text_align_vert=1;text_size=0;wordwrap=0;autosize=0;"},
      // Many lines start at the top; "wordwrap" wins over "marquee".
      {"<SkinnedLabel wordwrap=\"1\" marquee=\"1\" text_size=\"20\" clip_to_padding=\"0\"/>",
       TKVXSkinnedLabelLayout::Multiline, TKVXTextVertAlignment::Top, 20, false, 0,
       u"clip_to_padding=0;text_padding=0 0 0 0;text_align=0;text_align_vert=0;text_size=20;wordwrap=1;autosize=0;"},
      {"<SkinnedLabel marquee=\"1\" text_align_vert=\"2\" typeface=\"5\" text=\"t\"/>", TKVXSkinnedLabelLayout::Marquee,
       TKVXTextVertAlignment::Bottom, 0, true, 0,
       u"text=t;typeface=5;text_padding=0 0 0 0;text_align=0;text_align_vert=2;text_size=0;marquee=1;wordwrap=0;"
       u"autosize=0;"},
      // The older single colour is written back indexed.
      {"<SkinnedLabel text_color=\"255 1 2 3\"/>", TKVXSkinnedLabelLayout::SingleLine, TKVXTextVertAlignment::Center, 0,
       true, 1,
       u"text_padding=0 0 0 0;text_align=0;text_align_vert=1;text_size=0;wordwrap=0;autosize=0;"
       u"text_color0=255 1 2 3;"},
      // An indexed colour hides the older one; a shadow without colour is none and is not written.
      {"<SkinnedLabel text_color0=\"255 0 0 9\" text_color1=\"@accent\" text_color=\"255 1 2 3\" shadowR=\"3\" "
       "glyph0=\"0 0 4 4\" glyph_align=\"2\"/>",
       TKVXSkinnedLabelLayout::SingleLine, TKVXTextVertAlignment::Center, 0, true, 2,
       u"text_padding=0 0 0 0;text_align=0;text_align_vert=1;text_size=0;wordwrap=0;autosize=0;"
       u"text_color0=255 0 0 9;text_color1=@accent;glyph0=0 0 4 4;glyph_align=2;"},
      // An empty colour before a set one keeps its place, so that the later one reads back.
      {"<SkinnedLabel text_color0=\"x\" text_color1=\"@accent\" text_color2=\"\"/>", TKVXSkinnedLabelLayout::SingleLine,
       TKVXTextVertAlignment::Center, 0, true, 3,
       u"text_padding=0 0 0 0;text_align=0;text_align_vert=1;text_size=0;wordwrap=0;autosize=0;"
       u"text_color0=0 0 0 0;text_color1=@accent;"},
  };
  TOwned<TKVXSkin> skin = NewTestSkin();
  for (const TCase& c : cases) {
    TOwned<TKVXSkinnedLabel> label = Loaded<TKVXSkinnedLabel>(skin.get(), c.Element);
    EXPECT_EQ(label->Layout(), c.Layout) << c.Element;
    EXPECT_EQ(label->TextAlignVert(), c.AlignVert) << c.Element;
    EXPECT_EQ(label->TextSize(), c.TextSize) << c.Element;
    EXPECT_EQ(label->ClipToTextPadding(), c.Clip) << c.Element;
    // Entries that hold no colour count as well. The last case has three, an unreadable one, a
    // reference and an empty one, yet writes two: the empty entry at the end is dropped, while the
    // one in front is kept.
    EXPECT_EQ(label->TextColors()->Count(), c.Colors) << c.Element;
    EXPECT_EQ(Saved(label.get(), skin.get()), c.Written) << c.Element;
  }

  // Made in the editor: 24 pixels, not clipped, and written so.
  TOwned<TKVXSkinnedLabel> made = NewView<TKVXSkinnedLabel>(skin.get());
  // A new label starts at 24, whereas one loaded without the attribute has 0. The two ways of
  // making a label have different defaults.
  EXPECT_EQ(made->TextSize(), 24);
  EXPECT_FALSE(made->ClipToTextPadding());
  // An element without this attribute is read as clipping, so the value 0 has to be written or the
  // label would come back clipped.
  EXPECT_NE(Saved(made.get(), skin.get()).find(u"clip_to_padding=0;"), std::u16string::npos);

  // Without a text size nothing is drawn but the state skin.
  TOwned<TKVXSkinnedLabel> silent = Loaded<TKVXSkinnedLabel>(skin.get(), "<SkinnedLabel text=\"x\"/>");
  silent->Calculate(TRect(0, 0, 100, 20));
  TGpRecordingGraphics canvas(TRect(0, 0, 100, 20));
  silent->Draw(&canvas);
  // The element names no skin for its states either, so even the background leaves no record.
  EXPECT_TRUE(canvas.Records().empty());
}

TEST(TextViews, EditBoxTextSizeDefaultsToTwelvePixels) {
  TOwned<TKVXSkin> skin = NewTestSkin();
  TOwned<TKVXSkinnedEdit> edit = Loaded<TKVXSkinnedEdit>(skin.get(), "<SkinnedEdit/>");
  // Unlike the label, whose missing text size reads as 0, the edit box falls back to a size at
  // which its text shows.
  EXPECT_EQ(edit->TextSize(), 12);
  EXPECT_EQ(edit->TextAlignVert(), TKVXTextVertAlignment::Center);
  // The edit box writes neither "wordwrap" nor "autosize", which the label writes even when they
  // are 0.
  EXPECT_EQ(Saved(edit.get(), skin.get()), u"text_padding=0 0 0 0;text_align=0;text_align_vert=1;text_size=12;");
  TOwned<TKVXSkinnedRichView> rich = Loaded<TKVXSkinnedRichView>(skin.get(), "<SkinnedRichView text_size=\"0\"/>");
  // Word wrap is on here without an attribute. The vertical alignment still stays at the centre,
  // as the saved 1 shows, where a wrapped label moves to the top.
  EXPECT_TRUE(rich->GetWordWrap());
  EXPECT_EQ(Saved(rich.get(), skin.get()),
            u"text_padding=0 0 0 0;text_align=0;text_align_vert=1;text_size=0;wordwrap=1;");
}

TEST(TextViews, ActualTextColourAndGlyph) {
  TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>();
  // With no colours in the list the answer is fully transparent.
  EXPECT_EQ(label->GetActualTextColor(), TAlphaColor{0});
  label->TextColors()->Add()->SetValue(Variant(uint32_t{0xFF000001u}));
  label->TextColors()->Add()->SetValue(Variant(uint32_t{0xFF000002u}));
  // State 5 lies past the end of a list of two, and the last entry stands in for it. The glyphs
  // below follow the same rule.
  label->SetStateIndex(5);
  EXPECT_EQ(label->GetActualTextColor(), TAlphaColor{0xFF000002u});
  // Disabled with an empty disabled colour: the state's colour stays.
  label->SetEnabled(false);
  EXPECT_EQ(label->GetActualTextColor(), TAlphaColor{0xFF000002u});
  // Once the disabled colour is set it wins over the colour of the state, because the label is
  // still disabled.
  label->TextColorDisabled()->SetValue(Variant(uint32_t{0xFF000003u}));
  EXPECT_EQ(label->GetActualTextColor(), TAlphaColor{0xFF000003u});

  // State 5 with two glyphs shows the second.
  EXPECT_EQ(label->GetActualGlyph(), nullptr);
  label->Glyphs()->Add(Glyph(4, 4));
  label->Glyphs()->Add(Glyph(10, 6));
  // Compares pointers: the label hands out the glyph held in its list, not a copy.
  EXPECT_EQ(label->GetActualGlyph(), label->Glyphs()->GetItem(1));

  // Expected is the glyph's rectangle for one pair of alignments. TextVisible matters when both
  // are centred: the glyph then gives way to the text by moving to the left edge, and returns to
  // the middle once the text is hidden.
  struct TCase {
    TKVXTextHorzAlignment Align;
    TKVXTextVertAlignment AlignVert;
    bool TextVisible;
    TRect Expected;
  };
  // Bounds 0..100 x 0..41, a glyph of 10 x 6; the sample text is not empty.
  const TCase cases[] = {
      {TKVXTextHorzAlignment::Center, TKVXTextVertAlignment::Center, true, TRect(0, 17, 10, 23)},    // beside text
      {TKVXTextHorzAlignment::Center, TKVXTextVertAlignment::Center, false, TRect(45, 17, 55, 23)},  // text hidden
      {TKVXTextHorzAlignment::Center, TKVXTextVertAlignment::Top, true, TRect(45, 0, 55, 6)},
      {TKVXTextHorzAlignment::Right, TKVXTextVertAlignment::Bottom, true, TRect(90, 35, 100, 41)},
      {TKVXTextHorzAlignment::Left, TKVXTextVertAlignment::Center, true, TRect(0, 17, 10, 23)},
  };
  // Across, the middle is (100 - 10) / 2 = 45. Down, (41 - 6) / 2 is 17.5, and the odd height
  // shows that it is rounded down to 17, giving 17..23.
  label->Calculate(TRect(0, 0, 100, 41));
  for (const TCase& c : cases) {
    // The one label serves all cases, so each sets all three properties and leans on nothing from
    // the case before.
    label->SetGlyphAlign(c.Align);
    label->SetGlyphAlignVert(c.AlignVert);
    label->SetTextVisible(c.TextVisible);
    EXPECT_EQ(label->GetGlyphRect(TSize(10, 6)), c.Expected) << static_cast<int>(c.Align) << c.TextVisible;
  }
}

TEST(TextViews, ButtonPressShowsStateOneAndClicksOnce) {
  TOwned<TKVXSkinnedButton> button = NewView<TKVXSkinnedButton>();
  EXPECT_EQ(button->ActualText(), u"");
  std::vector<int32_t> statesAtClick;
  // Notes the state at the moment of the click. The single 1 expected below proves two things: the
  // click came once, and it came while the button still showed its pressed state.
  button->OnClick = TNotifyEvent::FromCallable([&](TObject*) { statesAtClick.push_back(button->StateIndex()); });
  IRef<IKVXMouseAction> press = Supports<IKVXMouseAction>(button.get());
  press->MouseDown();
  EXPECT_EQ(button->StateIndex(), 1);
  press->MouseUp();
  press.reset();
  EXPECT_EQ(statesAtClick, std::vector<int32_t>{1});
  // The button falls back to state 0 only after the handler has run.
  EXPECT_EQ(button->StateIndex(), 0);
}

TEST(TextViews, TextSetToItselfIsNotHeard) {
  // The recorders are declared before the label so that they outlive it; the controller is handed
  // over as a plain pointer.
  TRecordingDesigner designer;
  TRecordingController controller;
  TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>(nullptr, &controller);
  label->SetName(u"l");
  label->Bindings()->SetBinder(u"title");
  // Naming and binding may already have reached the controller, and those calls are not under
  // test. The designer's list is not cleared, so the exact comparison below also shows that this
  // preparation left nothing in it.
  controller.Calls.clear();
  label->SetText(u"a");
  // An entry is the view's name and the number of the change. One new text gives two changes, 0
  // and then 2, in that order.
  EXPECT_EQ(designer.Changes, (std::vector<std::string>{"l 0", "l 2"}));
  EXPECT_EQ(controller.Calls, std::vector<std::string>{"refresh title l"});
  designer.Changes.clear();
  controller.Calls.clear();
  // The same text again must stop before either listener is told.
  label->SetText(u"a");
  EXPECT_TRUE(designer.Changes.empty());
  EXPECT_TRUE(controller.Calls.empty());
}

// The label and the edit box share their text placement: each property written by name (as the
// object inspector and the design commands write it) takes one placement change, and a value equal
// to the one held takes none.
TEST(TextViews, TheLabelAndTheEditBoxTakeTheSameStepForEachTextProperty) {
  TRecordingDesigner designer;
  TRecordingController controller;
  TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>(nullptr, &controller);
  TOwned<TKVXSkinnedEdit> edit = NewView<TKVXSkinnedEdit>(nullptr, &controller);
  label->SetName(u"label");
  edit->SetName(u"edit");
  // Values are given as text, the way they are written by name. Each differs from what a new view
  // holds, or the first pass would record nothing. The last case reaches into a nested object by a
  // dotted path.
  const struct {
    const char16_t* Property;
    const char16_t* Value;
  } cases[] = {{u"TextAlign", u"Right"}, {u"TextAlignVert", u"Bottom"}, {u"TextSize", u"17"}, {u"TextPadding.Left", u"5"}};
  for (TKVXBaseControl* view : std::initializer_list<TKVXBaseControl*>{label.get(), edit.get()}) {
    const std::string name = UTF8Encode(view->Name());
    for (const auto& c : cases) {
      // Pass 0 changes the value and pass 1 writes it again. The view is kept between passes and
      // cases; the recorded changes are cleared each time.
      for (int32_t pass = 0; pass < 2; ++pass) {
        designer.Changes.clear();
        // Both variables are set up anew for every pass because ResolvePath works on them: for
        // "TextPadding.Left" the owner becomes the padding object and the path its "Left".
        TObject* owner = view;
        UnicodeString path = c.Property;
        TRTTI::ResolvePath(owner, path, {mvPublished});
        TRTTI::SetPropValue(owner, path, c.Value);
        // Reads the value back by name in the same text form, so enumeration names and numbers
        // must survive the round trip unchanged.
        EXPECT_EQ(TRTTI::GetPropValue(owner, path), c.Value) << name << " " << UTF8Encode(c.Property);
        // The second write finds the value held already.
        const std::vector<std::string> expected =
            pass == 0 ? std::vector<std::string>{name + " 0", name + " 2"} : std::vector<std::string>{};
        EXPECT_EQ(designer.Changes, expected) << name << " " << UTF8Encode(c.Property) << " pass " << pass;
      }
    }
  }
}

TEST(TextViews, AutoSizeFollowsTextFontPaddingAndShadow) {
  // No call hands the measurer to the label, yet the sizes expected below follow its metrics, so
  // it has to live as long as the label is measured.
  TFixedTextMeasurer measurer;
  TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>();
  label->SetTextSize(20);
  label->SetText(u"abcd");
  label->SetAutoSize(true);
  // The steps run in order on one label and build on each other, so a step's size includes
  // everything set before it. Moving or removing a step changes the numbers after it.
  struct TStep {
    const char* Name;
    std::function<void()> Change;
    TSize Size;
  };
  // A character is half the text size wide and a line as high as the text size: "abcd" at 20 gives
  // 4 x 10 = 40 by 20. Bold doubles the width, so six characters at 10 go from 30 to 60. Padding
  // adds 1 + 3 across and 2 + 4 down, giving 64 by 16. The shadow adds 2 x 3 + 1 = 7 each way,
  // giving 71 by 23. Without a text size just the padding is left, 4 by 6.
  const TStep steps[] = {
      {"on", [] {}, TSize(40, 20)},
      {"text", [&] { label->SetText(u"abcdef"); }, TSize(60, 20)},
      {"font", [&] { label->SetTextSize(10); }, TSize(30, 10)},
      {"bold", [&] { label->SetTypefaceStyle(TKVXFontStyles{TKVXFontStyle::Bold}); }, TSize(60, 10)},
      {"padding", [&] { label->TextPadding()->SetValue(TRect(1, 2, 3, 4)); }, TSize(64, 16)},
      // A shadow without colour adds nothing; with one, twice its radius and one.
      {"shadow none", [&] { label->TextShadow()->SetRadius(3); }, TSize(64, 16)},
      {"shadow", [&] { label->TextShadow()->Color()->SetValue(Variant(uint32_t{0xFF000000u})); }, TSize(71, 23)},
      {"no text size", [&] { label->SetTextSize(0); }, TSize(4, 6)},
  };
  for (const TStep& step : steps) {
    step.Change();
    // Automatic sizing writes its result into the placement size, the same value a fixed size is
    // kept in.
    EXPECT_EQ(label->PlaceInfo()->Size()->Value(), step.Size) << step.Name;
  }
  // Off, the size stays as it is.
  label->SetAutoSize(false);
  // A change that would have resized the label while automatic sizing was on.
  label->SetTextSize(40);
  EXPECT_EQ(label->PlaceInfo()->Size()->Value(), TSize(4, 6));
}

TEST(TextViews, AnAutoSizedLabelKeepsItsStoredSizeWhenLoaded) {
  // Measured on load, a wrapped label changed its width with every load and save.
  TFixedTextMeasurer measurer;
  TOwned<TKVXSkin> skin = NewTestSkin();
  TOwned<TKVXSkinnedLabel> stored = Loaded<TKVXSkinnedLabel>(
      skin.get(), "<SkinnedLabel placement_size=\"7 9\" text=\"ab cd\" text_size=\"10\" typeface=\"1\" "
                  "text_padding=\"1 1 1 1\" text_align_vert=\"2\" wordwrap=\"1\" autosize=\"1\"/>");
  // The stored size wins over measuring, although the text, font and padding set by the other
  // attributes are all known by then.
  EXPECT_EQ(stored->PlaceInfo()->Size()->Value(), TSize(7, 9));
  // Keeping the size does not switch the feature off; the flag is read as stored.
  EXPECT_TRUE(stored->AutoSize());
  // Without a stored size it is measured once everything has loaded.
  TOwned<TKVXSkinnedLabel> unsized = Loaded<TKVXSkinnedLabel>(
      skin.get(), "<SkinnedLabel text=\"ab cd\" text_size=\"10\" typeface=\"1\" autosize=\"1\"/>");
  // Compared with the label's own measurement rather than fixed numbers, so the case depends on
  // when the size is taken and not on the metrics.
  EXPECT_EQ(unsized->PlaceInfo()->Size()->Value(), unsized->MeasureSize());
  // Without this, a label never measured could pass if both sizes were empty.
  EXPECT_NE(unsized->PlaceInfo()->Size()->Value(), TSize());
}

TEST(TextViews, LabelTextLiesInsideItsPaddedRectangle) {
  const TRect bounds(10, 10, 290, 110);
  const TRect padding(30, 20, 40, 15);
  // The bounds less the padding: 10 + 30 = 40, 10 + 20 = 30, 290 - 40 = 250 and 110 - 15 = 95. The
  // four paddings differ, so swapping two sides would move the text.
  const TRect textRect(40, 30, 250, 95);
  for (auto align : {TKVXTextHorzAlignment::Left, TKVXTextHorzAlignment::Center, TKVXTextHorzAlignment::Right})
    for (auto alignVert : {TKVXTextVertAlignment::Top, TKVXTextVertAlignment::Center, TKVXTextVertAlignment::Bottom}) {
      TOwned<TKVXSkinnedLabel> label = NewView<TKVXSkinnedLabel>();
      label->SetText(u"Hxg");
      label->SetTextSize(20);
      // A new label has no colours and would draw transparent text, leaving no ink to find.
      label->TextColors()->Add()->SetValue(Variant(uint32_t{0xFF000000u}));
      label->TextPadding()->SetValue(padding);
      label->SetTextAlign(align);
      label->SetTextAlignVert(alignVert);
      label->Calculate(bounds);
      // The picture reaches 10 pixels beyond the bounds on every side, so ink that strays outside
      // them is still caught.
      TPixels pixels(300, 120);
      pixels.Draw(label.get());
      const TRect ink = pixels.InkBox();
      const std::string name =
          std::to_string(static_cast<int>(align)) + "," + std::to_string(static_cast<int>(alignVert));
      // An empty box has no meaningful edges, and the comparisons below would say nothing about
      // the text.
      ASSERT_FALSE(ink.IsEmpty()) << name;
      // A label made this way does not clip to its padding, so ink staying inside is the work of
      // the placement and not of a clip.
      EXPECT_GE(ink.Left, textRect.Left) << name;
      EXPECT_GE(ink.Top, textRect.Top) << name;
      EXPECT_LE(ink.Right, textRect.Right) << name;
      EXPECT_LE(ink.Bottom, textRect.Bottom) << name;
      // Near the edge it is aligned to, or around the middle (the cell's leading sits above the
      // capitals).
      const int32_t slack = 10;
      switch (align) {
        case TKVXTextHorzAlignment::Left: EXPECT_LE(ink.Left - textRect.Left, slack) << name; break;
        case TKVXTextHorzAlignment::Right: EXPECT_LE(textRect.Right - ink.Right, slack) << name; break;
        case TKVXTextHorzAlignment::Center:
          // Compares the sums of the edges, which are twice the centres, and so doubles the slack.
          // This avoids halving odd sums: vertically the text rectangle gives 30 + 95 = 125, whose
          // middle is not a whole pixel.
          EXPECT_LE(std::abs((ink.Left + ink.Right) - (textRect.Left + textRect.Right)), 2 * slack) << name;
          break;
      }
      switch (alignVert) {
        case TKVXTextVertAlignment::Top: EXPECT_LE(ink.Top - textRect.Top, slack) << name; break;
        case TKVXTextVertAlignment::Bottom: EXPECT_LE(textRect.Bottom - ink.Bottom, slack) << name; break;
        case TKVXTextVertAlignment::Center:
          EXPECT_LE(std::abs((ink.Top + ink.Bottom) - (textRect.Top + textRect.Bottom)), 2 * slack) << name;
          break;
      }
    }
}

TEST(TextViews, AShadowDarkensPixelsAtItsOffset) {
  // Makes two labels with the same text, size and bounds, differing only in what is coloured. The
  // ink of one can then be compared directly with the ink of the other.
  const auto label = [](bool AShadow) {
    TOwned<TKVXSkinnedLabel> view = NewView<TKVXSkinnedLabel>();
    view->SetText(u"HH");
    view->SetTextSize(24);
    view->Calculate(TRect(20, 20, 180, 80));
    if (AShadow) {
      // The text itself has no colour: only the shadow shows.
      view->TextShadow()->Color()->SetValue(Variant(uint32_t{0xFF000000u}));
      view->TextShadow()->SetRadius(1);
      // The two offsets differ so that exchanging the axes would be noticed.
      view->TextShadow()->SetOffsetX(7);
      view->TextShadow()->SetOffsetY(9);
    } else {
      view->TextColors()->Add()->SetValue(Variant(uint32_t{0xFF000000u}));
    }
    return view;
  };
  TPixels plain(200, 100);
  // The temporary label lives until the end of this statement, which covers the whole drawing.
  plain.Draw(label(false).get());
  TPixels shadowed(200, 100);
  shadowed.Draw(label(true).get());
  const TRect text = plain.InkBox(128);
  const TRect shadow = shadowed.InkBox(128);
  ASSERT_FALSE(text.IsEmpty());
  ASSERT_FALSE(shadow.IsEmpty());
  // The blur spreads the shadow by at most its radius around the moved text.
  EXPECT_NEAR(shadow.Left, text.Left + 7, 1);
  // The tolerance matches the blur radius of 1 set above. All four edges are checked, so the
  // shadow must keep the size of the text as well as move with it.
  EXPECT_NEAR(shadow.Top, text.Top + 9, 1);
  EXPECT_NEAR(shadow.Right, text.Right + 7, 1);
  EXPECT_NEAR(shadow.Bottom, text.Bottom + 9, 1);
}

TEST(TextViews, PublishedPropertiesWithTheirStreamingDefaults) {
  // What the property table must say about one published property. Default is looked at only if
  // HasDefault is set, and Index only if it is not "none", so the zeros in the other rows are
  // fillers.
  struct TCase {
    TClass Class;
    const char16_t* Name;
    bool HasDefault;
    int64_t Default;
    bool Stored;
    int32_t Index;
  };
  // Marks a row without an index to check. Zero cannot serve for this, being the real index of
  // Line1TextColor.
  const int32_t none = INT32_MIN;
  const TCase cases[] = {
      {TKVXSkinnedLabel::StaticClass(), u"ClipToTextPadding", true, 1, true, none},
      {TKVXSkinnedLabel::StaticClass(), u"AnimateGlyphs", true, 1, true, none},
      {TKVXSkinnedLabel::StaticClass(), u"AutoSize", true, 0, true, none},
      {TKVXSkinnedLabel::StaticClass(), u"TypefaceStyle", true, 0, true, none},
      {TKVXSkinnedLabel::StaticClass(), u"Text", false, 0, true, none},
      {TKVXSkinnedLabel::StaticClass(), u"TextSize", false, 0, true, none},
      {TKVXSkinnedButton::StaticClass(), u"TextVisible", true, 1, true, none},
      {TKVXSkinnedRichView::StaticClass(), u"WordWrap", true, 1, true, none},
      {TKVXSkinnedEdit::StaticClass(), u"TextSize", false, 0, true, none},
      {TKVXTextShadow::StaticClass(), u"Radius", true, 0, true, none},
      {TKVXSkinnedPlaylistItem::StaticClass(), u"Line1TextColor", false, 0, true, 0},
      {TKVXSkinnedPlaylistItem::StaticClass(), u"Time2TextSize", false, 0, true, 3},
      {TKVXSkinnedPlaylistItem::StaticClass(), u"QueueTypeface", false, 0, true, 4},
      {TKVXSkinnedDragSortListView::StaticClass(), u"ItemSelectedTextColor", false, 0, true, none},
      {TKVXSkinnedPaginatedContainer::StaticClass(), u"RowCount", true, 0, true, none},
      {TKVXSkinnedPaginatedContainer::StaticClass(), u"DefaultPageIndex", true, 0, true, none},
      {TKVXSkinnedPaginatedContainer::StaticClass(), u"ActivePageIndex", false, 0, false, none},
      {TKVXNavigatorView::StaticClass(), u"DragSortAreaSize", true, 36, true, none},
      {TKVXNavigatorView::StaticClass(), u"ShowAddButtonAtTopOfList", true, 0, true, none},
  };
  for (const TCase& c : cases) {
    const std::string name = UTF8Encode(c.Class->ClassName()) + "." + UTF8Encode(c.Name);
    PPropInfo info = GetPropInfo(c.Class, c.Name);
    // A name that is not published has no entry, and the checks below read through the pointer.
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->Default.has_value(), c.HasDefault) << name;
    // Guards the next line, which may not dereference an empty default.
    if (c.HasDefault) {
      EXPECT_EQ(*info->Default, c.Default) << name;
    }
    EXPECT_EQ(info->StoredConstant, c.Stored) << name;
    if (c.Index != none) {
      EXPECT_EQ(info->Index, c.Index) << name;
    }
  }
  // Only the navigator's and the drag-sort list publish the selected look; the label's text
  // visibility is public, the button's published.
  EXPECT_EQ(GetPropInfo(TKVXSkinnedListView::StaticClass(), u"ItemSelectedTextColor"), nullptr);
  // The same name on two classes: the entry must be missing from the plain list view and present
  // on the navigator's list, so publishing it in the wrong class fails one of the two checks.
  EXPECT_NE(GetPropInfo(TKVXSkinnedNavigatorListView::StaticClass(), u"ItemSelectedTextColor"), nullptr);
  EXPECT_EQ(GetPropInfo(TKVXSkinnedLabel::StaticClass(), u"TextVisible"), nullptr);

  // An indexed property reads its element.
  TOwned<TKVXSkinnedPlaylistItem> row = NewView<TKVXSkinnedPlaylistItem>();
  // Set through the index and read by the published name: Time2TextSize must lead to the same
  // element that Time2 selects.
  row->SetTextSize(TKVXSkinnedPlaylistItem::Time2, 17);
  EXPECT_EQ(GetOrdProp(row.get(), GetPropInfo(row.get(), u"Time2TextSize")), 17);
}
