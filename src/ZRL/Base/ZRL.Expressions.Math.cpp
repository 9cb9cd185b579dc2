/*
 * Supplies the numeric formula language on top of the general expression compiler. The factory
 * registers functions and operators as small lambdas that receive their parameters unevaluated and
 * evaluate what they need. The compiler's tokenizer looks names and symbols up in those same
 * lists, so a registered entry is recognised without further parsing code, and the base class then
 * arranges the tokens by priority. Helpers such as Unary, Binary and Comparison wrap a plain
 * operation into the common call shape and decide how operands are converted and results checked.
 * One shared factory is created on demand for all callers.
 */
#include "ZRL/Base/ZRL.Expressions.Math.h"

#include <cmath>

#include "Platform/System/Math.h"
#include "Platform/System/Random.h"

ZRL_IMPLEMENT_CLASS(TZRLMathExpressionCompiler)
ZRL_IMPLEMENT_CLASS(TZRLMathExpressionFactory)

namespace {
using TProc = TZRLExpressionEvalProc;
using TParams = TZRLExpressionElements;

template <class F>
TProc MathProc(F AFunction) {
  return TProc::FromCallable(std::move(AFunction));
}

// A parameter as a finite floating-point number.
double Number(TParams* AParams, int32_t AIndex, TObject* AContext) {
  return FiniteOperand(AParams->Evaluate(AIndex, AContext).AsDouble());
}

// A function of one number whose result is checked for infinities and NaN.
TProc Unary(double (*AFunction)(double)) {
  return MathProc([AFunction](TObject* AContext, TParams* AParams) -> Variant {
    return CheckedFloatResult(AFunction(Number(AParams, 0, AContext)));
  });
}

double Logarithm(double AValue) {
  // The logarithm of 0 or of a negative number is an invalid operation, not an infinity.
  if (AValue <= 0) throw EInvalidOp(u"Invalid floating point operation");
  return std::log(AValue);
}

// Catches the pole of the power function first: std::pow(0, -1) would give an infinity, and here
// it is reported as a division by zero. Power(0, 0) passes this test and gives 1.
double Power(double ABase, double AExponent) {
  if (ABase == 0 && AExponent < 0) throw EZeroDivide(u"Floating point division by zero");
  return CheckedFloatResult(std::pow(ABase, AExponent));
}

// Serves both the "Power" function and the "^" operator, so the two cannot drift apart.
TProc PowerProc() {
  return MathProc([](TObject* AContext, TParams* AParams) -> Variant {
    return Power(Number(AParams, 0, AContext), Number(AParams, 1, AContext));
  });
}

// Hands both values over as Variants without turning them into floating-point numbers, so the
// Variant operators decide the result type and the errors. Operands are evaluated in separate
// function arguments, so their order is unspecified.
template <class F>
TProc Binary(F AOperation) {
  return MathProc([AOperation](TObject* AContext, TParams* AParams) -> Variant {
    return AOperation(AParams->Evaluate(0, AContext), AParams->Evaluate(1, AContext));
  });
}

// 1 when the relationship of the two values is one of those accepted, else 0.
template <class F>
TProc Comparison(F AAccepts) {
  return MathProc([AAccepts](TObject* AContext, TParams* AParams) -> Variant {
    return AAccepts(zrCompareValues(AParams->Evaluate(0, AContext), AParams->Evaluate(1, AContext))) ? 1 : 0;
  });
}

// Works on all 32 bits and evaluates both operands, unlike "and", which is registered with its own
// lambda.
template <class F>
TProc Bitwise(F AOperation) {
  return MathProc([AOperation](TObject* AContext, TParams* AParams) -> Variant {
    return AOperation(AParams->Evaluate(0, AContext).AsInteger(), AParams->Evaluate(1, AContext).AsInteger());
  });
}

bool IsAsciiDigit(Char C) noexcept { return C >= u'0' && C <= u'9'; }
}  // namespace

// ---- The compiler -------------------------------------------------------------------------------

