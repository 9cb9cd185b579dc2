#include "Platform/Windows/X11/X11Selections.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/Windows/ClipboardTargets.h"
#include "Platform/Windows/DragDrop.h"
#include "Platform/Windows/Messages.h"
// Last: Xlib's macros must not reach the headers above.
#include "Platform/Windows/X11/XlibWrapper.h"

using Xlib::FalseValue;
using Xlib::NoneValue;
using Xlib::TrueValue;

namespace {

using TClock = std::chrono::steady_clock;

// How long a requestor waits for each answer (and each piece of a transfer in pieces).
constexpr std::chrono::milliseconds AnswerPatience{2000};
// How long a clipboard manager may take over the program's copy at the end.
constexpr std::chrono::milliseconds ManagerPatience{5000};
// A transfer in pieces that a requestor stops taking is given up after this.
constexpr std::chrono::seconds TransferPatience{30};
// The most another program's clipboard data may hold.
constexpr size_t ReadLimit = size_t{512} << 20;
// The most a drop may hold: a larger one is refused whole (a file list of that size is over a
// quarter of a million names).
constexpr size_t DropLimit = size_t{64} << 20;
constexpr long XdndVersion = 5;

struct TPredicate {
  const std::function<bool(const XEvent&)>* Call;
};

Xlib::BoolType Matches(Display*, XEvent* AEvent, XPointer AArg) {
  const auto* predicate = reinterpret_cast<const TPredicate*>(AArg);
  return (*predicate->Call)(*AEvent) ? TrueValue : FalseValue;
}

int& SelectionXError() noexcept {
  static int code = 0;
  return code;
}

}  // namespace

struct TX11Selections::TState {
  // A transfer in pieces we send: the next piece goes when the requestor deletes the property.
  struct TTransfer {
    Window Requestor = 0;
    Atom Property = 0;
    Atom Type = 0;
    TBytes Data;
    size_t Sent = 0;
    bool Finished = false;  // the empty piece that ends it went out
    TClock::time_point Last;
  };
  // The XDND drag over one of our windows.
  struct TXdnd {
    Window Source = 0;
    Window Target = 0;
    long Version = 0;
    std::vector<Atom> Types;
    Time DropTime = 0;
    TPoint Point;
    uint32_t Allowed = DROPEFFECT_COPY;
    uint32_t Effect = DROPEFFECT_NONE;
    bool Watched = false;  // the source's window, for its going
    long SourceMask = 0;   // what we watched of it before
    bool Oversized = false;  // data was refused for its size: the drop is not taken
  };

  Display* Dpy;
  Window Root;
  Window Own = 0;  // our window: owns the selection, receives what we ask for
  std::function<bool(unsigned long)> IsOurs;
  std::function<unsigned long()> UserTime;
  std::unordered_map<std::string, Atom> Atoms;
  std::shared_ptr<const TClipboardContent> Content;
  Time ContentTime = 0;
  std::vector<std::pair<Atom, uint16_t>> Offered;  // target -> format, in the order offered
  std::vector<TTransfer> Transfers;
  std::unique_ptr<TXdnd> Xdnd;
  size_t PieceSize = 0;
  bool Oversized = false;  // the last conversion stopped at its limit

