/*
 * Turns a template, plain text with macros and function calls marked by a delimiter character,
 * into an expression that evaluates to the finished text. The compiler makes a function token of a
 * delimiter and the name after it, and keeps tokens it has no other use for as literal constants.
 * Several resulting pieces are joined by the concatenation element, a single piece becomes the
 * root itself, and with none the expression returns its template. The factory creates compiler and
 * expressions and registers the functions, which evaluate their own parameters and so can leave a
 * branch unevaluated.
 */
#include "ZRL/Base/ZRL.Expressions.FormatString.h"

#include <algorithm>
#include <vector>

#include "Platform/System/FormatSettings.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringBuilder.h"
#include "Platform/System/StringUtils.h"
#include "ZRL/Base/ZRL.Utils.Strings.Transcode.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

ZRL_IMPLEMENT_CLASS(TZRLFormatStringMacroEvalFunction)
ZRL_IMPLEMENT_CLASS(TZRLFormatString)
ZRL_IMPLEMENT_CLASS(TZRLFormatStringConcatenateFunction)
ZRL_IMPLEMENT_CLASS(TZRLFormatStringFunction)
ZRL_IMPLEMENT_CLASS(TZRLFormatStringCompiler)
ZRL_IMPLEMENT_CLASS(TZRLFormatStringFactory)

namespace {
using TProc = TZRLExpressionEvalProc;
using TParams = TZRLExpressionElements;

// Functions registered with this category still compile, but EnumMacros leaves them out.
constexpr uint8_t kAliasCategory = 255;

template <class F>
TProc FormatProc(F AFunction) {
  return TProc::FromCallable(std::move(AFunction));
}

UnicodeString Text(TParams* AParams, int32_t AIndex, TObject* AContext) {
  return zrExpressionValueToText(AParams->Evaluate(AIndex, AContext));
}

// A text that is not empty, or any other value that is not 0.
bool IsTrue(const Variant& AValue) {
  // Texts are settled first, so the text "0" is true although the number 0 is false.
  if (AValue.IsStr()) return !AValue.AsString().empty();
  if (AValue.IsEmpty() || AValue.IsNull()) return false;
  if (AValue.IsObject()) return AValue.AsObject() != nullptr;
  double value = 0;
  return AValue.TryAsDouble(value) && value != 0;
}

// The runtime's Copy: a position before 1 counts as 1, past the end or a count of 0 or less gives
// an empty text.
UnicodeString CopyText(std::u16string_view AText, int64_t AIndex, int64_t ACount) {
  const int64_t length = static_cast<int64_t>(AText.size());
  const int64_t first = std::max<int64_t>(AIndex, 1);
  if (first > length || ACount <= 0) return {};
  // Takes no more than is left: "abcdef" from 5 with a count of 10 gives min(10, 6 - 5 + 1) = 2
  // characters, "ef".
  return UnicodeString(AText.substr(static_cast<size_t>(first - 1), static_cast<size_t>(std::min(ACount, length - first + 1))));
}

UnicodeString RightText(std::u16string_view AText, int64_t ACount) {
  const int64_t length = static_cast<int64_t>(AText.size());
  if (ACount <= 0) return {};
  if (ACount >= length) return UnicodeString(AText);
  return UnicodeString(AText.substr(static_cast<size_t>(length - ACount)));
}

Variant IntegerValue(int64_t AValue) {
  if (AValue >= INT32_MIN && AValue <= INT32_MAX) return static_cast<int32_t>(AValue);
  return AValue;
}

// Nested replacements multiply a text's length: a hostile format string must not exhaust the memory.
void CheckReplacedLength(std::u16string_view AText, std::u16string_view ASearch, std::u16string_view AReplacement) {
  // A replacement no longer than the search text cannot make the text grow, and an empty search
  // text would keep the loop below from advancing.
  if (ASearch.empty() || AReplacement.size() <= ASearch.size()) return;
  uint64_t occurrences = 0;
  for (size_t at = AText.find(ASearch); at != std::u16string_view::npos; at = AText.find(ASearch, at + ASearch.size()))
    ++occurrences;
  // Works out the final length without building the text: 10 characters with 3 hits, 1 character
  // replaced by 5 each time, give 10 + 3 * 4 = 22.
  const uint64_t length = AText.size() + occurrences * (AReplacement.size() - ASearch.size());
  if (length > static_cast<uint64_t>(ExpressionMaxTextLength))
    throw EZRLExpression(u"The text grows beyond " + IntToStr(ExpressionMaxTextLength) + u" characters");
}

int32_t IntegerOrZero(const Variant& AValue) {
  int32_t value = 0;
  return TZRLFormatStringFactory::TryVariantToInteger(AValue, value) ? value : 0;
}

// The third argument when the relationship of the first two is accepted, else the fourth.
template <class F>
TProc CompareProc(F AAccepts) {
  return FormatProc([AAccepts](TObject* AContext, TParams* AParams) -> Variant {
    const bool accepted = AAccepts(zrCompareValues(AParams->Evaluate(0, AContext), AParams->Evaluate(1, AContext)));
    // Only the chosen branch is evaluated, so an error in the other one does not show.
    return AParams->Evaluate(accepted ? 2 : 3, AContext);
  });
}

// With an integer second argument the count of characters, else the text up to or after the
// first occurrence of the second text (the whole text when it does not occur).
TProc SideProc(bool ALeft) {
  return FormatProc([ALeft](TObject* AContext, TParams* AParams) -> Variant {
    const UnicodeString text = Text(AParams, 0, AContext);
    const Variant second = AParams->Evaluate(1, AContext);
    int32_t count = 0;
    // A text of digits counts as a number here: a second argument of "2" asks for two characters,
    // not for the text up to a 2.
    if (TZRLFormatStringFactory::TryVariantToInteger(second, count))
      return ALeft ? CopyText(text, 1, count) : RightText(text, count);
    const UnicodeString search = zrExpressionValueToText(second);
    const size_t at = search.empty() ? UnicodeString::npos : text.find(search);
    if (at == UnicodeString::npos) return text;
    // On "a=b=c" with "=", the left side is "a" and the right side "b=c", as only the first
    // occurrence divides.
    return ALeft ? text.substr(0, at) : text.substr(at + search.size());
  });
}
}  // namespace

