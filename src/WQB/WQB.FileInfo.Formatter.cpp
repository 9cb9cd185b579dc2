/*
 * Turns a track's tags, stream data and file data into text through compiled format strings, and
 * orders two tracks by such a string. The factory registers macros, functions and short aliases;
 * the expressions it compiles are evaluated against a context that carries one track, its number
 * and its file format. Track macros reach their data only through that context. The context works
 * out missing values on first request and keeps them, so it has to be initialized again before it
 * serves another track. The factory and the sample track are shared instances, made on first use
 * and kept until their FreeInstance.
 */
#include "WQB/WQB.FileInfo.Formatter.h"

#include <algorithm>

#include "Platform/System/DateTime.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/Random.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Base/ZRL.Utils.Shell.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

ZRL_IMPLEMENT_CLASS(TWQBFileInfoFormatStringContext)
ZRL_IMPLEMENT_CLASS(TWQBFileInfoFormatString)
ZRL_IMPLEMENT_CLASS(TWQBFileInfoFormatStringFactoryReverseMacro)
ZRL_IMPLEMENT_CLASS(TWQBFileInfoFormatStringFactory)
ZRL_IMPLEMENT_CLASS(TWQBFileInfoPreview)

// ---- The context --------------------------------------------------------------------------------

TWQBFileInfoFormatStringContext::TWQBFileInfoFormatStringContext(TWQBCustomFileInfo* AInfo, int32_t AFileNumber,
                                                                 std::u16string_view AFileFormat) {
  // The qualified name states which version runs: while this constructor is running, an override
  // in a derived class could not be reached anyway.
  TWQBFileInfoFormatStringContext::Initialize(AInfo, AFileNumber, AFileFormat);
}

void TWQBFileInfoFormatStringContext::Initialize(TWQBCustomFileInfo* AInfo, int32_t AFileNumber,
                                                 std::u16string_view AFileFormat) {
  // The context keeps a bare pointer, so the track has to outlive every evaluation made with it.
  FFileInfo = AInfo;
  FFileNumber = AFileNumber;
  FFileFormat = AFileFormat;
  // Drops the name kept for the previous track. A number of 0 and an empty format likewise mean
  // "work it out when asked".
  FRealFileName.clear();
}

const UnicodeString& TWQBFileInfoFormatStringContext::FileFormat() {
  // Empty doubles as "not known yet", so a track whose format really is empty, such as a URL, is
  // asked again on each call.
  if (FFileFormat.empty()) FFileFormat = DoGetFileFormat();
  return FFileFormat;
}

int32_t TWQBFileInfoFormatStringContext::FileNumber() {
  // A positive number from the caller wins. If DoGetFileNumber gives 0 or less, that is returned
  // too, and the next call asks again.
  if (FFileNumber <= 0) FFileNumber = DoGetFileNumber();
  return FFileNumber;
}

const UnicodeString& TWQBFileInfoFormatStringContext::RealFileName() {
  if (FRealFileName.empty()) FRealFileName = DoGetRealFileName();
  return FRealFileName;
}

UnicodeString TWQBFileInfoFormatStringContext::DoGetFileFormat() {
  const UnicodeString& fileName = RealFileName();
  // A URL gets no format, since what follows its last dot need not be a file extension.
  return zrIsURL(fileName) ? UnicodeString() : zrExtractFileExtNoDotUpper(fileName);
}

UnicodeString TWQBFileInfoFormatStringContext::DoGetRealFileName() {
  return FFileInfo ? FFileInfo->FileName() : UnicodeString();
}

// ---- Macros -------------------------------------------------------------------------------------