bool TZRLMathExpressionCompiler::GetTokenCore(const Char*& P, int32_t& C, TZRLParserToken& AToken) {
  if (C <= 0) return false;
  if (IsAsciiDigit(*P)) return ReadNumber(P, C, AToken);

  if (Delimiters().find(*P) != std::u16string_view::npos) {
    // A symbol right after an operand must be binary, otherwise unary. In "1 - -2" the first "-"
    // follows an operand and the second follows an operator. Brackets leave PrevSolidToken alone,
    // so in "(1 + 2) - 3" the "-" still sees the operand 2 and is binary.
    const int32_t operands = PrevSolidToken == ecsttOperand ? 2 : 1;
    TZRLExpressionFunctionInfo* found = nullptr;
    int32_t length = 0;
    // Grows the candidate one character at a time and stops at the first failure, keeping the last
    // match. ">=" is therefore found only because ">" is registered with the same operand count; a
    // new symbol needs each of its shorter prefixes registered too.
    for (int32_t candidate = 1; candidate <= C; ++candidate) {
      TZRLExpressionFunctionInfo* info = nullptr;
      if (!FRegisteredOperators->Find(std::u16string_view(P, static_cast<size_t>(candidate)), operands, info)) break;
      found = info;
      length = candidate;
    }
    if (found) {
      AToken.Data = P;
      AToken.DataLength = length;
      AToken.TokenType = ttOperator;
      AToken.Context = found;
      P += length;
      C -= length;
      return true;
    }
  }

  // Everything that is neither a number nor a known symbol goes to the base tokenizer; only plain
  // words are looked up again afterwards. A function takes precedence over an operator of the same
  // name, and the lookup ignores parameter counts, which ProcessFunction sorts out later.
  if (!inherited::GetTokenCore(P, C, AToken)) return false;
  if (AToken.TokenType == ttText) {
    const std::u16string_view name(AToken.Data, static_cast<size_t>(AToken.DataLength));
    TZRLExpressionFunctionInfo* info = nullptr;
    if (FRegisteredFunctions->Find(name, info)) {
      AToken.TokenType = ttFunction;
      AToken.Context = info;
    } else if (FRegisteredOperators->Find(name, info)) {
      AToken.TokenType = ttOperator;
      AToken.Context = info;
    }
  }
  return true;
}

// Called with a digit at P, so at least one character is consumed. "12.5E-3" runs through state 0
// for "12", 1 from the point, 2 at "E" and 3 from the sign on. A sign anywhere but directly after
// "E" ends the number, so "1+2" yields "1" first.
bool TZRLMathExpressionCompiler::ReadNumber(const Char*& P, int32_t& C, TZRLParserToken& AToken) {
  // States: 0 integer part, 1 fraction, 2 after "E", 3 exponent digits; -1 ends the number.
  int32_t state = 0;
  int32_t length = 0;
  while (length < C) {
    const Char c = P[length];
    int32_t next;
    if (IsAsciiDigit(c))
      next = state == 2 ? 3 : state;
    else if (c == u'+' || c == u'-')
      next = state == 2 ? 3 : -1;
    else if (c == u'.')
      next = state == 0 ? 1 : -2;
    else if (c == u'E')
      next = state <= 1 ? 2 : -2;
    else if (Delimiters().find(c) != std::u16string_view::npos)
      next = -1;
    else
      next = -2;
    if (next == -1) break;
    // A second point or a second "E", as in "1.2.3" or "1E5E", is an error and not the end of the
    // number.
    if (next == -2) {
      P += length;
      C -= length;
      RaiseError(u"Syntax Error: unexpected token");
    }
    state = next;
    ++length;
  }
  AToken.Data = P;
  AToken.DataLength = length;
  // Only state 0 means plain digits. "5." already counts as a float, and whether the text really
  // is a number is settled in ProcessToken.
  AToken.TokenType = state == 0 ? ttInteger : ttFloat;
  P += length;
  C -= length;
  return true;
}

// ---- The factory --------------------------------------------------------------------------------

TOwned<TZRLExpressionCompiler> TZRLMathExpressionFactory::CreateCompiler() {
  return MakeOwned<TZRLMathExpressionCompiler>(this);
}

