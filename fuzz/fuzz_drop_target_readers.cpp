// What a drop target reads of a drag from another program: file lists (post-processed, links split
// out of text), text and settings, all from blocks of any bytes. Bad data gives False or nothing,
// never a read past a block or an error, and the drag goes on to its drop.
//
// The input: a byte of flags (the options, which formats are offered), then the blocks of the
// offered formats in turn, each cut at the next "\xFF\xFE\xFD" (the last takes the rest).
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>

#include "FuzzInput.h"
#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/Graphics/GlobalMemory.h"
#include "ZRL/Base/ZRL.Classes.StringList.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Base/ZRL.Utils.FileSystem.h"
#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"
#include "ZRL/UI/ZRL.UI.DropTarget.h"
#include "ZRL/UI/ZRL.UILibrary.h"

namespace {

// Another program's data: each block exactly as large as its bytes.
class TFuzzData : public TDataObjectWithoutAdvise {
  ZRL_CLASS(TFuzzData, TDataObjectWithoutAdvise)

 public:
  explicit TFuzzData(std::map<uint16_t, std::string_view> ABlocks) : FBlocks(std::move(ABlocks)) {}

  HRESULT GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) override {
    AMedium = STGMEDIUM();
    if (QueryGetData(AFormat) != S_OK) return DV_E_FORMATETC;
    const std::string_view bytes = FBlocks.at(AFormat.cfFormat);
    AMedium.tymed = TYMED_HGLOBAL;
    AMedium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty()) {
      std::copy(bytes.begin(), bytes.end(), static_cast<char*>(GlobalLock(AMedium.hGlobal)));
      GlobalUnlock(AMedium.hGlobal);
    }
    return S_OK;
  }
  HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return E_NOTIMPL; }
  HRESULT QueryGetData(const FORMATETC& AFormat) override {
    return AFormat.tymed & TYMED_HGLOBAL && FBlocks.contains(AFormat.cfFormat) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& AResult) override {
    AResult.ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(const FORMATETC&, STGMEDIUM& AMedium, bool ARelease) override {
    if (ARelease) ReleaseStgMedium(AMedium);
    return E_NOTIMPL;
  }
  HRESULT EnumFormatEtc(uint32_t, IRef<IEnumFORMATETC>& AEnum) override {
    AEnum.reset();
    return E_NOTIMPL;
  }

 private:
  std::map<uint16_t, std::string_view> FBlocks;
};

TCustomControl* Area = nullptr;
TZRLDropTarget* Target = nullptr;

}  // namespace

ZRL_IMPLEMENT_CLASS(TFuzzData)

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  InitializeZRLUI();
  // A control with no window: the target's hook takes drags handed to it directly.
  Area = MakeOwned<TCustomControl>(nullptr).release();
  Area->SetBounds(0, 0, 200, 100);
  Target = MakeOwned<TZRLDropTarget>(nullptr).release();
  Target->SetTarget(Area);
  std::atexit([] {
    try {
      Free(Target);
      Free(Area);
      FinalizeZRLUI();
    } catch (...) {
      __builtin_trap();
    }
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  const uint8_t flags = AData[0];
  std::string_view rest(reinterpret_cast<const char*>(AData + 1), ASize - 1);
  const uint16_t formats[] = {CF_HDROP, CF_FILEURIS(), CF_UNICODETEXT, CF_TEXT, CF_CONFIG()};
  std::map<uint16_t, std::string_view> blocks;
  for (size_t i = 0; i < std::size(formats); ++i) {
    if (!(flags & (1u << i))) continue;
    const size_t cut = rest.find("\xFF\xFE\xFD");
    blocks[formats[i]] = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 3);
  }
  const bool allowURLs = flags & 0x20;
  Target->Options()->SetAllowURLsInFiles(allowURLs);
  Target->Options()->SetExpandShortcuts(flags & 0x40);

  TZRLDropTargetHook* hook = TZRLDropTargetHookManager::Find(Area);
  Check(hook != nullptr);
  const IRef<TFuzzData> data = MakeCounted<TFuzzData>(blocks);
  uint32_t effect = DROPEFFECT_COPY;
  const TPoint inside = Area->ClientToScreen(TPoint(100, 50));
  hook->DragEnter(data.get(), 0, inside, effect);
  Check(Target->TargetIsActive());

  TOwned<TZRLStringList> files;
  if (Target->GetFiles(files)) {
    Check(files && files->Count() > 0 && Target->HasFiles());
    for (int32_t i = 0; i < files->Count(); ++i) {
      const UnicodeString name = files->GetString(i);
      Check(!name.empty());
      Check(allowURLs || !zrIsURL(name));
    }
  } else {
    Check(!files);
  }
  UnicodeString text;
  if (Target->GetText(text)) Check(Target->HasText() && text.size() <= ASize);
  for (const uint16_t format : formats) {
    if (Target->GetDataAsString(format, text)) Check(blocks.contains(format));
  }
  TOwned<TZRLIniFile> settings;
  Check(Target->GetConfig(settings) == blocks.contains(CF_CONFIG()));

  // The drag goes on to its drop.
  effect = DROPEFFECT_COPY;
  hook->DragOver(0, inside, effect);
  Check(effect == DROPEFFECT_COPY);
  hook->Drop(data.get(), 0, inside, effect);
  Check(!Target->TargetIsActive());
  return 0;
}