namespace {
using TParams = TZRLExpressionElements;

// Groups handed over at registration; Today and Random pass a plain 0 instead.
constexpr uint8_t kTagCategory = 10;
constexpr uint8_t kFileCategory = 11;
constexpr uint8_t kTextCategory = 3;
constexpr uint8_t kAliasCategory = 255;

TWQBFileInfoFormatStringContext* ContextOf(TObject* AContext) {
  // Evaluation hands over a plain TObject, so its class is checked before the cast. Callers must
  // test the result for null.
  return Is<TWQBFileInfoFormatStringContext>(AContext)
             ? static_cast<TWQBFileInfoFormatStringContext*>(AContext)
             : nullptr;
}

// A macro over the context's track; empty where there is no track to read.
template <class F>
TZRLFormatStringMacroProc TrackMacro(F AValue) {
  // AValue is captured by copy because the macro runs long after the registering function has
  // returned.
  return TZRLFormatStringMacroProc::FromCallable([AValue](TObject* AContext) -> UnicodeString {
    TWQBFileInfoFormatStringContext* context = ContextOf(AContext);
    if (!context || !context->FileInfo()) return {};
    return AValue(*context, *context->FileInfo());
  });
}

// Chooses between text for reading and raw values: a file size is shown with its unit when the
// flag is set and as a bare byte count when it is not.
bool FormatValues(const TWQBFileInfoFormatStringContext& AContext) {
  return AContext.Settings().Contains(fsFormatValues);
}

// Empty for a date of 0 or less, or one no calendar shows.
UnicodeString DateText(TDateTime AValue, std::u16string_view AFormat) {
  // Written as a negated comparison so that a NaN date, which compares false with everything, also
  // ends up empty.
  if (!(AValue > 0) || !IsDateTimeInRange(AValue)) return {};
  return FormatDateTime(AFormat, AValue, UserFormatSettings());
}

// The date macros of one file date.
struct TDateMacros {
  std::u16string_view Date, Time, DateAndTime;
  // A member pointer lets one loop register the creation and the modification macros alike.
  TDateTime (TWQBCustomFileInfo::*Read)() const;
};

// The leading article of a name ("The ", "A ", any case); empty when there is none.
std::u16string_view ArticleOf(std::u16string_view AText) {
  // The space belongs to the article, so "Theory" does not match "The ". The result is a view into
  // AText and is valid only as long as that text is.
  for (std::u16string_view article : {std::u16string_view(u"The "), std::u16string_view(u"A ")})
    if (zrBeginsWith(AText, article, true)) return AText.substr(0, article.size());
  return {};
}

template <class F>
TZRLExpressionEvalProc TextFunction(F AFunction) {
  // Parameter 0 is read without a count check, so a function made here must be registered with
  // exactly one parameter.
  return TZRLExpressionEvalProc::FromCallable([AFunction](TObject* AContext, TParams* AParams) -> Variant {
    return AFunction(zrExpressionValueToText(AParams->Evaluate(0, AContext)));
  });
}

// The first argument as a whole number, when there is one that is.
bool IntegerArgument(TObject* AContext, TParams* AParams, int32_t& AValue) {
  // The count is tested first because the functions that call this may be used without parameters.
  return AParams->Count() > 0 && TZRLFormatStringFactory::TryVariantToInteger(AParams->Evaluate(0, AContext), AValue);
}

// Linux has no drive letters: an absolute name lies on the root's volume, a relative one on none.
UnicodeString DriveDisplayName(std::u16string_view AFileName) {
  if (AFileName.empty() || AFileName[0] != u'/') return {};
  return zrGetVolumeDisplayName(u"/");
}
}  // namespace

// ---- Format strings -----------------------------------------------------------------------------

int32_t TWQBFileInfoFormatString::Compare(TWQBCustomFileInfo* AInfo1, TWQBCustomFileInfo* AInfo2) {
  // Without a compiled root there is nothing to compare by, so all tracks count as equal.
  if (!FRoot) return 0;
  // Both contexts live through the whole comparison, so a file name worked out for one part is
  // reused by the later ones.
  TWQBFileInfoFormatStringContext context1(AInfo1, 0, u"");
  TWQBFileInfoFormatStringContext context2(AInfo2, 0, u"");
  const auto compare = [&](TZRLExpressionElement* AElement) {
    return zrLogicalCompare(zrExpressionValueToText(AElement->Evaluate(&context1)),
                            zrExpressionValueToText(AElement->Evaluate(&context2)), true);
  };
  // A string of a single element has no concatenation at its root and is compared as a whole.
  if (!Is<TZRLFormatStringConcatenateFunction>(FRoot.get())) return compare(FRoot.get());

  TZRLExpressionElements* parts = static_cast<TZRLFormatStringConcatenateFunction*>(FRoot.get())->Params();
  bool reverse = false;
  // Parts are compared from left to right and the first difference decides, so with Artist before
  // Title the titles matter only for equal artists.
  for (int32_t i = 0; i < parts->Count(); ++i) {
    TZRLExpressionElement* part = parts->Items(i);
    // Fixed text is the same for both tracks. Skipping it leaves a pending reversal in place for
    // the next real part.
    if (Is<TZRLExpressionElementConstant>(part)) continue;
    if (Is<TZRLExpressionElementFunction>(part) &&
        Is<TWQBFileInfoFormatStringFactoryReverseMacro>(static_cast<TZRLExpressionElementFunction*>(part)->Info())) {
      // Sets the flag instead of toggling it, so two reverse macros in a row still mean reversed.
      reverse = true;
      continue;
    }
    const int32_t result = compare(part);
    if (result != 0) return reverse ? -result : result;
    // A reversal covers one compared part only. With the reverse macro, Year and Title, a Year
    // result of -1 is returned as 1, while for equal years the titles are compared in normal
    // order.
    reverse = false;
  }
  return 0;
}