// The inherited call must come first, as it creates the lists that the registrations fill.
void TZRLMathExpressionFactory::AfterConstruction() {
  inherited::AfterConstruction();

  RegisterFunction(u"Abs", 1, Unary([](double X) { return std::fabs(X); }));
  RegisterFunction(u"Cos", 1, Unary([](double X) { return std::cos(X); }));
  RegisterFunction(u"Exp", 1, Unary([](double X) { return std::exp(X); }));
  // Only the chosen branch is evaluated: If(1 > 2, 10, 20) gets 0 from the condition, so it picks
  // parameter 2 and gives 20.
  RegisterFunction(u"If", 3, MathProc([](TObject* AContext, TParams* AParams) -> Variant {
                     return AParams->Evaluate(AParams->Evaluate(0, AContext).AsBoolean() ? 1 : 2, AContext);
                   }));
  RegisterFunction(u"Ln", 1, Unary([](double X) { return Logarithm(X); }));
  RegisterFunction(u"Log10", 1, Unary([](double X) { return Logarithm(X) / std::log(10.0); }));
  // The base comes first: LogN(2, 8) is ln 8 / ln 2, about 3. Base 1 has the logarithm 0, which is
  // left to CheckedDivide.
  RegisterFunction(u"LogN", 2, MathProc([](TObject* AContext, TParams* AParams) -> Variant {
                     const double base = Logarithm(Number(AParams, 0, AContext));
                     return CheckedDivide(Logarithm(Number(AParams, 1, AContext)), base);
                   }));
  RegisterFunction(u"Max", 2, MathProc([](TObject* AContext, TParams* AParams) -> Variant {
                     const double a = Number(AParams, 0, AContext), b = Number(AParams, 1, AContext);
                     return b >= a ? b : a;
                   }));
  RegisterFunction(u"Min", 2, MathProc([](TObject* AContext, TParams* AParams) -> Variant {
                     const double a = Number(AParams, 0, AContext), b = Number(AParams, 1, AContext);
                     return b <= a ? b : a;
                   }));
  RegisterFunction(u"Power", 2, PowerProc());
  // The final False keeps this call out of constant folding. With no parameters it would otherwise
  // count as constant, and a compiled expression would repeat one drawn number for ever.
  RegisterFunction(u"Random", 0, MathProc([](TObject*, TParams*) -> Variant { return Random(); }), false);
  RegisterFunction(u"Round", 1, MathProc([](TObject* AContext, TParams* AParams) -> Variant {
                     return Round(AParams->Evaluate(0, AContext).AsDouble());
                   }));
  RegisterFunction(u"Sin", 1, Unary([](double X) { return std::sin(X); }));
  RegisterFunction(u"Trunc", 1, MathProc([](TObject* AContext, TParams* AParams) -> Variant {
                     return Trunc(AParams->Evaluate(0, AContext).AsDouble());
                   }));

  RegisterOperator(u"*", 2, Binary([](const Variant& A, const Variant& B) { return A * B; }), 10);
  RegisterOperator(u"/", 2, Binary([](const Variant& A, const Variant& B) { return A / B; }), 10);
  RegisterOperator(u"^", 2, PowerProc(), 10);
  RegisterOperator(u"div", 2, Binary(VarIntDiv), 10);
  RegisterOperator(u"mod", 2, Binary(VarMod), 10);
  RegisterOperator(u"-", 1, MathProc([](TObject* AContext, TParams* AParams) -> Variant {
                     return -AParams->Evaluate(0, AContext);
                   }), 9);
  RegisterOperator(u"-", 2, Binary([](const Variant& A, const Variant& B) { return A - B; }), 9);
  RegisterOperator(u"+", 2, Binary([](const Variant& A, const Variant& B) { return A + B; }), 9);
  RegisterOperator(u">", 2, Comparison([](TVariantRelationship R) { return R == vrGreaterThan; }), 9);
  RegisterOperator(u">=", 2,
                   Comparison([](TVariantRelationship R) { return R == vrGreaterThan || R == vrEqual; }), 9);
  RegisterOperator(u"<", 2, Comparison([](TVariantRelationship R) { return R == vrLessThan; }), 9);
  RegisterOperator(u"<=", 2, Comparison([](TVariantRelationship R) { return R == vrLessThan || R == vrEqual; }),
                   9);
  // Values that cannot be compared come back as vrNotEqual, so this operator gives 1 for them
  // while the other five give 0.
  RegisterOperator(u"<>", 2, Comparison([](TVariantRelationship R) { return R != vrEqual; }), 9);
  RegisterOperator(u"=", 2, Comparison([](TVariantRelationship R) { return R == vrEqual; }), 9);
  // Priority 8 lies below the comparisons, so "not 1 = 2" negates the whole comparison. A text is
  // judged by being empty or not, whatever number it spells.
  RegisterOperator(u"not", 1, MathProc([](TObject* AContext, TParams* AParams) -> Variant {
                     const Variant value = AParams->Evaluate(0, AContext);
                     if (value.IsStr()) return value.AsString().empty();
                     return value.AsInt64() == 0 ? 1 : 0;
                   }), 8);
  RegisterOperator(u"and", 2, MathProc([](TObject* AContext, TParams* AParams) -> Variant {
                     // The second operand is evaluated only when the first is not 0.
                     const int32_t a = AParams->Evaluate(0, AContext).AsInteger();
                     // Otherwise the result is the bitwise conjunction and not just 1 or 0: "6 and
                     // 3" gives 2.
                     if (a == 0) return 0;
                     return a & AParams->Evaluate(1, AContext).AsInteger();
                   }), 7);
  RegisterOperator(u"or", 2, Bitwise([](int32_t A, int32_t B) { return A | B; }), 7);
  RegisterOperator(u"xor", 2, Bitwise([](int32_t A, int32_t B) { return A ^ B; }), 7);
}

namespace {
// Owns the shared factory until static objects are destroyed. An exception must not leave the
// destructor, as that would end the program at once.
struct TSharedMathFactory {
  std::atomic<TZRLMathExpressionFactory*> Instance{nullptr};
  ~TSharedMathFactory() {
    try {
      Free(Instance.load());
    } catch (...) {
      ReportTeardownError();
    }
  }
};
}  // namespace

// The acquire load lets a thread that sees the pointer also see the finished registrations behind
// it. After CreateInstance the slot is read again, since that is where the instance is published.
TZRLMathExpressionFactory* TZRLMathExpressionFactory::Instance() {
  static TSharedMathFactory shared;
  TZRLMathExpressionFactory* instance = shared.Instance.load(std::memory_order_acquire);
  if (instance) return instance;
  CreateInstance(shared.Instance);
  return shared.Instance.load(std::memory_order_acquire);
}