  Atom AtomOf(const char* AName) {
    const auto found = Atoms.find(AName);
    if (found != Atoms.end()) return found->second;
    const Atom atom = XInternAtom(Dpy, AName, FalseValue);
    Atoms.emplace(AName, atom);
    return atom;
  }
  std::string NameOf(Atom AAtom) {
    if (!AAtom) return {};
    std::string name;
    if (char* text = XGetAtomName(Dpy, AAtom)) {
      name = text;
      XFree(text);
    }
    return name;
  }
  // Runs requests on windows of other clients, which may be gone: their errors are only counted.
  template <typename F>
  int Trapped(F ARequests) {
    XSync(Dpy, FalseValue);
    const XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent* AError) {
      SelectionXError() = AError->error_code;
      return 0;
    });
    SelectionXError() = 0;
    ARequests();
    XSync(Dpy, FalseValue);
    XSetErrorHandler(old);
    return SelectionXError();
  }

  bool ServiceEvent(const XEvent& AEvent) const {
    if (AEvent.type == SelectionRequest || AEvent.type == SelectionClear) return AEvent.xany.window == Own;
    if (AEvent.type == PropertyNotify && AEvent.xproperty.state == PropertyDelete)
      return std::any_of(Transfers.begin(), Transfers.end(), [&](const TTransfer& ATransfer) {
        return ATransfer.Requestor == AEvent.xproperty.window && ATransfer.Property == AEvent.xproperty.atom;
      });
    return false;
  }

  bool Serve(XEvent& AEvent) {
    switch (AEvent.type) {
      case SelectionRequest: ServeRequest(AEvent.xselectionrequest); return true;
      case SelectionClear:
        if (AEvent.xselectionclear.selection == AtomOf("CLIPBOARD") && Content) {
          Content.reset();
          Offered.clear();
          QueueBackendEvent([] { BackendClipboardLost(); });
        }
        return true;
      case PropertyNotify: ContinueTransfers(AEvent.xproperty); return true;
      default: return false;
    }
  }

  bool WaitFor(const std::function<bool(const XEvent&)>& APredicate, TClock::time_point ADeadline, XEvent& AEvent) {
    const std::function<bool(const XEvent&)> either = [&](const XEvent& AEvent2) {
      return APredicate(AEvent2) || ServiceEvent(AEvent2);
    };
    TPredicate predicate{&either};
    XFlush(Dpy);
    for (;;) {
      if (XCheckIfEvent(Dpy, &AEvent, Matches, reinterpret_cast<XPointer>(&predicate))) {
        if (APredicate(AEvent)) return true;
        Serve(AEvent);  // the owner's side goes on while we wait
        continue;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - TClock::now()).count();
      if (left <= 0) return false;
      pollfd entry{ConnectionNumber(Dpy), POLLIN, 0};
      ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
  }

  // A time the server gave, for owning a selection: the answer to an empty append to our window.
  Time ServerTime() {
    const Atom property = AtomOf("SKINEDITOR_TIME");
    XChangeProperty(Dpy, Own, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    if (WaitFor([&](const XEvent& AEvent) {
          return AEvent.type == PropertyNotify && AEvent.xproperty.window == Own && AEvent.xproperty.atom == property;
        },
                TClock::now() + AnswerPatience, event))
      return event.xproperty.time;
    return CurrentTime;
  }

  // The time a paste asks with: of the user's input that caused it (a strict owner refuses
  // CurrentTime, and two copies racing are told apart by it); before any input, the server's now.
  Time PasteTime() {
    const Time user = UserTime ? static_cast<Time>(UserTime()) : CurrentTime;
    return user != CurrentTime ? user : ServerTime();
  }

  void Reply(const XSelectionRequestEvent& ARequest, Atom AProperty) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = Dpy;
    reply.xselection.requestor = ARequest.requestor;
    reply.xselection.selection = ARequest.selection;
    reply.xselection.target = ARequest.target;
    reply.xselection.property = AProperty;
    reply.xselection.time = ARequest.time;
    Trapped([&] { XSendEvent(Dpy, ARequest.requestor, FalseValue, NoEventMask, &reply); });
  }

  void ServeRequest(const XSelectionRequestEvent& ARequest) {
    // Clients of the ICCCM's first days name no property: the target stands for it.
    const Atom property = ARequest.property ? ARequest.property : ARequest.target;
    const bool ours = ARequest.selection == AtomOf("CLIPBOARD") && Content && ARequest.owner == Own &&
                      (ARequest.time == CurrentTime || ARequest.time >= ContentTime);
    bool served = false;
    if (ours && ARequest.target == AtomOf("MULTIPLE")) {
      served = ARequest.property != NoneValue && ServeMultiple(ARequest.requestor, ARequest.property);
    } else if (ours) {
      served = ServeTarget(ARequest.requestor, property, ARequest.target);
    }
    Reply(ARequest, served ? property : NoneValue);
  }

  // MULTIPLE: the requestor's property holds pairs of a target and a property; each is served, and
  // a pair that could not be has its property set to None.
  bool ServeMultiple(Window ARequestor, Atom AProperty) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> pairs;
    Trapped([&] {
      if (XGetWindowProperty(Dpy, ARequestor, AProperty, 0, 1024, FalseValue, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Xlib::SuccessValue &&
          data && format == 32)
        pairs.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
      if (data) XFree(data);
    });
    if (pairs.empty()) return false;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
      if (!pairs[i + 1] || !ServeTarget(ARequestor, pairs[i + 1], pairs[i])) pairs[i + 1] = NoneValue;
    Trapped([&] {
      XChangeProperty(Dpy, ARequestor, AProperty, type ? type : AtomOf("ATOM_PAIR"), 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
    });
    return true;
  }

  bool ServeTarget(Window ARequestor, Atom AProperty, Atom ATarget) {
    if (ATarget == AtomOf("TARGETS")) {
      std::vector<unsigned long> targets = {AtomOf("TARGETS"), AtomOf("TIMESTAMP"), AtomOf("MULTIPLE")};
      for (const auto& [target, format] : Offered) targets.push_back(target);
      return Trapped([&] {
               XChangeProperty(Dpy, ARequestor, AProperty, XA_ATOM, 32, PropModeReplace,
                               reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
             }) == 0;
    }
    if (ATarget == AtomOf("TIMESTAMP")) {
      const unsigned long time = ContentTime;
      return Trapped([&] {
               XChangeProperty(Dpy, ARequestor, AProperty, XA_INTEGER, 32, PropModeReplace,
                               reinterpret_cast<const unsigned char*>(&time), 1);
             }) == 0;
    }
    const auto offered = std::find_if(Offered.begin(), Offered.end(), [&](const auto& AEntry) { return AEntry.first == ATarget; });
    if (offered == Offered.end()) return false;
    const uint16_t format = offered->second;
    TBytes converted;
    const TBytes* block = Content->Find(format);
    if (!block && TextCounterpart(format)) {
      // Text offered in the other text format only: converted, as the platform does.
      if (const TBytes* other = Content->Find(TextCounterpart(format))) block = &(converted = ConvertTextBlock(format, *other));
    }
    if (!block) return false;
    TBytes data = BlockToTarget(format, NameOf(ATarget), *block);
    // Text travels as its own type (TEXT as Latin-1, STRING), the rest as the target it was asked as.
    const Atom type = ATarget == AtomOf("STRING") || ATarget == AtomOf("TEXT") ? XA_STRING : ATarget;
    if (data.size() <= PieceSize) {
      return Trapped([&] {
               XChangeProperty(Dpy, ARequestor, AProperty, type, 8, PropModeReplace, data.data(),
                               static_cast<int>(data.size()));
             }) == 0;
    }
    // Too large for one request: in pieces, each when the requestor has taken the one before.
    const long size = static_cast<long>(data.size());
    const int error = Trapped([&] {
      XSelectInput(Dpy, ARequestor, PropertyChangeMask);
      XChangeProperty(Dpy, ARequestor, AProperty, AtomOf("INCR"), 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&size), 1);
    });
    if (error) return false;
    TTransfer transfer;
    transfer.Requestor = ARequestor;
    transfer.Property = AProperty;
    transfer.Type = type;
    transfer.Data = std::move(data);
    transfer.Last = TClock::now();
    Transfers.push_back(std::move(transfer));
    return true;
  }

  void ContinueTransfers(const XPropertyEvent& AEvent) {
    const auto now = TClock::now();
    for (TTransfer& transfer : Transfers) {
      if (AEvent.state != PropertyDelete || transfer.Requestor != AEvent.window || transfer.Property != AEvent.atom)
        continue;
      if (transfer.Finished) {
        transfer.Last = TClock::time_point();  // the requestor took the end: done
        continue;
      }
      const size_t piece = std::min(PieceSize, transfer.Data.size() - transfer.Sent);
      const int error = Trapped([&] {
        XChangeProperty(Dpy, transfer.Requestor, transfer.Property, transfer.Type, 8, PropModeAppend,
                        transfer.Data.data() + transfer.Sent, static_cast<int>(piece));
      });
      transfer.Sent += piece;
      transfer.Finished = piece == 0;
      transfer.Last = error ? TClock::time_point() : now;
    }
    // Done, failed, or left by their requestors.
    std::erase_if(Transfers, [&](const TTransfer& ATransfer) {
      const bool gone = ATransfer.Last == TClock::time_point() || now - ATransfer.Last > TransferPatience;
      if (gone) Trapped([&] { XSelectInput(Dpy, ATransfer.Requestor, NoEventMask); });
      return gone;
    });
  }

  // Reads our window's property: its bytes (format 8, or the items of 16 and 32 as Xlib hands them
  // over), deleting it with the read that takes its end (at once: an owner sending in pieces sends
  // the next on the deletion, so a separate delete could drop a piece written after the read).
  bool TakeProperty(Atom AProperty, TBytes& AData, Atom& AType, int& AFormat, size_t ALimit) {
    AData.clear();
    long offset = 0;
    for (;;) {
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(Dpy, Own, AProperty, offset, 1 << 20, TrueValue, AnyPropertyType, &AType, &AFormat,
                             &count, &after, &data) != Xlib::SuccessValue)
        return false;
      const size_t unit = AFormat == 8 ? 1 : AFormat == 16 ? sizeof(short) : AFormat == 32 ? sizeof(long) : 0;
      if (data && unit) AData.insert(AData.end(), data, data + count * unit);
      if (data) XFree(data);
      if (AData.size() > ALimit) {
        Oversized = true;
        XDeleteProperty(Dpy, Own, AProperty);
        return false;
      }
      // Offsets count 32-bit units of the server's data.
      offset += static_cast<long>(count * static_cast<unsigned long>(AFormat) / 32);
      if (after == 0 || count == 0) break;
    }
    XFlush(Dpy);
    return true;
  }

  // The selection's data as ATarget, at most ALimit bytes (more sets Oversized); AType (when given)
  // the type the owner answered with.
  bool Convert(Atom ASelection, Atom ATarget, Time ATime, TBytes& AData, int* AFormat = nullptr, Atom* AType = nullptr,
               size_t ALimit = ReadLimit) {
    Oversized = false;
    const Atom property = AtomOf("SKINEDITOR_SELECTION");
    XDeleteProperty(Dpy, Own, property);
    XConvertSelection(Dpy, ASelection, ATarget, property, Own, ATime);
    XEvent event;
    if (!WaitFor([&](const XEvent& AEvent) {
          return AEvent.type == SelectionNotify && AEvent.xselection.requestor == Own &&
                 AEvent.xselection.selection == ASelection && AEvent.xselection.target == ATarget;
        },
                 TClock::now() + AnswerPatience, event))
      return false;
    if (event.xselection.property == NoneValue) return false;
    Atom type = 0;
    int format = 0;
    if (!TakeProperty(event.xselection.property, AData, type, format, ALimit)) return false;
    if (AFormat) *AFormat = format;
    if (AType) *AType = type;
    if (type != AtomOf("INCR")) return true;
    // In pieces: each comes as a new value of the property, until an empty one.
    long announced = 0;
    if (AData.size() >= sizeof(long)) std::memcpy(&announced, AData.data(), sizeof(long));
    // An announced size is at least what comes: one above the limit is refused before a piece.
    if (announced > 0 && static_cast<unsigned long>(announced) > ALimit) {
      Oversized = true;
      return false;
    }
    TIncrementalTransfer transfer(ALimit, announced > 0 ? static_cast<size_t>(announced) : 0);
    for (;;) {
      if (!WaitFor([&](const XEvent& AEvent) {
            return AEvent.type == PropertyNotify && AEvent.xproperty.window == Own &&
                   AEvent.xproperty.atom == property && AEvent.xproperty.state == PropertyNewValue;
          },
                   TClock::now() + AnswerPatience, event))
        return false;
      TBytes piece;
      if (!TakeProperty(property, piece, type, format, ALimit)) return false;
      // A notice older than the piece read last (the INCR value's own, or one whose piece we took
      // on an earlier notice) finds no property: the end is an empty property, not a missing one.
      if (type == NoneValue) continue;
      if (!transfer.Add(piece)) {
        Oversized = true;
        return false;
      }
      if (AFormat) *AFormat = format;
      if (AType) *AType = type;
      if (transfer.Done()) break;
    }
    AData = transfer.Take();
    return true;
  }

  std::vector<Atom> TargetsOffered(Atom ASelection, Time ATime) {
    TBytes data;
    int format = 0;
    if (!Convert(ASelection, AtomOf("TARGETS"), ATime, data, &format)) return {};
    std::vector<Atom> targets;
    for (const unsigned long atom : AtomListItems(format, data)) targets.push_back(static_cast<Atom>(atom));
    return targets;
  }

  // The formats targets stand for, each once, in the order offered.
  std::vector<std::pair<uint16_t, Atom>> FormatsOf(const std::vector<Atom>& ATargets) {
    std::vector<std::pair<uint16_t, Atom>> formats;
    for (const Atom target : ATargets) {
      const uint16_t format = FormatOfTarget(NameOf(target));
      if (format && std::none_of(formats.begin(), formats.end(), [format](const auto& AEntry) { return AEntry.first == format; }))
        formats.emplace_back(format, target);
    }
    return formats;
  }

  // The target to read a format as: the best of its targets that the owner offers.
  Atom TargetFor(uint16_t AFormat, const std::vector<Atom>& AOffered) {
    for (const std::string& name : TargetsOfFormat(AFormat)) {
      const Atom atom = AtomOf(name.c_str());
      if (std::find(AOffered.begin(), AOffered.end(), atom) != AOffered.end()) return atom;
    }
    return NoneValue;
  }

  bool ReadSelection(Atom ASelection, Time ATime, const std::vector<Atom>& AOffered, uint16_t AFormat, TBytes& ABlock,
                     size_t ALimit = ReadLimit) {
    const Atom target = TargetFor(AFormat, AOffered);
    TBytes data;
    Atom type = NoneValue;
    if (!target || !Convert(ASelection, target, ATime, data, nullptr, &type, ALimit)) return false;
    // An owner may answer TEXT as compound text: Xlib reads it into UTF-8.
    if (type == AtomOf("COMPOUND_TEXT")) {
      data = CompoundTextToUTF8(data);
      type = AtomOf("UTF8_STRING");
    }
    ABlock = TargetToBlock(AFormat, NameOf(type ? type : target), data);
    return true;
  }

  TBytes CompoundTextToUTF8(const TBytes& AData) {
    XTextProperty property{const_cast<unsigned char*>(AData.data()), AtomOf("COMPOUND_TEXT"), 8,
                           static_cast<unsigned long>(AData.size())};
    char** list = nullptr;
    int count = 0;
    TBytes text;
    if (Xutf8TextPropertyToTextList(Dpy, &property, &list, &count) >= Xlib::SuccessValue && list) {
      for (int i = 0; i < count; ++i) text.insert(text.end(), list[i], list[i] + std::strlen(list[i]));
      XFreeStringList(list);
    }
    return text;
  }

  void SaveToManager() {
    const Atom manager = AtomOf("CLIPBOARD_MANAGER");
    if (!Content || XGetSelectionOwner(Dpy, AtomOf("CLIPBOARD")) != Own || XGetSelectionOwner(Dpy, manager) == NoneValue)
      return;
    // The manager asks us for the targets and each one's data meanwhile; we serve it while we wait.
    XConvertSelection(Dpy, manager, AtomOf("SAVE_TARGETS"), AtomOf("SKINEDITOR_SAVED"), Own, ContentTime);
    XEvent event;
    WaitFor([&](const XEvent& AEvent) {
      return AEvent.type == SelectionNotify && AEvent.xselection.requestor == Own && AEvent.xselection.selection == manager;
    },
            TClock::now() + ManagerPatience, event);
  }

  void SendXdnd(Window ATo, const char* AType, long A1, long A2, long A3, long A4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = Dpy;
    event.xclient.window = ATo;
    event.xclient.message_type = AtomOf(AType);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(Xdnd ? Xdnd->Target : 0);
    event.xclient.data.l[1] = A1;
    event.xclient.data.l[2] = A2;
    event.xclient.data.l[3] = A3;
    event.xclient.data.l[4] = A4;
    Trapped([&] { XSendEvent(Dpy, ATo, FalseValue, NoEventMask, &event); });
  }

  uint32_t EffectOfAction(Atom AAction) {
    if (AAction == AtomOf("XdndActionMove")) return DROPEFFECT_MOVE;
    if (AAction == AtomOf("XdndActionLink")) return DROPEFFECT_LINK;
    return DROPEFFECT_COPY;  // copy, and what we know no better than as a copy (ask, private)
  }
  Atom ActionOfEffect(uint32_t AEffect) {
    if (AEffect == DROPEFFECT_NONE) return NoneValue;
    if (AEffect == DROPEFFECT_MOVE) return AtomOf("XdndActionMove");
    if (AEffect == DROPEFFECT_LINK) return AtomOf("XdndActionLink");
    return AtomOf("XdndActionCopy");
  }
  uint32_t KeyState() {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(Dpy, Root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    uint32_t keys = 0;
    if (mask & Button1Mask) keys |= MK_LBUTTON;
    if (mask & Button2Mask) keys |= MK_MBUTTON;
    if (mask & Button3Mask) keys |= MK_RBUTTON;
    if (mask & ShiftMask) keys |= MK_SHIFT;
    if (mask & ControlMask) keys |= MK_CONTROL;
    if (mask & Mod1Mask) keys |= MK_ALT;
    return keys;
  }

  // A drag's source may die without a word (no XdndLeave): its window is watched, and its going
  // leaves the drag. False when it is gone already.
  // What we watched of the window before is kept, and given back at the drag's end.
  bool WatchSource(TXdnd& ADrag) {
    const Window source = ADrag.Source;
    if (source == Root || source == Own || IsOurs(source)) return true;  // nothing of another client to watch
    return Trapped([&] {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(Dpy, source, &attributes)) return;
      ADrag.SourceMask = attributes.your_event_mask;
      XSelectInput(Dpy, source, ADrag.SourceMask | StructureNotifyMask);
      ADrag.Watched = true;
    }) == 0 && ADrag.Watched;
  }
  // The drag is over: its source is watched as before.
  void EndXdnd() {
    if (!Xdnd) return;
    const std::unique_ptr<TXdnd> drag = std::move(Xdnd);
    if (drag->Watched) Trapped([&] { XSelectInput(Dpy, drag->Source, drag->SourceMask); });
  }
  void SourceGone(Window ASource) {
    if (!Xdnd || Xdnd->Source != ASource) return;
    Xdnd.reset();
    BackendDragLeft();
  }

  void HandleXdnd(const XClientMessageEvent& AEvent);
  class TXdndData;
};

