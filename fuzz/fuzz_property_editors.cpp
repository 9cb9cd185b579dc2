// Any text written through the property editors, as a user types it into the object inspector:
// the first byte picks the editor (every property of a sample view, each of its sets' elements, its
// font's and its nested object's properties), the rest is the text. The designer allows every
// write. Each write applies or raises EPropertyConvertError naming the property, and every editor
// reads its value afterwards.
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "Platform/System/Exceptions.h"
#include "Support/InspectedSampleImpl.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.PropertyEditors.h"

namespace {

class TAllowingDesigner : public TZRLUnknownObject, public virtual IZRLObjectInspector {
  ZRL_CLASS(TAllowingDesigner, TZRLUnknownObject)

 public:
  TObject* Inspected = nullptr;
  TObject* GetInspectedObject() override { return Inspected; }
  bool PropertyChanging(TZRLPropertyEditor* /*AEditor*/, const Variant& /*AValue*/) override { return true; }
  void PropertyChanged(TZRLPropertyEditor* /*AEditor*/) override {}
};

// Editors of every listed property of AObject, with the elements of its sets.
void AddEditors(TObject* AObject, IZRLObjectInspector* ADesigner, std::vector<TOwned<TZRLPropertyEditor>>& AEditors) {
  for (PPropInfo info : GetPropList(AObject)) {
    const TClass editorClass = TZRLPropertyEditors::GetEditorClass(info, AObject);
    if (!editorClass) continue;
    AEditors.push_back(TZRLPropertyEditor::Create(editorClass, info, AObject, ADesigner));
    AEditors.back()->SetFullName(info->Name);
    if (IRef<IZRLPropertyEditorSubProperties> sub = Supports<IZRLPropertyEditorSubProperties>(AEditors.back().get()))
      sub->GetProperties([&AEditors](TOwned<TZRLPropertyEditor> AEditor) { AEditors.push_back(std::move(AEditor)); });
  }
}

}  // namespace

ZRL_IMPLEMENT_CLASS(TAllowingDesigner, IZRLObjectInspector)

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  InitializePropertyEditors();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  TOwned<TComponent> owner = MakeOwned<TComponent>(nullptr);
  for (const char16_t* name : {u"first", u"second", u""}) MakeOwned<TComponent>(owner.get()).release()->SetName(name);
  auto* view = MakeOwned<TSampleView>(owner.get()).release();
  TOwned<TAllowingDesigner> designer = MakeOwned<TAllowingDesigner>();
  designer->Inspected = view;
  std::vector<TOwned<TZRLPropertyEditor>> editors;
  AddEditors(view, designer.get(), editors);
  AddEditors(view->Font(), designer.get(), editors);
  AddEditors(view->Inner(), designer.get(), editors);
  TZRLPropertyEditor* editor = editors[AData[0] % editors.size()].get();
  const UnicodeString text = FuzzBytesAsChars(AData + 1, ASize - 1);
  try {
    editor->SetValue(text);
  } catch (const EPropertyConvertError& E) {
    // The property's own error, naming it.
    const UnicodeString name = editor->FullName().empty() ? editor->Name() : editor->FullName();
    Check(E.Message().find(u"\"" + name + u"\"") != UnicodeString::npos);
  }
  for (const TOwned<TZRLPropertyEditor>& each : editors) each->Value();
  return 0;
}
