// The formatted label on a form of the headless screen: links executed or handed to the desktop
// (never one beginning with "-"), the hand over link text only, text cut with an ellipsis without
// AutoScroll, the borders' room and frame, MakeVisible, a caption set again, the legacy "Text" of
// older streams, and the skin's colours for text and links by day, by night and disabled.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Platform/Classes/ComponentStreams.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Properties.h"
#include "Platform/Windows/Input.h"
#include "SkinnedControlFixture.h"
#include "Support/ComponentBytes.h"
#include "ZRL/Base/ZRL.Utils.Shell.h"
#include "ZRL/UI/ZRL.UI.Application.h"
#include "ZRL/UI/ZRL.UI.Controls.FormattedLabel.h"

// What older versions streamed: the caption under the name "Text".
class TLegacyFormattedLabel : public TComponent {
  ZRL_CLASS(TLegacyFormattedLabel, TComponent)
  ZRL_PUBLISHED(TLegacyFormattedLabel)

 public:
  using TComponent::TComponent;
  const UnicodeString& Text() const noexcept { return FText; }
  void SetText(const UnicodeString& AValue) { FText = AValue; }

 private:
  UnicodeString FText;
};

// A stream whose "Text" is no text.
class TBrokenFormattedLabel : public TComponent {
  ZRL_CLASS(TBrokenFormattedLabel, TComponent)
  ZRL_PUBLISHED(TBrokenFormattedLabel)

 public:
  using TComponent::TComponent;
  // An integer under the name "Text" is what makes the stream unfit for the label.
  int32_t Text() const noexcept { return 7; }
  // Does nothing with the value: objects of this class are only saved here, never loaded.
  void SetText(int32_t) {}
};

ZRL_IMPLEMENT_CLASS(TLegacyFormattedLabel)
ZRL_IMPLEMENT_CLASS(TBrokenFormattedLabel)

void TLegacyFormattedLabel::PublishProperties(TClassPublisher<TLegacyFormattedLabel>& P) {
  // The published name is what ends up in the stream, so it has to be exactly "Text" for the label
  // to meet the old property.
  P.Property(u"Text", &TLegacyFormattedLabel::Text, &TLegacyFormattedLabel::SetText);
}

void TBrokenFormattedLabel::PublishProperties(TClassPublisher<TBrokenFormattedLabel>& P) {
  P.Property(u"Text", &TBrokenFormattedLabel::Text, &TBrokenFormattedLabel::SetText);
}

namespace {

constexpr TRect kLabelBounds{10, 10, 250, 110};
// These colours all differ, so a pixel found on the form tells which style entry it was painted
// with.
const TColor kText = clBlack;
const TColor kLink = clBlue;
const TColor kDisabled = clGray;
const TColor kBackground = clWhite;
const TColor kBorder1 = clRed;
const TColor kBorder2 = clLime;

class FormattedLabels : public SkinnedControlFixture {
 protected:
  void SetUp() override {
    SkinnedControlFixture::SetUp();
    AddScrollBoxTextures(15, 10);
    const struct {
      const char16_t* ID;
      TColor Color;
    } colors[] = {{u"Labels.Colors.Text", kText},
                  {u"Labels.Colors.TextHyperlink", kLink},
                  {u"Labels.Colors.TextDisabled", kDisabled},
                  {u"Labels.Colors.Background", kBackground},
                  {u"Common.Colors.Border1", kBorder1},
                  {u"Common.Colors.Border2", kBorder2}};
    // The colours must be in the collection before MakeLabel hands it to a label, whose style
    // looks them up by these names.
    for (const auto& c : colors) FCollection->Add<TZRLResourceColor>(c.ID)->SetAsColor(c.Color);
    // Records the arguments in place of starting a program. Returning true reports a successful
    // start, and the launcher that was set before is kept for TearDown.
    FLauncherBefore = zrSetShellLauncher([this](const std::vector<UnicodeString>& AArguments) {
      Launched.push_back(AArguments);
      return true;
    });
  }
  void TearDown() override {
    // The replacement refers to this fixture, so it must be gone before the fixture is.
    zrSetShellLauncher(std::move(FLauncherBefore));
    // Night mode belongs to the application and not to the form; left switched, it would colour
    // the labels of later tests.
    TZRLApplication::SetNightMode(1);
    SkinnedControlFixture::TearDown();
  }

