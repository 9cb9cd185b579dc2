#pragma once
// The engine under the expression languages: a factory holds a language's functions and operators,
// a compiler turns a text into a tree of elements (shunting-yard, with function arguments cut out by
// bracket counting and compiled by a fresh compiler each), and the tree evaluates to a Variant
// against a context object. Texts come from outside, so compile errors are clear and evaluation
// raises defined errors only.
//
//   TOwned<TZRLExpression> e(factory->Compile(u"Max(2, 3) * 2", true));
//   Variant value = e->Evaluate(nullptr);   // 6.0

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/System/Delegates.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Object.h"
#include "Platform/System/Variant.h"
#include "ZRL/Base/ZRL.Classes.Collections.ObjectList.h"
#include "ZRL/Base/ZRL.Classes.Collections.ValueCache.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Parsers.h"

class TStringBuilder;
class TZRLCustomExpressionFactory;
class TZRLExpressionCompiler;
class TZRLExpressionElements;

ZRL_EXCEPTION_CLASS(EZRLExpression, Exception);
ZRL_EXCEPTION_CLASS(EZRLExpressionCompiler, Exception);

// Token kinds the languages' compilers add to the tokenizer's.
inline constexpr int32_t ttFunction = 6;  // Context: the TZRLExpressionFunctionInfo
inline constexpr int32_t ttOperator = 7;  // Context: the TZRLExpressionOperatorInfo
inline constexpr int32_t ttFloat = 8;
inline constexpr int32_t ttInteger = 9;

// Deeper nesting of calls or operators is refused at compile time, so that neither compiling nor
// evaluating nor freeing a tree can exhaust the stack.
inline constexpr int32_t ExpressionMaxDepth = 128;
// Functions that multiply a text's length refuse results beyond this many characters.
inline constexpr int32_t ExpressionMaxTextLength = 1 << 24;

// Receives the parameters unevaluated and evaluates those it needs.
using TZRLExpressionEvalProc = TMethod<Variant(TObject* AContext, TZRLExpressionElements* AParams)>;

class TZRLExpressionFunctionInfo : public TObject {
  ZRL_CLASS(TZRLExpressionFunctionInfo, TObject)

 public:
  // AParamCount -1: any number of parameters.
  TZRLExpressionFunctionInfo(UnicodeString AName, int32_t AParamCount, bool ADependedFromParametersOnly,
                             TZRLExpressionEvalProc AProc, uint8_t ACategory);

  uint8_t Category() const noexcept { return FCategory; }
  // The result depends on the parameters alone: a call with constant parameters may be folded.
  bool DependedFromParametersOnly() const noexcept { return FDependedFromParametersOnly; }
  const UnicodeString& Name() const noexcept { return FName; }
  int32_t ParamCount() const noexcept { return FParamCount; }
  const TZRLExpressionEvalProc& Proc() const noexcept { return FProc; }

  // "Name", "Name(..)" or "Max(A,B)".
  UnicodeString ToString() const override;

 protected:
  uint8_t FCategory;
  bool FDependedFromParametersOnly;
  UnicodeString FName;
  int32_t FParamCount;
  TZRLExpressionEvalProc FProc;
};

enum TZRLExpressionOperatorInfoAssociativity : uint8_t { eoaLeftToRight, eoaRightToLeft };

class TZRLExpressionOperatorInfo : public TZRLExpressionFunctionInfo {
  ZRL_CLASS(TZRLExpressionOperatorInfo, TZRLExpressionFunctionInfo)

 public:
  TZRLExpressionOperatorInfo(UnicodeString AName, TZRLExpressionEvalProc AEvaluateProc, int32_t APriority,
                             int32_t AParamCount, TZRLExpressionOperatorInfoAssociativity AAssociativity);

  TZRLExpressionOperatorInfoAssociativity Associativity() const noexcept { return FAssociativity; }
  // A larger number binds tighter.
  int32_t Priority() const noexcept { return FPriority; }

  // "-A" or "A + B".
  UnicodeString ToString() const override;

 private:
  TZRLExpressionOperatorInfoAssociativity FAssociativity;
  int32_t FPriority;
};

// Owns its infos, in registration order. Names match ignoring the case of ASCII letters only.
class TZRLExpressionFunctionInfoList : public TZRLObjectList<TZRLExpressionFunctionInfo> {
  ZRL_CLASS(TZRLExpressionFunctionInfoList, TZRLObjectList<TZRLExpressionFunctionInfo>)

 public:
  using inherited::inherited;

  // The first info of that name with exactly AParamCount parameters.
  virtual bool Find(std::u16string_view AName, int32_t AParamCount, TZRLExpressionFunctionInfo*& AFunction) const;
  // The first info of that name, whatever its parameter count.
  virtual bool Find(std::u16string_view AName, TZRLExpressionFunctionInfo*& AFunction) const;
};

