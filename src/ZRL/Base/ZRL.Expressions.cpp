/*
 * Compiles expression text into a tree of elements and evaluates it. A factory holds the
 * registered functions and operators; its compiler reads tokens, keeps finished operands on an
 * output stack and waiting operators on a second stack, and combines them by priority until one
 * root element is left. Arguments of a call are compiled by nested compilers of the same language.
 * Constant subtrees can then be folded, and the root is wrapped in an expression that may be kept
 * in the factory's cache. Elements point to the factory's function descriptions, so the factory
 * must outlive the expressions compiled with it.
 */
#include "ZRL/Base/ZRL.Expressions.h"

#include <algorithm>
#include <cmath>

#include "Platform/System/FormatSettings.h"
#include "Platform/System/NumberText.h"
#include "Platform/System/StringBuilder.h"
#include "ZRL/Base/ZRL.Utils.Strings.h"

ZRL_IMPLEMENT_CLASS(TZRLExpressionFunctionInfo)
ZRL_IMPLEMENT_CLASS(TZRLExpressionOperatorInfo)
ZRL_IMPLEMENT_CLASS(TZRLExpressionFunctionInfoList)
ZRL_IMPLEMENT_CLASS(TZRLExpressionElement)
ZRL_IMPLEMENT_CLASS(TZRLExpressionElements)
ZRL_IMPLEMENT_CLASS(TZRLExpressionElementConstant)
ZRL_IMPLEMENT_CLASS(TZRLExpressionElementFunction)
ZRL_IMPLEMENT_CLASS(TZRLExpressionElementOperator)
ZRL_IMPLEMENT_CLASS(TZRLExpression)
ZRL_IMPLEMENT_CLASS(TZRLExpressionCache)
ZRL_IMPLEMENT_CLASS(TZRLCustomExpressionFactory)
ZRL_IMPLEMENT_CLASS(TZRLExpressionCompiler)

namespace {
// How many characters of the unread text an error message quotes at most.
constexpr int32_t kScanContextLength = 16;
constexpr int32_t kToStringCapacity = 256;

// The lengths are passed along because a name may be a slice of the expression text with no
// terminator after it.
bool SameName(std::u16string_view A, std::u16string_view B) noexcept {
  return zrCompareTokens(A.data(), B.data(), static_cast<int32_t>(A.size()), static_cast<int32_t>(B.size()));
}

// A negative length is read as an empty text, as the cast to size_t would turn it into a huge one.
std::u16string_view TokenText(const TZRLParserToken& AToken) {
  return {AToken.Data, static_cast<size_t>(std::max(AToken.DataLength, 0))};
}
}  // namespace

// ---- Function descriptions ----------------------------------------------------------------------

TZRLExpressionFunctionInfo::TZRLExpressionFunctionInfo(UnicodeString AName, int32_t AParamCount,
                                                       bool ADependedFromParametersOnly, TZRLExpressionEvalProc AProc,
                                                       uint8_t ACategory)
    : FCategory(ACategory),
      FDependedFromParametersOnly(ADependedFromParametersOnly),
      FName(std::move(AName)),
      FParamCount(AParamCount),
      FProc(std::move(AProc)) {}

UnicodeString TZRLExpressionFunctionInfo::ToString() const {
  if (FParamCount == 0) return FName;
  if (FParamCount < 0) return FName + u"(..)";
  UnicodeString text = FName + u"(";
  // Builds placeholders, so two parameters give "Name(A,B)". After 26 the letters start again at
  // "A".
  for (int32_t i = 0; i < FParamCount; ++i) {
    if (i > 0) text += u',';
    text += static_cast<Char>(u'A' + i % 26);
  }
  return text + u")";
}