// Another client's drag data, converted from XdndSelection when a target asks for it.
class TX11Selections::TState::TXdndData final : public TForeignDragData {
 public:
  TXdndData(TX11Selections::TState& AState, std::vector<std::pair<uint16_t, Atom>> AFormats, std::vector<Atom> ATypes)
      : FState(AState), FFormats(std::move(AFormats)), FTypes(std::move(ATypes)) {}
  std::vector<uint16_t> Formats() override {
    std::vector<uint16_t> formats;
    for (const auto& entry : FFormats) formats.push_back(entry.first);
    return formats;
  }
  bool Read(uint16_t AFormat, TBytes& ABlock) override {
    const Time time = FState.Xdnd && FState.Xdnd->DropTime ? FState.Xdnd->DropTime : CurrentTime;
    if (FState.Xdnd && FState.Xdnd->Oversized) return false;
    if (FState.ReadSelection(FState.AtomOf("XdndSelection"), time, FTypes, AFormat, ABlock, DropLimit)) return true;
    if (FState.Oversized && FState.Xdnd) {
      // Nothing of it reaches the target, and the drop as a whole is refused.
      FState.Xdnd->Oversized = true;
      std::fprintf(stderr, "A drop was refused: its data is larger than the %zu MiB a drop may hold.\n", DropLimit >> 20);
    }
    return false;
  }

