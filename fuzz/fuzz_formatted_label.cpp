// A formatted label over any mark-up (tags, links, brackets, line breaks, long words), with and
// without AutoScroll and word wrap, at several widths and scroll positions: it lays the text out,
// is hit-tested at points across it and painted, and nothing raises out of that. The viewport stays
// within the content, a point over a link shows the hand, the bars' thumbs stay on their tracks and
// MakeVisible shows the row it is given. The same bytes read as a component stream into the label
// stop with EReadError at worst (the caption's legacy "Text" among what they may hold), and the
// label paints afterwards.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "FuzzUI.h"
#include "Platform/Classes/ComponentStreams.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "ZRL/UI/ZRL.UI.Animation.h"
#include "ZRL/UI/ZRL.UI.Controls.FormattedLabel.h"

// fontconfig loses a few blocks parsing its configuration once per process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

constexpr int32_t kHeight = 60;

THeadlessBackend* Backend() {
  static THeadlessBackend backend(TSize(1024, 768));
  return &backend;
}

TZRLFormattedLabel* Label() {
  static TZRLFormattedLabel* label = MakeOwned<TZRLFormattedLabel>(nullptr).release();
  return label;
}

TBitmap* Picture() {
  static TBitmap* picture = [] {
    TBitmap* made = MakeOwned<TBitmap>().release();
    made->SetPixelFormat(pf32bit);
    made->SetSize(400, kHeight);
    return made;
  }();
  return picture;
}

void CheckBar(TZRLCompoundControlSubClassScrollBarViewInfo* ABar) {
  if (!ABar->Visible() || ABar->TrackArea().IsEmpty()) return;
  const TRect thumb = ABar->ThumbRect();
  const int32_t lead = zrLeadingEdge(ABar->Kind(), thumb);
  Check(lead >= zrLeadingEdge(ABar->Kind(), ABar->TrackArea()));
  Check(lead <= (ABar->Kind() == sbHorizontal ? ABar->TrackArea().Right : ABar->TrackArea().Bottom));
}

// Lays out, scrolls, hit-tests and paints the label as it stands.
void Exercise(TZRLFormattedLabel* ALabel, int32_t AWidth, uint8_t APoints) {
  ALabel->SetBounds(0, 0, AWidth, kHeight);
  TZRLFormattedLabelSubClass* subClass = ALabel->SubClass();
  TZRLFormattedLabelSubClassViewInfo* view = subClass->ViewInfo();
  for (const int32_t viewport : {0, 7, 1 << 20}) {
    view->SetViewport(TPoint(viewport, viewport));
    const TSize& content = view->ContentSize();
    const TRect& client = view->ClientBounds();
    Check(view->ViewportX() >= 0 && view->ViewportX() <= std::max(0, content.cx - client.Width()));
    Check(view->ViewportY() >= 0 && view->ViewportY() <= std::max(0, content.cy - client.Height()));
    CheckBar(view->ScrollBarHorz());
    CheckBar(view->ScrollBarVert());
    for (int32_t i = 0; i < 4; ++i) {
      const TPoint p((APoints * (i + 1) * 37) % std::max(AWidth, 1), (APoints * (i + 3) * 13) % kHeight);
      ALabel->UpdateHitTest(p);
      TZRLHitTestInfo* hit = subClass->Controller()->HitTest();
      if (hit->GetHitData(u"Hyperlink")) Check(hit->Cursor() == crHandPoint);
      ALabel->GetCursor(p);
    }
    subClass->Draw(Picture()->Canvas());
  }
  TZRLTextLayoutBlockList* rows = subClass->FormattedText()->Rows();
  if (rows->Count() > 0 && ALabel->AutoScroll()) {
    const int32_t row = APoints % rows->Count();
    ALabel->MakeVisible(row);
    const TRect& r = (*rows)[row]->Bounds();
    const int32_t top = view->ViewportY();
    const int32_t height = view->ClientBounds().Height();
    // Whole when it fits, its top otherwise; or as far down as the content goes (an empty last row
    // shows nothing and lies below it).
    const bool whole = r.Top >= top && r.Bottom <= top + height;
    const bool itsTop = r.Height() > height && r.Top == top;
    Check(whole || itsTop || top == std::max(0, view->ContentSize().cy - height));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  InitializeZRLUI(Backend());
  // Made before the end is registered: what they make on their way (the root collection, the
  // skins' pictures) are statics that must outlive the handler that frees them.
  Label()->SetCaption(u"[B]warm[/B] [URL=example.com]up[/URL]");
  Exercise(Label(), 100, 1);
  // The animations' slot too: the bars' fades start only while fuzzing.
  AnimationManagerExists();
  std::atexit([] {
    try {
      Free(Label());
      Free(Picture());
      FinalizeZRLUI();
    } catch (...) {
      __builtin_trap();
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 3) return 0;
  const uint8_t options = AData[0];
  const uint8_t points = AData[1];
  const uint8_t widths = AData[2];
  const size_t length = std::min<size_t>(ASize - 3, 2048);
  // Most mark-up is ASCII: one unit a byte reaches the tags' brackets and names often.
  const UnicodeString text =
      (options & 0x80) ? FuzzBytesAsUnits(AData + 3, length) : FuzzBytesAsChars(AData + 3, length);

  TZRLFormattedLabel* label = Label();
  label->SetAutoScroll((options & 1) != 0);
  label->SetWordWrap((options & 2) != 0);
  label->SetAlignment(static_cast<TAlignment>((options >> 2) % 3));
  label->SetEnabled((options & 0x10) == 0);
  label->SetBorders((options & 0x20) ? zrAllBorders : TZRLBorders());
  label->SetCaption(text);
  for (const int32_t width : {1 + widths % 16, 40 + widths % 64, 300}) try {
      Exercise(label, width, points);
    } catch (...) {
      __builtin_trap();  // painting, hit tests and scrolling never raise
    }

  if (options & 0x40) {
    // The bytes as a component stream, into a label of its own: an error names what it stopped at,
    // nothing else escapes.
    TOwned<TZRLFormattedLabel> streamed = MakeOwned<TZRLFormattedLabel>(nullptr);
    try {
      TReadOnlyMemoryStream stream(AData + 3, static_cast<int64_t>(ASize - 3));
      TReader(&stream).ReadComponent(streamed.get());
    } catch (const EReadError&) {
    }
    Check(!streamed->ComponentState().Contains(csLoading));
    try {
      Exercise(streamed.get(), 120, points);
    } catch (...) {
      __builtin_trap();
    }
  }
  return 0;
}
