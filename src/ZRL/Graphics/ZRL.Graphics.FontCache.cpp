#include "ZRL/Graphics/ZRL.Graphics.FontCache.h"

#include <climits>
#include <cstring>
#include <memory>

#include "Platform/Graphics/Text.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Math.h"
#include "Platform/System/StringUtils.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/FirstFrame.h"
#include "ZRL/Base/ZRL.Classes.Collections.h"
#include "ZRL/Base/ZRL.Hashes.h"
#include "ZRL/Base/ZRL.Threading.Pool.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"

ZRL_IMPLEMENT_CLASS(TZRLFontDataComparer)
ZRL_IMPLEMENT_CLASS(TZRLFontGlyphSet)
ZRL_IMPLEMENT_CLASS(TZRLFontInfo)

namespace {

constexpr int32_t kMaxFaceNameLength = 31;
constexpr uint8_t OUT_DEFAULT_PRECIS = 0;
constexpr uint8_t OUT_TT_ONLY_PRECIS = 7;

using TFontInfos = TZRLDictionary<TZRLFontData, TZRLFontInfo*>;
using TGlyphSets = TZRLDictionary<UnicodeString, TZRLFontGlyphSet*>;

// What the unit shares between the main thread and the loader; the lock guards the rest.
struct TFontCacheState {
  TOwned<TZRLCriticalSection> Lock = MakeOwned<TZRLCriticalSection>();
  TOwned<TFontInfos> Infos = MakeOwned<TFontInfos>(TDictionaryOwnerships{doOwnsValues}, 64,
                                                   MakeCounted<TZRLFontDataComparer>());
  TOwned<TGlyphSets> GlyphSets = MakeOwned<TGlyphSets>(TDictionaryOwnerships{doOwnsValues}, 512);
  bool LoaderStarted = false;
  uintptr_t LoaderTask = 0;  // 0 when no loader runs
};

std::unique_ptr<TFontCacheState>& SharedState() {
  static std::unique_ptr<TFontCacheState> state;
  return state;
}

TFontCacheState& State() {
  std::unique_ptr<TFontCacheState>& state = SharedState();
  if (!state) throw EInvalidOperation(u"The font cache is not initialised.");
  return *state;
}

// The key as a font description: a LOGFONT as the font-creating routines take it.
LOGFONT LogFontOf(const TZRLFontData& AFontData) {
  LOGFONT lf;
  lf.lfHeight = AFontData.Height;
  lf.lfEscapement = lf.lfOrientation = AFontData.Orientation;
  lf.lfWeight = AFontData.Style.Contains(fsBold) ? 700 : 400;
  lf.lfItalic = AFontData.Style.Contains(fsItalic);
  lf.lfUnderline = AFontData.Style.Contains(fsUnderline);
  lf.lfStrikeOut = AFontData.Style.Contains(fsStrikeOut);
  lf.lfFaceName = AFontData.Name.substr(0, kMaxFaceNameLength);
  // Every family here has the default charset.
  lf.lfCharSet = AFontData.Charset;
  lf.lfQuality = static_cast<uint8_t>(AFontData.Quality);
  lf.lfOutPrecision = AFontData.Orientation != 0 ? OUT_TT_ONLY_PRECIS : OUT_DEFAULT_PRECIS;
  lf.lfPitchAndFamily = AFontData.Pitch == fpVariable ? 2 : AFontData.Pitch == fpFixed ? 1 : 0;
  return lf;
}

// The (negative) character height of the font AFont's cell height gives: the cell less the leading.
int32_t CharacterHeightOf(const LOGFONT& AFont) {
  const TGdiHandle<HFONT> font(CreateFontIndirect(AFont));
  TEXTMETRIC tm;
  zrMeasureWithFont(font.Get(), [&](HDC ADC) { GetTextMetrics(ADC, tm); });
  return tm.tmInternalLeading - tm.tmHeight;
}

HFONT CreateFontOf(const TZRLFontData& AFontData) {
  LOGFONT lf = LogFontOf(AFontData);
  if (AFontData.TargetDPI > 0 && AFontData.TargetDPI != 96) {
    // A cell height scales by the characters it holds at 96 DPI: scaling the cell itself would let
    // the rounding of the leading change the characters' size.
    if (lf.lfHeight > 0) lf.lfHeight = CharacterHeightOf(lf);
    lf.lfHeight = MulDiv(lf.lfHeight, AFontData.TargetDPI, 96);
  }
  return CreateFontIndirect(lf);
}

TZRLFontData FontDataOf(TFont* AFont) {
  TZRLFontData data;
  data.Charset = AFont->Charset();
  data.Height = AFont->Height();
  data.Name = AFont->Name();
  data.Orientation = AFont->Orientation();
  data.Pitch = AFont->Pitch();
  data.Quality = AFont->Quality();
  data.Style = AFont->Style();
  return data;
}

bool SameLogFont(const LOGFONT& A, const LOGFONT& B) {
  return A.lfHeight == B.lfHeight && A.lfWidth == B.lfWidth && A.lfEscapement == B.lfEscapement &&
         A.lfOrientation == B.lfOrientation && A.lfWeight == B.lfWeight && A.lfItalic == B.lfItalic &&
         A.lfUnderline == B.lfUnderline && A.lfStrikeOut == B.lfStrikeOut && A.lfCharSet == B.lfCharSet &&
         A.lfQuality == B.lfQuality && A.lfPitchAndFamily == B.lfPitchAndFamily && A.lfFaceName == B.lfFaceName;
}

// Under the lock: the glyph set of AName, built on the spot when the loader has not stored it,
// from the family AFont is drawn with (which may stand in for AName).
TZRLFontGlyphSet* GlyphSetOf(TFontCacheState& AState, const UnicodeString& AName, HFONT AFont) {
  TZRLFontGlyphSet* glyphSet = nullptr;
  if (AState.GlyphSets->TryGetValue(AName, glyphSet)) return glyphSet;
  TOwned<TZRLFontGlyphSet> made = MakeOwned<TZRLFontGlyphSet>(FindFontFamily(RealizedFontFamily(AFont)));
  AState.GlyphSets->Add(AName, made.get());
  return made.release();
}

// Under the lock: a new info around AFont (which it takes over) for the key.
TZRLFontInfo* AddInfo(TFontCacheState& AState, const TZRLFontData& AFontData, HFONT AFont) {
  TOwned<TZRLFontInfo> info;
  try {
    info = MakeOwned<TZRLFontInfo>(AFont, GlyphSetOf(AState, AFontData.Name, AFont));
  } catch (...) {
    DeleteObject(AFont);
    throw;
  }
  AState.Infos->Add(AFontData, info.get());
  return info.release();
}

// The loader, on a pool thread: every installed family that is not known yet.
void LoadFamilies(const TZRLTaskCanceledFunc& ACanceled) {
  TFontCacheState& state = *SharedState();
  EnumFontFamilies([&](const TFontFamilyInfo& AFamily) {
    if (ACanceled()) return false;
    // Vertical variants are named after their family with a leading "@".
    if (AFamily.Name.empty() || AFamily.Name[0] == u'@') return true;
    const TZRLCriticalSectionGuard guard(*state.Lock);
    if (!state.GlyphSets->ContainsKey(AFamily.Name)) {
      TOwned<TZRLFontGlyphSet> made = MakeOwned<TZRLFontGlyphSet>(AFamily);
      state.GlyphSets->Add(AFamily.Name, made.get());
      made.release();
    }
    return true;
  });
}

// Main thread. The loader runs once per program run.
void StartLoader() {
  TFontCacheState& state = State();
  const TZRLCriticalSectionGuard guard(*state.Lock);
  if (state.LoaderStarted) return;
  state.LoaderStarted = true;
  // The completion runs on the loader's thread; the lock makes it wait until the handle is stored.
  state.LoaderTask = zrTaskDispatcher()->Run(TZRLTaskProc(&LoadFamilies), TThreadMethod::FromCallable([] {
                                               TFontCacheState& done = *SharedState();
                                               const TZRLCriticalSectionGuard doneGuard(*done.Lock);
                                               done.LoaderTask = 0;
                                             }),
                                             tmcmAsync);
}

// Main thread, never under the lock (the loader takes it). A loader whose start is still pending
// starts now, so the wait always ends.
void WaitForLoader() {
  TFontCacheState& state = State();
  bool started = false;
  {
    const TZRLCriticalSectionGuard guard(*state.Lock);
    started = state.LoaderStarted;
  }
  if (!started) {
    CancelAfterFirstFrame(&state);
    StartLoader();
  }
  uintptr_t task = 0;
  {
    const TZRLCriticalSectionGuard guard(*state.Lock);
    task = state.LoaderTask;
  }
  if (task) zrTaskDispatcher()->WaitFor(task);
}

}  // namespace