 private:
  TX11Selections::TState& FState;
  std::vector<std::pair<uint16_t, Atom>> FFormats;
  std::vector<Atom> FTypes;
};

void TX11Selections::TState::HandleXdnd(const XClientMessageEvent& AEvent) {
  const Atom type = AEvent.message_type;
  const Window source = static_cast<Window>(AEvent.data.l[0]);
  if (type == AtomOf("XdndEnter")) {
    const long version = (AEvent.data.l[1] >> 24) & 0xFF;
    if (version < 3) return;  // older sources' position messages carry no action
    if (Xdnd) {
      EndXdnd();
      BackendDragLeft();
    }
    auto drag = std::make_unique<TXdnd>();
    drag->Source = source;
    if (!WatchSource(*drag)) return;  // it went before its drag could begin
    Xdnd = std::move(drag);
    Xdnd->Target = AEvent.window;
    Xdnd->Version = std::min(version, XdndVersion);
    if (AEvent.data.l[1] & 1) {
      // More than three types: the source's list.
      Atom listType = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      Trapped([&] {
        if (XGetWindowProperty(Dpy, source, AtomOf("XdndTypeList"), 0, 1024, FalseValue, XA_ATOM, &listType, &format,
                               &count, &after, &data) == Xlib::SuccessValue &&
            data)
          for (const unsigned long atom :
               AtomListItems(format, std::span<const uint8_t>(data, count * (format == 32 ? sizeof(long) : 0))))
            Xdnd->Types.push_back(static_cast<Atom>(atom));
        if (data) XFree(data);
      });
    } else {
      for (int i = 2; i <= 4; ++i)
        if (AEvent.data.l[i]) Xdnd->Types.push_back(static_cast<Atom>(AEvent.data.l[i]));
    }
    BackendDragEntered(std::make_shared<TXdndData>(*this, FormatsOf(Xdnd->Types), Xdnd->Types));
    return;
  }
  if (!Xdnd || source != Xdnd->Source) return;
  if (type == AtomOf("XdndPosition")) {
    Xdnd->Point = TPoint(static_cast<int32_t>((AEvent.data.l[2] >> 16) & 0xFFFF), static_cast<int32_t>(AEvent.data.l[2] & 0xFFFF));
    Xdnd->Allowed = EffectOfAction(static_cast<Atom>(AEvent.data.l[4]));
    Xdnd->Effect = BackendDragMoved(Xdnd->Point, KeyState(), Xdnd->Allowed);
    // An empty rectangle: the source reports every move.
    SendXdnd(source, "XdndStatus", Xdnd->Effect != DROPEFFECT_NONE ? 3 : 2, 0, 0,
             static_cast<long>(ActionOfEffect(Xdnd->Effect)));
  } else if (type == AtomOf("XdndLeave")) {
    EndXdnd();
    BackendDragLeft();
  } else if (type == AtomOf("XdndDrop")) {
    Xdnd->DropTime = static_cast<Time>(AEvent.data.l[2]);
    uint32_t effect =
        Xdnd->Effect == DROPEFFECT_NONE ? DROPEFFECT_NONE : BackendDropped(Xdnd->Point, KeyState(), Xdnd->Allowed);
    if (Xdnd && Xdnd->Oversized) effect = DROPEFFECT_NONE;
    if (Xdnd->Effect == DROPEFFECT_NONE) BackendDragLeft();
    if (Xdnd && Xdnd->Source == source) {
      SendXdnd(source, "XdndFinished", effect != DROPEFFECT_NONE ? 1 : 0, static_cast<long>(ActionOfEffect(effect)), 0, 0);
      EndXdnd();
    }
  }
}