// Operators are registered as depending on their operands only, so an operator whose operands are
// all constant can be folded.
TZRLExpressionOperatorInfo::TZRLExpressionOperatorInfo(UnicodeString AName, TZRLExpressionEvalProc AEvaluateProc,
                                                       int32_t APriority, int32_t AParamCount,
                                                       TZRLExpressionOperatorInfoAssociativity AAssociativity)
    : TZRLExpressionFunctionInfo(std::move(AName), AParamCount, true, std::move(AEvaluateProc), 0),
      FAssociativity(AAssociativity),
      FPriority(APriority) {}

UnicodeString TZRLExpressionOperatorInfo::ToString() const {
  return FParamCount == 1 ? FName + u"A" : u"A " + FName + u" B";
}

// Matches name and exact parameter count. A function registered with -1 for any number of
// parameters is found only when -1 is asked for, not by the number of arguments given.
bool TZRLExpressionFunctionInfoList::Find(std::u16string_view AName, int32_t AParamCount,
                                          TZRLExpressionFunctionInfo*& AFunction) const {
  for (TZRLExpressionFunctionInfo* info : *this)
    if (info->ParamCount() == AParamCount && SameName(info->Name(), AName)) {
      AFunction = info;
      return true;
    }
  AFunction = nullptr;
  return false;
}

// Answers the first registered entry of that name, whatever its parameter count; the order of
// registration decides between overloads.
bool TZRLExpressionFunctionInfoList::Find(std::u16string_view AName, TZRLExpressionFunctionInfo*& AFunction) const {
  for (TZRLExpressionFunctionInfo* info : *this)
    if (SameName(info->Name(), AName)) {
      AFunction = info;
      return true;
    }
  AFunction = nullptr;
  return false;
}

// ---- Elements -----------------------------------------------------------------------------------

TZRLExpressionElements::~TZRLExpressionElements() {
  // Each element is freed in its own try block, so one that fails neither stops the others from
  // being freed nor lets an exception out of the destructor.
  for (TZRLExpressionElement* element : FList) try {
      Free(element);
    } catch (...) {
      ReportTeardownError();
    }
}

TZRLExpressionElement* TZRLExpressionElements::GetItem(int32_t AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FList[static_cast<size_t>(AIndex)];
}

// AElement must not be empty. Room is made while AElement still owns the element, so a failed
// allocation loses nothing. FMaxDepth is kept up to date here, which spares Depth a walk over the
// whole tree.
void TZRLExpressionElements::Add(TOwned<TZRLExpressionElement> AElement) {
  FList.reserve(FList.size() + 1);
  FMaxDepth = std::max(FMaxDepth, AElement->Depth());
  FList.push_back(AElement.release());  // cannot raise now
}

// An empty list counts as constant, so a function without parameters is constant unless its
// description says otherwise.
bool TZRLExpressionElements::IsConstant() const {
  return std::all_of(FList.begin(), FList.end(), [](TZRLExpressionElement* E) { return E->IsConstant(); });
}

void TZRLExpressionElements::ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory,
                                      std::u16string_view ASeparator) const {
  for (size_t i = 0; i < FList.size(); ++i) {
    if (i > 0) ABuffer.Append(ASeparator);
    FList[i]->ToString(ABuffer, AFactory);
  }
}

// Puts one element in place of ACount neighbours: Replace(1, 3, X) turns A B C D E into A X E.
// ACount must be at least 1 and the range must lie inside the list, as neither is checked.
void TZRLExpressionElements::Replace(int32_t AIndex, int32_t ACount, TOwned<TZRLExpressionElement> AElement) {
  const auto first = FList.begin() + AIndex;
  // The old pointers are copied first and freed last, when the list no longer refers to them.
  std::vector<TZRLExpressionElement*> removed(first, first + ACount);
  *first = AElement.release();
  FList.erase(first + 1, first + ACount);
  for (TZRLExpressionElement* element : removed) Free(element);
}

// The loop variable is a reference to the slot itself, as folding may put a different element
// there. FMaxDepth is not lowered, so it can overstate the depth afterwards.
void TZRLExpressionElements::Optimize() {
  for (TZRLExpressionElement*& element : FList) zrFoldConstants(element);
}

