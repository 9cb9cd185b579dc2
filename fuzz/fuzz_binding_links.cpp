// Binding-link expressions over arbitrary text, against an activity controller with three states:
// compiling raises the program's own exceptions only; what compiles evaluates to a Boolean, reads
// back as a text that compiles to the same value, and drives the highlight and visibility of a view
// that follows every state change.
#include <cstdint>

#include "FuzzSkinModel.h"
#include "Platform/System/Exceptions.h"
#include "ThemeEditor/KVX.Skin.Controllers.h"
#include "ThemeEditor/KVX.Skin.TextViews.h"

// Labels measure text: fontconfig loses a few blocks parsing its configuration once per process;
// not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
const UnicodeString kStates[] = {u"a", u"b", u"c"};

bool Value(TZRLExpression* AExpression) {
  const Variant value = AExpression->Evaluate(nullptr);
  Check(value.VarType() == varBoolean);
  return value.AsBoolean();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  StartSkinModelForTheRun();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  // The low three bits set the states, the next one checks the names, the top one picks the text's
  // reading: bytes reach the operators and brackets often, pairs of bytes reach the rest.
  const uint8_t flags = AData[0];
  const UnicodeString text =
      flags & 0x80 ? FuzzBytesAsUnits(AData + 1, ASize - 1) : FuzzBytesAsChars(AData + 1, ASize - 1);
  TOwned<TKVXActivityController> controller = MakeOwned<TKVXActivityController>();
  for (int32_t i = 0; i < 3; ++i) controller->SetState(kStates[i], (flags >> i) & 1);
  controller->ExpressionsFactory()->SetCheckVariables(flags & 0x08);

  TOwned<TZRLExpression> expression;
  try {
    expression = controller->ExpressionsFactory()->Compile(text, false);
  } catch (const Exception&) {
    return 0;
  }
  const bool value = Value(expression.get());
  TOwned<TZRLExpression> again = controller->ExpressionsFactory()->Compile(expression->ToString(), false);
  Check(Value(again.get()) == value);

  TOwned<TKVXSkinnedLabel> label = MakeOwned<TKVXSkinnedLabel>(nullptr, controller.get());
  label->Bindings()->SetLinkHighlight(text);
  label->Bindings()->SetLinkVisibility(text);
  Check(label->StateIndex() == (value ? 1 : 0) && label->Visible() == value);
  for (int32_t i = 0; i < 3; ++i) {
    controller->SetState(kStates[i], !((flags >> i) & 1));
    const bool now = Value(expression.get());
    Check(label->StateIndex() == (now ? 1 : 0) && label->Visible() == now);
  }
  label.Free();
  Check(controller->LinkCount() == 0);
  return 0;
}