// A node of a compiled tree.
class TZRLExpressionElement : public TObject {
  ZRL_CLASS(TZRLExpressionElement, TObject)

 public:
  using TObject::ToString;

  // Folds constant sub-trees below this element.
  virtual void Optimize() = 0;
  virtual Variant Evaluate(TObject* AContext) = 0;
  virtual bool IsConstant() = 0;
  virtual void ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory) = 0;
  // Levels of the tree from here down (a leaf is 1).
  virtual int32_t Depth() const noexcept { return 1; }
};

// The parameters of a call; owns them.
class TZRLExpressionElements : public TObject {
  ZRL_CLASS(TZRLExpressionElements, TObject)

 public:
  using TObject::ToString;

  TZRLExpressionElements() = default;
  ~TZRLExpressionElements() override;

  int32_t Count() const noexcept { return static_cast<int32_t>(FList.size()); }
  TZRLExpressionElement* Items(int32_t AIndex) const { return GetItem(AIndex); }
  TZRLExpressionElement* GetItem(int32_t AIndex) const;
  void Add(TOwned<TZRLExpressionElement> AElement);
  // Evaluates the parameter at AIndex.
  Variant Evaluate(int32_t AIndex, TObject* AContext) const { return GetItem(AIndex)->Evaluate(AContext); }
  // True when every element is constant, also when there are none.
  bool IsConstant() const;
  void ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory, std::u16string_view ASeparator) const;
  // Moves the top ACount elements of AStack here, keeping their order.
  template <class TStack>
  void AddFromStack(TStack& AStack, int32_t ACount);
  // Frees the ACount elements from AIndex on and puts AElement in their place.
  void Replace(int32_t AIndex, int32_t ACount, TOwned<TZRLExpressionElement> AElement);
  // Folds each element in its place.
  void Optimize();
  // The deepest element's depth; 0 without elements.
  int32_t MaxDepth() const noexcept { return FMaxDepth; }

 private:
  std::vector<TZRLExpressionElement*> FList;
  int32_t FMaxDepth = 0;
};

class TZRLExpressionElementConstant : public TZRLExpressionElement {
  ZRL_CLASS(TZRLExpressionElementConstant, TZRLExpressionElement)

 public:
  explicit TZRLExpressionElementConstant(Variant AValue) : FValue(std::move(AValue)) {}

  const Variant& Value() const noexcept { return FValue; }

  void Optimize() override {}
  Variant Evaluate(TObject* AContext) override;
  bool IsConstant() override { return true; }
  using inherited::ToString;
  // The value as text with the invariant settings (a text without quotes), so that it compiles back.
  void ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory) override;

 private:
  Variant FValue;
};

class TZRLExpressionElementFunction : public TZRLExpressionElement {
  ZRL_CLASS(TZRLExpressionElementFunction, TZRLExpressionElement)

 public:
  // AInfo is not owned; nullptr raises EZRLExpressionCompiler "Info cannot be nil".
  explicit TZRLExpressionElementFunction(TZRLExpressionFunctionInfo* AInfo);

  TZRLExpressionFunctionInfo* Info() const noexcept { return FInfo; }
  void SetInfo(TZRLExpressionFunctionInfo* AValue);
  const UnicodeString& Name() const noexcept { return FInfo->Name(); }
  TZRLExpressionElements* Params() const noexcept { return FParams.get(); }

  void Optimize() override;
  Variant Evaluate(TObject* AContext) override;
  bool IsConstant() override;
  using inherited::ToString;
  // "Name" or "Name(a,b)".
  void ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory) override;
  int32_t Depth() const noexcept override { return 1 + FParams->MaxDepth(); }

 protected:
  TZRLExpressionFunctionInfo* FInfo = nullptr;
  TOwned<TZRLExpressionElements> FParams;
};

class TZRLExpressionElementOperator : public TZRLExpressionElementFunction {
  ZRL_CLASS(TZRLExpressionElementOperator, TZRLExpressionElementFunction)

 public:
  using inherited::inherited;
  using inherited::ToString;
  // "a + b" or "- a"; an operand that is an operator itself in brackets.
  void ToString(TStringBuilder& ABuffer, TZRLCustomExpressionFactory* AFactory) override;
};

// How a compiler makes its call and operator elements.
using TZRLExpressionElementFunctionClass = TOwned<TZRLExpressionElementFunction> (*)(TZRLExpressionFunctionInfo* AInfo);

template <class C>
TOwned<TZRLExpressionElementFunction> zrCreateExpressionElement(TZRLExpressionFunctionInfo* AInfo) {
  return MakeOwned<C>(AInfo);
}

// A compiled text; owns its tree, which refers to the factory's infos (the factory outlives it).
class TZRLExpression : public TObject {
  ZRL_CLASS(TZRLExpression, TObject)

