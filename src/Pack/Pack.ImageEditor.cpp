/*
 * Holds one picture and keeps the control sized and painted to it. Pasted and loaded images are
 * decoded into a temporary picture, then moved into FPicture; its change event runs
 * PictureChanged, which resizes, repaints and sets FModified. PostEditValue turns that flag into
 * one OnChange, at once with ImmediatePost and otherwise when the focus leaves. The popup menu is
 * refilled each time it opens, and each item's tag leads MenuClick to its command.
 * AfterConstruction has to make the properties before the picture, because they decide its class.
 */
#include "Pack/Pack.ImageEditor.h"

#include <utility>

#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/System/ClassRegistry.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Guards.h"
#include "Platform/Windows/Clipboard.h"
#include "ZRL/Graphics/ZRL.Graphics.Drawing.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"
#include "ZRL/UI/Controls/ZRL.UI.Dialogs.h"
#include "ZRL/UI/ZRL.UI.Menus.h"
#include "ZRL/UI/ZRL.UI.PopupMenu.h"

ZRL_IMPLEMENT_CLASS(TPackImageProperties)
ZRL_IMPLEMENT_CLASS(TPackImageEditor)

namespace {

// Built on the first call and shared by all editors. An empty entry means that no text has been
// set, and Text() fills it on demand.
std::array<UnicodeString, kPackImagePopupItemCount>& Texts() {
  static std::array<UnicodeString, kPackImagePopupItemCount> texts;
  return texts;
}

// Indexed by TPackImagePopupItem, so the order must follow the enum: ipiPaste is 2 and finds
// "&Paste".
constexpr std::u16string_view kDefaultTexts[kPackImagePopupItemCount] = {u"Cu&t",     u"&Copy",    u"&Paste",
                                                                         u"&Delete", u"&Load...", u"Save &As..."};

// "Description (*.a;*.b)|*.a;*.b" of the formats given.
UnicodeString FilterPair(std::u16string_view ADescription, std::u16string_view AMask) {
  UnicodeString pair(ADescription);
  pair += u" (";
  pair += AMask;
  pair += u")|";
  pair += AMask;
  return pair;
}

}  // namespace

// ---- Texts ----

const UnicodeString& TPackImageEditorTexts::Text(TPackImagePopupItem AItem) {
  // The reference returned points into the shared array, so a later SetText or ResetTexts changes
  // what it shows.
  UnicodeString& text = Texts()[AItem];
  if (text.empty()) text = UnicodeString(kDefaultTexts[AItem]);
  return text;
}

void TPackImageEditorTexts::SetText(TPackImagePopupItem AItem, std::u16string_view AText) {
  // An empty text would leave an item nobody can read: the English one stays.
  Texts()[AItem] = AText.empty() ? UnicodeString(kDefaultTexts[AItem]) : UnicodeString(AText);
}

void TPackImageEditorTexts::ResetTexts() {
  // Clearing is enough: the next Text() call finds the entry empty and puts the English text back.
  for (UnicodeString& text : Texts()) text.clear();
}

// ---- Properties ----

void TPackImageProperties::Assign(TPersistent* ASource) {
  // The class is copied without a check because the source's own setter has already checked it.
  // Nothing is rebuilt here; an editor's picture follows only through SetRepositoryItem.
  if (auto* source = Cast<TPackImageProperties>(ASource)) {
    FImmediatePost = source->FImmediatePost;
    FShowFocusRect = source->FShowFocusRect;
    FPopupMenuItems = source->FPopupMenuItems;
    FGraphicClass = source->FGraphicClass;
    return;
  }
  inherited::Assign(ASource);
}

void TPackImageProperties::SetGraphicClass(TClass AValue) {
  // CreatePicture creates an object of this class and treats it as a TSmartPicture, so any other
  // class has to be refused here. Null passes and stands for TSmartPicture.
  if (AValue != nullptr && !AValue->InheritsFrom(TSmartPicture::StaticClass()))
    throw EInvalidArgument(u"An image editor holds smart pictures only.");
  FGraphicClass = AValue;
}

// ---- The editor ----

TPackImageEditor::TPackImageEditor(TComponent* AOwner) : TZRLCustomControl(AOwner) {}

TPackImageEditor::~TPackImageEditor() = default;

void TPackImageEditor::AfterConstruction() {
  FProperties = MakeOwned<TPackImageProperties>(nullptr);
  CreatePicture();
  // The editor, given as owner, frees the menu, so the TOwned lets go of it at once.
  FMenu = MakeOwned<TZRLPopupMenu>(this).release();
  FMenu->OnPopup = MethodOf<&TPackImageEditor::MenuPopup>(this);
  TZRLCustomControl::AfterConstruction();
  SetPopupMenu(FMenu);
  SetAutoSize(true);
  SetTabStop(true);
}