TX11Selections::TX11Selections(_XDisplay* ADisplay, unsigned long ARoot, std::function<bool(unsigned long)> AIsOurs,
                               std::function<unsigned long()> AUserTime)
    : F(std::make_unique<TState>()) {
  F->Dpy = ADisplay;
  F->Root = ARoot;
  F->IsOurs = std::move(AIsOurs);
  F->UserTime = std::move(AUserTime);
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  F->Own = XCreateWindow(F->Dpy, F->Root, -10, -10, 1, 1, 0, 0, InputOnly, nullptr, CWEventMask, &attributes);
  // One piece per request, well within what every server takes.
  const long maxRequest = XMaxRequestSize(F->Dpy) * 4 - 1024;
  F->PieceSize = static_cast<size_t>(std::clamp<long>(maxRequest, 4096, 256 * 1024));
}

TX11Selections::~TX11Selections() {
  // The program ends either way; a copy the manager could not take is reported, not swallowed.
  try {
    F->SaveToManager();
  } catch (...) {
    ReportTeardownError();
  }
  XDestroyWindow(F->Dpy, F->Own);
}

bool TX11Selections::HandleEvent(_XEvent& AEvent) {
  if (F->ServiceEvent(AEvent)) return F->Serve(AEvent);
  if (AEvent.type == PropertyNotify && AEvent.xproperty.window == F->Own) return true;
  if (AEvent.type == SelectionNotify && AEvent.xselection.requestor == F->Own) return true;  // an answer that came late
  // Another client's window going may be a drag's source (whose messages wait in the queue as
  // well): it is told in its turn. The backend sees the event too.
  if (AEvent.type == DestroyNotify && !F->IsOurs(AEvent.xdestroywindow.window))
    QueueBackendEvent([State = F.get(), window = AEvent.xdestroywindow.window] { State->SourceGone(window); });
  if (AEvent.type == ClientMessage && AEvent.xclient.format == 32) {
    const Atom type = AEvent.xclient.message_type;
    const bool xdnd = type == F->AtomOf("XdndEnter") || type == F->AtomOf("XdndPosition") ||
                      type == F->AtomOf("XdndLeave") || type == F->AtomOf("XdndDrop");
    if (xdnd && F->IsOurs(AEvent.xclient.window)) {
      // Delivered by the loop: the status and the finish answer the source once the target ran.
      QueueBackendEvent([State = F.get(), message = AEvent.xclient] { State->HandleXdnd(message); });
      return true;
    }
  }
  return false;
}

