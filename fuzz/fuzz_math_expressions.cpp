// The formula language over arbitrary text: compiling, folding and evaluating raise the program's
// own exceptions only, and never crash or overflow the stack.
#include <cstdint>

#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Expressions.Math.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const bool optimize = AData[0] & 0x01;
  UnicodeString text;
  // Byte-wide text reaches the operators and digits often; pairs of bytes reach the rest.
  if (AData[0] & 0x80) {
    for (size_t i = 1; i + 1 < ASize; i += 2) text.push_back(static_cast<Char>(AData[i] | AData[i + 1] << 8));
  } else {
    for (size_t i = 1; i < ASize; ++i) text.push_back(AData[i]);
  }
  try {
    TOwned<TZRLExpression> expression = TZRLMathExpressionFactory::Instance()->Compile(text, optimize);
    (void)expression->ToString();
    (void)VarToStr(expression->Evaluate(nullptr));
  } catch (const Exception&) {
  }
  return 0;
}
