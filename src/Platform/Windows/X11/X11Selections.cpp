#include "Platform/Windows/X11/X11Selections.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/System/Exceptions.h"
#include "Platform/System/Guards.h"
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
  // How taking a property went.
  enum class TTaken : uint8_t { Taken, Failed, Oversized };

  // One conversion of a selection as its requestor: asked when made, then advanced by its events
  // (the owner's answer, then in a transfer in pieces each piece) until it ends. A read that waits
  // for it and a drop that goes on with the loop share it.
  class TReceive {
   public:
    enum class TStatus : uint8_t { Waiting, Done, Failed, Oversized };

    TReceive(TState& AState, Atom ASelection, Atom ATarget, Atom AProperty, Time ATime, size_t ALimit)
        : FState(AState), FSelection(ASelection), FTarget(ATarget), FProperty(AProperty), FLimit(ALimit) {
      XDeleteProperty(FState.Dpy, FState.Own, FProperty);
      XConvertSelection(FState.Dpy, FSelection, FTarget, FProperty, FState.Own, ATime);
      XFlush(FState.Dpy);
      Deadline = TClock::now() + AnswerPatience;
    }
    // Whether the event is this conversion's next step.
    bool Awaits(const XEvent& AEvent) const {
      if (Status != TStatus::Waiting) return false;
      if (!FPieces)
        return AEvent.type == SelectionNotify && AEvent.xselection.requestor == FState.Own &&
               AEvent.xselection.selection == FSelection && AEvent.xselection.target == FTarget;
      return AEvent.type == PropertyNotify && AEvent.xproperty.window == FState.Own && AEvent.xproperty.atom == FProperty &&
             AEvent.xproperty.state == PropertyNewValue;
    }
    void Take(const XEvent& AEvent) {
      if (FPieces) TakePiece();
      else TakeAnswer(AEvent.xselection.property);
    }
    // Given up when the owner let the patience pass without a step.
    void CheckPatience(TClock::time_point ANow) {
      if (Status != TStatus::Waiting || ANow < Deadline) return;
      Status = TStatus::Failed;
      TimedOut = true;
    }

    TStatus Status = TStatus::Waiting;
    bool TimedOut = false;
    TBytes Data;        // once done
    Atom Type = 0;      // the type the owner answered with
    int Format = 0;
    TClock::time_point Deadline;  // of the next step

   private:
    void TakeAnswer(Atom AAnswered) {
      if (AAnswered == NoneValue) {
        Status = TStatus::Failed;  // refused
        return;
      }
      if (!Took(FState.TakeProperty(AAnswered, Data, Type, Format, FLimit))) return;
      if (Type != FState.AtomOf("INCR")) {
        Status = TStatus::Done;
        return;
      }
      // In pieces: each comes as a new value of the property, until an empty one.
      long announced = 0;
      if (Data.size() >= sizeof(long)) std::memcpy(&announced, Data.data(), sizeof(long));
      // An announced size is at least what comes: one above the limit is refused before a piece.
      if (announced > 0 && static_cast<unsigned long>(announced) > FLimit) {
        Status = TStatus::Oversized;
        return;
      }
      FPieces.emplace(FLimit, announced > 0 ? static_cast<size_t>(announced) : 0);
      Deadline = TClock::now() + AnswerPatience;
    }
    void TakePiece() {
      TBytes piece;
      Atom type = 0;
      int format = 0;
      if (!Took(FState.TakeProperty(FProperty, piece, type, format, FLimit))) return;
      // A notice older than the piece read last (the INCR value's own, or one whose piece we took
      // on an earlier notice) finds no property: the end is an empty property, not a missing one.
      if (type == NoneValue) return;
      if (!FPieces->Add(piece)) {
        Status = TStatus::Oversized;
        return;
      }
      Type = type;
      Format = format;
      Deadline = TClock::now() + AnswerPatience;
      if (!FPieces->Done()) return;
      Data = FPieces->Take();
      Status = TStatus::Done;
    }
    bool Took(TTaken ATaken) {
      if (ATaken == TTaken::Failed) Status = TStatus::Failed;
      if (ATaken == TTaken::Oversized) Status = TStatus::Oversized;
      return ATaken == TTaken::Taken;
    }

    TState& FState;
    Atom FSelection;
    Atom FTarget;
    Atom FProperty;
    size_t FLimit;
    std::optional<TIncrementalTransfer> FPieces;
  };

  // What a drag's data gave in a format, as another program sent it.
  struct TFetched {
    Atom Target = 0;
    Atom Type = 0;
    TBytes Data;
  };

  // The XDND drag over one of our windows.
  struct TXdnd {
    uint64_t Serial = 0;  // tells this drag from those before and after it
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
    // The drop: its data read one format after another while the loop goes on, then the target.
    bool Dropping = false;
    uint32_t DropKeys = 0;
    std::vector<uint16_t> ToFetch;       // the formats still to read, the next first
    uint16_t Fetching = 0;               // the format Receive reads
    Atom FetchTarget = 0;                // as this target
    std::unique_ptr<TReceive> Receive;
    bool GaveUp = false;                 // its source stopped answering
    std::map<uint16_t, TFetched> Fetched;  // what was read, before the drop too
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
  uint64_t DragsSeen = 0;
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
  TTaken TakeProperty(Atom AProperty, TBytes& AData, Atom& AType, int& AFormat, size_t ALimit) {
    AData.clear();
    long offset = 0;
    for (;;) {
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(Dpy, Own, AProperty, offset, 1 << 20, TrueValue, AnyPropertyType, &AType, &AFormat,
                             &count, &after, &data) != Xlib::SuccessValue)
        return TTaken::Failed;
      const size_t unit = AFormat == 8 ? 1 : AFormat == 16 ? sizeof(short) : AFormat == 32 ? sizeof(long) : 0;
      if (data && unit) AData.insert(AData.end(), data, data + count * unit);
      if (data) XFree(data);
      if (AData.size() > ALimit) {
        XDeleteProperty(Dpy, Own, AProperty);
        return TTaken::Oversized;
      }
      // Offsets count 32-bit units of the server's data.
      offset += static_cast<long>(count * static_cast<unsigned long>(AFormat) / 32);
      if (after == 0 || count == 0) break;
    }
    XFlush(Dpy);
    return TTaken::Taken;
  }

  // The selection's data as ATarget, at most ALimit bytes (more sets Oversized), waiting for each
  // step; AType (when given) the type the owner answered with.
  bool Convert(Atom ASelection, Atom ATarget, Time ATime, TBytes& AData, int* AFormat = nullptr, Atom* AType = nullptr,
               size_t ALimit = ReadLimit) {
    TReceive receive(*this, ASelection, ATarget, AtomOf("SKINEDITOR_SELECTION"), ATime, ALimit);
    XEvent event;
    while (receive.Status == TReceive::TStatus::Waiting &&
           WaitFor([&](const XEvent& AEvent) { return receive.Awaits(AEvent); }, receive.Deadline, event))
      receive.Take(event);
    Oversized = receive.Status == TReceive::TStatus::Oversized;
    if (receive.Status != TReceive::TStatus::Done) return false;
    AData = std::move(receive.Data);
    if (AFormat) *AFormat = receive.Format;
    if (AType) *AType = receive.Type;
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

  // The selection's data in a format, as its owner sent it.
  bool FetchSelection(Atom ASelection, Time ATime, const std::vector<Atom>& AOffered, uint16_t AFormat,
                      TFetched& AFetched, size_t ALimit = ReadLimit) {
    Oversized = false;
    AFetched.Target = TargetFor(AFormat, AOffered);
    return AFetched.Target && Convert(ASelection, AFetched.Target, ATime, AFetched.Data, nullptr, &AFetched.Type, ALimit);
  }

  // What an owner sent, as the block of a format.
  TBytes BlockOf(uint16_t AFormat, const TFetched& AFetched) {
    // An owner may answer TEXT as compound text: Xlib reads it into UTF-8.
    if (AFetched.Type == AtomOf("COMPOUND_TEXT"))
      return TargetToBlock(AFormat, "UTF8_STRING", CompoundTextToUTF8(AFetched.Data));
    return TargetToBlock(AFormat, NameOf(AFetched.Type ? AFetched.Type : AFetched.Target), AFetched.Data);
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
    Xdnd.reset();  // with a transfer of its drop under way
    BackendDragLeft();
  }
  TXdnd* DragOf(uint64_t ASerial) const { return Xdnd && Xdnd->Serial == ASerial ? Xdnd.get() : nullptr; }

  // ---- The drop: its data comes while the loop goes on ----
  // Each format the drag offers is read in turn from XdndSelection, the pass advancing the transfer
  // by its events (ServesDrop, AdvanceDrop) and ending it when the source lets the patience pass
  // (CheckPatience). Once the last format is in, a record hands the drop to its target and answers
  // the source. Meanwhile the loop serves the user's input, paints and timers as ever.

  void StartDrop(uint32_t AKeyState) {
    TXdnd& drop = *Xdnd;
    drop.Dropping = true;
    drop.DropKeys = AKeyState;
    for (const auto& [format, target] : FormatsOf(drop.Types)) drop.ToFetch.push_back(format);
    if (drop.Oversized) EndFetching();  // a read during the drag found it too large already
    else FetchNext();
  }
  // Asks for the next format not read yet; once none is left, queues the drop's delivery.
  void FetchNext() {
    TXdnd& drop = *Xdnd;
    while (!drop.ToFetch.empty()) {
      const uint16_t format = drop.ToFetch.front();
      drop.ToFetch.erase(drop.ToFetch.begin());
      const Atom target = TargetFor(format, drop.Types);
      if (drop.Fetched.contains(format) || !target) continue;
      drop.Fetching = format;
      drop.FetchTarget = target;
      drop.Receive = std::make_unique<TReceive>(*this, AtomOf("XdndSelection"), target, AtomOf("SKINEDITOR_DROP"),
                                                drop.DropTime ? drop.DropTime : CurrentTime, DropLimit);
      return;
    }
    EndFetching();
  }
  void EndFetching() {
    Xdnd->ToFetch.clear();
    QueueBackendEvent([this, serial = Xdnd->Serial] { DeliverDrop(serial); });
  }
  bool ServesDrop(const XEvent& AEvent) const { return Xdnd && Xdnd->Receive && Xdnd->Receive->Awaits(AEvent); }
  // In the pass: a step of the drop's transfer.
  void AdvanceDrop(const XEvent& AEvent) {
    Xdnd->Receive->Take(AEvent);
    if (Xdnd->Receive->Status != TReceive::TStatus::Waiting) FormatFetched();
  }
  void CheckPatience() {
    // What the server sent meanwhile is served first, by the next pass.
    if (!Xdnd || !Xdnd->Receive || XPending(Dpy) > 0) return;
    Xdnd->Receive->CheckPatience(TClock::now());
    if (Xdnd->Receive->Status != TReceive::TStatus::Waiting) FormatFetched();
  }
  void FormatFetched() {
    TXdnd& drop = *Xdnd;
    const std::unique_ptr<TReceive> receive = std::move(drop.Receive);
    switch (receive->Status) {
      case TReceive::TStatus::Done:
        drop.Fetched[drop.Fetching] = TFetched{drop.FetchTarget, receive->Type, std::move(receive->Data)};
        FetchNext();
        return;
      case TReceive::TStatus::Oversized:
        drop.Oversized = true;
        EndFetching();
        return;
      default:
        // A format the source refuses is not there; one it stopped sending ends the drop.
        if (receive->TimedOut) {
          drop.GaveUp = true;
          EndFetching();
        } else {
          FetchNext();
        }
        return;
    }
  }
  // A record: the data is in (or the drop failed), the target takes the drop and the source hears
  // the effect, also when the target raises.
  void DeliverDrop(uint64_t ASerial) {
    if (!DragOf(ASerial)) return;  // its source left or went meanwhile
    uint32_t effect = DROPEFFECT_NONE;
    const TScopeExit answer([&] { FinishDrop(ASerial, effect); });
    if (Xdnd->Oversized || Xdnd->GaveUp) {
      // Nothing of it reaches the target.
      if (Xdnd->Oversized)
        std::fprintf(stderr, "A drop was refused: its data is larger than the %zu MiB a drop may hold.\n", DropLimit >> 20);
      else
        std::fprintf(stderr, "A drop was given up: its source stopped sending its data.\n");
      BackendDragLeft();
      return;
    }
    effect = BackendDropped(Xdnd->Point, Xdnd->DropKeys, Xdnd->Allowed);
  }
  // Answers the drop's source and ends its drag, unless a loop the target ran ended it already.
  void FinishDrop(uint64_t ASerial, uint32_t AEffect) {
    const TXdnd* drop = DragOf(ASerial);
    if (!drop) return;
    if (drop->Oversized || drop->GaveUp) AEffect = DROPEFFECT_NONE;
    SendXdnd(drop->Source, "XdndFinished", AEffect != DROPEFFECT_NONE ? 1 : 0, static_cast<long>(ActionOfEffect(AEffect)),
             0, 0);
    EndXdnd();
  }
  // A new drag comes while one is over us: the old one ends, its source told that a drop under way
  // was not taken.
  void LeaveXdnd() {
    if (Xdnd->Dropping) FinishDrop(Xdnd->Serial, DROPEFFECT_NONE);
    else EndXdnd();
    BackendDragLeft();
  }

  void HandleXdnd(const XClientMessageEvent& AEvent);
  class TXdndData;
};