void TPackImageEditor::CreatePicture() {
  const TClass pictureClass = FProperties->GraphicClass() ? FProperties->GraphicClass() : TSmartPicture::StaticClass();
  // The comparison is exact: a descendant of the wanted class still counts as another class and is
  // replaced.
  if (FPicture && FPicture->ClassType() == pictureClass) return;
  TOwned<TSmartPicture> picture(CreateObject<TSmartPicture>(pictureClass));
  if (FPicture && !FPicture->Empty()) {
    // The pixels move over; the picture keeps them as they were.
    TDecodedImage image = FPicture->Image();
    picture->SetImage(std::move(image));
  }
  // Connected only after the pixels are in, so a change of class is not reported as a change of
  // the picture. If creating or filling the new picture raises, the old one is still in place.
  // Once replaced, the old picture is freed, and a pointer taken earlier from Picture() is no
  // longer valid.
  picture->OnChange = MethodOf<&TPackImageEditor::PictureChanged>(this);
  FPicture = std::move(picture);
}

void TPackImageEditor::SetRepositoryItem(TPackImageProperties* AItem) {
  // Null keeps the present settings. Otherwise the values are copied, so later changes to the
  // shared item show only after another call.
  if (AItem == nullptr) return;
  FProperties->Assign(AItem);
  CreatePicture();
  AdjustSize();
  Invalidate();
}

void TPackImageEditor::SetPicture(TSmartPicture* AValue) {
  if (AValue == nullptr) {
    FPicture->Clear();
    return;
  }
  if (!FPicture->Equals(AValue)) ShowImage(AValue->Image());
}

// AValue must not be null here, unlike in SetPicture. When the pictures are equal, AValue keeps
// its pixels.
void TPackImageEditor::TakePicture(TSmartPicture* AValue) {
  if (!FPicture->Equals(AValue)) ShowImage(AValue->TakeImage());
}

void TPackImageEditor::ShowImage(TDecodedImage AImage) {
  if (AImage.Empty()) FPicture->Clear();
  else FPicture->SetImage(std::move(AImage));
}

void TPackImageEditor::PictureChanged(TObject* /*Sender*/) {
  AdjustSize();
  Invalidate();
  // Set before PostEditValue, which does nothing without it. Without ImmediatePost the flag
  // gathers changes: three pastes followed by leaving the editor give one OnChange.
  FModified = true;
  if (FProperties->ImmediatePost()) PostEditValue();
}

void TPackImageEditor::PostEditValue() {
  if (!FModified) return;
  // Cleared before the event, so a change the handler itself makes sets it again and is not lost.
  FModified = false;
  if (OnChange.Assigned()) OnChange(this);
}

void TPackImageEditor::DoExit() {
  PostEditValue();
  TZRLCustomControl::DoExit();
}

bool TPackImageEditor::CanAutoSize(int32_t& ANewWidth, int32_t& ANewHeight) {
  // The checks cover a call made before AfterConstruction has created the picture; the size is
  // then 0 by 0.
  ANewWidth = FPicture ? FPicture->Width() : 0;
  ANewHeight = FPicture ? FPicture->Height() : 0;
  return true;
}

void TPackImageEditor::Paint() {
  TCanvas* canvas = Canvas();
  if (!FPicture->Empty()) FPicture->Draw(canvas, TRect(0, 0, FPicture->Width(), FPicture->Height()));
  if (FProperties->ShowFocusRect() && Focused()) zrDrawFocusRect(canvas, ClientRect());
}

// ---- Clipboard ----

void TPackImageEditor::CopyToClipboard() {
  // Tested before the clipboard is emptied, so copying an empty picture leaves its contents alone.
  if (FPicture->Empty()) return;
  if (!OpenClipboard(HandleAllocated() ? Handle() : nullptr))
    throw EInvalidOperation(u"The clipboard is in use by another window.");
  TScopeExit close([] { CloseClipboard(); });
  EmptyClipboard();
  uint16_t format = 0;
  HGLOBAL data = nullptr;
  FPicture->SaveToClipboardFormat(format, data);
  // Once SetClipboardData succeeds the system owns the block and it must not be freed; only after
  // a failure is it still ours.
  if (SetClipboardData(format, data) == nullptr) GlobalFree(data);
}

void TPackImageEditor::CutToClipboard() {
  // Raises when the clipboard cannot be opened, and the picture is then not cleared.
  CopyToClipboard();
  ClearPicture();
}

bool TPackImageEditor::CanPasteFromClipboard() {
  // Asking for a format does not need the clipboard open, so a menu can be prepared while another
  // window holds it. These formats must match those PasteFromClipboard tries.
  return IsClipboardFormatAvailable(TZRLImageFormatPNG::Class()->ClipboardFormat()) ||
         IsClipboardFormatAvailable(CF_BITMAP);
}