Variant TZRLExpressionElementConstant::Evaluate(TObject* /*AContext*/) { return FValue; }

void TZRLExpressionElementConstant::ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* /*AFactory*/) {
  ABuffer.Append(VarToStr(FValue));
}

TZRLExpressionElementFunction::TZRLExpressionElementFunction(TZRLExpressionFunctionInfo* AInfo)
    : FParams(MakeOwned<TZRLExpressionElements>()) {
  SetInfo(AInfo);
}

// Also used after construction, when ProcessFunction switches to another overload. Evaluate and
// IsConstant use FInfo without a test, so nil is refused here.
void TZRLExpressionElementFunction::SetInfo(TZRLExpressionFunctionInfo* AValue) {
  if (!AValue) throw EZRLExpressionCompiler(u"Info cannot be nil");
  FInfo = AValue;
}

void TZRLExpressionElementFunction::Optimize() { FParams->Optimize(); }

// The parameters are handed over unevaluated. That is what lets a function such as "If" leave a
// branch untouched.
Variant TZRLExpressionElementFunction::Evaluate(TObject* AContext) { return FInfo->Proc()(AContext, FParams.get()); }

// Both conditions are needed: a function that reads the context or draws a random number may
// differ from call to call even when its arguments are fixed.
bool TZRLExpressionElementFunction::IsConstant() {
  return FInfo->DependedFromParametersOnly() && FParams->IsConstant();
}

void TZRLExpressionElementFunction::ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory) {
  ABuffer.Append(Name());
  if (FParams->Count() > 0) {
    ABuffer.Append(u'(');
    FParams->ToString(ABuffer, AFactory, u",");
    ABuffer.Append(u')');
  }
}

// Puts brackets around every operand that is itself an operator, without looking at priorities: "1
// + 2 * 3" is written as "1 + (2 * 3)".
void TZRLExpressionElementOperator::ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory) {
  const auto operand = [&](int32_t AIndex) {
    TZRLExpressionElement* element = FParams->Items(AIndex);
    const bool bracket = Is<TZRLExpressionElementOperator>(element);
    if (bracket) ABuffer.Append(u'(');
    element->ToString(ABuffer, AFactory);
    if (bracket) ABuffer.Append(u')');
  };
  if (FParams->Count() == 2) {
    operand(0);
    ABuffer.Append(u' ').Append(Name()).Append(u' ');
    operand(1);
  } else {
    // The space keeps an operator that is a word, such as "not", apart from its operand.
    ABuffer.Append(Name()).Append(u' ');
    if (FParams->Count() > 0) operand(0);
  }
}

namespace {
// The constant that takes AElement's place once it is optimized; empty when AElement stays.
TOwned<TZRLExpressionElement> FoldedConstant(TZRLExpressionElement* AElement) {
  if (!AElement) return {};
  // Works from the bottom up: the children are folded first, so this element is judged with its
  // parameters already reduced. In "Random + 2 * 3" the product becomes 6, while the sum stays
  // because Random is not constant.
  AElement->Optimize();
  // An element that is a constant already stays, as wrapping its value again would gain nothing.
  if (!AElement->IsConstant() || Is<TZRLExpressionElementConstant>(AElement)) return {};
  // No context exists at this point; a constant element by definition does not depend on one.
  return MakeOwned<TZRLExpressionElementConstant>(AElement->Evaluate(nullptr));
}
}  // namespace

// For slots that hold a plain owning pointer. The constant is in the slot before the old element
// is freed, so the slot does not point to a freed element at any moment.
void zrFoldConstants(TZRLExpressionElement*& AElement) {
  if (TOwned<TZRLExpressionElement> constant = FoldedConstant(AElement))
    Free(std::exchange(AElement, constant.release()));  // the slot owns it now
}

void zrFoldConstants(TOwned<TZRLExpressionElement>& AElement) {
  if (TOwned<TZRLExpressionElement> constant = FoldedConstant(AElement.get())) AElement = std::move(constant);
}

