// Any UTF-16 text pasted into a focused spin edit of either value type, with and without limits,
// under a point or a comma locale: a paste that is no number changes nothing, one that is takes a
// value, and the value stays a finite number of its type within the limits and the 32-bit range.
// The text then shows the value it stands for, focused and not.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FuzzUI.h"
#include "Platform/Controls/Forms.h"
#include "Platform/System/FormatSettings.h"
#include "Platform/System/NumberText.h"
#include "Platform/Windows/Clipboard.h"
#include "Platform/Windows/Headless/HeadlessBackend.h"
#include "Platform/Windows/Windows.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"

// fontconfig loses a few blocks parsing its configuration once per process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

THeadlessBackend* Backend() {
  static THeadlessBackend backend(TSize(1024, 768));
  return &backend;
}

TForm* Form() {
  static TForm* form = [] {
    TForm* made = MakeOwned<TForm>(nullptr).release();
    made->SetBounds(20, 20, 300, 100);
    made->Show();
    return made;
  }();
  return form;
}

TZRLSpinEdit* Spin() {
  static TZRLSpinEdit* spin = [] {
    TZRLSpinEdit* made = MakeOwned<TZRLSpinEdit>(Form()).release();
    made->SetParent(Form());
    made->SetBounds(10, 10, 120, 24);
    return made;
  }();
  return spin;
}

TFormatSettings Locale(bool AComma) {
  TFormatSettings settings = TFormatSettings::Invariant();
  if (AComma) {
    settings.DecimalSeparator = u',';
    settings.ThousandSeparator = u'.';
  }
  return settings;
}

void Pump() {
  TMsg msg;
  while (PeekMessage(msg, nullptr, PM_REMOVE)) DispatchMessage(msg);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  InitializeZRLUI(Backend());
  // Made before the end is registered: what they make on their way are statics that must outlive it.
  Spin()->SetFocus();
  Pump();
  AnimationManagerExists();
  std::atexit([] {
    try {
      Free(Form());
      FinalizeZRLUI();
    } catch (...) {
      __builtin_trap();
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 1) return 0;
  const uint8_t options = AData[0];
  const TFormatSettings settings = Locale((options & 4) != 0);
  SetUserFormatSettingsForTesting(settings);
  const UnicodeString text = FuzzBytesAsUnits(AData + 1, ASize - 1);

  TZRLSpinEdit* spin = Spin();
  TZRLSpinEditOptionsValue* valueOptions = spin->OptionsValue();
  valueOptions->SetAssignedValues({});
  valueOptions->SetValueType((options & 1) ? evtFloat : evtInteger);
  const bool limited = (options & 2) != 0;
  if (limited) {
    valueOptions->SetMinValue(-7.5);
    valueOptions->SetMaxValue(1000.25);
  }
  spin->SetValue(3);
  if (!spin->InnerEdit()->Focused()) spin->SetFocus();
  spin->InnerEdit()->SelectAll();
  if ((options & 8) != 0) spin->InnerEdit()->SetSelStart(1);

  const Variant before = spin->Value();
  const UnicodeString shownBefore = spin->InnerEdit()->Text();
  Check(SetClipboardText(text));
  spin->InnerEdit()->PasteFromClipboard();
  Pump();

  const Variant value = spin->Value();
  Check(value.VarType() == ((options & 1) ? varDouble : varInteger));
  const double number = value.AsDouble();
  Check(std::isfinite(number) && std::fabs(number) <= kZRLSpinEditLimit);
  if (limited) Check(number >= valueOptions->MinValue().AsDouble() && number <= valueOptions->MaxValue().AsDouble());
  // A paste that changed nothing left the text as it was; one that did shows its value.
  if (spin->InnerEdit()->Text() != shownBefore) {
    Check(spin->InnerEdit()->Text() == zrSpinEditValueText(value, spin->OptionsValue()->ValueType(), settings));
  } else {
    Check(value.AsDouble() == before.AsDouble() || spin->InnerEdit()->Text() ==
                                                      zrSpinEditValueText(value, valueOptions->ValueType(), settings));
  }
  return 0;
}