// Has a class of its own so that Compare can recognize it by type. It evaluates to empty text and
// so adds nothing when the same string is used for display.
TWQBFileInfoFormatStringFactoryReverseMacro::TWQBFileInfoFormatStringFactoryReverseMacro()
    : TZRLFormatStringMacroEvalFunction(
          u"!", TZRLFormatStringMacroProc::FromCallable([](TObject*) { return UnicodeString(); }), kAliasCategory) {}

// ---- The factory --------------------------------------------------------------------------------

TWQBFileInfoFormatStringFactory::TWQBFileInfoFormatStringFactory() { SetShowCompileErrors(false); }

TOwned<TWQBFileInfoFormatString> TWQBFileInfoFormatStringFactory::Compile(std::u16string_view AExpression,
                                                                          bool AOptimize) {
  // The cast relies on CreateExpression below, which makes this factory's expressions
  // TWQBFileInfoFormatString objects.
  return As<TWQBFileInfoFormatString>(inherited::Compile(AExpression, AOptimize));
}

TOwned<TZRLExpression> TWQBFileInfoFormatStringFactory::CreateExpression(std::u16string_view AText,
                                                                         TOwned<TZRLExpressionElement> ARoot) {
  return MakeOwned<TWQBFileInfoFormatString>(this, std::move(ARoot), UnicodeString(AText));
}

