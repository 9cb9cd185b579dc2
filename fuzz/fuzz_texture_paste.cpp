// Texture texts another program may leave on the clipboard, pasted into the drawable editor's
// Texture page (an odd first byte puts the header line in front, so that most inputs reach the
// fields). A text is taken or left; either way every field ends in its control's range: the crop
// inside the atlas, the sizing and stretch modes among their items, the margins within the crop,
// the opacity 0 to 255 and a tint entry chosen.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Editor/KVX.Dialogs.Drawable.h"
#include "FuzzEditor.h"
#include "FuzzInput.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "ThemeEditor/KVX.Project.h"
#include "ThemeEditor/KVX.Skin.Images.h"
#include "ThemeEditor/KVX.Skin.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.ComboBox.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Images.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.Slider.h"
#include "ZRL/UI/Controls/ZRL.UI.Controls.SpinEdit.h"

// The dialog measures text: fontconfig loses a few blocks parsing its configuration once per
// process; not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
constexpr int32_t kAtlasWidth = 40;
constexpr int32_t kAtlasHeight = 30;

struct TPasteTarget {
  TOwned<TKVXSkinProject> Project;
  TfrmDrawablePropertyEditor* Dialog = nullptr;
};

// Kept for the whole run; torn down at exit, so that the library's start leaves nothing behind.
TPasteTarget& Target() {
  static TPasteTarget* target = new TPasteTarget;
  return *target;
}

int32_t SpinValue(const TZRLSpinEdit* ASpin) {
  Check(ASpin->Value().IsNumeric());
  const int32_t value = static_cast<int32_t>(ASpin->Value().AsInteger());
  Check(value >= ASpin->OptionsValue()->MinValue().AsInteger());
  if (ASpin->OptionsValue()->IsMaxValueStored()) Check(value <= ASpin->OptionsValue()->MaxValue().AsInteger());
  return value;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  TPasteTarget& t = Target();
  StartEditorForTheRun();
  t.Project = MakeOwned<TKVXSkinProject>(IRef<IKVXSkinProjectListener>());
  t.Project->SetTemplateFileName(u"" TEMPLATE_ARCHIVE);
  t.Project->New();
  TDecodedImage atlas(kAtlasWidth, kAtlasHeight, TAlphaRepresentation::Straight, u"image/png");
  std::memset(atlas.Bits(), 0x80, atlas.ByteCount());
  t.Project->Skin()->Texture()->SetImage(std::move(atlas));
  TOwned<TKVXTexture> texture = MakeOwned<TKVXTexture>(t.Project->Skin());
  texture->Place()->SetValue(TRect(1, 1, 9, 9));
  t.Dialog = MakeOwned<TfrmDrawablePropertyEditor>(nullptr).release();
  t.Dialog->Prepare(u"Skin", texture.get(), t.Project.get(), true);
  EndEditorAtExit([] {
    TPasteTarget& t = Target();
    Free(t.Dialog);
    t.Project.Free();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  TfrmDrawablePropertyEditor* dialog = Target().Dialog;
  UnicodeString text = FuzzBytesAsChars(AData + 1, ASize - 1);
  if (AData[0] & 1) text.insert(0, UnicodeString(kKVXTextureTextHeader) + u"\r\n");
  dialog->ApplyTextureText(text);

  const TRect crop = dialog->Crop();
  Check(crop.Left >= 0 && crop.Top >= 0 && crop.Left <= crop.Right && crop.Top <= crop.Bottom);
  Check(crop.Right <= kAtlasWidth && crop.Bottom <= kAtlasHeight);
  Check(SpinValue(dialog->seLeft()) == crop.Left && SpinValue(dialog->seTop()) == crop.Top);
  Check(SpinValue(dialog->seWidth()) == crop.Width() && SpinValue(dialog->seHeight()) == crop.Height());
  const TRect margins = dialog->SizingMargins();
  for (const TZRLSpinEdit* side : {dialog->seMarginLeft(), dialog->seMarginTop(), dialog->seMarginRight(),
                                   dialog->seMarginBottom()})
    SpinValue(side);
  Check(margins.Left <= crop.Width() && margins.Right <= crop.Width());
  Check(margins.Top <= crop.Height() && margins.Bottom <= crop.Height());
  Check(dialog->cbSizingMode()->ItemIndex() >= 0 && dialog->cbSizingMode()->ItemIndex() <= 2);
  Check(dialog->cbStretchMode()->ItemIndex() >= 0 && dialog->cbStretchMode()->ItemIndex() <= 2);
  const int32_t opacity = dialog->slTextureOpacity()->PositionAsInteger();
  Check(opacity >= 0 && opacity <= 255);
  Check(dialog->cbTextureTint()->ItemIndex() >= 0);
  // The fields' own text reads back to them.
  TKVXTextureText again;
  Check(KVXTextToTexture(dialog->TextureText(), again));
  Check(again.Place == crop && again.SizingMargins == margins && again.Opacity == opacity);
  return 0;
}