  TZRLFormattedLabel* MakeLabel(const UnicodeString& ACaption, const TRect& ABounds = kLabelBounds,
                                bool AOwnCollection = true) {
    // The form owns the label from here on, so tests never free it.
    auto* label = MakeOwned<TZRLFormattedLabel>(FForm).release();
    // Without the fixture's collection the label stays on the built-in skins, the ones night mode
    // changes.
    if (AOwnCollection) label->SetResourceCollection(FCollection.get());
    label->SetParent(FForm);
    label->SetBoundsRect(ABounds);
    label->SetCaption(ACaption);
    Pump();
    return label;
  }

  // The first word AWord of the text, where the label shows it (in its client coordinates).
  static TRect WordRect(TZRLFormattedLabel* ALabel, std::u16string_view AWord) {
    TZRLFormattedLabelSubClass* subClass = ALabel->SubClass();
    // Brings the layout up to date first, since the bounds below are only worth reading after the
    // text has been laid out.
    subClass->FormattedText()->Calculate();
    // Blocks are placed relative to the text, so the origin is added to get client coordinates.
    const TPoint origin = subClass->ViewInfo()->TextOrigin();
    // Each word is a block of its own and is compared whole: "two" can be found, "two words"
    // cannot.
    for (TZRLTextLayoutBlock* block : *subClass->FormattedText()->Blocks())
      if (Is<TZRLTextLayoutBlockText>(block) && block->ToString() == AWord)
        return zrRectOffset(block->Bounds(), origin.X, origin.Y);
    // Marks the test as failed but goes on, with an empty rectangle for the caller.
    ADD_FAILURE() << "no such word";
    return TRect();
  }
  static TPoint Centre(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
  static TPoint OnScreen(TZRLFormattedLabel* ALabel, const TPoint& P) { return ALabel->ClientToScreen(P); }

  // One click, never the second of a double click.
  void ClickOn(TZRLFormattedLabel* ALabel, std::u16string_view AWord) {
    FBackend->Click(OnScreen(ALabel, Centre(WordRect(ALabel, AWord))));
    Pump();
    Advance(1000);
  }
  // The colours the form shows in a rectangle of the label's client area.
  std::set<TColor> Colors(TZRLFormattedLabel* ALabel, const TRect& R) {
    // Lets pending painting finish, or the pixels would be those of the state before.
    Pump();
    std::set<TColor> result;
    // Right and bottom are exclusive, so TRect(0, 0, 2, 2) reads four pixels. The label's position
    // is added because pixels are read from the form.
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x) result.insert(PixelAt(TPoint(ALabel->Left() + x, ALabel->Top() + y)));
    return result;
  }

  std::vector<std::vector<UnicodeString>> Launched;
  TZRLShellLauncher FLauncherBefore;
};

using TArguments = std::vector<UnicodeString>;

}  // namespace

TEST_F(FormattedLabels, AClickedLinkOpensUnlessTheHandlerTakesIt) {
  TZRLFormattedLabel* label = MakeLabel(u"Visit [URL=https://example.com/a]our site[/URL] today");
  ClickOn(label, u"site");
  // The link is passed as an argument of its own, next to the name of the opener, and not joined
  // into one command line.
  EXPECT_EQ(Launched, (std::vector<TArguments>{{u"xdg-open", u"https://example.com/a"}}));
  ClickOn(label, u"Visit");  // plain text opens nothing
  EXPECT_EQ(Launched.size(), 1u);

  std::vector<UnicodeString> heard;
  // The handler reads this by reference, so changing it later changes the answer of the handler
  // already set.
  bool take = true;
  label->SetOnLinkExecute(
      TZRLFormattedLabelLinkExecuteEvent::FromCallable([&](TObject*, const UnicodeString& ALink, bool& AHandled) {
        heard.push_back(ALink);
        AHandled = take;
      }));
  ClickOn(label, u"our");
  EXPECT_EQ(heard, (std::vector<UnicodeString>{u"https://example.com/a"}));
  EXPECT_EQ(Launched.size(), 1u);
  take = false;  // a handler that leaves it: it opens after all
  ClickOn(label, u"our");
  // The handler is asked before anything is opened, and also for a link that it then leaves to the
  // label.
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(Launched.size(), 2u);

  // Pressed on the link and released beside it is no click on it.
  FBackend->Press(TPointerButton::Left, OnScreen(label, Centre(WordRect(label, u"site"))));
  FBackend->Release(TPointerButton::Left, OnScreen(label, Centre(WordRect(label, u"today"))));
  Pump();
  // The handler counts executions even when it does not take them, so an unchanged count shows
  // that the link was not executed at all.
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(FormattedLabels, ALinkBeginningWithAMinusNeverReachesTheOpener) {
  // The opener would read such arguments as options instead of addresses. The second one has
  // slashes in it, so looking like an address further on must not let it through.
  TZRLFormattedLabel* label = MakeLabel(u"[URL=--help]Manual[/URL] and [URL=-x//evil]more[/URL]");
  ClickOn(label, u"Manual");
  ClickOn(label, u"more");
  EXPECT_TRUE(Launched.empty());
}

TEST_F(FormattedLabels, TheHandShowsOverLinkTextOnly) {
  // The link spans two word blocks with a space between them, so hit testing by words alone would
  // lose the hand in the gap.
  TZRLFormattedLabel* label = MakeLabel(u"Plain [URL=example.com]two words[/URL] end");
  const TRect two = WordRect(label, u"two");
  const TRect words = WordRect(label, u"words");
  const TRect end = WordRect(label, u"end");
  struct Case {
    const char* Name;
    TPoint Point;
    TControlCursor Cursor;
  };
  // The points right of and below the text lie inside the label but on no text, so the cursor must
  // depend on the text under it and not on the nearest link.
  for (const Case& c : std::vector<Case>{
           {"on the link's first word", Centre(two), crHandPoint},
           {"on the space inside the link", TPoint(two.Right + 1, Centre(two).Y), crHandPoint},
           {"on its last word", Centre(words), crHandPoint},
           {"on plain text", Centre(WordRect(label, u"Plain")), crDefault},
           {"right of the text", TPoint(end.Right + 10, Centre(end).Y), crDefault},
           {"below the text", TPoint(Centre(two).X, two.Bottom + 20), crDefault},
       }) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(label->GetCursor(c.Point), c.Cursor);
  }
}