void TWQBFileInfoFormatStringFactory::RegisterFunctions() {
  inherited::RegisterFunctions();

  const auto field = [this](std::u16string_view AName, TWQBFileInfoField AIndex) {
    RegisterMacro(UnicodeString(AName), kTagCategory,
                  TrackMacro([AIndex](TWQBFileInfoFormatStringContext&, TWQBCustomFileInfo& AInfo) {
                    return AInfo.Field(AIndex);
                  }));
  };
  const auto macro = [this](std::u16string_view AName, uint8_t ACategory, auto AValue) {
    RegisterMacro(UnicodeString(AName), ACategory, TrackMacro(std::move(AValue)));
  };
  using TContext = TWQBFileInfoFormatStringContext;
  using TInfo = TWQBCustomFileInfo;

  // Each macro bears the name of the field it reads, except Year, which gives the date field's
  // text uncut.
  const std::pair<std::u16string_view, TWQBFileInfoField> fields[] = {
      {u"Album", fifAlbum},         {u"AlbumArtist", fifAlbumArtist},
      {u"AlbumGain", fifAlbumGain}, {u"Artist", fifArtist},
      {u"Catalog", fifCatalog},     {u"Comment", fifComment},
      {u"Composer", fifComposer},   {u"Conductor", fifConductor},
      {u"Copyright", fifCopyright}, {u"EncodedBy", fifEncodedBy},
      {u"Genre", fifGenre},         {u"ISRC", fifISRC},
      {u"Link", fifLink},           {u"Lyricist", fifLyricist},
      {u"Lyrics", fifLyrics},       {u"Mood", fifMood},
      {u"Publisher", fifPublisher}, {u"TrackGain", fifTrackGain},
      {u"Year", fifDate},
  };
  for (const auto& [name, index] : fields) field(name, index);
  // Bound to a method instead of going through TrackMacro, so MacroTitle makes the checks for
  // context and track itself.
  RegisterMacro(u"Title", kTagCategory, MethodOf<&TWQBFileInfoFormatStringFactory::MacroTitle>(this));
  macro(u"BPM", kTagCategory, [](TContext&, TInfo& AInfo) { return IntToStr(AInfo.BPM()); });
  macro(u"Bitrate", kTagCategory,
        [](TContext&, TInfo& AInfo) { return IntToStr(AInfo.StreamInfo.BitRate) + u" kbps"; });
  macro(u"BitDepth", kTagCategory, [](TContext&, TInfo& AInfo) { return AInfo.StreamInfo.BitDepth.ToString(); });
  macro(u"Channels", kTagCategory, [](TContext& AContext, TInfo& AInfo) {
    const TChannels& channels = AInfo.StreamInfo.Channels;
    return FormatValues(AContext) ? channels.ToString() : IntToStr(channels.Count);
  });
  // Whole-number division drops the fraction: 44100 becomes "44 kHz".
  macro(u"SampleRate", kTagCategory,
        [](TContext&, TInfo& AInfo) { return IntToStr(AInfo.StreamInfo.SampleRate / 1000) + u" kHz"; });
  macro(u"Duration", kTagCategory, [](TContext& AContext, TInfo& AInfo) {
    const uint32_t duration = AInfo.StreamInfo.Duration;
    if (!FormatValues(AContext)) return IntToStr(duration);
    // Duration is in milliseconds and the formatter takes seconds, so 320000 is passed as 320.
    // Dividing as float keeps the fraction of a second.
    return TZRLTimeFormat::FormatEx(static_cast<float>(duration) / 1000, {ftpSeconds, ftpMinutes, ftpHours}, u":",
                                    true);
  });
  macro(u"DiskNumber", kTagCategory, [](TContext&, TInfo& AInfo) { return AInfo.DiskNumber(); });
  macro(u"DiskTotal", kTagCategory, [](TContext&, TInfo& AInfo) { return AInfo.DiskTotal(); });
  macro(u"TrackNumber", kTagCategory, [](TContext&, TInfo& AInfo) { return AInfo.TrackNumber(); });
  macro(u"TrackTotal", kTagCategory, [](TContext&, TInfo& AInfo) { return AInfo.TrackTotal(); });
  // This is the context's number, not the track number from the tags. It is empty when no positive
  // number is known and, through TrackMacro, when there is no track.
  macro(u"Index", kTagCategory, [](TContext& AContext, TInfo&) {
    const int32_t number = AContext.FileNumber();
    return number > 0 ? zrFormatTwoDigits(number) : UnicodeString();
  });

  macro(u"FileName", kFileCategory, [](TContext& AContext, TInfo& AInfo) {
    // A URL is shown whole. The test looks at the track's own name, while the shortened name comes
    // from the context's real file name.
    return zrIsURL(AInfo.FileName()) ? AInfo.FileName() : zrExtractFileNameWithoutExt(AContext.RealFileName());
  });
  macro(u"FileFormat", kFileCategory, [](TContext& AContext, TInfo&) { return AContext.FileFormat(); });
  macro(u"FileSize", kFileCategory, [](TContext& AContext, TInfo& AInfo) {
    return FormatValues(AContext) ? zrFormatFileSize(AInfo.FileSize(), true) : IntToStr(AInfo.FileSize());
  });
  const TDateMacros dates[] = {
      {u"FileCreatedDate", u"FileCreatedTime", u"FileCreatedDateAndTime", &TInfo::FileDateOfCreation},
      {u"FileModifiedDate", u"FileModifiedTime", u"FileModifiedDateAndTime", &TInfo::FileDateOfModification},
  };
  for (const TDateMacros& date : dates) {
    // Copied out of the table because the table is local and gone by the time the macros run.
    const auto read = date.Read;
    macro(date.Date, kFileCategory,
          [read](TContext&, TInfo& AInfo) { return DateText((AInfo.*read)(), u"yyyy.MM.dd"); });
    macro(date.Time, kFileCategory, [read](TContext& AContext, TInfo& AInfo) {
      // The raw form adds milliseconds; the date macro above has one form for both settings.
      return DateText((AInfo.*read)(), FormatValues(AContext) ? u"hh:mm:ss" : u"hh:mm:ss:zzz");
    });
    macro(date.DateAndTime, kFileCategory, [read](TContext& AContext, TInfo& AInfo) {
      return DateText((AInfo.*read)(), FormatValues(AContext) ? u"yyyy.MM.dd hh:mm:ss" : u"yyyy.MM.dd hh:mm:ss:zzz");
    });
  }
  // The callables for FileDir and FileParentDir hold this factory's pointer, so they must not
  // outlive it. Their optional parameter is the number of folder levels.
  RegisterFunction(u"FileDir", -1, TZRLExpressionEvalProc::FromCallable([this](TObject* AContext, TParams* AParams) {
                     return Variant(FolderFunction(AContext, AParams, false));
                   }),
                   false, kFileCategory);
  RegisterFunction(u"FileParentDir", -1,
                   TZRLExpressionEvalProc::FromCallable([this](TObject* AContext, TParams* AParams) {
                     return Variant(FolderFunction(AContext, AParams, true));
                   }),
                   false, kFileCategory);

  // The clock is read at each evaluation, and the default format applies only when no parameter is
  // given.
  RegisterFunction(u"Today", -1, TZRLExpressionEvalProc::FromCallable([](TObject* AContext, TParams* AParams) {
                     const UnicodeString format = AParams->Count() > 0
                                                      ? zrExpressionValueToText(AParams->Evaluate(0, AContext))
                                                      : UnicodeString(u"yyyy.MM.dd hh:mm:ss");
                     return Variant(FormatDateTime(format, Now(), UserFormatSettings()));
                   }),
                   false, 0);
  RegisterFunction(u"Random", -1, MethodOf<&TWQBFileInfoFormatStringFactory::FunctionRandom>(this), false, 0);
  // "The Wall" splits into "The " and "Wall" and becomes "Wall, The"; the last step cuts the
  // article's space. The text functions depend on their argument alone and pass true after the
  // callable, while those reading the context, the clock or random numbers pass false.
  RegisterFunction(u"PrefixToTail", 1, TextFunction([](const UnicodeString& AText) {
                     const std::u16string_view article = ArticleOf(AText);
                     if (article.empty()) return AText;
                     return AText.substr(article.size()) + u", " + UnicodeString(article.substr(0, article.size() - 1));
                   }),
                   true, kTextCategory);
  RegisterFunction(u"PrefixTrim", 1,
                   TextFunction([](const UnicodeString& AText) { return AText.substr(ArticleOf(AText).size()); }), true,
                   kTextCategory);
  // Added as a ready object because RegisterMacro takes only a name and a callable, and Compare
  // needs this exact class.
  RegisteredFunctions()->Add(MakeOwned<TWQBFileInfoFormatStringFactoryReverseMacro>());

  const std::pair<std::u16string_view, std::u16string_view> aliases[] = {
      {u"A", u"Album"},
      {u"B", u"Bitrate"},
      {u"C", u"Channels"},
      {u"D", u"FileDir"},
      {u"E", u"FileFormat"},
      {u"F", u"FileName"},
      {u"G", u"Genre"},
      {u"H", u"SampleRate"},
      {u"L", u"Duration"},
      {u"R", u"Artist"},
      {u"S", u"FileSize"},
      {u"T", u"Title"},
      {u"Y", u"Year"},
      {u"dc", u"FileCreatedDate"},
      {u"dm", u"FileModifiedDate"},
      {u"dn", u"DiskNumber"},
      {u"in", u"Index"},
      {u"pd", u"FileParentDir"},
      {u"tc", u"FileCreatedTime"},
      {u"tm", u"FileModifiedTime"},
      {u"tn", u"TrackNumber"},
  };
  // Aliases come last so that every name they point to is already registered.
  for (const auto& [alias, name] : aliases) RegisterAlias(UnicodeString(alias), name);
}