bool TX11Selections::Offer(std::shared_ptr<const TClipboardContent> AContent) {
  const Atom clipboard = F->AtomOf("CLIPBOARD");
  if (!AContent) {
    if (F->Content && XGetSelectionOwner(F->Dpy, clipboard) == F->Own)
      XSetSelectionOwner(F->Dpy, clipboard, NoneValue, F->ContentTime);
    F->Content.reset();
    F->Offered.clear();
    return true;
  }
  // The copy before is gone from here: a notice that another client took it, still queued and served
  // while we wait for the time, must not take the new one with it.
  F->Content.reset();
  F->Offered.clear();
  const Time time = F->ServerTime();
  XSetSelectionOwner(F->Dpy, clipboard, F->Own, time);
  if (XGetSelectionOwner(F->Dpy, clipboard) != F->Own) return false;
  F->Content = std::move(AContent);
  F->ContentTime = time;
  F->Offered.clear();
  const auto offer = [&](uint16_t AFormat) {
    for (const std::string& name : TargetsOfFormat(AFormat)) {
      const Atom atom = F->AtomOf(name.c_str());
      if (std::none_of(F->Offered.begin(), F->Offered.end(), [atom](const auto& AEntry) { return AEntry.first == atom; }))
        F->Offered.emplace_back(atom, AFormat);
    }
  };
  for (const auto& [format, bytes] : F->Content->Items) offer(format);
  // Either text format is offered under the other's targets too (older clients ask for STRING).
  for (const auto& [format, bytes] : F->Content->Items)
    if (TextCounterpart(format)) offer(TextCounterpart(format));
  return true;
}

