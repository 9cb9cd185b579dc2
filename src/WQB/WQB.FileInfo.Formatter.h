#pragma once
// Track information as text: the format-string language with the track macros ("%Artist - %Title",
// "%Bitrate", "%FileParentDir(2)" ...), evaluated against a context that names the track, and the
// fixed sample track the previews of the player's screens show.
//
//   TOwned<TWQBFileInfoFormatString> format = TWQBFileInfoFormatStringFactory::Instance()->Compile(u"%R - %T", true);
//   TWQBFileInfoFormatStringContext context(TWQBFileInfoPreview::Instance(), 1, u"");
//   format->Evaluate(&context);   // "Artist - Title"

#include <cstdint>
#include <string_view>

#include "Platform/System/Sets.h"
#include "Platform/System/Types.h"
#include "WQB/WQB.FileInfo.h"
#include "ZRL/Base/ZRL.Expressions.FormatString.h"

enum TWQBFileInfoFormatStringSetting : uint8_t { fsShortPaths, fsFormatValues };
using TWQBFileInfoFormatStringSettings = TSet<TWQBFileInfoFormatStringSetting, 8>;

// What a track format string is evaluated against. The file format, number and real file name are
// worked out on first use and kept.
class TWQBFileInfoFormatStringContext : public TObject {
  ZRL_CLASS(TWQBFileInfoFormatStringContext, TObject)

 public:
  TWQBFileInfoFormatStringContext() = default;
  // AInfo is not owned. An empty AFileFormat and a file number of 0 or less are worked out.
  TWQBFileInfoFormatStringContext(TWQBCustomFileInfo* AInfo, int32_t AFileNumber, std::u16string_view AFileFormat);

  // Stores the three and forgets the real file name.
  virtual void Initialize(TWQBCustomFileInfo* AInfo, int32_t AFileNumber, std::u16string_view AFileFormat);

  // The real file name's extension in upper case without its dot; empty for a URL.
  const UnicodeString& FileFormat();
  TWQBCustomFileInfo* FileInfo() const noexcept { return FFileInfo; }
  int32_t FileNumber();
  // The info's file name unless a descendant knows better.
  const UnicodeString& RealFileName();
  const TWQBFileInfoFormatStringSettings& Settings() const noexcept { return FSettings; }
  void SetSettings(TWQBFileInfoFormatStringSettings AValue) noexcept { FSettings = AValue; }

 protected:
  virtual UnicodeString DoGetFileFormat();
  // 0: not known.
  virtual int32_t DoGetFileNumber() { return 0; }
  virtual UnicodeString DoGetRealFileName();

 private:
  UnicodeString FFileFormat;
  TWQBCustomFileInfo* FFileInfo = nullptr;
  int32_t FFileNumber = 0;
  UnicodeString FRealFileName;
  TWQBFileInfoFormatStringSettings FSettings{fsFormatValues};
};

// A compiled track format string that can also order tracks.
class TWQBFileInfoFormatString : public TZRLFormatString {
  ZRL_CLASS(TWQBFileInfoFormatString, TZRLFormatString)

 public:
  using inherited::inherited;

  // Orders two tracks by this format string: by its value as a whole, or, when it is made of
  // parts, by each macro in turn (literal text between them does not count; "%!" before a macro
  // orders by it descending). Texts compare in natural order ignoring case; 0 without a tree.
  int32_t Compare(TWQBCustomFileInfo* AInfo1, TWQBCustomFileInfo* AInfo2);
};

// The macro "!": empty itself, it marks the next macro for descending order in Compare.
class TWQBFileInfoFormatStringFactoryReverseMacro : public TZRLFormatStringMacroEvalFunction {
  ZRL_CLASS(TWQBFileInfoFormatStringFactoryReverseMacro, TZRLFormatStringMacroEvalFunction)

 public:
  TWQBFileInfoFormatStringFactoryReverseMacro();
};

// The track-information language. A compile error never reaches the caller: the text up to it
// stands.
class TWQBFileInfoFormatStringFactory : public TZRLFormatStringFactory {
  ZRL_CLASS(TWQBFileInfoFormatStringFactory, TZRLFormatStringFactory)

 public:
  TWQBFileInfoFormatStringFactory();

  TOwned<TWQBFileInfoFormatString> Compile(std::u16string_view AExpression, bool AOptimize);
  TOwned<TZRLExpression> CreateExpression(std::u16string_view AText, TOwned<TZRLExpressionElement> ARoot) override;

  // The shared factory, made on first use and freed by FreeInstance (the skin model's end). Main
  // thread only.
  static TWQBFileInfoFormatStringFactory* Instance();
  static void FreeInstance();

 protected:
  void RegisterFunctions() override;

  // The last ALevels folders of AFileName's folder (the last two when the last one is a disc's
  // folder, "CD2" or "Disc 1"); below 1 the whole folder. Where nothing is left, a URL's folder or
  // the name of the file's drive.
  virtual UnicodeString GetFolderLevels(std::u16string_view AFileName, int32_t ALevels);
  virtual UnicodeString MacroTitle(TObject* AContext);
  // A whole number from 0 up to N - 1: N is the first argument (at least 1), 100 without one.
  virtual Variant FunctionRandom(TObject* AContext, TZRLExpressionElements* AParams);

 private:
  UnicodeString FolderFunction(TObject* AContext, TZRLExpressionElements* AParams, bool AParentOnly);
};

// The sample track of the previews: a stereo MP3 of 5:20 in the user's music folder, with every
// common tag filled.
class TWQBFileInfoPreview : public TWQBFileInfo {
  ZRL_CLASS(TWQBFileInfoPreview, TWQBFileInfo)

 public:
  TWQBFileInfoPreview();

  // The shared sample, made on first use and freed by FreeInstance (the skin model's end). Main
  // thread only.
  static TWQBFileInfoPreview* Instance();
  static void FreeInstance();
};