UnicodeString TWQBFileInfoFormatStringFactory::FolderFunction(TObject* AContext, TZRLExpressionElements* AParams,
                                                              bool AParentOnly) {
  TWQBFileInfoFormatStringContext* context = ContextOf(AContext);
  if (!context) return {};
  const UnicodeString& fileName = context->RealFileName();
  // FileDir gives the full folder unless short paths are set, and then ignores its parameter.
  // FileParentDir is shortened in either case.
  if (!AParentOnly && !context->Settings().Contains(fsShortPaths)) return zrExtractFileDir(fileName);
  int32_t levels = 1;
  // Set again because a failed conversion may have left another value in levels.
  if (!IntegerArgument(AContext, AParams, levels)) levels = 1;
  return GetFolderLevels(fileName, levels);
}

// Gives the last ALevels folders of a file's path, or the whole folder for a count below 1.
UnicodeString TWQBFileInfoFormatStringFactory::GetFolderLevels(std::u16string_view AFileName, int32_t ALevels) {
  const UnicodeString folder = zrExtractFileDir(AFileName);
  UnicodeString result = folder;
  if (ALevels >= 1) {
    result = zrExtractLastPathLevels(folder, ALevels);
    // A disc folder says little without its album, so one level grows to two: for a file in
    // /music/Album/CD1 the result covers Album and CD1. "CD" must be in capitals, "Disc" may be in
    // any case.
    if (ALevels == 1 && (zrBeginsWith(result, u"CD", false) || zrBeginsWith(result, u"Disc", true)))
      result = zrExtractLastPathLevels(folder, 2);
  }
  // Nothing may be left, as for a file directly in the root. A URL then falls back to its folder
  // part, an absolute name to the volume's name, and a relative name stays empty.
  if (!result.empty()) return result;
  return zrIsURL(AFileName) ? folder : DriveDisplayName(AFileName);
}