bool TX11Selections::Holds() {
  return F->Content && XGetSelectionOwner(F->Dpy, F->AtomOf("CLIPBOARD")) == F->Own;
}

std::vector<uint16_t> TX11Selections::Formats() {
  const Atom clipboard = F->AtomOf("CLIPBOARD");
  const Window owner = XGetSelectionOwner(F->Dpy, clipboard);
  if (owner == NoneValue || owner == F->Own) return {};
  std::vector<uint16_t> formats;
  for (const auto& entry : F->FormatsOf(F->TargetsOffered(clipboard, F->PasteTime()))) formats.push_back(entry.first);
  return formats;
}

bool TX11Selections::Read(uint16_t AFormat, TBytes& ABlock) {
  const Atom clipboard = F->AtomOf("CLIPBOARD");
  const Window owner = XGetSelectionOwner(F->Dpy, clipboard);
  if (owner == NoneValue || owner == F->Own) return false;
  const Time time = F->PasteTime();
  return F->ReadSelection(clipboard, time, F->TargetsOffered(clipboard, time), AFormat, ABlock);
}

void TX11Selections::SetDropTarget(unsigned long AWindow, bool AAccepts) {
  if (AAccepts) {
    const long version = XdndVersion;
    XChangeProperty(F->Dpy, AWindow, F->AtomOf("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
  } else {
    XDeleteProperty(F->Dpy, AWindow, F->AtomOf("XdndAware"));
  }
  XFlush(F->Dpy);
}

bool TX11Selections::ForeignWindowAt(const TPoint& AScreen) {
  // Down the tree at the point: the window manager's frames hold our windows, so the walk ends at
  // one of ours, at another client's, or at the root (no window: nobody's).
  Window window = F->Root;
  for (int depth = 0; depth < 64; ++depth) {
    Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(F->Dpy, F->Root, window, AScreen.X, AScreen.Y, &x, &y, &child)) return false;
    if (!child) return window != F->Root;
    if (F->IsOurs(child)) return false;
    window = child;
  }
  return true;
}
