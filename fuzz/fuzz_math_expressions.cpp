// The formula language over arbitrary text: compiling, folding and evaluating raise the program's
// own exceptions only, and never crash or overflow the stack.
#include <cstdint>

#include "FuzzInput.h"
#include "Platform/System/Exceptions.h"
#include "ZRL/Base/ZRL.Expressions.Math.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const bool optimize = AData[0] & 0x01;
  // Byte-wide text reaches the operators and digits often; pairs of bytes reach the rest.
  const UnicodeString text =
      AData[0] & 0x80 ? FuzzBytesAsUnits(AData + 1, ASize - 1) : FuzzBytesAsChars(AData + 1, ASize - 1);
  try {
    TOwned<TZRLExpression> expression = TZRLMathExpressionFactory::Instance()->Compile(text, optimize);
    (void)expression->ToString();
    (void)VarToStr(expression->Evaluate(nullptr));
  } catch (const Exception&) {
  }
  return 0;
}
