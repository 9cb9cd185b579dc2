#pragma once
// A drop target that logs what reaches it, and a drag source with its data, for the drag-and-drop
// tests of the window layer on either backend.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/System/InterfacedObject.h"
#include "Platform/System/Threads.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/ClipboardTargets.h"
#include "Platform/Windows/DragDrop.h"

// The bytes of a block; empty for none.
inline TBytes BlockBytes(HGLOBAL ABlock) {
  const size_t size = GlobalSize(ABlock);
  TBytes bytes(size);
  if (size) {
    const auto* data = static_cast<const uint8_t*>(GlobalLock(ABlock));
    std::copy(data, data + size, bytes.begin());
    GlobalUnlock(ABlock);
  }
  return bytes;
}

inline HGLOBAL BlockOfBytes(const TBytes& ABytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, ABytes.size());
  if (!ABytes.empty()) {
    std::copy(ABytes.begin(), ABytes.end(), static_cast<uint8_t*>(GlobalLock(block)));
    GlobalUnlock(block);
  }
  return block;
}

// Zero-terminated UTF-16 text as a block's bytes.
inline TBytes UnicodeTextBytes(std::u16string_view AText) {
  const std::string utf8 = UTF8Encode(AText);
  return UTF8ToUnicodeTextBlock(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
}

// The log lines "name:enter", "name:over", "name:leave", "name:drop", each with the thread it ran on.
class TDragLog {
 public:
  void Add(std::string AEntry) {
    std::lock_guard guard(FLock);
    FEntries.emplace_back(std::move(AEntry), GetCurrentThreadId());
  }
  std::vector<std::string> Entries() const {
    std::lock_guard guard(FLock);
    std::vector<std::string> entries;
    for (const auto& entry : FEntries) entries.push_back(entry.first);
    return entries;
  }
  // The entries with repeated ones (a run of "over") folded into one.
  std::vector<std::string> Folded() const {
    std::vector<std::string> folded;
    for (std::string& entry : Entries())
      if (folded.empty() || folded.back() != entry) folded.push_back(std::move(entry));
    return folded;
  }
  bool Has(const std::string& AEntry) const {
    const std::vector<std::string> entries = Entries();
    return std::find(entries.begin(), entries.end(), AEntry) != entries.end();
  }
  std::vector<uint32_t> Threads() const {
    std::lock_guard guard(FLock);
    std::vector<uint32_t> threads;
    for (const auto& entry : FEntries) threads.push_back(entry.second);
    return threads;
  }
  void Clear() {
    std::lock_guard guard(FLock);
    FEntries.clear();
  }

 private:
  mutable std::mutex FLock;
  std::vector<std::pair<std::string, uint32_t>> FEntries;
};

// Answers every move with AEffect; on a drop reads the text and the file names it was given.
class TLoggingTarget : public TInterfacedObject, public virtual IDropTarget {
  ZRL_CLASS(TLoggingTarget, TInterfacedObject)

 public:
  TLoggingTarget(std::string AName, TDragLog& ALog, uint32_t AEffect = DROPEFFECT_COPY)
      : FName(std::move(AName)), FLog(ALog), FEffect(AEffect) {}

  HRESULT DragEnter(IDataObject*, uint32_t, const TPoint& APoint, uint32_t& AEffect) override {
    FLog.Add(FName + ":enter");
    LastPoint = APoint;
    AEffect &= FEffect;
    return S_OK;
  }
  HRESULT DragOver(uint32_t, const TPoint& APoint, uint32_t& AEffect) override {
    FLog.Add(FName + ":over");
    LastPoint = APoint;
    AEffect &= FEffect;
    return S_OK;
  }
  HRESULT DragLeave() override {
    FLog.Add(FName + ":leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject* AData, uint32_t AKeyState, const TPoint& APoint, uint32_t& AEffect) override {
    FLog.Add(FName + ":drop");
    if (OnDrop) OnDrop();
    Text.clear();
    Files.clear();
    DropKeys = AKeyState;
    LastPoint = APoint;
    FORMATETC format;
    format.dwAspect = DVASPECT_CONTENT;
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    STGMEDIUM medium;
    format.cfFormat = CF_UNICODETEXT;
    if (AData->GetData(format, medium) == S_OK) {
      const TBytes bytes = BlockBytes(medium.hGlobal);
      Text = UTF8ToString(UnicodeTextBlockToUTF8(bytes));
      ReleaseStgMedium(medium);
    }
    format.cfFormat = CF_HDROP;
    if (AData->GetData(format, medium) == S_OK) {
      Files = DropFilesNames(BlockBytes(medium.hGlobal));
      ReleaseStgMedium(medium);
    }
    AEffect &= FEffect;
    return S_OK;
  }

  // What the drop runs first (a box telling the user something, with its own loop).
  std::function<void()> OnDrop;
  TPoint LastPoint;
  uint32_t DropKeys = 0;
  UnicodeString Text;
  std::vector<UnicodeString> Files;

 private:
  std::string FName;
  TDragLog& FLog;
  uint32_t FEffect;
};

// A drag source with text: drops when the buttons are up, cancels on Escape. Logs its callbacks
// ("source:query", "source:feedback", "source:getdata") and the effects it was told.
class TTextSource : public TDataObjectWithoutAdvise, public virtual IDropSource {
  ZRL_CLASS(TTextSource, TDataObjectWithoutAdvise)

 public:
  TTextSource(std::u16string_view AText, TDragLog& ALog) : FText(UnicodeTextBytes(AText)), FLog(ALog) {}

  HRESULT QueryContinueDrag(bool AEscapePressed, uint32_t AKeyState) override {
    FLog.Add("source:query");
    if (AEscapePressed) return DRAGDROP_S_CANCEL;
    return AKeyState & (MK_LBUTTON | MK_RBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(uint32_t AEffect) override {
    FLog.Add("source:feedback");
    std::lock_guard guard(FLock);
    Effects.push_back(AEffect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  HRESULT GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) override {
    FLog.Add("source:getdata");
    AMedium = STGMEDIUM();
    if (QueryGetData(AFormat) != S_OK) return DV_E_FORMATETC;
    AMedium.tymed = TYMED_HGLOBAL;
    AMedium.hGlobal = BlockOfBytes(FText);
    return S_OK;
  }
  HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return E_NOTIMPL; }
  HRESULT QueryGetData(const FORMATETC& AFormat) override {
    return AFormat.cfFormat == CF_UNICODETEXT && (AFormat.tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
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

  std::vector<uint32_t> FeedbackEffects() const {
    std::lock_guard guard(FLock);
    return Effects;
  }

 private:
  TBytes FText;
  TDragLog& FLog;
  mutable std::mutex FLock;
  std::vector<uint32_t> Effects;
};