// ---- Macros and elements ------------------------------------------------------------------------

TZRLFormatStringMacroEvalFunction::TZRLFormatStringMacroEvalFunction(UnicodeString AName,
                                                                     TZRLFormatStringMacroProc AMacroProc,
                                                                     uint8_t ACategory)
    : TZRLExpressionFunctionInfo(std::move(AName), 0, false, TZRLExpressionEvalProc(), ACategory),
      FMacroProc(std::move(AMacroProc)) {
  // The base gets an empty proc first, because the method can be bound only once this object is
  // there. The binding refers to this object and must not be used after it is gone.
  FProc = MethodOf<&TZRLFormatStringMacroEvalFunction::Evaluate>(this);
}

Variant TZRLFormatStringMacroEvalFunction::Evaluate(TObject* AContext, TZRLExpressionElements* /*AParams*/) {
  return FMacroProc(AContext);
}

TZRLFormatString::TZRLFormatString(TZRLCustomExpressionFactory* AFactory, TOwned<TZRLExpressionElement> ARoot,
                                   UnicodeString ATemplate)
    : TZRLExpression(AFactory, std::move(ARoot)), FTemplate(std::move(ATemplate)) {}

Variant TZRLFormatString::Evaluate(TObject* AContext) {
  // There is no root when the compiler put out nothing, be it for an empty text or for an error,
  // kept quiet, at the very start. The template is then returned as it stands.
  if (!FRoot) return FTemplate;
  return FRoot->Evaluate(AContext);
}

UnicodeString TZRLFormatString::ToString() const { return FRoot ? inherited::ToString() : FTemplate; }

TZRLFormatStringConcatenateFunction::TZRLFormatStringConcatenateFunction(
    TZRLExpressionFastStack<TZRLExpressionElement>& AStack)
    : FParams(MakeOwned<TZRLExpressionElements>()) {
  // The full count is passed, so every piece the compiler has put out becomes a part.
  FParams->AddFromStack(AStack, AStack.Count());
}