// ---- The key's comparison ----

bool TDefaultComparison<TZRLFontData>::Equals(const TZRLFontData& ALeft, const TZRLFontData& ARight) {
  return ALeft.Charset == ARight.Charset && ALeft.Height == ARight.Height && ALeft.Orientation == ARight.Orientation &&
         ALeft.Pitch == ARight.Pitch && ALeft.Quality == ARight.Quality && ALeft.Style == ARight.Style &&
         ALeft.TargetDPI == ARight.TargetDPI && ALeft.Name.size() == ARight.Name.size() &&
         AnsiSameUpperCase(ALeft.Name, ARight.Name);
}

int32_t TDefaultComparison<TZRLFontData>::GetHashCode(const TZRLFontData& AValue) {
  // The fixed-size fields one after the other, without padding.
  uint8_t fixed[16];
  uint8_t* at = fixed;
  auto put = [&](const auto& AField) {
    std::memcpy(at, &AField, sizeof(AField));
    at += sizeof(AField);
  };
  put(AValue.Charset);
  put(AValue.Height);
  put(AValue.Orientation);
  put(static_cast<uint8_t>(AValue.Pitch));
  put(static_cast<uint8_t>(AValue.Quality));
  put(static_cast<uint8_t>(AValue.Style.ToOrdinal()));
  put(AValue.TargetDPI);
  static_assert(sizeof(fixed) == 16);

  uint32_t state = 0;
  TZRLHashBobJenkins::Initialize(state);
  TZRLHashBobJenkins::Update(state, fixed, static_cast<int32_t>(at - fixed));
  TZRLHashBobJenkins::Update(state, UTF8Encode(AnsiUpperCase(AValue.Name)));
  return TZRLHashBobJenkins::Finalize(state);
}

