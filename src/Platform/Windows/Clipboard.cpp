#include "Platform/Windows/Clipboard.h"

#include <algorithm>
#include <map>
#include <memory>

#include "Platform/System/Guards.h"
#include "Platform/Windows/ClipboardTargets.h"
#include "Platform/Windows/WindowLayer.h"

using namespace WindowLayer;

struct WindowLayer::TClipboardState {
  bool Open = false;
  bool Emptied = false;  // by the program since it opened: CloseClipboard hands out what was set
  std::vector<std::pair<uint16_t, HGLOBAL>> Set;  // since EmptyClipboard, owned here
  // The program's copy, while it holds the clipboard (after its CloseClipboard, until another
  // program takes it). Without a backend it is the only clipboard there is.
  std::shared_ptr<const TClipboardContent> Own;
  bool Holds = false;
  // Blocks handed out by GetClipboardData, owned here until the clipboard closes.
  std::map<uint16_t, HGLOBAL> Handed;
  // Another program's formats, asked once per opening.
  std::vector<uint16_t> ForeignFormats;
  bool ForeignKnown = false;

  ~TClipboardState() {
    for (const auto& entry : Set) GlobalFree(entry.second);
    for (const auto& entry : Handed) GlobalFree(entry.second);
  }
};

namespace {

TClipboardState& State() {
  std::shared_ptr<TClipboardState>& state = Layer().Clipboard;
  if (!state) state = std::make_shared<TClipboardState>();
  return *state;
}

TBytes BytesOf(HGLOBAL AMem) {
  const size_t size = GlobalSize(AMem);
  TBytes bytes(size);
  if (size) {
    const auto* data = static_cast<const uint8_t*>(GlobalLock(AMem));
    std::copy(data, data + size, bytes.begin());
    GlobalUnlock(AMem);
  }
  return bytes;
}

HGLOBAL BlockOf(const TBytes& ABytes) { return GlobalAllocCopy(ABytes.data(), ABytes.size()); }

// The program's copy stays only while the clipboard is still its own.
void CheckHeld(TClipboardState& AState) {
  TWindowBackend* backend = Layer().Backend;
  if (AState.Holds && !AState.Emptied && backend && !backend->HoldsClipboard()) {
    AState.Holds = false;
    AState.Own.reset();
  }
}

void FreeHanded(TClipboardState& AState) {
  for (const auto& entry : AState.Handed) GlobalFree(entry.second);
  AState.Handed.clear();
}

// Either text format stands for the other, as the platform converts them: the one missing comes
// after the formats really there.
std::vector<uint16_t> WithTextCounterpart(std::vector<uint16_t> AFormats) {
  for (const uint16_t format : {uint16_t{CF_UNICODETEXT}, uint16_t{CF_TEXT}}) {
    const auto has = [&](uint16_t AFormat) { return std::find(AFormats.begin(), AFormats.end(), AFormat) != AFormats.end(); };
    if (has(format) && !has(TextCounterpart(format))) AFormats.push_back(TextCounterpart(format));
  }
  return AFormats;
}

std::vector<uint16_t> Formats(TClipboardState& AState) {
  CheckHeld(AState);
  if (AState.Holds) {
    std::vector<uint16_t> formats;
    if (AState.Own)
      for (const auto& item : AState.Own->Items) formats.push_back(item.first);
    return WithTextCounterpart(std::move(formats));
  }
  if (!AState.ForeignKnown || !AState.Open) {
    TWindowBackend* backend = Layer().Backend;
    AState.ForeignFormats = WithTextCounterpart(backend ? backend->ClipboardFormats() : std::vector<uint16_t>());
    AState.ForeignKnown = AState.Open;  // kept while open: the list stays what EnumClipboardFormats walks
  }
  return AState.ForeignFormats;
}

// A format's bytes from the program's copy or another program's, or converted from the other text
// format; false when neither is there.
bool ReadHeldOrForeign(TClipboardState& AState, uint16_t AFormat, TBytes& ABytes) {
  const auto read = [&](uint16_t AWanted) {
    if (AState.Holds) {
      const TBytes* bytes = AState.Own ? AState.Own->Find(AWanted) : nullptr;
      if (bytes) ABytes = *bytes;
      return bytes != nullptr;
    }
    TWindowBackend* backend = Layer().Backend;
    return backend && backend->ReadClipboard(AWanted, ABytes);
  };
  // Another program's formats are known once an opening (an owner that does not answer is waited
  // for once, not for each format tried).
  const std::vector<uint16_t> formats = Formats(AState);
  if (std::find(formats.begin(), formats.end(), AFormat) == formats.end()) return false;
  if (read(AFormat)) return true;
  const uint16_t counterpart = TextCounterpart(AFormat);
  if (!counterpart || !read(counterpart)) return false;
  ABytes = ConvertTextBlock(AFormat, ABytes);
  return true;
}

}  // namespace

bool OpenClipboard(HWND) {
  if (!MAIN_THREAD_ENTRY()) return false;
  TClipboardState& state = State();
  if (state.Open) return false;
  state.Open = true;
  state.Emptied = false;
  state.ForeignKnown = false;
  return true;
}