// Another client's drag data: what was read of it, converted when a target asks for it. Read during
// the drag, a format is converted from XdndSelection there and then; the drop reads every format
// first (above) and the target takes them from here.
class TX11Selections::TState::TXdndData final : public TForeignDragData {
 public:
  TXdndData(TX11Selections::TState& AState, uint64_t ASerial, std::vector<uint16_t> AFormats)
      : FState(AState), FSerial(ASerial), FFormats(std::move(AFormats)) {}
  std::vector<uint16_t> Formats() override { return FFormats; }
  bool Read(uint16_t AFormat, TBytes& ABlock) override {
    TXdnd* drag = FState.DragOf(FSerial);
    if (!drag || drag->Oversized) return false;
    auto fetched = drag->Fetched.find(AFormat);
    if (fetched == drag->Fetched.end()) {
      if (drag->Dropping) return false;  // the drop read what its source gives
      TFetched read;
      if (!FState.FetchSelection(FState.AtomOf("XdndSelection"), drag->DropTime ? drag->DropTime : CurrentTime,
                                 drag->Types, AFormat, read, DropLimit)) {
        // Too large: nothing of it reaches the target, and the drop as a whole is refused.
        if (FState.Oversized) drag->Oversized = true;
        return false;
      }
      fetched = drag->Fetched.emplace(AFormat, std::move(read)).first;
    }
    ABlock = FState.BlockOf(AFormat, fetched->second);
    return true;
  }