bool TZRLFontDataComparer::Equals(const TZRLFontData& ALeft, const TZRLFontData& ARight) {
  return TDefaultComparison<TZRLFontData>::Equals(ALeft, ARight);
}

int32_t TZRLFontDataComparer::GetHashCode(const TZRLFontData& AValue) {
  return TDefaultComparison<TZRLFontData>::GetHashCode(AValue);
}

// ---- TZRLFontGlyphSet ----

TZRLFontGlyphSet::TZRLFontGlyphSet(const TFontFamilyInfo& AFamily) : FPanose(AFamily.Panose) {
  if (!AFamily.Coverage) return;
  FSet = *AFamily.Coverage;
  // The Latin-1 block and the symbol-font area count as present in every font that tells its
  // coverage.
  for (uint32_t c = 0x0000; c <= 0x00FF; ++c) FSet.set(c);
  for (uint32_t c = 0xF000; c <= 0xF0FF; ++c) FSet.set(c);
}

int32_t TZRLFontGlyphSet::GetPanoseDistance(const TZRLFontGlyphSet* ASet) const noexcept {
  int32_t distance = 0;
  for (size_t i = 0; i < FPanose.size(); ++i) {
    const int32_t difference = int32_t{FPanose[i]} - int32_t{ASet->FPanose[i]};
    distance += difference * difference;
  }
  return distance;
}

// ---- TZRLFontInfo ----