// As soon as one side is a text, both are compared as texts, so the number 5 and the text "5" are
// equal. Otherwise the values are compared directly.
TVariantRelationship zrCompareValues(const Variant& V1, const Variant& V2) {
  if (V1.IsStr() || V2.IsStr()) {
    const int32_t order = zrLogicalCompare(zrExpressionValueToText(V1), zrExpressionValueToText(V2), false);
    return order == 0 ? vrEqual : order < 0 ? vrLessThan : vrGreaterThan;
  }
  // Values without an order between them count as different, neither less nor greater.
  return VarTryCompareValue(V1, V2).value_or(vrNotEqual);
}

// Uses the user's number and date formats, whereas numbers written in an expression are read by
// the invariant ones in ProcessToken.
UnicodeString zrExpressionValueToText(const Variant& AValue) { return VarToStr(AValue, UserFormatSettings()); }

// ---- Expressions and the cache ------------------------------------------------------------------

TZRLExpression::TZRLExpression(TZRLCustomExpressionFactory* AFactory, TOwned<TZRLExpressionElement> ARoot)
    : FFactory(AFactory), FRoot(std::move(ARoot)) {}

Variant TZRLExpression::Evaluate(TObject* AContext) {
  // A compiler may answer no root element. ToString gives an empty text in that case, but a value
  // cannot be made up.
  if (!FRoot) throw EZRLExpression(u"Expression was not compiled");
  return FRoot->Evaluate(AContext);
}

UnicodeString TZRLExpression::ToString() const {
  if (!FRoot) return {};
  TZRLPooledStringBuilder buffer(kToStringCapacity);
  FRoot->ToString(*buffer, FFactory);
  return buffer->ToString();
}

TZRLExpressionCache::TZRLExpressionCache(TZRLCustomExpressionFactory* AFactory, int32_t ACapacity)
    : TZRLExpressionCacheBase(ACapacity), FFactory(AFactory) {}

// The text alone is the key, so one compiled tree serves every context it is evaluated with. It is
// compiled with optimizing on, as the folding pays off with each reuse.
Variant TZRLExpressionCache::Evaluate(const UnicodeString& AExpression, TObject* AContext) {
  TZRLExpression* expression = nullptr;
  if (!Get(AExpression, expression)) {
    TOwned<TZRLExpression> compiled = FFactory->Compile(AExpression, true);
    // Ownership passes to the cache only after Add has succeeded; if it raises, the local owner
    // still frees the expression.
    Add(AExpression, compiled.get());
    expression = compiled.release();
  }
  return expression->Evaluate(AContext);
}

// The cache owns its expressions, and this is where a removed one is freed. The inherited step
// runs first, while the object still exists.
void TZRLExpressionCache::DoRemove(TZRLExpression* const& AValue) {
  inherited::DoRemove(AValue);
  Free(AValue);
}

// ---- The factory --------------------------------------------------------------------------------

void TZRLCustomExpressionFactory::AfterConstruction() {
  // The lists are created here and not in a constructor. Descendants must call this before they
  // register anything, as registering uses the lists without a test.
  inherited::AfterConstruction();
  FRegisteredFunctions = CreateFunctionList();
  FRegisteredOperators = CreateFunctionList();
}

// Runs the whole path from text to expression. CreateCompiler and CreateExpression are the points
// where a descendant puts in its own language.
TOwned<TZRLExpression> TZRLCustomExpressionFactory::Compile(std::u16string_view AExpression, bool AOptimize) {
  TOwned<TZRLExpressionCompiler> compiler(CreateCompiler());
  compiler->Initialize(AExpression.data(), static_cast<int32_t>(AExpression.size()));
  TOwned<TZRLExpressionElement> root = compiler->Compile();
  // Folding evaluates constant parts right away, so an error in one, such as the logarithm in
  // "Ln(0)", is raised while compiling. Without optimizing it appears only on evaluation.
  if (AOptimize) zrFoldConstants(root);
  return CreateExpression(AExpression, std::move(root));
}

