#pragma once
// What the drag-and-drop tests of the UI library share: data as another program offers it, a
// control that counts the scroll requests it gets, a provider of text and a drag's owner that log
// what reaches them. Each test program implements their classes once.

#include <algorithm>
#include <atomic>
#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Controls/Controls.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Threads.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/DragDrop.h"
#include "Platform/Windows/Windows.h"
#include "Support/DragProbes.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.FileFormats.INI.h"
#include "ZRL/Graphics/ZRL.Utils.Clipboard.h"
#include "ZRL/UI/ZRL.UI.DropSource.h"

// Offers a block per format, and keeps every block a target sends back (an empty one for a null
// block).
class TOfferedData : public TDataObjectWithoutAdvise {
  ZRL_CLASS(TOfferedData, TDataObjectWithoutAdvise)

 public:
  explicit TOfferedData(std::map<uint16_t, TBytes> ABlocks) : FBlocks(std::move(ABlocks)) {}

  HRESULT GetData(const FORMATETC& AFormat, STGMEDIUM& AMedium) override {
    AMedium = STGMEDIUM();
    if (QueryGetData(AFormat) != S_OK) return DV_E_FORMATETC;
    AMedium.tymed = TYMED_HGLOBAL;
    AMedium.hGlobal = BlockOfBytes(FBlocks.at(AFormat.cfFormat));
    return S_OK;
  }
  HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return E_NOTIMPL; }
  HRESULT QueryGetData(const FORMATETC& AFormat) override {
    return AFormat.dwAspect == DVASPECT_CONTENT && (AFormat.tymed & TYMED_HGLOBAL) && FBlocks.contains(AFormat.cfFormat)
               ? S_OK
               : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& AResult) override {
    AResult.ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(const FORMATETC& AFormat, STGMEDIUM& AMedium, bool ARelease) override {
    Sent.emplace_back(AFormat.cfFormat, AMedium.hGlobal ? BlockBytes(AMedium.hGlobal) : TBytes());
    if (ARelease) ReleaseStgMedium(AMedium);
    return S_OK;
  }
  HRESULT EnumFormatEtc(uint32_t, IRef<IEnumFORMATETC>& AEnum) override {
    AEnum.reset();
    return E_NOTIMPL;
  }

  std::vector<std::pair<uint16_t, TBytes>> Sent;

 private:
  std::map<uint16_t, TBytes> FBlocks;
};

// A windowed control that counts the WM_VSCROLL requests it gets (negative lines up, positive
// down), its paints and the keys it is given.
class TScrolledArea : public TCustomControl {
  ZRL_CLASS(TScrolledArea, TCustomControl)

 public:
  using TCustomControl::TCustomControl;
  int32_t Lines = 0;
  int32_t Paints = 0;
  int32_t Keys = 0;  // WM_KEYDOWN

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clWhite);
    Canvas()->FillRect(ClientRect());
    ++Paints;
  }
  void WndProc(TMessage& AMessage) override {
    if (AMessage.Msg == WM_VSCROLL) Lines += AMessage.WParam == SB_LINEUP ? -1 : AMessage.WParam == SB_LINEDOWN ? 1 : 100;
    if (AMessage.Msg == WM_KEYDOWN) ++Keys;
    inherited::WndProc(AMessage);
  }
};

// The bytes of UTF-16 text, without a terminator.
inline TBytes Utf16Bytes(std::u16string_view AText) {
  TBytes bytes;
  for (const char16_t unit : AText) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

inline std::span<const uint8_t> Utf8Span(std::string_view AText) {
  return {reinterpret_cast<const uint8_t*>(AText.data()), AText.size()};
}

// Renders its text in its format (as zero-terminated 8-bit text, as other formats than text and
// file lists are read), noting the "Sorting" "Mode" of the
// settings it was given; it can have no data, fail, or raise.
class TTextProvider : public TZRLDragDropDataProvider {
  ZRL_CLASS(TTextProvider, TZRLDragDropDataProvider)

 public:
  enum TKind { Gives, HasNone, Fails, Raises };
  TTextProvider(uint16_t AFormat, std::u16string AText, TKind AKind = Gives) : FText(std::move(AText)), FKind(AKind) {
    zrInitFormatEtc(AFormat, FFormat);
  }
  ~TTextProvider() override {
    if (Freed) *Freed = true;
  }

  FORMATETC GetFormat() override { return FFormat; }
  bool HasData() override { return FKind != HasNone; }
  bool Store(STGMEDIUM& AMedium, const FORMATETC&, TZRLIniFile* ATargetConfig) override {
    Asked.push_back(ATargetConfig ? ATargetConfig->ReadString(u"Sorting", u"Mode", u"") : u"(no drag)");
    if (FKind == Raises) throw EInvalidOperation(u"The nodes are gone");
    if (FKind == Fails) return false;
    AMedium.tymed = TYMED_HGLOBAL;
    const std::string text = UTF8Encode(FText);
    AMedium.hGlobal = BlockOfBytes(TBytes(text.begin(), text.end() + 1));
    return true;
  }

  std::vector<std::u16string> Asked;
  std::shared_ptr<std::atomic<bool>> Freed;

 private:
  FORMATETC FFormat;
  std::u16string FText;
  TKind FKind;
};

// The owner of a drag: logs its steps with the thread each ran on, and may refuse the drop or raise.
class TDragOwner : public TZRLComponent, public virtual IZRLDropSourceOperation {
  ZRL_CLASS(TDragOwner, TZRLComponent)

 public:
  TDragOwner(TDragLog& ALog) : TZRLComponent(nullptr), FLog(ALog) {}

  void DropSourceBegin() override { FLog.Add("begin"); }
  void DropSourceDrop(bool& AAllowDrop) override {
    FLog.Add("drop");
    if (RaiseAtDrop) throw EInvalidOperation(u"The owner failed");
    AAllowDrop = AllowDrop;
  }
  void DropSourceEnd(TZRLDropSourceActions AActions, TShiftState AShift) override {
    FLog.Add(AActions.IsEmpty() ? "end:none" : AActions.Contains(dsaMove) ? "end:move" : "end:copy");
    EndShift = AShift;
  }

  bool AllowDrop = true;
  bool RaiseAtDrop = false;
  TShiftState EndShift;

 private:
  TDragLog& FLog;
};