bool TPackImageEditor::PasteFromClipboard() {
  if (!OpenClipboard(HandleAllocated() ? Handle() : nullptr))
    throw EInvalidOperation(u"The clipboard is in use by another window.");
  TScopeExit close([] { CloseClipboard(); });
  for (const uint16_t format : {TZRLImageFormatPNG::Class()->ClipboardFormat(), CF_BITMAP}) {
    if (!IsClipboardFormatAvailable(format)) continue;
    // The block belongs to the clipboard: it is not freed here, and it is decoded before the scope
    // exit closes the clipboard.
    HGLOBAL data = GetClipboardData(format);
    if (data == nullptr) continue;  // its owner did not answer
    // Decoded into a picture of our own first: the editor's changes only when it decodes.
    TOwned<TSmartPicture> pasted = MakeOwned<TSmartPicture>();
    pasted->LoadFromClipboardFormat(format, data);
    TakePicture(pasted.get());
    return true;
  }
  return false;
}

void TPackImageEditor::ClearPicture() { FPicture->Clear(); }

// ---- Files ----

UnicodeString TPackImageEditor::LoadFilter() {
  // The formats a picture reads, told apart by their contents whatever the name says.
  const TZRLImageFormatClass formats[] = {TZRLImageFormatPNG::Class(), TZRLImageFormatJPEG::Class(),
                                          TZRLImageFormatBMP::Class()};
  // One pass builds both parts: the masks joined by ";" for the first entry, and a pair for each
  // format, led by the "|" that separates it from the one before.
  UnicodeString all;
  UnicodeString pairs;
  for (const TZRLImageFormatClass format : formats) {
    UnicodeString mask = u"*" + format->Ext();
    if (format == TZRLImageFormatJPEG::Class()) mask += u";*" + TZRLImageFormatJPG::Class()->Ext();
    if (!all.empty()) all += u";";
    all += mask;
    pairs += u"|" + FilterPair(format->Description(), mask);
  }
  return FilterPair(u"All pictures", all) + pairs;
}

UnicodeString TPackImageEditor::SaveFilter() {
  const TZRLImageFormatClass png = TZRLImageFormatPNG::Class();
  return FilterPair(png->Description(), u"*" + png->Ext());
}

bool TPackImageEditor::LoadPicture() {
  TOwned<TZRLFileDialog> dialog = MakeOwned<TZRLFileDialog>(this);
  dialog->SetFilter(LoadFilter());
  dialog->SetOptions(dialog->Options() + TZRLFileDialogOptions{ofFileMustExist});
  if (!dialog->Execute(false, HandleAllocated() ? Handle() : nullptr)) return false;
  TOwned<TSmartPicture> loaded = MakeOwned<TSmartPicture>();
  loaded->LoadFromFile(dialog->FileName());
  TakePicture(loaded.get());
  return true;
}

bool TPackImageEditor::SavePicture() {
  if (FPicture->Empty()) return false;
  TOwned<TZRLFileDialog> dialog = MakeOwned<TZRLFileDialog>(this);
  dialog->SetFilter(SaveFilter());
  if (!dialog->Execute(true, HandleAllocated() ? Handle() : nullptr)) return false;
  FPicture->SaveToFile(dialog->FileName());
  return true;
}

// ---- The menu ----

void TPackImageEditor::PrepareMenu() {
  FMenu->Items()->Clear();
  // Clear has removed the items these pointers named. Commands the properties leave out stay null.
  FMenuItems.fill(nullptr);
  const bool hasPicture = !FPicture->Empty();
  const bool canPaste = CanPasteFromClipboard();
  for (int32_t i = 0; i < kPackImagePopupItemCount; ++i) {
    const auto item = static_cast<TPackImagePopupItem>(i);
    if (!FProperties->PopupMenuItems().Contains(item)) continue;
    // The index goes in as the tag, which MenuClick casts back to the command: ipiDelete travels
    // as 3.
    TMenuItem* menuItem = zrMenuAddItem(FMenu->Items(), TPackImageEditorTexts::Text(item), 0,
                                        MethodOf<&TPackImageEditor::MenuClick>(this), i);
    switch (item) {
      case ipiCut:
      case ipiCopy:
      case ipiDelete:
      case ipiSave: menuItem->SetEnabled(hasPicture); break;
      case ipiPaste: menuItem->SetEnabled(canPaste); break;
      case ipiLoad: break;
    }
    FMenuItems[item] = menuItem;
  }
}

void TPackImageEditor::MenuPopup(TObject* /*Sender*/) { PrepareMenu(); }

void TPackImageEditor::MenuClick(TObject* Sender) {
  auto* item = Cast<TMenuItem>(Sender);
  if (item == nullptr) return;
  switch (static_cast<TPackImagePopupItem>(item->Tag())) {
    case ipiCut: CutToClipboard(); break;
    case ipiCopy: CopyToClipboard(); break;
    // The result can be ignored: false only means that the clipboard no longer holds a format the
    // editor takes.
    case ipiPaste: PasteFromClipboard(); break;
    case ipiDelete: ClearPicture(); break;
    case ipiLoad: LoadPicture(); break;
    case ipiSave: SavePicture(); break;
  }
}
