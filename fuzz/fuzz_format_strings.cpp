// The format-string language over arbitrary text, with each combination of its switches:
// compiling, folding and evaluating raise the program's own exceptions only and never crash.
#include <cstdint>

#include "FuzzInput.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Expressions.FormatString.h"

namespace {
class TFuzzFactory : public TZRLFormatStringFactory {
  ZRL_CLASS(TFuzzFactory, TZRLFormatStringFactory)

 protected:
  void RegisterFunctions() override {
    inherited::RegisterFunctions();
    RegisterMacro(u"Title", 1, TZRLFormatStringMacroProc::FromCallable([](TObject*) { return UnicodeString(u"T"); }));
    RegisterAlias(u"U", u"Up");
  }
};
ZRL_IMPLEMENT_CLASS(TFuzzFactory)
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const uint8_t flags = AData[0];
  const UnicodeString text =
      flags & 0x80 ? FuzzBytesAsUnits(AData + 1, ASize - 1) : FuzzBytesAsChars(AData + 1, ASize - 1);
  static TFuzzFactory* factory = Construct<TFuzzFactory>();
  factory->SetShowCompileErrors(flags & 0x02);
  factory->SetMacroDelimiterOnBothSides(flags & 0x04);
  factory->SetMacroDelimiter((flags & 0x08) ? u'$' : u'%');
  try {
    TOwned<TZRLExpression> expression = factory->Compile(text, flags & 0x01);
    (void)expression->ToString();
    (void)VarToStr(expression->Evaluate(nullptr));
  } catch (const Exception&) {
  }
  return 0;
}
