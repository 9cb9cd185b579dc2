/*
 * Checks the process-wide font cache against small made-up font families, so that name lookup,
 * glyph coverage and family similarity have known answers. The fixture tears the cache down, swaps
 * the family list and starts the cache again, in that order, before each test body, and puts the
 * installed families back afterwards. Tests then ask for font infos by description and read the
 * results back through the font handle, the measured metrics or the glyph set. The later tests
 * also show a real window, because the background loader starts only after a first frame, and
 * check that lookups, enumeration and shutdown cope with it in any state.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Graphics/FontFamilies.h"
#include "Platform/Graphics/Text.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Math.h"
#include "Platform/Windows/FirstFrame.h"
#include "Platform/Windows/Windows.h"
#include "Support/ExpectRaises.h"
#include "ZRL/Base/ZRL.Base.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.FontCache.h"

namespace {

// Builds a coverage set holding just the listed UTF-16 units. It is shared and const, so several
// families can point at the same one.
std::shared_ptr<const TFontCoverage> Covering(std::u16string_view AChars) {
  auto coverage = std::make_shared<TFontCoverage>();
  for (const Char c : AChars) coverage->set(c);
  return coverage;
}

// The families the cache sees in place of the installed fonts. The text layer draws every name
// outside its face table with DejaVu Sans, so the fonts asked for here take its glyph set.
std::vector<TFontFamilyInfo> SmallFamilies() {
  // Bare has no coverage object at all but is still expected in the enumeration, while @Alpha is
  // expected to be left out of it. Only Beta, Gamma and Delta cover U+4E00, and only Beta and
  // Gamma cover U+0411, which the substitution test relies on.
  return {
      {u"DejaVu Sans", Covering(u"\u0410"), {2, 11, 6, 4, 2, 2, 2, 2, 2, 4}},
      {u"Alpha", Covering(u"\u0410"), {2, 11, 6, 4, 2, 2, 2, 2, 2, 4}},
      {u"Beta", Covering(u"\u0411\u4E00"), {2, 11, 6, 4, 2, 2, 2, 2, 2, 9}},   // distance 25 from DejaVu Sans
      {u"Gamma", Covering(u"\u0411\u4E00"), {2, 11, 6, 4, 2, 2, 2, 2, 2, 9}},  // as close as Beta
      {u"Delta", Covering(u"\u4E00"), {2, 11, 6, 4, 2, 2, 2, 2, 2, 5}},        // distance 1
      {u"Bare", nullptr, {}},
      {u"@Alpha", Covering(u"\u0410"), {}},
  };
}

// Makes families named "Family 0" up to ACount - 1, all sharing one coverage object, so even 20000
// of them stay cheap to build. The digits are ASCII, so widening each char by a cast is enough.
std::vector<TFontFamilyInfo> ManyFamilies(int32_t ACount) {
  std::vector<TFontFamilyInfo> families;
  const auto coverage = Covering(u"\u0410");
  for (int32_t i = 0; i < ACount; ++i) {
    std::u16string name = u"Family ";
    for (const char c : std::to_string(i)) name.push_back(static_cast<Char>(c));
    families.push_back({name, coverage, {}});
  }
  return families;
}

// Keeps the order in which the cache visits the fonts and any duplicates. One test needs that
// order to predict a tie, others count the names to find double entries.
std::vector<UnicodeString> EnumeratedFonts() {
  std::vector<UnicodeString> names;
  TZRLFontCache::EnumFonts([&](const UnicodeString& S) { names.push_back(S); });
  return names;
}

// The test main has started the graphics library (and the core library beneath it); each test
// restarts the font cache over the families it names.
class FontCache : public testing::Test {
 protected:
  void SetUp() override { Start(SmallFamilies()); }
  // The cache goes first, so that it is not running while the family list beneath it changes. A
  // test may have finalised the cache itself, so finalising twice has to work.
  void TearDown() override {
    FinalizeFontCache();
    RestoreFontFamilies();
  }
  // Takes the list by value, so a caller can pass a copy and go on using its own names afterwards.
  // The new families must be in place before the cache is initialised over them.
  static void Start(std::vector<TFontFamilyInfo> AFamilies) {
    FinalizeFontCache();
    ReplaceFontFamilies(std::move(AFamilies));
    InitializeFontCache();
  }
  static void StartWithInstalledFonts() {
    FinalizeFontCache();
    RestoreFontFamilies();
    InitializeFontCache();
  }
  // What the loop does once the program's first frame is on the screen: the loader's start. A
  // window is shown and painted, then the loop waits (the work queued after the loader's wakes it).
  static void ShowFirstFrame() {
    // One test can come through here several times with the same class name; the result of the
    // registration is not looked at.
    RegisterClass(u"FontCacheFirstFrame", TWindowProc::FromCallable([](HWND AWnd, uint32_t AMsg, WPARAM AWParam,
                                                                        LPARAM ALParam) {
                    return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
                  }));
    const HWND frame = CreateWindowEx(0, u"FontCacheFirstFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr);
    // Empties the message queue without blocking: PeekMessage returns false once nothing is left.
    const auto dispatchAll = [] {
      TMsg msg;
      while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
    };
    dispatchAll();
    // Without this posted message the queue could be empty and WaitMessage would block. WM_NULL
    // does nothing when dispatched. It is posted to the frame, so the window must live until the
    // wait is over.
    RunAfterFirstFrame([frame] { PostMessage(frame, WM_NULL, 0, 0); }, nullptr);
    WaitMessage();
    dispatchAll();
    DestroyWindow(frame);
  }

  // Reads the description back from the font handle, so tests see what the font was really created
  // with and not what the key asked for.
  static LOGFONT LogFontOf(const TZRLFontInfo* AInfo) {
    LOGFONT lf;
    EXPECT_TRUE(GetLogFont(AInfo->Font()->Handle(), lf));
    return lf;
  }
  // Text metrics need the font in a device context, so the measuring helper supplies one for the
  // callback.
  static TEXTMETRIC MetricsOf(const TZRLFontInfo* AInfo) {
    TEXTMETRIC tm;
    zrMeasureWithFont(AInfo->Font()->Handle(), [&](HDC ADC) { EXPECT_TRUE(GetTextMetrics(ADC, tm)); });
    return tm;
  }
};

}  // namespace

TEST_F(FontCache, SameDescriptionSameInfoAndAnotherDPIScales) {
  TZRLFontInfo* info = TZRLFontCache::GetInfo(u"Alpha", TFontStyles{fsBold}, -12, 96, fqDefault);
  EXPECT_EQ(TZRLFontCache::GetInfo(u"Alpha", TFontStyles{fsBold}, -12, 96, fqDefault), info);
  EXPECT_EQ(LogFontOf(info).lfHeight, -12);

  // Heights scale by DPI / 96 and round to the nearest: -11 at 120 gives -13.75, so -14. A DPI of
  // 0 means no scaling, so -12 stays -12, yet it is still a different cache entry from the one
  // asked for at 96.
  const struct {
    int32_t Height, DPI, Expected;
  } cases[] = {{-12, 144, -18}, {-11, 120, -14}, {-12, 0, -12}, {-12, 192, -24}};
  for (const auto& c : cases) {
    TZRLFontInfo* scaled = TZRLFontCache::GetInfo(u"Alpha", TFontStyles{fsBold}, c.Height, c.DPI, fqDefault);
    EXPECT_NE(scaled, info) << c.DPI;
    EXPECT_EQ(LogFontOf(scaled).lfHeight, c.Expected) << c.DPI;
    // Every size of a family shares its glyph set.
    EXPECT_EQ(scaled->GlyphSet(), info->GlyphSet());
  }
}

TEST_F(FontCache, ACellHeightAtAnotherDPIScalesItsCharacters) {
  // 17 is a cell whose own scaling would give other characters: 25.5 rounds to 26, whose
  // characters round to 22 pixels, not the 15 * 1.5 = 22.5 -> 23 of the 96-DPI font's.
  for (const int32_t cell : {15, 16, 17, 20}) {
    // A positive height is that of the whole cell, internal leading included; a negative one is
    // that of the characters alone.
    const TEXTMETRIC at96 = MetricsOf(TZRLFontCache::GetInfo(u"Tahoma", {}, cell, 96, fqDefault));
    TZRLFontInfo* info = TZRLFontCache::GetInfo(u"Tahoma", {}, cell, 144, fqDefault);
    const TEXTMETRIC at144 = MetricsOf(info);
    EXPECT_EQ(at96.tmHeight, cell);
    // Cell height less internal leading is the character height, and it is this that must scale by
    // 1.5, with MulDiv rounding halves away from zero.
    EXPECT_EQ(at144.tmHeight - at144.tmInternalLeading, MulDiv(at96.tmHeight - at96.tmInternalLeading, 144, 96))
        << cell;
    // The scaled font is therefore created with a negative height, even though the caller passed a
    // positive cell height.
    EXPECT_EQ(LogFontOf(info).lfHeight, -MulDiv(at96.tmHeight - at96.tmInternalLeading, 144, 96)) << cell;
  }
}

TEST_F(FontCache, EveryFieldOfTheKeyCountsAndTheNameIgnoresCase) {
  TZRLFontData base;
  base.Height = -12;
  base.Name = u"Alpha";
  TZRLFontInfo* info = TZRLFontCache::GetInfo(base);

  TZRLFontData upper = base;
  upper.Name = u"ALPHA";
  EXPECT_EQ(TZRLFontCache::GetInfo(upper), info);
  const IRef<TZRLFontDataComparer> comparer = MakeCounted<TZRLFontDataComparer>();
  // Keys that compare equal must hash equal, or a lookup would search the wrong bucket and create
  // a second info for the same font.
  EXPECT_EQ(comparer->GetHashCode(upper), comparer->GetHashCode(base));
  TZRLFontData accented = base;
  // Case folding has to reach beyond ASCII: the capital and small forms of A with diaeresis count
  // as the same letter, both in comparing and in hashing.
  accented.Name = u"\u00C4lpha";
  TZRLFontData accentedLower = base;
  accentedLower.Name = u"\u00E4LPHA";
  EXPECT_TRUE(comparer->Equals(accented, accentedLower));
  EXPECT_EQ(comparer->GetHashCode(accented), comparer->GetHashCode(accentedLower));

  // Seven copies of the base key, each differing in exactly one field. A field left out of the
  // comparison would make two of them share an info.
  std::vector<TZRLFontData> others(7, base);
  others[0].Charset = 0;
  others[1].Height = -13;
  others[2].Orientation = 900;
  others[3].Pitch = fpFixed;
  others[4].Quality = fqAntialiased;
  others[5].Style = TFontStyles{fsItalic};
  others[6].Name = u"Alphb";
  std::set<TZRLFontInfo*> infos{info};
  for (const TZRLFontData& other : others) {
    EXPECT_FALSE(comparer->Equals(other, base));
    infos.insert(TZRLFontCache::GetInfo(other));
  }
  // The set drops repeated pointers, so its size is 8 only if the base and the seven variants each
  // got an info of their own.
  EXPECT_EQ(infos.size(), others.size() + 1);
}

TEST_F(FontCache, FontsAreMadeFromTheKey) {
  TZRLFontData data;
  data.Height = -15;
  data.Name = u"A face name that is longer than thirty-one characters";
  data.Orientation = 450;
  data.Pitch = fpVariable;
  data.Quality = fqClearType;
  data.Style = TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut};
  const LOGFONT lf = LogFontOf(TZRLFontCache::GetInfo(data));
  // LOGFONT holds 32 units for the face name, the last for the terminator, so a longer name is cut
  // to 31.
  EXPECT_EQ(lf.lfFaceName, data.Name.substr(0, 31));
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_TRUE(lf.lfItalic && lf.lfUnderline && lf.lfStrikeOut);
  // Angles are in tenths of a degree, so 450 is 45 degrees. Escapement and orientation have to
  // agree, since the key has one value for both.
  EXPECT_EQ(lf.lfEscapement, 450);
  EXPECT_EQ(lf.lfOrientation, 450);
  EXPECT_EQ(lf.lfOutPrecision, 7);
  EXPECT_EQ(lf.lfPitchAndFamily, 2);
  EXPECT_EQ(lf.lfQuality, fqClearType);
  EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);

  // The same long name and height without rotation, styles or variable pitch: weight, output
  // precision and pitch must all fall back.
  data.Orientation = 0;
  data.Pitch = fpFixed;
  data.Style = {};
  const LOGFONT plain = LogFontOf(TZRLFontCache::GetInfo(data));
  EXPECT_EQ(plain.lfWeight, 400);
  EXPECT_EQ(plain.lfOutPrecision, 0);
  EXPECT_EQ(plain.lfPitchAndFamily, 1);
}

TEST_F(FontCache, FontsOfTheirOwnAreGivenAndTaken) {
  TOwned<TFont> font = MakeOwned<TFont>();
  font->SetName(u"Beta");
  font->SetHeight(-14);
  TZRLFontInfo* info = TZRLFontCache::GetInfo(font.get());
  // A font object carries no DPI of its own, so its info is the one found with DPI 0, the unscaled
  // height.
  EXPECT_EQ(TZRLFontCache::GetInfo(u"Beta", {}, -14, 0, fqDefault), info);
  EXPECT_NE(info->Font()->Handle(), font->Handle());  // each font owns its handle
  // The info must not lean on the caller's font: its handle still has to work once that font is
  // gone.
  font.Free();
  EXPECT_EQ(LogFontOf(info).lfHeight, -14);

  TOwned<TFont> target = MakeOwned<TFont>();
  int32_t changes = 0;
  target->OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
  info->AssignTo(target.get());
  // Name and height both change, but the target reports them as a single change.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(target->Name(), u"Beta");
  EXPECT_EQ(target->Height(), -14);
  EXPECT_NE(target->Handle(), info->Font()->Handle());
  info->AssignTo(target.get());  // has the description already
  EXPECT_EQ(changes, 1);
}

TEST_F(FontCache, GlyphSetsAreThoseOfTheFamilyTheFontIsDrawnWith) {
  // Alpha is installed, but the text layer draws it with DejaVu Sans, as it does Tahoma.
  Start({{u"DejaVu Sans", Covering(u"\u0410"), {2, 11, 6, 4, 2, 2, 2, 2, 2, 4}}, {u"Alpha", Covering(u"\u0411"), {}}});
  for (const char16_t* name : {u"Tahoma", u"Alpha"}) {
    // DejaVu Sans lists only U+0410 here, so the other characters found come from blocks added to
    // families that have coverage data. U+0100, U+EFFF and U+F100 lie just outside those blocks.
    // U+0411 belongs to Alpha's own entry and must not show.
    const TZRLFontGlyphSet* set = TZRLFontCache::GetInfo(name, {}, -12, 96, fqDefault)->GlyphSet();
    for (const Char c : {u'\u0041', u'\uF020', u'\u00FF', u'\uF0FF', u'\u0410'})
      EXPECT_TRUE(set->Contains(c)) << UTF8Encode(name) << " " << int(c);
    for (const Char c : {u'\u0100', u'\uEFFF', u'\uF100', u'\u0411'})
      EXPECT_FALSE(set->Contains(c)) << UTF8Encode(name) << " " << int(c);
    // The last Panose byte is also that of DejaVu Sans; Alpha's own entry has zeros.
    EXPECT_EQ(set->Panose()[9], 4);
  }

  // A family without coverage data covers nothing, not even the blocks every other one has.
  Start({{u"DejaVu Sans", nullptr, {}}});
  const TZRLFontGlyphSet* bare = TZRLFontCache::GetInfo(u"Tahoma", {}, -12, 96, fqDefault)->GlyphSet();
  for (const Char c : {u'\u0041', u'\uF020'}) EXPECT_FALSE(bare->Contains(c));

  // The installed fonts: Segoe UI is drawn with Open Sans, which has no box drawing; DejaVu Sans has.
  StartWithInstalledFonts();
  const TZRLFontGlyphSet* segoe = TZRLFontCache::GetInfo(u"Segoe UI", {}, -12, 96, fqDefault)->GlyphSet();
  const TZRLFontGlyphSet* tahoma = TZRLFontCache::GetInfo(u"Tahoma", {}, -12, 96, fqDefault)->GlyphSet();
  for (const Char c : {u'\u0041', u'\uF020', u'\u0416'}) {
    EXPECT_TRUE(segoe->Contains(c)) << int(c);
    EXPECT_TRUE(tahoma->Contains(c)) << int(c);
  }
  EXPECT_FALSE(segoe->Contains(u'\u2500'));
  EXPECT_TRUE(tahoma->Contains(u'\u2500'));
}

TEST_F(FontCache, PanoseDistanceSumsSquaredByteDifferences) {
  TFontFamilyInfo a{u"A", nullptr, {0, 255, 3, 0, 0, 0, 0, 0, 0, 0}};
  TFontFamilyInfo b{u"B", nullptr, {255, 0, 1, 0, 0, 0, 0, 0, 0, 7}};
  TOwned<TZRLFontGlyphSet> setA = MakeOwned<TZRLFontGlyphSet>(a);
  TOwned<TZRLFontGlyphSet> setB = MakeOwned<TZRLFontGlyphSet>(b);
  // The sum is 65025 + 65025 + 4 + 49 = 130103. Differences must be taken wider than a byte, or 0
  // - 255 would wrap to 1, and the total does not fit in 16 bits.
  EXPECT_EQ(setA->GetPanoseDistance(setB.get()), 255 * 255 * 2 + 4 + 49);
  EXPECT_EQ(setB->GetPanoseDistance(setA.get()), 255 * 255 * 2 + 4 + 49);
  EXPECT_EQ(setA->GetPanoseDistance(setA.get()), 0);
}

TEST_F(FontCache, SubstituteIsTheClosestFamilyThatCoversTheCharacter) {
  TZRLFontInfo* alpha = TZRLFontCache::GetInfo(u"Alpha", TFontStyles{fsItalic}, -13, 0, fqDefault);

  // Beta, Gamma and Delta all cover U+4E00. Alpha is drawn with DejaVu Sans, whose Panose ends in
  // 4, so Delta at distance 1 beats the others at 25. The substitute keeps the height and style of
  // the font it stands in for.
  TZRLFontInfo* closest = TZRLFontCache::GetSubstituteFont(nullptr, alpha, u'\u4E00');
  ASSERT_NE(closest, nullptr);
  EXPECT_EQ(closest->Font()->Name(), u"Delta");
  EXPECT_EQ(closest->Font()->Height(), -13);
  EXPECT_EQ(closest->Font()->Style(), TFontStyles{fsItalic});

  // Beta and Gamma are as close: the first the cache visits wins.
  UnicodeString first;
  // The visiting order need not be that of the family list, so the expected winner is read from
  // the enumeration.
  for (const UnicodeString& name : EnumeratedFonts())
    if (first.empty() && (name == u"Beta" || name == u"Gamma")) first = name;
  TZRLFontInfo* tie = TZRLFontCache::GetSubstituteFont(nullptr, alpha, u'\u0411');
  ASSERT_NE(tie, nullptr);
  EXPECT_EQ(tie->Font()->Name(), first);

  // No family covers U+0412, and then there is no substitute, not even a poor one.
  EXPECT_EQ(TZRLFontCache::GetSubstituteFont(nullptr, alpha, u'\u0412'), nullptr);
}

TEST_F(FontCache, EnumFontsWaitsForTheLoaderStartedOrNot) {
  // A multiset, so that a family listed twice fails the comparison as much as a missing one.
  const std::multiset<UnicodeString> expected{u"DejaVu Sans", u"Alpha", u"Beta", u"Gamma", u"Delta", u"Bare"};
  for (const bool frameShown : {true, false}) {
    SCOPED_TRACE(frameShown);
    Start(SmallFamilies());
    if (frameShown) ShowFirstFrame();
    const std::vector<UnicodeString> names = EnumeratedFonts();
    EXPECT_EQ(std::multiset<UnicodeString>(names.begin(), names.end()), expected);
    ShowFirstFrame();  // a dropped start does not run the loader again
    EXPECT_EQ(EnumeratedFonts().size(), expected.size());
  }
}

TEST_F(FontCache, GetInfoWhileTheLoaderRunsMissesNothing) {
  constexpr int32_t kFamilies = 5000;
  std::vector<TFontFamilyInfo> families = ManyFamilies(kFamilies);
  // What the fonts asked for are drawn with, so a set built on demand covers what the loader's does.
  families.push_back({u"DejaVu Sans", families[0].Coverage, {}});
  // Passes a copy, as the names are still needed for the requests below.
  Start(families);
  ShowFirstFrame();
  std::vector<TZRLFontInfo*> infos;
  // Asks for 100 names, from 4999 down to 49 in steps of 50, while the loader may be working on
  // the same families.
  for (int32_t i = kFamilies - 1; i >= 0; i -= 50) infos.push_back(TZRLFontCache::GetInfo(families[i].Name, {}, -12, 0, fqDefault));
  TZRLFontInfo* extra = TZRLFontCache::GetInfo(u"Not Installed", {}, -12, 0, fqDefault);

  std::map<UnicodeString, int32_t> counts;
  for (const UnicodeString& name : EnumeratedFonts()) ++counts[name];
  // The 5000 numbered families, DejaVu Sans and the name that is not installed, which gets an
  // entry just by being asked for.
  EXPECT_EQ(counts.size(), static_cast<size_t>(kFamilies + 2));
  // A count of 2 would mean that the loader and a request had each added an entry for the same
  // family.
  for (const auto& [name, count] : counts) EXPECT_EQ(count, 1) << UTF8Encode(name);
  EXPECT_EQ(counts.count(u"Not Installed"), 1u);
  for (TZRLFontInfo* info : infos) EXPECT_TRUE(info->GlyphSet()->Contains(u'\u0410'));
  EXPECT_TRUE(extra->GlyphSet()->Contains(u'\u0410'));  // drawn with DejaVu Sans
}

TEST_F(FontCache, FinalisationCancelsAndJoinsARunningLoader) {
  // Enough families that the loader is likely still busy when the cache is finalised.
  Start(ManyFamilies(20000));
  ShowFirstFrame();
  TZRLFontCache::GetInfo(u"Family 7", {}, -12, 0, fqDefault);
  FinalizeFontCache();
  // After finalisation a lookup raises and does not quietly start the cache again.
  ExpectRaises<EInvalidOperation>([] { TZRLFontCache::GetInfo(u"Family 7", {}, -12, 0, fqDefault); },
                                  u"The font cache is not initialised.");
}