// Without a cache the tree is compiled, used once and thrown away, so folding it beforehand would
// save no work.
Variant TZRLCustomExpressionFactory::Evaluate(const UnicodeString& AExpression, TObject* AContext) {
  if (FCache) return FCache->Evaluate(AExpression, AContext);
  return Compile(AExpression, false)->Evaluate(AContext);
}

int32_t TZRLCustomExpressionFactory::CacheSize() const noexcept { return FCache ? FCache->Capacity() : 0; }

// Any real change of size drops all compiled expressions, since a new cache is made. Zero or a
// negative value leaves the factory without one.
void TZRLCustomExpressionFactory::SetCacheSize(int32_t AValue) {
  if (AValue == CacheSize()) return;
  FCache.reset();
  if (AValue > 0) FCache = MakeOwned<TZRLExpressionCache>(this, AValue);
}

UnicodeString TZRLCustomExpressionFactory::ToString() const { throw Exception(u"Unsupported!"); }

TOwned<TZRLExpressionCompiler> TZRLCustomExpressionFactory::CreateCompiler() {
  return MakeOwned<TZRLExpressionCompiler>(this);
}

TOwned<TZRLExpression> TZRLCustomExpressionFactory::CreateExpression(std::u16string_view /*AText*/,
                                                                     TOwned<TZRLExpressionElement> ARoot) {
  return MakeOwned<TZRLExpression>(this, std::move(ARoot));
}

TOwned<TZRLExpressionFunctionInfoList> TZRLCustomExpressionFactory::CreateFunctionList() {
  return MakeOwned<TZRLExpressionFunctionInfoList>(true);
}

namespace {
[[noreturn]] void RaiseAlreadyRegistered(const UnicodeString& AName, int32_t AParamCount) {
  throw EZRLExpression(u"The \"" + AName + u"\" function with " + IntToStr(AParamCount) +
                       u" arguments already registered");
}
}  // namespace

// A function is identified by its name together with its parameter count, so the same name may be
// registered again with another count. A count of -1 accepts any number of arguments.
int32_t TZRLCustomExpressionFactory::RegisterFunction(const UnicodeString& AName, int32_t AParamCount,
                                                      TZRLExpressionEvalProc AProc, bool ADependedFromParametersOnly,
                                                      uint8_t ACategory) {
  TZRLExpressionFunctionInfo* existing = nullptr;
  if (FRegisteredFunctions->Find(AName, AParamCount, existing)) RaiseAlreadyRegistered(AName, AParamCount);
  return FRegisteredFunctions->Add(MakeOwned<TZRLExpressionFunctionInfo>(AName, AParamCount,
                                                                         ADependedFromParametersOnly, std::move(AProc),
                                                                         ACategory));
}

// The name and the operand count form the key, which lets the unary and the binary "-" live side
// by side. Associativity follows from the count: unary operators group from the right, binary ones
// from the left.
int32_t TZRLCustomExpressionFactory::RegisterOperator(const UnicodeString& AName, int32_t AParamCount,
                                                      TZRLExpressionEvalProc AProc, int32_t APriority) {
  if (AParamCount < 1 || AParamCount > 2) throw EZRLExpression(u"Operator must have 1 or 2 arguments");
  TZRLExpressionFunctionInfo* existing = nullptr;
  if (FRegisteredOperators->Find(AName, AParamCount, existing)) RaiseAlreadyRegistered(AName, AParamCount);
  return FRegisteredOperators->Add(MakeOwned<TZRLExpressionOperatorInfo>(
      AName, std::move(AProc), APriority, AParamCount, AParamCount == 1 ? eoaRightToLeft : eoaLeftToRight));
}