UnicodeString TWQBFileInfoFormatStringFactory::MacroTitle(TObject* AContext) {
  TWQBFileInfoFormatStringContext* context = ContextOf(AContext);
  return context && context->FileInfo() ? context->FileInfo()->Title() : UnicodeString();
}

Variant TWQBFileInfoFormatStringFactory::FunctionRandom(TObject* AContext, TZRLExpressionElements* AParams) {
  int32_t range = 0;
  // A range of 0 or -3 is raised to 1. With no parameter, or one that is not a whole number, the
  // range is 100.
  return Random(IntegerArgument(AContext, AParams, range) ? std::max(range, 1) : 100);
}

namespace {
// Returns a reference to the pointer itself, so that Instance can fill it and FreeInstance can
// reset it.
TWQBFileInfoFormatStringFactory*& SharedFactory() {
  static TWQBFileInfoFormatStringFactory* factory = nullptr;
  return factory;
}

TWQBFileInfoPreview*& SharedPreview() {
  static TWQBFileInfoPreview* preview = nullptr;
  return preview;
}
}  // namespace

TWQBFileInfoFormatStringFactory* TWQBFileInfoFormatStringFactory::Instance() {
  TWQBFileInfoFormatStringFactory*& factory = SharedFactory();
  if (!factory) factory = MakeOwned<TWQBFileInfoFormatStringFactory>().release();  // the shared one, freed at the end
  return factory;
}

// Pointers taken from Instance earlier are dead after this; the next Instance call makes and
// registers a new factory.
void TWQBFileInfoFormatStringFactory::FreeInstance() { FreeAndNil(SharedFactory()); }

// ---- The sample track ---------------------------------------------------------------------------

TWQBFileInfoPreview::TWQBFileInfoPreview() {
  StreamInfo.Channels.Count = 2;
  StreamInfo.BitRate = 256;
  StreamInfo.BitDepth = TWQBBitDepth(16, false);
  StreamInfo.Duration = 320000;
  StreamInfo.SampleRate = 44100;
  // Kilobits per second times milliseconds gives bits, and 8 bits make a byte: 256 * 320000 / 8 =
  // 10240000. The product is widened to 64 bits before multiplying so that it cannot overflow.
  StreamInfo.Size = int64_t{StreamInfo.BitRate} * StreamInfo.Duration / 8;
  SetFileSize(StreamInfo.Size + 4096);
  SetFileName(zrShellGetMusicFolder() + u"DemoTrack.mp3");
  // Many of the texts repeat their field's name, so a preview shows which macro filled which
  // place.
  SetAlbum(u"Album");
  SetAlbumArtist(u"AlbumArtist");
  SetArtist(u"Artist");
  SetDate(u"2007");
  // Number and total are given together, so the macros for both have something to show; the track
  // below does the same.
  SetDisk(u"01/02");
  SetGenre(u"Genre");
  SetTitle(u"Title");
  SetTrack(u"10/21");
  SetComment(u"Very very long comment");
  SetComposer(u"Composer");
  SetCopyright(u"Copyright");
  SetEncodedBy(u"Encoded By");
  SetLyrics(u"Lyrics");
  SetPublisher(u"Publisher");
  SetLink(u"https://example.com/");
  SetBPM(90);
}

TWQBFileInfoPreview* TWQBFileInfoPreview::Instance() {
  TWQBFileInfoPreview*& preview = SharedPreview();
  if (!preview) preview = MakeOwned<TWQBFileInfoPreview>().release();  // the shared one, freed at the end
  return preview;
}

// Resets the shared pointer too, so a later Instance call builds a new sample with the values
// above.
void TWQBFileInfoPreview::FreeInstance() { FreeAndNil(SharedPreview()); }