TZRLFontInfo::TZRLFontInfo(HFONT AFont, TZRLFontGlyphSet* AGlyphSet)
    : FFont(MakeOwned<TFont>()), FGlyphSet(AGlyphSet) {
  FFont->SetHandle(AFont);
}

void TZRLFontInfo::AssignTo(TFont* AFont) const {
  // A font owns its handle: AFont gets one of its own with the same description.
  LOGFONT cached;
  if (!GetLogFont(FFont->Handle(), cached) || SameLogFont(AFont->ToLogFont(), cached)) return;
  AFont->SetHandle(CreateFontIndirect(cached));
}

// ---- TZRLFontCache ----

TZRLFontInfo* TZRLFontCache::GetInfo(const TZRLFontData& AFontData) {
  TFontCacheState& state = State();
  const TZRLCriticalSectionGuard guard(*state.Lock);
  TZRLFontInfo* info = nullptr;
  if (state.Infos->TryGetValue(AFontData, info)) return info;
  return AddInfo(state, AFontData, CreateFontOf(AFontData));
}

TZRLFontInfo* TZRLFontCache::GetInfo(std::u16string_view AName, TFontStyles AStyle, int32_t AHeight,
                                     int32_t ATargetDPI, TFontQuality AQuality) {
  TZRLFontData data;
  data.Charset = DEFAULT_CHARSET;
  data.Height = AHeight;
  data.Name = UnicodeString(AName);
  data.Quality = AQuality;
  data.Style = AStyle;
  data.TargetDPI = ATargetDPI;
  return GetInfo(data);
}

TZRLFontInfo* TZRLFontCache::GetInfo(TFont* AFont) {
  TFontCacheState& state = State();
  const TZRLCriticalSectionGuard guard(*state.Lock);
  const TZRLFontData data = FontDataOf(AFont);
  TZRLFontInfo* info = nullptr;
  if (state.Infos->TryGetValue(data, info)) return info;
  // AFont keeps its own handle: the info's font gets one of the same description.
  return AddInfo(state, data, CreateFontIndirect(AFont->ToLogFont()));
}

void TZRLFontCache::EnumFonts(const TZRLStringEnumProc& AProc) {
  WaitForLoader();
  TFontCacheState& state = State();
  const TZRLCriticalSectionGuard guard(*state.Lock);
  for (const auto& item : *state.GlyphSets) AProc(item.Key);
}

TZRLFontInfo* TZRLFontCache::GetSubstituteFont(HDC /*DC*/, const TZRLFontInfo* AFontInfo, Char ACharacter) {
  WaitForLoader();
  TFontCacheState& state = State();
  const TZRLCriticalSectionGuard guard(*state.Lock);
  const UnicodeString* suggestion = nullptr;
  int32_t best = INT32_MAX;
  for (const auto& item : *state.GlyphSets) {
    if (!item.Value->Contains(ACharacter)) continue;
    const int32_t distance = item.Value->GetPanoseDistance(AFontInfo->GlyphSet());
    if (distance < best) {
      best = distance;
      suggestion = &item.Key;
    }
  }
  if (!suggestion) return nullptr;
  TZRLFontData data = FontDataOf(AFontInfo->Font());
  data.Name = *suggestion;  // copied before GetInfo may add to the glyph sets
  return GetInfo(data);
}

// ---- The unit's start and end ----

void InitializeFontCache() {
  std::unique_ptr<TFontCacheState>& state = SharedState();
  if (state) return;
  state = std::make_unique<TFontCacheState>();
  // The survey opens every family's file: on the start's path it would share the processor with
  // the first frame, which needs none of it.
  RunAfterFirstFrame([] { StartLoader(); }, state.get());
}

void FinalizeFontCache() {
  std::unique_ptr<TFontCacheState>& state = SharedState();
  if (!state) return;
  CancelAfterFirstFrame(state.get());
  uintptr_t task = 0;
  {
    const TZRLCriticalSectionGuard guard(*state->Lock);
    task = state->LoaderTask;
  }
  if (task) zrTaskDispatcher()->Cancel(task, true);
  state.reset();
}