// The function must be registered before its alias. The alias is a separate entry that copies the
// first function found under that name; further overloads need aliases of their own. Category 255
// marks it as an alias.
int32_t TZRLCustomExpressionFactory::RegisterAlias(const UnicodeString& AAlias, std::u16string_view AFunctionName) {
  TZRLExpressionFunctionInfo* info = nullptr;
  if (!FRegisteredFunctions->Find(AFunctionName, info))
    throw EZRLExpression(u"The \"" + UnicodeString(AFunctionName) + u"\" function was not found");
  return RegisterFunction(AAlias, info->ParamCount(), info->Proc(), info->DependedFromParametersOnly(), 255);
}

// ---- The compiler -------------------------------------------------------------------------------

TZRLExpressionCompiler::TZRLExpressionCompiler(TZRLCustomExpressionFactory* AFactory)
    : TZRLExpressionCompiler(AFactory, UnicodeString(ParserDefaultDelimiters)) {}

// Takes the lists from the factory once, so the factory must be fully constructed before a
// compiler is made.
TZRLExpressionCompiler::TZRLExpressionCompiler(TZRLCustomExpressionFactory* AFactory, UnicodeString ADelimiters)
    : TZRLParser(std::move(ADelimiters), UnicodeString(DefaultQuotes()), UnicodeString(DefaultSpaces())),
      FFactory(AFactory),
      FRegisteredFunctions(AFactory->RegisteredFunctions()),
      FRegisteredOperators(AFactory->RegisteredOperators()) {
  SetQuotedTextAsSingleTokenUnquot(true);
  SetQuotedTextAsSingleToken(true);
  // Delimiters must arrive as tokens, as brackets and commas carry the structure of an expression;
  // spaces only separate.
  SetSkipDelimiters(false);
  SetSkipSpaces(true);
}

TOwned<TZRLExpressionElement> TZRLExpressionCompiler::Compile() {
  // The output stack owns its elements, so whatever is left on it after an error is freed. The
  // operator stack does not, because its entries belong to the factory's list.
  auto output = MakeOwned<TZRLExpressionFastStack<TZRLExpressionElement>>(true);
  auto operators = MakeOwned<TZRLExpressionFastStack<TZRLExpressionOperatorInfo>>(false);
  FOutputBuffer = output.get();
  FOperatorStack = operators.get();
  // The members point to stacks that live only during this call. They are cleared on every way
  // out, exceptions included, before the stacks themselves are destroyed.
  struct TDetach {
    TZRLExpressionCompiler* Self;
    ~TDetach() {
      Self->FOutputBuffer = nullptr;
      Self->FOperatorStack = nullptr;
    }
  } detach{this};
  return TOwned<TZRLExpressionElement>(CompileCore());
}

// For "1 + 2 * 3" the operands go to the output in order, while "*" with priority 10 stays above
// "+" with 9. The final flush first builds 2 * 3 and then adds 1 to it.
TZRLExpressionElement* TZRLExpressionCompiler::CompileCore() {
  PrevSolidToken = ecsttNone;
  while (GetToken(Token))
    if (!ProcessToken()) RaiseError(u"Syntax Error: unexpected token");
  FlushOperators();
  // Exactly one element must remain. An empty text leaves none and "1 2" leaves two; both are
  // errors.
  if (FOutputBuffer->Count() != 1) RaiseError(u"Syntax Error: expression is invalid");
  return FOutputBuffer->Pop();
}

// An open bracket still on the stack comes out as nullptr, and OutputOperator turns that into the
// error about unequal brackets.
void TZRLExpressionCompiler::FlushOperators() {
  while (FOperatorStack->Count() > 0) OutputOperator(FOperatorStack->Pop());
}