 private:
  TX11Selections::TState& FState;
  uint64_t FSerial;  // of its drag
  std::vector<uint16_t> FFormats;
};

void TX11Selections::TState::HandleXdnd(const XClientMessageEvent& AEvent) {
  const Atom type = AEvent.message_type;
  const Window source = static_cast<Window>(AEvent.data.l[0]);
  if (type == AtomOf("XdndEnter")) {
    const long version = (AEvent.data.l[1] >> 24) & 0xFF;
    if (version < 3) return;  // older sources' position messages carry no action
    if (Xdnd) LeaveXdnd();
    auto drag = std::make_unique<TXdnd>();
    drag->Serial = ++DragsSeen;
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
    std::vector<uint16_t> formats;
    for (const auto& [format, target] : FormatsOf(Xdnd->Types)) formats.push_back(format);
    BackendDragEntered(std::make_shared<TXdndData>(*this, Xdnd->Serial, std::move(formats)));
    return;
  }
  if (!Xdnd || source != Xdnd->Source) return;
  if (type == AtomOf("XdndPosition")) {
    if (Xdnd->Dropping) return;  // dropped already: nothing moves any more
    Xdnd->Point = TPoint(static_cast<int32_t>((AEvent.data.l[2] >> 16) & 0xFFFF), static_cast<int32_t>(AEvent.data.l[2] & 0xFFFF));
    Xdnd->Allowed = EffectOfAction(static_cast<Atom>(AEvent.data.l[4]));
    Xdnd->Effect = BackendDragMoved(Xdnd->Point, KeyState(), Xdnd->Allowed);
    // An empty rectangle: the source reports every move.
    SendXdnd(source, "XdndStatus", Xdnd->Effect != DROPEFFECT_NONE ? 3 : 2, 0, 0,
             static_cast<long>(ActionOfEffect(Xdnd->Effect)));
  } else if (type == AtomOf("XdndLeave")) {
    EndXdnd();  // with a transfer of its drop under way
    BackendDragLeft();
  } else if (type == AtomOf("XdndDrop")) {
    if (Xdnd->Dropping) return;
    Xdnd->DropTime = static_cast<Time>(AEvent.data.l[2]);
    if (Xdnd->Effect != DROPEFFECT_NONE) {
      StartDrop(KeyState());
      return;
    }
    const uint64_t serial = Xdnd->Serial;
    BackendDragLeft();
    FinishDrop(serial, DROPEFFECT_NONE);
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
  // A drop still arriving is not taken: its source need not wait for it.
  if (F->Xdnd && F->Xdnd->Dropping) F->FinishDrop(F->Xdnd->Serial, DROPEFFECT_NONE);
  // The program ends either way; a copy the manager could not take is reported, not swallowed.
  try {
    F->SaveToManager();
  } catch (...) {
    ReportTeardownError();
  }
  XDestroyWindow(F->Dpy, F->Own);
}

bool TX11Selections::HandleEvent(_XEvent& AEvent) {
  if (F->ServesDrop(AEvent)) {
    F->AdvanceDrop(AEvent);
    return true;
  }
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
  TState::TFetched fetched;
  if (!F->FetchSelection(clipboard, time, F->TargetsOffered(clipboard, time), AFormat, fetched)) return false;
  ABlock = F->BlockOf(AFormat, fetched);
  return true;
}

void TX11Selections::CheckPatience() { F->CheckPatience(); }

uint32_t TX11Selections::PatienceLeft() const {
  if (!F->Xdnd || !F->Xdnd->Receive) return INFINITE;
  const auto left = F->Xdnd->Receive->Deadline - TClock::now();
  // Rounded up: the pass that wakes then finds the time passed.
  return static_cast<uint32_t>(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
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
