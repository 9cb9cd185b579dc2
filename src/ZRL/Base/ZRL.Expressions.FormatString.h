#pragma once
// Texts with macros: literal text in which "%Name" or "%Name(arguments)" is replaced by the value of
// that function, e.g. "Hello, %Up(world)!" gives "Hello, WORLD!". Everything that is not a macro is
// kept character for character; an argument may itself mix text and macros. There is no escape for
// a literal "%" (only one at the very end stays). Languages for track information derive from the
// factory and add their macros with RegisterMacro.

#include <cstdint>
#include <functional>

#include "ZRL/Base/ZRL.Expressions.h"

// The value of an argument-less macro, from the evaluation context.
using TZRLFormatStringMacroProc = TMethod<UnicodeString(TObject* AContext)>;
// A macro's display text ("%Caps(A)", "%Title") and its description.
using TZRLFormatStringEnumMacrosProc =
    std::function<void(const UnicodeString& ADisplayText, TZRLExpressionFunctionInfo* AInfo)>;

// A macro without parameters; never folded, as its value comes from the context.
class TZRLFormatStringMacroEvalFunction : public TZRLExpressionFunctionInfo {
  ZRL_CLASS(TZRLFormatStringMacroEvalFunction, TZRLExpressionFunctionInfo)

 public:
  TZRLFormatStringMacroEvalFunction(UnicodeString AName, TZRLFormatStringMacroProc AMacroProc, uint8_t ACategory);

 protected:
  virtual Variant Evaluate(TObject* AContext, TZRLExpressionElements* AParams);

 private:
  TZRLFormatStringMacroProc FMacroProc;
};

// Its value is the template itself when nothing was compiled (an empty text).
class TZRLFormatString : public TZRLExpression {
  ZRL_CLASS(TZRLFormatString, TZRLExpression)

 public:
  TZRLFormatString(TZRLCustomExpressionFactory* AFactory, TOwned<TZRLExpressionElement> ARoot, UnicodeString ATemplate);

  Variant Evaluate(TObject* AContext) override;
  UnicodeString ToString() const override;

 private:
  UnicodeString FTemplate;
};

// The parts of a text in order, joined when evaluated.
class TZRLFormatStringConcatenateFunction : public TZRLExpressionElement {
  ZRL_CLASS(TZRLFormatStringConcatenateFunction, TZRLExpressionElement)

 public:
  // Takes every element of AStack, keeping their order.
  explicit TZRLFormatStringConcatenateFunction(TZRLExpressionFastStack<TZRLExpressionElement>& AStack);

  TZRLExpressionElements* Params() const noexcept { return FParams.get(); }

  // Folds the parts, then joins runs of adjacent constants into one.
  void Optimize() override;
  // No part: an empty text; one: its value as it is; more: their texts joined.
  Variant Evaluate(TObject* AContext) override;
  bool IsConstant() override { return FParams->IsConstant(); }
  void ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory) override;
  int32_t Depth() const noexcept override { return 1 + FParams->MaxDepth(); }

 private:
  TOwned<TZRLExpressionElements> FParams;
};

// A macro call: written back with the factory's delimiter.
class TZRLFormatStringFunction : public TZRLExpressionElementFunction {
  ZRL_CLASS(TZRLFormatStringFunction, TZRLExpressionElementFunction)

 public:
  using inherited::inherited;
  void ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory) override;
};

class TZRLFormatStringFactory;

class TZRLFormatStringCompiler : public TZRLExpressionCompiler {
  ZRL_CLASS(TZRLFormatStringCompiler, TZRLExpressionCompiler)

 public:
  explicit TZRLFormatStringCompiler(TZRLFormatStringFactory* AFactory);

 protected:
  // A macro delimiter followed by a name is a function token.
  bool GetTokenCore(const Char*& P, int32_t& C, TZRLParserToken& AToken) override;
  // Brackets do not group here: every delimiter is literal text.
  bool ProcessBracket() override;
  TZRLExpressionElement* CompileCore() override;

 private:
  TZRLFormatStringFactory* FFormatFactory;
};

class TZRLFormatStringFactory : public TZRLCustomExpressionFactory {
  ZRL_CLASS(TZRLFormatStringFactory, TZRLCustomExpressionFactory)

 public:
  TZRLFormatStringFactory() = default;
  // Registers the functions (RegisterFunctions), after the lists exist.
  void AfterConstruction() override;

  TOwned<TZRLExpressionCompiler> CreateCompiler() override;
  TOwned<TZRLExpression> CreateExpression(std::u16string_view AText, TOwned<TZRLExpressionElement> ARoot) override;

  // Adds a macro without parameters and answers its index; does not check for duplicates.
  int32_t RegisterMacro(const UnicodeString& AName, uint8_t ACategory, TZRLFormatStringMacroProc AProc);
  // Every function but aliases (category 255), by category and then by name, with its display text.
  void EnumMacros(const TZRLFormatStringEnumMacrosProc& AProc) const;

  Char MacroDelimiter() const noexcept { return FMacroDelimiter; }
  void SetMacroDelimiter(Char AValue) noexcept { FMacroDelimiter = AValue; }
  // On: a macro without arguments is closed by the delimiter too ("%Title%").
  bool MacroDelimiterOnBothSides() const noexcept { return FMacroDelimiterOnBothSides; }
  void SetMacroDelimiterOnBothSides(bool AValue) noexcept { FMacroDelimiterOnBothSides = AValue; }
  // Off: a compile error ends compiling quietly and what was compiled before it stands.
  bool ShowCompileErrors() const noexcept { return FShowCompileErrors; }
  void SetShowCompileErrors(bool AValue) noexcept { FShowCompileErrors = AValue; }

  // A number's integer value, or a text read as a decimal 32-bit integer; False otherwise.
  static bool TryVariantToInteger(const Variant& AValue, int32_t& AResult);

 protected:
  virtual TOwned<TZRLExpressionFunctionInfo> CreateMacro(const UnicodeString& AName, uint8_t ACategory,
                                                         TZRLFormatStringMacroProc AProc);
  // The generic text functions; descendants call it first and add their own after.
  virtual void RegisterFunctions();

 private:
  Char FMacroDelimiter = u'%';
  bool FMacroDelimiterOnBothSides = false;
  bool FShowCompileErrors = true;
};