// False means that the token has no place here, and CompileCore reports it as unexpected.
bool TZRLExpressionCompiler::ProcessToken() {
  switch (Token.TokenType) {
    case ttDelimiter: return ProcessBracket();
    case ttQuotedText:
      PushOutput(MakeOwned<TZRLExpressionElementConstant>(Variant(Token.ToString())));
      PrevSolidToken = ecsttOperand;
      return true;
    case ttFunction: return ProcessFunction();
    case ttOperator: ProcessOperator(); return true;
    case ttFloat: {
      double value = 0;
      // Reading by the invariant format gives "1.5" the same meaning under any user settings. A
      // number too large for a double is refused, so no constant is infinite.
      if (!TryStrToFloat(TokenText(Token), value, TFormatSettings::Invariant()) || !std::isfinite(value)) return false;
      PushOutput(MakeOwned<TZRLExpressionElementConstant>(Variant(value)));
      PrevSolidToken = ecsttOperand;
      return true;
    }
    case ttInteger: {
      int32_t value = 0;
      // An integer must fit into 32 bits: 2147483648 is refused and not turned into a float.
      if (!TryStrToInt(TokenText(Token), value)) return false;
      PushOutput(MakeOwned<TZRLExpressionElementConstant>(Variant(value)));
      PrevSolidToken = ecsttOperand;
      return true;
    }
    default: return false;
  }
}

bool TZRLExpressionCompiler::ProcessBracket() {
  if (Token.DataLength != 1) return false;
  switch (*Token.Data) {
    // nullptr marks the open bracket on the operator stack. PrevSolidToken stays as it was, which
    // GetTokenCore of the math language relies on to tell a unary from a binary sign.
    case u'(': FOperatorStack->Push(nullptr); return true;
    case u')':
      // Without an open bracket the stack runs empty and Pop raises "Stack is empty".
      for (;;) {
        TZRLExpressionOperatorInfo* info = FOperatorStack->Pop();
        if (!info) return true;
        OutputOperator(info);
      }
    default: return false;
  }
}

// Before an operator is stacked, those that bind at least as tightly are written out. In "8 - 3 -
// 2" the second "-" first completes 8 - 3, which gives 3 and not 7.
void TZRLExpressionCompiler::ProcessOperator() {
  auto* o1 = static_cast<TZRLExpressionOperatorInfo*>(Token.Context);
  while (FOperatorStack->Count() > 0) {
    TZRLExpressionOperatorInfo* o2 = FOperatorStack->Peek();
    // Operators in front of an open bracket must wait until the bracket is closed.
    if (!o2) break;
    // A unary operator makes way only for a strictly higher priority. In "- - 5" the second "-"
    // must not push out the first, which has no operand yet.
    const bool yields = o1->Associativity() == eoaRightToLeft ? o1->Priority() < o2->Priority()
                                                               : o1->Priority() <= o2->Priority();
    if (!yields) break;
    OutputOperator(FOperatorStack->Pop());
  }
  FOperatorStack->Push(o1);
  PrevSolidToken = ecsttOperator;
}

// Takes the operator's operands from the output stack and puts the combined element back as a
// single operand for what follows.
void TZRLExpressionCompiler::OutputOperator(TZRLExpressionOperatorInfo* AInfo) {
  if (!AInfo) RaiseError(u"Syntax Error: unequal brackets");
  if (FOutputBuffer->Count() < AInfo->ParamCount())
    RaiseError(u"Syntax Error: function \"" + AInfo->Name() + u"\" has too small arguments");
  TOwned<TZRLExpressionElementFunction> element(ClassOperator(AInfo));
  element->Params()->AddFromStack(*FOutputBuffer, AInfo->ParamCount());
  PushOutput(std::move(element));
}

// Builds the call, reads its arguments and then settles which overload is meant.
bool TZRLExpressionCompiler::ProcessFunction() {
  TOwned<TZRLExpressionElementFunction> element(ClassFunction(static_cast<TZRLExpressionFunctionInfo*>(Token.Context)));
  // Only a "(" directly at the scan position opens an argument list; otherwise the function stands
  // without arguments.
  if (ScanCount() > 0 && *Scan() == u'(') ParseArguments(element.get());
  const int32_t given = element->Params()->Count();
  TZRLExpressionFunctionInfo* info = element->Info();
  // The tokenizer found the function by name alone, so it may hold the wrong overload. Now that
  // the number of arguments is known, the matching one is looked up; if there is none, the first
  // one stays and determines the error below.
  if (info->ParamCount() != -1 && info->ParamCount() != given) {
    TZRLExpressionFunctionInfo* overload = nullptr;
    if (FRegisteredFunctions->Find(info->Name(), given, overload)) element->SetInfo(info = overload);
  }
  if (info->ParamCount() != -1) {
    if (info->ParamCount() > given)
      RaiseError(u"Syntax Error: function \"" + info->Name() + u"\" has too small arguments");
    if (info->ParamCount() < given)
      RaiseError(u"Syntax Error: function \"" + info->Name() + u"\" has too many arguments");
  }
  PushOutput(std::move(element));
  PrevSolidToken = ecsttOperand;
  return true;
}