 public:
  // ARoot may be empty.
  TZRLExpression(TZRLCustomExpressionFactory* AFactory, TOwned<TZRLExpressionElement> ARoot);

  // Raises EZRLExpression "Expression was not compiled" without a root.
  virtual Variant Evaluate(TObject* AContext);
  // The tree as text; empty without a root.
  UnicodeString ToString() const override;

  TZRLExpressionElement* Root() const noexcept { return FRoot.get(); }
  TZRLCustomExpressionFactory* Factory() const noexcept { return FFactory; }

 protected:
  TZRLCustomExpressionFactory* FFactory;
  TOwned<TZRLExpressionElement> FRoot;
};

using TZRLExpressionCacheBase = TZRLValueCacheManager<UnicodeString, TZRLExpression*>;

// Compiled (and folded) expressions by their text; frees every expression that leaves it. Takes no
// lock: it belongs to the thread that uses its factory.
class TZRLExpressionCache : public TZRLExpressionCacheBase {
  ZRL_CLASS(TZRLExpressionCache, TZRLExpressionCacheBase)

 public:
  TZRLExpressionCache(TZRLCustomExpressionFactory* AFactory, int32_t ACapacity);

  Variant Evaluate(const UnicodeString& AExpression, TObject* AContext);

 protected:
  void DoRemove(TZRLExpression* const& AValue) override;

 private:
  TZRLCustomExpressionFactory* FFactory;
};

// The functions and operators of one language.
class TZRLCustomExpressionFactory : public TZRLUnknownObject {
  ZRL_CLASS(TZRLCustomExpressionFactory, TZRLUnknownObject)

 public:
  TZRLCustomExpressionFactory() = default;
  // Creates the two lists (through CreateFunctionList); descendants register after it.
  void AfterConstruction() override;

  // Raises EZRLExpressionCompiler for a text that does not compile.
  TOwned<TZRLExpression> Compile(std::u16string_view AExpression, bool AOptimize);
  // Through the cache when there is one, else compiled for this one evaluation.
  Variant Evaluate(const UnicodeString& AExpression, TObject* AContext);

  // 0 without a cache. A different value drops the cache (and its expressions) and, above 0, makes a
  // new one. The cache takes no lock: a factory with a cache belongs to one thread, so shared
  // factories keep 0.
  int32_t CacheSize() const noexcept;
  void SetCacheSize(int32_t AValue);

  // Raises "Unsupported!": a factory has no text of its own.
  UnicodeString ToString() const override;

  // Makes an instance of T and publishes it in AInstance unless another thread did first (then the
  // new one is freed). The languages' shared factories are made with it.
  template <class T>
  static void CreateInstance(std::atomic<T*>& AInstance) {
    TOwned<T> instance = MakeOwned<T>();
    T* expected = nullptr;
    if (AInstance.compare_exchange_strong(expected, instance.get())) instance.release();  // published
  }

  TZRLExpressionFunctionInfoList* RegisteredFunctions() const noexcept { return FRegisteredFunctions.get(); }
  TZRLExpressionFunctionInfoList* RegisteredOperators() const noexcept { return FRegisteredOperators.get(); }

  virtual TOwned<TZRLExpressionCompiler> CreateCompiler();
  virtual TOwned<TZRLExpression> CreateExpression(std::u16string_view AText, TOwned<TZRLExpressionElement> ARoot);
  virtual TOwned<TZRLExpressionFunctionInfoList> CreateFunctionList();

 protected:
  // Answers the new info's index. The same name with the same count raises EZRLExpression.
  int32_t RegisterFunction(const UnicodeString& AName, int32_t AParamCount, TZRLExpressionEvalProc AProc,
                           bool ADependedFromParametersOnly = true, uint8_t ACategory = 0);
  // AParamCount 1 (right to left) or 2 (left to right).
  int32_t RegisterOperator(const UnicodeString& AName, int32_t AParamCount, TZRLExpressionEvalProc AProc,
                           int32_t APriority);
  // The first function named AFunctionName again, under AAlias, in category 255.
  int32_t RegisterAlias(const UnicodeString& AAlias, std::u16string_view AFunctionName);

 private:
  TOwned<TZRLExpressionFunctionInfoList> FRegisteredFunctions;
  TOwned<TZRLExpressionFunctionInfoList> FRegisteredOperators;
  TOwned<TZRLExpressionCache> FCache;  // last: its expressions go before the infos they use
};

// The compiler's stacks: grow by doubling from 16; an owning one frees what it still holds.
template <class T>
class TZRLExpressionFastStack : public TObject {
 public:
  using inherited = TObject;
  ZRL_TEMPLATE_CLASS(TZRLExpressionFastStack)

 public:
  explicit TZRLExpressionFastStack(bool AOwnObjects) : FOwnObjects(AOwnObjects) { FBuffer.reserve(16); }
  ~TZRLExpressionFastStack() override {
    if (FOwnObjects) FreeObjects();
  }

