#pragma once
// The formula language of numeric fields: numbers, arithmetic, comparison and logical operators and
// a few functions, e.g. "Max(2, 3) * -(1 + 1)" or "If(1 > 2, 10, 20)". Only a capital "E" starts an
// exponent; comparisons give 1 or 0 and share the priority of "+" and "-".
// Arithmetic raises defined errors instead of giving infinities or NaN: EZeroDivide, EInvalidOp,
// EOverflow, EDivByZero (see docs/variant.md).

#include <cstdint>

#include "ZRL/Base/ZRL.Expressions.h"

class TZRLMathExpressionCompiler : public TZRLExpressionCompiler {
  ZRL_CLASS(TZRLMathExpressionCompiler, TZRLExpressionCompiler)

 public:
  using inherited::inherited;

 protected:
  // Numbers, the longest operator symbol (unary or binary by what came before), and words that name
  // functions or operators.
  bool GetTokenCore(const Char*& P, int32_t& C, TZRLParserToken& AToken) override;

 private:
  bool ReadNumber(const Char*& P, int32_t& C, TZRLParserToken& AToken);
};

class TZRLMathExpressionFactory : public TZRLCustomExpressionFactory {
  ZRL_CLASS(TZRLMathExpressionFactory, TZRLCustomExpressionFactory)

 public:
  // Registers the functions and operators.
  void AfterConstruction() override;
  TOwned<TZRLExpressionCompiler> CreateCompiler() override;

  // The shared factory, made on first use and freed when the program ends. It keeps CacheSize 0, as
  // any thread may use it.
  static TZRLMathExpressionFactory* Instance();
};