// Cuts the text up to the matching ")" at its top-level commas and compiles each piece separately.
// In "Max(1, Min(2, 3))" the pieces are "1" and " Min(2, 3)", as the inner comma is met at depth
// 1.
void TZRLExpressionCompiler::ParseArguments(TZRLExpressionElementFunction* AFunction) {
  // Each level of nested calls runs another compiler inside this one, so the level is limited to
  // protect the call stack.
  if (FNestingLevel >= ExpressionMaxDepth) RaiseError(u"Syntax Error: expression is nested too deeply");
  MoveToNextSymbol();
  const Char* start = Scan();
  const auto addArgument = [&](const Char* AFinish) {
    TOwned<TZRLExpressionElement> argument;
    if (AFinish > start) {
      TOwned<TZRLExpressionCompiler> compiler(FFactory->CreateCompiler());
      compiler->SetNestingLevel(FNestingLevel + 1);
      compiler->Initialize(start, static_cast<int32_t>(AFinish - start));
      argument = compiler->Compile();
    }
    // An omitted argument, or one whose compiler answers nothing, becomes an empty text, so the
    // number of arguments still follows the commas.
    if (!argument) argument = MakeOwned<TZRLExpressionElementConstant>(Variant(UnicodeString()));
    AFunction->Params()->Add(std::move(argument));
  };

  int32_t depth = 0;
  TZRLParserToken token;
  // The tokens serve only to find the borders. Quoted text arrives as one token, so brackets and
  // commas inside quotes are not taken for structure.
  while (GetToken(token)) {
    if (token.TokenType != ttDelimiter || token.DataLength != 1) continue;
    switch (*token.Data) {
      case u'(': ++depth; break;
      case u')':
        if (depth > 0) {
          --depth;
          break;
        }
        // "F()" has no argument at all, while "F(1,)" has two, the second of them empty.
        if (token.Data > start || AFunction->Params()->Count() > 0) addArgument(token.Data);
        return;
      case u',':
        if (depth == 0) {
          addArgument(token.Data);
          start = token.Data + 1;
        }
        break;
      default: break;
    }
  }
  // The text ended before the call's ")".
  RaiseError(u"Syntax Error: unequal brackets");
}

// Limits the depth of the tree, because evaluating, folding and writing it are recursive. This
// also covers long chains without any brackets: each further "+ 1" makes the tree one level
// deeper.
void TZRLExpressionCompiler::PushOutput(TOwned<TZRLExpressionElement> AElement) {
  if (AElement->Depth() > ExpressionMaxDepth) RaiseError(u"Syntax Error: expression is nested too deeply");
  FOutputBuffer->Push(AElement.release());
}

void TZRLExpressionCompiler::RaiseError(const UnicodeString& AMessage) {
  // At the end of the text there is nothing left to quote, so the message stands alone.
  if (ScanCount() <= 0) throw EZRLExpressionCompiler(AMessage);
  // Put together by concatenation: a "%" in a name or in the text is no format directive.
  const int32_t length = std::min(ScanCount(), kScanContextLength);
  throw EZRLExpressionCompiler(AMessage + u"\r\nToken: \"" + Token.ToString() + u"\", Scan Cursor: \"" +
                               UnicodeString(Scan(), static_cast<size_t>(length)) + u"\"");
}