  int32_t Count() const noexcept { return static_cast<int32_t>(FBuffer.size()); }
  // The index of the new item.
  int32_t Push(T* AObject) {
    FBuffer.push_back(AObject);
    return Count() - 1;
  }
  // Both raise "Stack is empty" on an empty stack.
  T* Pop() {
    T* top = Peek();
    FBuffer.pop_back();
    return top;
  }
  T* Peek() const {
    if (FBuffer.empty()) throw Exception(u"Stack is empty");
    return FBuffer.back();
  }
  // The item at AIndex from the bottom.
  T* Items(int32_t AIndex) const { return FBuffer[static_cast<size_t>(AIndex)]; }
  void FreeObjects() noexcept {
    while (!FBuffer.empty()) {
      T* top = FBuffer.back();
      FBuffer.pop_back();
      try {
        Free(top);
      } catch (...) {
        ReportTeardownError();
      }
    }
  }

 private:
  std::vector<T*> FBuffer;
  bool FOwnObjects;
};

enum TZRLExpressionCompilerSolidTokenType : uint8_t { ecsttNone, ecsttOperand, ecsttOperator };

class TZRLExpressionCompiler : public TZRLParser {
  ZRL_CLASS(TZRLExpressionCompiler, TZRLParser)

 public:
  explicit TZRLExpressionCompiler(TZRLCustomExpressionFactory* AFactory);

  // The tree of the text set by Initialize. Empty only where a language
  // allows an empty text.
  virtual TOwned<TZRLExpressionElement> Compile();

  static std::u16string_view DefaultQuotes() noexcept { return ParserDefaultQuotes; }
  static std::u16string_view DefaultSpaces() noexcept { return ParserDefaultSpaces; }

  // The nesting of the call whose arguments this compiler reads (0 at the top).
  int32_t NestingLevel() const noexcept { return FNestingLevel; }
  void SetNestingLevel(int32_t AValue) noexcept { FNestingLevel = AValue; }

 protected:
  TZRLExpressionCompiler(TZRLCustomExpressionFactory* AFactory, UnicodeString ADelimiters);

  virtual TZRLExpressionElement* CompileCore();
  // "(" and ")"; False for any other delimiter.
  virtual bool ProcessBracket();
  bool ProcessToken();
  bool ProcessFunction();
  void ProcessOperator();
  void OutputOperator(TZRLExpressionOperatorInfo* AInfo);
  void ParseArguments(TZRLExpressionElementFunction* AFunction);
  // Pushes AElement (taking it) after checking its depth.
  void PushOutput(TOwned<TZRLExpressionElement> AElement);
  // Empties the operator stack into the output.
  void FlushOperators();
  // AMessage with the current token and the next 16 characters of the text, when any are left.
  [[noreturn]] void RaiseError(const UnicodeString& AMessage);

  TZRLCustomExpressionFactory* FFactory;
  TZRLExpressionFastStack<TZRLExpressionOperatorInfo>* FOperatorStack = nullptr;
  TZRLExpressionFastStack<TZRLExpressionElement>* FOutputBuffer = nullptr;
  TZRLExpressionFunctionInfoList* FRegisteredFunctions;
  TZRLExpressionFunctionInfoList* FRegisteredOperators;
  TZRLExpressionElementFunctionClass ClassFunction = &zrCreateExpressionElement<TZRLExpressionElementFunction>;
  TZRLExpressionElementFunctionClass ClassOperator = &zrCreateExpressionElement<TZRLExpressionElementOperator>;
  TZRLExpressionCompilerSolidTokenType PrevSolidToken = ecsttNone;
  TZRLParserToken Token;
  int32_t FNestingLevel = 0;
};

template <class TStack>
void TZRLExpressionElements::AddFromStack(TStack& AStack, int32_t ACount) {
  const size_t first = FList.size();
  FList.resize(first + static_cast<size_t>(ACount), nullptr);
  for (int32_t i = ACount - 1; i >= 0; --i) {
    TZRLExpressionElement* element = AStack.Pop();
    FList[first + static_cast<size_t>(i)] = element;
    FMaxDepth = std::max(FMaxDepth, element->Depth());
  }
}

// Optimizes AElement, then replaces it by a constant holding its value when it is constant. On an
// error AElement stays as it was.
void zrFoldConstants(TZRLExpressionElement*& AElement);
void zrFoldConstants(TOwned<TZRLExpressionElement>& AElement);

// Texts (when either value is one) in natural order, case respected; anything else by the Variant
// comparison, where values that cannot be compared are not equal.
TVariantRelationship zrCompareValues(const Variant& V1, const Variant& V2);

// A value as text during evaluation: the user's format settings.
UnicodeString zrExpressionValueToText(const Variant& AValue);