bool EmptyClipboard() {
  if (!MAIN_THREAD_ENTRY()) return false;
  TClipboardState& state = State();
  if (!state.Open) return false;
  for (const auto& entry : state.Set) GlobalFree(entry.second);
  state.Set.clear();
  FreeHanded(state);
  state.Emptied = true;
  state.Holds = true;
  state.Own = std::make_shared<TClipboardContent>();
  return true;
}

HGLOBAL SetClipboardData(uint16_t AFormat, HGLOBAL AMem) {
  if (!MAIN_THREAD_ENTRY()) return nullptr;
  TClipboardState& state = State();
  if (!state.Open || !state.Emptied || !AMem || AFormat == 0) return nullptr;
  const auto same = std::find_if(state.Set.begin(), state.Set.end(), [AFormat](const auto& AEntry) { return AEntry.first == AFormat; });
  if (same != state.Set.end()) {
    if (same->second != AMem) GlobalFree(same->second);
    same->second = AMem;
  } else {
    state.Set.emplace_back(AFormat, AMem);
  }
  return AMem;
}

HGLOBAL GetClipboardData(uint16_t AFormat) {
  if (!MAIN_THREAD_ENTRY()) return nullptr;
  TClipboardState& state = State();
  if (!state.Open) return nullptr;
  if (const auto handed = state.Handed.find(AFormat); handed != state.Handed.end()) return handed->second;
  HGLOBAL block = nullptr;
  CheckHeld(state);
  if (state.Emptied) {
    // What the program set since it emptied the clipboard, before it closed it.
    const auto set = std::find_if(state.Set.begin(), state.Set.end(), [AFormat](const auto& AEntry) { return AEntry.first == AFormat; });
    if (set == state.Set.end()) return nullptr;
    block = BlockOf(BytesOf(set->second));
  } else {
    TBytes bytes;
    if (!ReadHeldOrForeign(state, AFormat, bytes)) return nullptr;
    block = BlockOf(bytes);
  }
  if (block) state.Handed.emplace(AFormat, block);
  return block;
}

bool IsClipboardFormatAvailable(uint16_t AFormat) {
  if (!MAIN_THREAD_ENTRY()) return false;
  TClipboardState& state = State();
  if (state.Emptied)
    return std::any_of(state.Set.begin(), state.Set.end(), [AFormat](const auto& AEntry) { return AEntry.first == AFormat; });
  const std::vector<uint16_t> formats = Formats(state);
  return std::find(formats.begin(), formats.end(), AFormat) != formats.end();
}

uint16_t EnumClipboardFormats(uint16_t AFormat) {
  if (!MAIN_THREAD_ENTRY()) return 0;
  TClipboardState& state = State();
  if (!state.Open) return 0;
  std::vector<uint16_t> formats;
  if (state.Emptied)
    for (const auto& entry : state.Set) formats.push_back(entry.first);
  else
    formats = Formats(state);
  if (AFormat == 0) return formats.empty() ? 0 : formats.front();
  const auto at = std::find(formats.begin(), formats.end(), AFormat);
  return at == formats.end() || at + 1 == formats.end() ? 0 : *(at + 1);
}

bool CloseClipboard() {
  if (!MAIN_THREAD_ENTRY()) return false;
  TClipboardState& state = State();
  if (!state.Open) return false;
  state.Open = false;
  FreeHanded(state);
  state.ForeignKnown = false;
  if (!state.Emptied) return true;
  state.Emptied = false;
  auto content = std::make_shared<TClipboardContent>();
  for (const auto& [format, block] : state.Set) {
    content->Items.emplace_back(format, BytesOf(block));
    GlobalFree(block);
  }
  state.Set.clear();
  // Offered first: a notice of the copy before going, served meanwhile, concerns that one only.
  TWindowBackend* backend = Layer().Backend;
  state.Holds = !backend || backend->OfferClipboard(content);
  state.Own = state.Holds ? content : nullptr;
  return true;
}

void BackendClipboardLost() {
  if (!REPORT_ENTRY()) return;
  TClipboardState& state = State();
  // What the program is still setting stays its own; the copy it gave out goes.
  if (state.Emptied) return;
  state.Holds = false;
  state.Own.reset();
  state.ForeignKnown = false;
}

namespace WindowLayer {

void ResetClipboard() { Layer().Clipboard.reset(); }

}  // namespace WindowLayer

bool GetClipboardText(UnicodeString& AText) {
  if (!OpenClipboard(nullptr)) return false;
  const TScopeExit closed([] { CloseClipboard(); });
  HGLOBAL block = GetClipboardData(CF_UNICODETEXT);
  if (!block) return false;
  const size_t units = GlobalSize(block) / sizeof(char16_t);
  const auto* data = static_cast<const char16_t*>(GlobalLock(block));
  if (!data) {
    AText.clear();
    return true;
  }
  const std::u16string_view all(data, units);
  AText.assign(all.substr(0, std::min(all.find(u'\0'), all.size())));
  GlobalUnlock(block);
  return true;
}

bool SetClipboardText(std::u16string_view AText) {
  if (!OpenClipboard(nullptr)) return false;
  const TScopeExit closed([] { CloseClipboard(); });
  EmptyClipboard();
  UnicodeString terminated(AText);
  terminated.push_back(u'\0');
  HGLOBAL block = GlobalAllocCopy(reinterpret_cast<const uint8_t*>(terminated.data()), terminated.size() * sizeof(char16_t));
  if (block && !SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  return block != nullptr;
}