TEST_F(FormattedLabels, WithoutAutoScrollTooMuchTextEndsInAnEllipsisAndNoBar) {
  UnicodeString text;
  // Far more than the 240 by 100 label can hold, so it has to scroll or be cut.
  for (int32_t i = 0; i < 40; ++i) text += u"Many words that will not fit ";
  TZRLFormattedLabel* label = MakeLabel(text);
  TZRLFormattedLabelSubClassViewInfo* view = label->SubClass()->ViewInfo();
  // The text wraps to the width, so only the vertical bar is needed, and nothing is cut as long as
  // it can be scrolled to.
  EXPECT_EQ(view->VisibleScrollBars(), TZRLVisibleScrollBars{sbVertical});
  EXPECT_FALSE(label->SubClass()->FormattedText()->IsTruncated());

  label->SetAutoScroll(false);
  EXPECT_TRUE(view->VisibleScrollBars().IsEmpty());
  // Content as large as the client area leaves nothing to scroll.
  EXPECT_EQ(view->ContentSize(), view->ClientBounds().Size());
  TZRLFormattedLabelFormattedText* formatted = label->SubClass()->FormattedText();
  EXPECT_TRUE(formatted->IsTruncated());
  TZRLTextLayoutBlockList* rows = formatted->Rows();
  ASSERT_GT(rows->Count(), 0);
  // The ellipsis belongs to the last row that is kept; rows that do not fit are not in the list,
  // which the check of its bottom edge confirms.
  const auto* last = static_cast<TZRLTextLayoutRow*>((*rows)[rows->Count() - 1]);
  ASSERT_NE(last->EndEllipsis(), nullptr);
  EXPECT_LE(last->Bounds().Bottom, view->ClientBounds().Height());

  // Lower than one row: that row still shows, cut.
  label->SetBounds(label->Left(), label->Top(), label->Width(), 6);
  // Laid out again explicitly, so the row count read next is that of the new height.
  formatted->Calculate();
  EXPECT_EQ(formatted->Rows()->Count(), 1);
}