void TZRLFormatStringConcatenateFunction::Optimize() {
  // The parts go first, as one that becomes constant can then be joined with its neighbours.
  FParams->Optimize();
  for (int32_t i = 0; i < FParams->Count(); ++i) {
    int32_t end = i;
    while (end < FParams->Count() && FParams->Items(end)->IsConstant()) ++end;
    // A lone constant stays as it is, which keeps its type; joining would turn a number into text.
    if (end - i < 2) continue;
    UnicodeString joined;
    for (int32_t k = i; k < end; ++k) joined += zrExpressionValueToText(FParams->Evaluate(k, nullptr));
    // The joined constant takes the place of the run at i: "a", "b", X, "c" becomes "ab", X, "c",
    // and the loop goes on with X.
    FParams->Replace(i, end - i, MakeOwned<TZRLExpressionElementConstant>(Variant(std::move(joined))));
  }
}

Variant TZRLFormatStringConcatenateFunction::Evaluate(TObject* AContext) {
  const int32_t count = FParams->Count();
  if (count == 0) return UnicodeString();
  // A single part keeps the type of its value, whereas two or more come out as text.
  if (count == 1) return FParams->Evaluate(0, AContext);
  UnicodeString text;
  for (int32_t i = 0; i < count; ++i) text += zrExpressionValueToText(FParams->Evaluate(i, AContext));
  return text;
}

void TZRLFormatStringConcatenateFunction::ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory) {
  FParams->ToString(ABuffer, AFactory, u"");
}

void TZRLFormatStringFunction::ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory) {
  auto* factory = As<TZRLFormatStringFactory>(AFactory);
  // Falls back to "%" when the expression is written out for some other kind of factory.
  const Char delimiter = factory ? factory->MacroDelimiter() : u'%';
  ABuffer.Append(delimiter);
  inherited::ToString(ABuffer, AFactory);
  // Mirrors GetTokenCore, which wants either a closing delimiter or a "(" after the name: a call
  // with parameters gets no closing delimiter.
  if (factory && factory->MacroDelimiterOnBothSides() && FParams->Count() == 0) ABuffer.Append(delimiter);
}

// ---- The compiler -------------------------------------------------------------------------------

namespace {
// The default delimiters without "_", then the macro delimiter.
UnicodeString FormatStringDelimiters(Char AMacroDelimiter) {
  UnicodeString delimiters(ParserDefaultDelimiters);
  // With "_" no longer a delimiter, a name such as MY_NAME stays one token.
  delimiters.erase(std::remove(delimiters.begin(), delimiters.end(), u'_'), delimiters.end());
  return delimiters + AMacroDelimiter;
}
}  // namespace

TZRLFormatStringCompiler::TZRLFormatStringCompiler(TZRLFormatStringFactory* AFactory)
    : TZRLExpressionCompiler(AFactory, FormatStringDelimiters(AFactory->MacroDelimiter())), FFormatFactory(AFactory) {
  // Calls are built as TZRLFormatStringFunction, whose ToString puts the delimiter back in front.
  ClassFunction = &zrCreateExpressionElement<TZRLFormatStringFunction>;
  // In a template, quotes and spaces are text to be output, so quotes must not bundle tokens and
  // spaces must not be dropped.
  SetQuotedTextAsSingleToken(false);
  SetSkipSpaces(false);
}

bool TZRLFormatStringCompiler::GetTokenCore(const Char*& P, int32_t& C, TZRLParserToken& AToken) {
  if (!inherited::GetTokenCore(P, C, AToken)) return false;
  const Char delimiter = FFormatFactory->MacroDelimiter();
  if (AToken.TokenType != ttDelimiter || AToken.DataLength != 1 || *AToken.Data != delimiter) return true;

  // The name is read on a copy of the scan, so that a delimiter at the very end stays literal.
  const Char* scan = P;
  int32_t count = C;
  TZRLParserToken name;
  if (!inherited::GetTokenCore(scan, count, name)) return true;
  // Only now are the characters of the name used up in the caller's scan.
  P = scan;
  C = count;
  TZRLExpressionFunctionInfo* info = nullptr;
  // A delimiter followed by something unregistered is an error and not literal text. CompileCore
  // decides whether the error is shown.
  if (!FRegisteredFunctions->Find(std::u16string_view(name.Data, static_cast<size_t>(name.DataLength)), info))
    RaiseError(u"Syntax Error: Unknown function");
  AToken.Data = name.Data;
  AToken.DataLength = name.DataLength;
  AToken.TokenType = ttFunction;
  AToken.Context = info;
  // With "%" on both sides, "%Name%" has its closing sign swallowed here, "%Up(x)" keeps the "("
  // for the parser, and "%Name text" is an error.
  if (FFormatFactory->MacroDelimiterOnBothSides()) {
    if (C > 0 && *P == delimiter)
      MoveToNextSymbol(P, C);
    else if (C <= 0 || *P != u'(')
      RaiseError(u"Syntax Error: macro closing tag is missing");
  }
  return true;
}