TEST_F(FormattedLabels, BordersTakeTheirRoomAndDrawTheFrameOnlyWhereNamed) {
  TZRLFormattedLabel* label = MakeLabel(u"Framed");
  EXPECT_TRUE(label->Borders().IsEmpty());
  EXPECT_EQ(label->SubClass()->Bounds(), label->ClientRect());
  EXPECT_EQ(Colors(label, TRect(0, 0, 2, 2)), std::set<TColor>{kBackground});

  label->SetBorders(zrAllBorders);
  // The client area is 240 by 100 and each side gives up 2 pixels, which leaves 2 to 238 across
  // and 2 to 98 down.
  EXPECT_EQ(label->SubClass()->Bounds(), TRect(2, 2, 238, 98));
  // The frame is two lines, Border1 on the outside and Border2 within, which is where the 2 pixels
  // go.
  EXPECT_EQ(Colors(label, TRect(0, 0, 1, 1)), std::set<TColor>{kBorder1});
  EXPECT_EQ(Colors(label, TRect(1, 1, 2, 2)), std::set<TColor>{kBorder2});

  label->SetBorders({mLeft});
  // Only the left side gives up room. The pixel checked next lies on the upper edge, which is not
  // named and must show plain background.
  EXPECT_EQ(label->SubClass()->Bounds(), TRect(2, 0, 240, 100));
  EXPECT_EQ(Colors(label, TRect(100, 0, 101, 1)), std::set<TColor>{kBackground});

  // The room grows with the scale; the frame's lines stay single pixels.
  label->ScaleForPPI(144);
  label->SetBorders(zrAllBorders);
  EXPECT_EQ(label->SubClass()->Bounds(), zrRectInflate(label->ClientRect(), -3, -3));
}

TEST_F(FormattedLabels, MakeVisibleScrollsByTheLeastThatShowsTheRow) {
  UnicodeString text;
  for (int32_t i = 0; i < 40; ++i) text += u"Row " + IntToStr(i) + u"\n";
  TZRLFormattedLabel* label = MakeLabel(text);
  TZRLFormattedLabelSubClassViewInfo* view = label->SubClass()->ViewInfo();
  // The list is fetched once and read throughout, which works because scrolling does not lay the
  // text out again.
  TZRLTextLayoutBlockList* rows = label->SubClass()->FormattedText()->Rows();
  const int32_t client = view->ClientBounds().Height();
  const TRect row20 = (*rows)[20]->Bounds();
  // The test needs row 20 to begin out of sight; if it fitted, the first call would rightly move
  // nothing.
  ASSERT_GT(row20.Bottom, client);

  label->MakeVisible(20);  // below: its bottom comes to the client area's bottom
  // With rows 15 high and a client height of 100, for example, row 20 would end at 315 and the
  // viewport would go to 215, no further.
  EXPECT_EQ(view->ViewportY(), row20.Bottom - client);
  const int32_t shown = view->ViewportY();
  label->MakeVisible(19);  // shown already: nothing moves
  EXPECT_EQ(view->ViewportY(), shown);
  label->MakeVisible(3);  // above: its top comes to the top
  EXPECT_EQ(view->ViewportY(), (*rows)[3]->Bounds().Top);
  // Numbers outside the list are ignored, not moved to the nearest row, so the viewport stays at
  // row 3.
  label->MakeVisible(500);  // no such row
  label->MakeVisible(-1);
  EXPECT_EQ(view->ViewportY(), (*rows)[3]->Bounds().Top);
}

TEST_F(FormattedLabels, TheSameCaptionAgainChangesNothing) {
  UnicodeString text;
  for (int32_t i = 0; i < 40; ++i) text += u"Line\n";
  TZRLFormattedLabel* label = MakeLabel(text);
  TZRLFormattedLabelSubClassViewInfo* view = label->SubClass()->ViewInfo();
  // Scrolled away from the top, so a needless reset of the position would show.
  view->SetViewportY(40);
  int32_t calculated = 0;
  label->SetOnCalculated(TNotifyEvent::FromCallable([&](TObject*) { ++calculated; }));
  // Only the address is compared afterwards: reading the text anew would replace the blocks, even
  // if the result looked the same.
  TZRLTextLayoutBlock* first = (*label->SubClass()->FormattedText()->Blocks())[0];
  label->SetCaption(text);
  // The same text is also set past the control, since both ways in must notice that nothing
  // changed.
  label->SubClass()->SetText(text);
  EXPECT_EQ(calculated, 0);
  EXPECT_EQ(view->ViewportY(), 40);
  EXPECT_EQ((*label->SubClass()->FormattedText()->Blocks())[0], first);  // not read again
  label->SetCaption(text + u"More");
  // A real change lays the text out once, not once for the control and again for the part within
  // it.
  EXPECT_EQ(calculated, 1);
  // The counter goes with the test; the label lays itself out again as the fixture lets its skin go.
  label->SetOnCalculated({});
}