bool TZRLFormatStringCompiler::ProcessBracket() {
  // A bracket that gets here belongs to the text and is put out as it stands.
  PushOutput(MakeOwned<TZRLExpressionElementConstant>(Variant(Token.ToString())));
  return true;
}

TZRLExpressionElement* TZRLFormatStringCompiler::CompileCore() {
  PrevSolidToken = ecsttNone;
  try {
    // A token that ProcessToken turns down becomes literal text instead of an error.
    while (GetToken(Token))
      if (!ProcessToken()) PushOutput(MakeOwned<TZRLExpressionElementConstant>(Variant(Token.ToString())));
  } catch (const Exception&) {
    // Quietly: what was compiled before the error stands, the rest of the text is dropped.
    if (FFormatFactory->ShowCompileErrors()) throw;
  }
  // Stands outside the try, so a failure from here on is raised even when compile errors are kept
  // quiet. It runs after a swallowed error too.
  FlushOperators();
  switch (FOutputBuffer->Count()) {
    case 0: return nullptr;
    // A lone piece becomes the root without a concatenation, so a template that is just one call
    // can yield a number.
    case 1: return FOutputBuffer->Pop();
    default: {
      // Held by an owner so that it is freed if the depth check raises; release hands it to the
      // caller.
      TOwned<TZRLExpressionElement> concatenation = MakeOwned<TZRLFormatStringConcatenateFunction>(*FOutputBuffer);
      if (concatenation->Depth() > ExpressionMaxDepth) RaiseError(u"Syntax Error: expression is nested too deeply");
      return concatenation.release();
    }
  }
}

// ---- The factory --------------------------------------------------------------------------------

void TZRLFormatStringFactory::AfterConstruction() {
  inherited::AfterConstruction();
  RegisterFunctions();
}

TOwned<TZRLExpressionCompiler> TZRLFormatStringFactory::CreateCompiler() {
  return MakeOwned<TZRLFormatStringCompiler>(this);
}

TOwned<TZRLExpression> TZRLFormatStringFactory::CreateExpression(std::u16string_view AText,
                                                                 TOwned<TZRLExpressionElement> ARoot) {
  return MakeOwned<TZRLFormatString>(this, std::move(ARoot), UnicodeString(AText));
}

TOwned<TZRLExpressionFunctionInfo> TZRLFormatStringFactory::CreateMacro(const UnicodeString& AName, uint8_t ACategory,
                                                                        TZRLFormatStringMacroProc AProc) {
  return MakeOwned<TZRLFormatStringMacroEvalFunction>(AName, std::move(AProc), ACategory);
}

int32_t TZRLFormatStringFactory::RegisterMacro(const UnicodeString& AName, uint8_t ACategory,
                                               TZRLFormatStringMacroProc AProc) {
  return RegisteredFunctions()->Add(CreateMacro(AName, ACategory, std::move(AProc)));
}

void TZRLFormatStringFactory::EnumMacros(const TZRLFormatStringEnumMacrosProc& AProc) const {
  std::vector<TZRLExpressionFunctionInfo*> macros;
  for (TZRLExpressionFunctionInfo* info : *RegisteredFunctions())
    if (info->Category() != kAliasCategory) macros.push_back(info);
  // By category, then by name, so the category numbers given at registration decide how the macros
  // are grouped.
  std::stable_sort(macros.begin(), macros.end(), [](TZRLExpressionFunctionInfo* A, TZRLExpressionFunctionInfo* B) {
    if (A->Category() != B->Category()) return A->Category() < B->Category();
    return zrCompareStrings(A->Name(), B->Name(), false) < 0;
  });
  for (TZRLExpressionFunctionInfo* info : macros) {
    // Builds the text as it is written in a template: with "%" on both sides a macro without
    // parameters reads "%Name%", while one with parameters gets no closing sign.
    UnicodeString text = FMacroDelimiter + info->ToString();
    if (info->ParamCount() == 0 && FMacroDelimiterOnBothSides) text += FMacroDelimiter;
    AProc(text, info);
  }
}

bool TZRLFormatStringFactory::TryVariantToInteger(const Variant& AValue, int32_t& AResult) {
  // A number that the conversion refuses is reported as no integer instead of raising.
  if (AValue.IsNumeric()) try {
      AResult = AValue.AsInteger();
      return true;
    } catch (const EVariantError&) {
      return false;
    }
  if (AValue.IsObject()) return false;
  // Decimal digits only, with an optional sign: "$10" is a text, not sixteen.
  const UnicodeString text = VarToStr(AValue);
  const size_t digits = !text.empty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
  // Turns down an empty text and a sign standing alone, where no digit is left to check.
  if (digits >= text.size() ||
      !std::all_of(text.begin() + static_cast<ptrdiff_t>(digits), text.end(), [](Char C) { return C >= u'0' && C <= u'9'; }))
    return false;
  return TryStrToInt(text, AResult);
}

void TZRLFormatStringFactory::RegisterFunctions() {
  // Adapts a function from text to text into an evaluation proc of one argument. The lambdas
  // passed to it must capture nothing, or they would not convert to the function pointer.
  const auto text1 = [](UnicodeString (*AFunction)(std::u16string_view)) {
    return FormatProc([AFunction](TObject* AContext, TParams* AParams) -> Variant {
      return AFunction(Text(AParams, 0, AContext));
    });
  };

  RegisterFunction(u"Caps", 1, text1([](std::u16string_view S) { return zrCapitalizeWords(S, false); }), true, 1);
  RegisterFunction(u"Caps2", 1, text1([](std::u16string_view S) { return zrCapitalizeWords(S, true); }), true, 1);
  RegisterFunction(u"Low", 1, text1([](std::u16string_view S) { return AnsiLowerCase(S); }), true, 1);
  RegisterFunction(u"Up", 1, text1([](std::u16string_view S) { return AnsiUpperCase(S); }), true, 1);

  // Takes a varying number of arguments and stops at the first true one: "", 0, "x", "y" gives "x"
  // and leaves "y" unevaluated. With none true the last value is the result, with no arguments an
  // empty text.
  RegisterFunction(u"Case", -1, FormatProc([](TObject* AContext, TParams* AParams) -> Variant {
                     Variant value = UnicodeString();
                     for (int32_t i = 0; i < AParams->Count(); ++i) {
                       value = AParams->Evaluate(i, AContext);
                       if (IsTrue(value)) break;
                     }
                     return value;
                   }), true, 2);
  RegisterFunction(u"IF", 3, FormatProc([](TObject* AContext, TParams* AParams) -> Variant {
                     return AParams->Evaluate(IsTrue(AParams->Evaluate(0, AContext)) ? 1 : 2, AContext);
                   }), true, 2);
  // In this and the next two comparisons, a relationship that is not accepted gives the fourth
  // argument, also when the values have no order between them.
  RegisterFunction(u"IFEqual", 4, CompareProc([](TVariantRelationship R) { return R == vrEqual; }), true, 2);
  RegisterFunction(u"IFGreater", 4, CompareProc([](TVariantRelationship R) { return R == vrGreaterThan; }), true, 2);
  RegisterFunction(u"IFGreaterOrEqual", 4,
                   CompareProc([](TVariantRelationship R) { return R == vrGreaterThan || R == vrEqual; }), true, 2);

  RegisterFunction(u"Char", 1, FormatProc([](TObject* AContext, TParams* AParams) -> Variant {
                     const Variant value = AParams->Evaluate(0, AContext);
                     int32_t code = 0;
                     // A value that is no integer comes back unchanged.
                     if (!TryVariantToInteger(value, code)) return value;
                     // Only the low 16 bits count, so 65 and 65601 both give "A".
                     return UnicodeString(1, static_cast<Char>(code & 0xFFFF));
                   }), true, 3);
  RegisterFunction(u"Format", 2, FormatProc([](TObject* AContext, TParams* AParams) -> Variant {
                     const UnicodeString picture = Text(AParams, 0, AContext);
                     // Evaluated before the try: an error in the argument itself is passed on,
                     // while a value or picture that cannot be formatted gives the value back
                     // unchanged.
                     const Variant value = AParams->Evaluate(1, AContext);
                     try {
                       return FormatFloat(picture, value.AsDouble(), UserFormatSettings());
                     } catch (const Exception&) {
                       return value;
                     }
                   }), true, 3);
  RegisterFunction(u"Length", 1, FormatProc([](TObject* AContext, TParams* AParams) -> Variant {
                     // Counts UTF-16 units, so a character made of a surrogate pair counts as 2.
                     return static_cast<int32_t>(Text(AParams, 0, AContext).size());
                   }), true, 3);
  RegisterFunction(u"Replace", 3, FormatProc([](TObject* AContext, TParams* AParams) -> Variant {
                     const UnicodeString text = Text(AParams, 0, AContext);
                     const UnicodeString search = Text(AParams, 1, AContext);
                     const UnicodeString replacement = Text(AParams, 2, AContext);
                     // Has to come before the replacement, which would already have built the long
                     // text.
                     CheckReplacedLength(text, search, replacement);
                     return zrStringReplace(text, search, replacement, false, false);
                   }), true, 3);
  RegisterFunction(u"StrCopy", 3, FormatProc([](TObject* AContext, TParams* AParams) -> Variant {
                     const UnicodeString text = Text(AParams, 0, AContext);
                     // Not numbers: the Variant's conversion raises.
                     const int32_t index = AParams->Evaluate(1, AContext).AsInteger();
                     const int32_t count = AParams->Evaluate(2, AContext).AsInteger();
                     // Positions start at 1: "abcdef" with 2 and 3 gives "bcd".
                     return CopyText(text, index, count);
                   }), true, 3);
  RegisterFunction(u"StrLeft", 2, SideProc(true), true, 3);
  RegisterFunction(u"StrPos", 2, FormatProc([](TObject* AContext, TParams* AParams) -> Variant {
                     const UnicodeString search = Text(AParams, 0, AContext);
                     if (search.empty()) return 0;
                     const size_t at = Text(AParams, 1, AContext).find(search);
                     // Positions count from 1 and 0 means not found: "c" in "abc" is found at
                     // offset 2 and gives 3.
                     return at == UnicodeString::npos ? 0 : static_cast<int32_t>(at) + 1;
                   }), true, 3);
  RegisterFunction(u"StrRight", 2, SideProc(false), true, 3);
  RegisterFunction(u"StrTrim", 1, text1([](std::u16string_view S) { return Trim(S); }), true, 3);
  RegisterFunction(u"Detransliterate", 1, text1([](std::u16string_view S) { return TZRLTranslit::Decode(S); }),
                   true, 3);
  RegisterFunction(u"Transliterate", 1, text1([](std::u16string_view S) { return TZRLTranslit::Encode(S); }), true,
                   3);
  RegisterFunction(u"Dec", 2, FormatProc([](TObject* AContext, TParams* AParams) -> Variant {
                     // Widened before subtracting, so -2147483648 less 1 gives -2147483649 as a
                     // 64-bit value instead of overflowing. What is not an integer counts as 0, so
                     // "x" less 3 is -3.
                     return IntegerValue(int64_t{IntegerOrZero(AParams->Evaluate(0, AContext))} -
                                         IntegerOrZero(AParams->Evaluate(1, AContext)));
                   }), true, 0);
  RegisterFunction(u"Inc", 2, FormatProc([](TObject* AContext, TParams* AParams) -> Variant {
                     // The same widening on the upper side: 2147483647 plus 1 gives 2147483648.
                     return IntegerValue(int64_t{IntegerOrZero(AParams->Evaluate(0, AContext))} +
                                         IntegerOrZero(AParams->Evaluate(1, AContext)));
                   }), true, 0);
}