TEST_F(FormattedLabels, AStreamsTextIsReadIntoTheCaptionAndNeverWritten) {
  // A stream can make the control by its class name.
  TComponent* made = CreateObject<TComponent>(FindClass(u"TZRLFormattedLabel"), FForm);
  ASSERT_TRUE(Is<TZRLFormattedLabel>(made));
  auto* label = static_cast<TZRLFormattedLabel*>(made);
  label->SetParent(FForm);

  TOwned<TLegacyFormattedLabel> legacy = MakeOwned<TLegacyFormattedLabel>(nullptr);
  legacy->SetText(u"Old [B]bold[/B] caption");
  // The saved object is of another class; its properties are read into the label that already
  // exists, where "Text" has to find its way to the caption.
  LoadFromBytes(SaveToBytes(legacy.get()), label);
  EXPECT_EQ(label->Caption(), u"Old [B]bold[/B] caption");
  EXPECT_EQ(label->SubClass()->Text(), u"Old [B]bold[/B] caption");

  const std::string written = SaveToBytes(label);
  // Names in the stream follow their length, 7 for "Caption". The literal is split because C and a
  // are hexadecimal digits and would be taken into the escape.
  EXPECT_NE(written.find("\x07"
                         "Caption"),
            std::string::npos);
  // With the length in front, only a property named exactly "Text" matches, not a longer name or a
  // caption containing the word.
  EXPECT_EQ(written.find("\x04"
                         "Text"),
            std::string::npos);

  // A "Text" that is no text fails as any bad value does, naming the property.
  TOwned<TBrokenFormattedLabel> broken = MakeOwned<TBrokenFormattedLabel>(nullptr);
  try {
    LoadFromBytes(SaveToBytes(broken.get()), label);
    // Reached only if the load did not throw.
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find(u"\"Text\""), UnicodeString::npos);
  }
  // The failed load must leave the caption as the good one set it.
  EXPECT_EQ(label->Caption(), u"Old [B]bold[/B] caption");
}

TEST_F(FormattedLabels, TextAndLinksTakeTheStylesColoursAndTheDisabledOneWhileDisabled) {
  TZRLFormattedLabel* label = MakeLabel(u"[B]Plain[/B] [URL=example.com][B]Link[/B][/URL]");
  // Colors compares exact values, so letters need fully covered pixels; thin, smoothed strokes
  // might show nothing but blends with the background.
  label->Font()->SetSize(16);
  Pump();
  // Both rectangles are used again after the label is disabled, since that changes the colours and
  // not the layout.
  const TRect plain = WordRect(label, u"Plain");
  const TRect link = WordRect(label, u"Link");
  EXPECT_TRUE(Colors(label, plain).contains(kText));
  EXPECT_TRUE(Colors(label, link).contains(kLink));
  EXPECT_FALSE(Colors(label, link).contains(kText));
  label->SetEnabled(false);
  EXPECT_TRUE(Colors(label, plain).contains(kDisabled));
  // The disabled colour overrides the link's own, so a disabled link looks like the text around
  // it.
  EXPECT_TRUE(Colors(label, link).contains(kDisabled));
  EXPECT_FALSE(Colors(label, link).contains(kLink));
}

TEST_F(FormattedLabels, NightModeRecoloursTextAndLinks) {
  // On the built-in skins, which night mode switches.
  TZRLFormattedLabel* label = MakeLabel(u"[B]Plain[/B] [URL=example.com][B]Link[/B][/URL]", kLabelBounds, false);
  label->Font()->SetSize(16);
  Pump();
  TZRLStyleFormattedLabel* style = label->Style();
  // Read from the style instead of written down, so the test holds whatever colours the built-in
  // skins use.
  const TColor dayText = style->ColorText()->AsColor();
  const TColor dayLink = style->ColorTextHyperlink()->AsColor();
  EXPECT_TRUE(Colors(label, WordRect(label, u"Plain")).contains(dayText));
  EXPECT_TRUE(Colors(label, WordRect(label, u"Link")).contains(dayLink));

  TZRLApplication::SetNightMode(nmAlwaysDark);
  ASSERT_TRUE(TZRLApplication::IsNightMode());
  // The same style object is asked again and must now give the night colours, without the label
  // being given a new style.
  const TColor nightText = style->ColorText()->AsColor();
  const TColor nightLink = style->ColorTextHyperlink()->AsColor();
  // Without this difference the checks below could pass on a label that was never repainted.
  ASSERT_NE(nightText, dayText);
  EXPECT_TRUE(Colors(label, WordRect(label, u"Plain")).contains(nightText));
  // The day colour must be gone altogether, so no part of the word may keep its old painting.
  EXPECT_FALSE(Colors(label, WordRect(label, u"Plain")).contains(dayText));
  EXPECT_TRUE(Colors(label, WordRect(label, u"Link")).contains(nightLink));
}
