#pragma once
// Another X client for the tests of the clipboard and drops, on its own connection: owns selections
// and answers them (large data in pieces of 64 KiB), converts them, and drags as an XDND source.
// Used from one thread at a time. Include it after the program's headers: it brings Xlib's.

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/System/Types.h"
#include "Platform/Windows/X11/XlibWrapper.h"

class TPeer {
 public:
  TPeer() : FDpy(XOpenDisplay(nullptr)) {
    FWindow = XCreateSimpleWindow(FDpy, DefaultRootWindow(FDpy), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(FDpy, FWindow, PropertyChangeMask);
    XSync(FDpy, Xlib::FalseValue);
  }
  ~TPeer() {
    if (!FDpy) return;  // vanished
    XDestroyWindow(FDpy, FWindow);
    XCloseDisplay(FDpy);
  }
  Display* Dpy() const { return FDpy; }
  Window XWindow() const { return FWindow; }
  Atom AtomOf(const char* AName) { return XInternAtom(FDpy, AName, Xlib::FalseValue); }
  std::string NameOf(Atom AAtom) {
    char* name = XGetAtomName(FDpy, AAtom);
    std::string text = name ? name : "";
    if (name) XFree(name);
    return text;
  }

  // The next event APredicate takes (others are dropped); false after 60 s.
  bool Next(const std::function<bool(const XEvent&)>& APredicate, XEvent& AEvent) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    XFlush(FDpy);
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(FDpy) > 0) {
        XNextEvent(FDpy, &AEvent);
        if (Serve(AEvent)) continue;
        if (APredicate(AEvent)) return true;
      }
      SendDuePiece();
      pollfd entry{ConnectionNumber(FDpy), POLLIN, 0};
      ::poll(&entry, 1, 50);
    }
    return false;
  }

  // Takes the selection with these targets' data; requests are answered from Next and Serve.
  void Own(const char* ASelection, std::map<std::string, TBytes> AData) {
    FOwned = std::move(AData);
    XSetSelectionOwner(FDpy, AtomOf(ASelection), FWindow, CurrentTime);
    XSync(FDpy, Xlib::FalseValue);
  }
  // Serves requests until ADone answers true (or 60 s).
  bool ServeUntil(const std::function<bool()>& ADone) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ADone()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      XFlush(FDpy);
      while (XPending(FDpy) > 0) {
        XEvent event;
        XNextEvent(FDpy, &event);
        Serve(event);
      }
      SendDuePiece();
      pollfd entry{ConnectionNumber(FDpy), POLLIN, 0};
      ::poll(&entry, 1, 20);
    }
    return true;
  }

  // Converts the selection to the target, reading a transfer in pieces; false when refused.
  bool Convert(const char* ASelection, const char* ATarget, TBytes& AData, std::string* AType = nullptr) {
    const Atom property = AtomOf("PEER_DATA");
    XConvertSelection(FDpy, AtomOf(ASelection), AtomOf(ATarget), property, FWindow, CurrentTime);
    XEvent event;
    if (!Next([&](const XEvent& AEvent) { return AEvent.type == SelectionNotify; }, event)) return false;
    if (event.xselection.property == Xlib::NoneValue) return false;
    Atom type = 0;
    if (!Take(property, AData, type)) return false;
    if (AType) *AType = NameOf(type);
    if (type != AtomOf("INCR")) return true;
    AData.clear();
    for (;;) {
      if (!Next([&](const XEvent& AEvent) {
            return AEvent.type == PropertyNotify && AEvent.xproperty.atom == property &&
                   AEvent.xproperty.state == PropertyNewValue;
          },
                event))
        return false;
      TBytes piece;
      if (!Take(property, piece, type)) return false;
      if (type == Xlib::NoneValue) continue;  // a notice of a piece already taken
      if (piece.empty()) return true;
      AData.insert(AData.end(), piece.begin(), piece.end());
      ++Pieces;
    }
  }

  int32_t Pieces = 0;  // of the transfers in pieces, received and sent
  // A slow owner: each piece of a transfer in pieces goes only once Gate (when set) lets it, asked
  // with the pieces sent so far; Holding tells another thread that a piece waits for it.
  std::function<bool(int32_t ASent)> Gate;
  std::atomic<bool> Holding{false};
  std::vector<Time> RequestTimes;  // of the requests served as owner, in order

  // The window that takes drops at a screen point: the first one down the tree there that is
  // XdndAware (0: none).
  Window DropWindowAt(const TPoint& APoint) {
    Window window = DefaultRootWindow(FDpy);
    for (int depth = 0; depth < 32 && window; ++depth) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(FDpy, window, AtomOf("XdndAware"), 0, 1, Xlib::FalseValue, XA_ATOM, &type, &format, &count,
                         &after, &data);
      if (data) XFree(data);
      if (count == 1) return window;
      Window child = 0;
      int x = 0, y = 0;
      XTranslateCoordinates(FDpy, DefaultRootWindow(FDpy), window, APoint.X, APoint.Y, &x, &y, &child);
      window = child;
    }
    return 0;
  }

  // A drag of ATypes (the first one's data is APayload) to a screen point, dropped there.
  struct TDrop {
    bool Accepted = false;  // the status answer to the position
    bool Answered = false;  // XdndFinished came
    bool Finished = false;  // the target took the drop
    std::string Action;     // of the finish
  };
  TDrop DragAndDrop(const TPoint& APoint, const std::vector<std::string>& ATypes, const std::string& APayload) {
    const bool accepted = DragEnter(APoint, ATypes, APayload);
    if (!FDragTarget) return {};
    TDrop result = DragDrop();
    result.Accepted = accepted;
    return result;
  }

  // The same step by step. DragEnter enters the window that takes drops at the point (false when
  // there is none) and moves there; DragMove moves within it; each answers whether the target
  // would take the drop there.
  bool DragEnter(const TPoint& APoint, const std::vector<std::string>& ATypes, const std::string& APayload) {
    FDragTarget = DropWindowAt(APoint);
    if (!FDragTarget) return false;
    Own("XdndSelection", {{ATypes.front(), TBytes(APayload.begin(), APayload.end())}});
    std::vector<Atom> types;
    for (const std::string& name : ATypes) types.push_back(AtomOf(name.c_str()));
    // More than three types go as the source's list.
    const bool list = types.size() > 3;
    if (list)
      XChangeProperty(FDpy, FWindow, AtomOf("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(types.data()), static_cast<int>(types.size()));
    const auto type = [&](size_t AIndex) { return !list && AIndex < types.size() ? static_cast<long>(types[AIndex]) : 0; };
    SendXdnd("XdndEnter", (5L << 24) | (list ? 1 : 0), type(0), type(1), type(2));
    return DragMove(APoint);
  }
  bool DragMove(const TPoint& APoint) {
    SendXdnd("XdndPosition", 0, (static_cast<long>(APoint.X) << 16) | APoint.Y, CurrentTime,
             static_cast<long>(AtomOf("XdndActionCopy")));
    XEvent event;
    return XdndReply("XdndStatus", event) && (event.xclient.data.l[1] & 1) != 0;
  }
  // Drops where the drag last moved (Accepted tells nothing here).
  TDrop DragDrop() {
    TDrop result;
    SendDrop();
    XEvent event;
    if (XdndReply("XdndFinished", event)) {
      result.Answered = true;
      result.Finished = (event.xclient.data.l[1] & 1) != 0;
      if (event.xclient.data.l[2]) result.Action = NameOf(static_cast<Atom>(event.xclient.data.l[2]));
    }
    FDragTarget = 0;
    return result;
  }
  // Only drops, where the drag last moved: the data's requests are served by ServeUntil or Next.
  void SendDrop() { SendXdnd("XdndDrop", 0, CurrentTime, 0, 0); }
  // Ends the connection at once, as a program that dies: the server destroys its window, and no
  // XdndLeave goes out. Nothing of the peer may be used afterwards.
  void Vanish() {
    XCloseDisplay(FDpy);
    FDpy = nullptr;
  }

  // Converts to several targets at once (MULTIPLE): each target's bytes by its place, empty for a
  // target the owner refused. False when the whole request was refused.
  bool ConvertMultiple(const char* ASelection, const std::vector<std::string>& ATargets, std::vector<TBytes>& AData) {
    std::vector<Atom> pairs;
    for (size_t i = 0; i < ATargets.size(); ++i) {
      pairs.push_back(AtomOf(ATargets[i].c_str()));
      pairs.push_back(AtomOf(("PEER_MULTIPLE_" + std::to_string(i)).c_str()));
    }
    const Atom property = AtomOf("PEER_PAIRS");
    XChangeProperty(FDpy, FWindow, property, AtomOf("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
    XConvertSelection(FDpy, AtomOf(ASelection), AtomOf("MULTIPLE"), property, FWindow, CurrentTime);
    XEvent event;
    if (!Next([&](const XEvent& AEvent) { return AEvent.type == SelectionNotify; }, event)) return false;
    if (event.xselection.property == Xlib::NoneValue) return false;
    TBytes answer;
    Atom type = 0;
    Take(property, answer, type);
    AData.assign(ATargets.size(), TBytes());
    for (size_t i = 0; i < ATargets.size() && (2 * i + 1) * sizeof(long) < answer.size(); ++i) {
      long served = 0;
      std::memcpy(&served, answer.data() + (2 * i + 1) * sizeof(long), sizeof(long));
      if (served) Take(static_cast<Atom>(served), AData[i], type);
    }
    return true;
  }

 private:
  void SendXdnd(const char* AType, long A1, long A2, long A3, long A4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = FDragTarget;
    event.xclient.message_type = AtomOf(AType);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(FWindow);
    event.xclient.data.l[1] = A1;
    event.xclient.data.l[2] = A2;
    event.xclient.data.l[3] = A3;
    event.xclient.data.l[4] = A4;
    XSendEvent(FDpy, FDragTarget, Xlib::FalseValue, NoEventMask, &event);
    XFlush(FDpy);
  }
  bool XdndReply(const char* AType, XEvent& AEvent) {
    return Next([&](const XEvent& AAnswer) {
      return AAnswer.type == ClientMessage && AAnswer.xclient.message_type == AtomOf(AType);
    }, AEvent);
  }

  bool Take(Atom AProperty, TBytes& AData, Atom& AType) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(FDpy, FWindow, AProperty, 0, 1 << 24, Xlib::TrueValue, AnyPropertyType, &AType, &format,
                           &count, &after, &data) != Xlib::SuccessValue)
      return false;
    const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
    AData.assign(data, data + count * unit);
    if (data) XFree(data);
    XFlush(FDpy);
    return true;
  }

  // The owner's side: a request answered, or the next piece of a transfer.
  bool Serve(const XEvent& AEvent) {
    // A selection owned with no data leaves its requests to the test.
    if (AEvent.type == SelectionRequest && !FOwned.empty()) {
      const XSelectionRequestEvent& request = AEvent.xselectionrequest;
      RequestTimes.push_back(request.time);
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      reply.xselection.property = Xlib::NoneValue;
      const std::string target = NameOf(request.target);
      if (target == "TARGETS") {
        std::vector<Atom> atoms;
        for (const auto& [name, bytes] : FOwned) atoms.push_back(AtomOf(name.c_str()));
        XChangeProperty(FDpy, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        reply.xselection.property = request.property;
      } else if (const auto found = FOwned.find(target); found != FOwned.end()) {
        const TBytes& bytes = found->second;
        if (bytes.size() > PieceSize) {
          XSelectInput(FDpy, request.requestor, PropertyChangeMask);
          const long size = static_cast<long>(bytes.size());
          XChangeProperty(FDpy, request.requestor, request.property, AtomOf("INCR"), 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(&size), 1);
          FSending = {request.requestor, request.property, request.target, &bytes, 0, false, false};
        } else {
          XChangeProperty(FDpy, request.requestor, request.property, request.target, 8, PropModeReplace, bytes.data(),
                          static_cast<int>(bytes.size()));
        }
        reply.xselection.property = request.property;
      }
      XSendEvent(FDpy, request.requestor, Xlib::FalseValue, NoEventMask, &reply);
      XFlush(FDpy);
      return true;
    }
    if (AEvent.type == PropertyNotify && FSending.Data && AEvent.xproperty.window == FSending.Requestor &&
        AEvent.xproperty.atom == FSending.Property && AEvent.xproperty.state == PropertyDelete) {
      if (FSending.Ended) {
        FSending = {};
        return true;
      }
      FSending.Due = true;
      SendDuePiece();
      return true;
    }
    return false;
  }

  // The piece the requestor asked for by deleting the last one, when the gate lets it go.
  void SendDuePiece() {
    if (!FSending.Data || !FSending.Due) return;
    if (Gate && !Gate(Pieces)) {
      Holding = true;
      return;
    }
    Holding = false;
    FSending.Due = false;
    const size_t piece = std::min(PieceSize, FSending.Data->size() - FSending.Sent);
    XChangeProperty(FDpy, FSending.Requestor, FSending.Property, FSending.Type, 8, PropModeReplace,
                    FSending.Data->data() + FSending.Sent, static_cast<int>(piece));
    FSending.Sent += piece;
    FSending.Ended = piece == 0;
    if (piece) ++Pieces;
    XFlush(FDpy);
  }

  static constexpr size_t PieceSize = 64 * 1024;
  Display* FDpy;
  Window FWindow = 0;
  Window FDragTarget = 0;  // of the drag under way
  std::map<std::string, TBytes> FOwned;
  struct {
    Window Requestor = 0;
    Atom Property = 0;
    Atom Type = 0;
    const TBytes* Data = nullptr;
    size_t Sent = 0;
    bool Ended = false;
    bool Due = false;  // the requestor took the last piece: the next may go
  } FSending;
};

// Another client owning ASelection with AData and answering its requests on a thread of its own
// until Stop or until it goes, so that an assertion failing in between ends the thread too.
class TServedSelection {
 public:
  TServedSelection(const char* ASelection, std::map<std::string, TBytes> AData) {
    FPeer.Own(ASelection, std::move(AData));
    FServing = std::thread([this] { FPeer.ServeUntil([this] { return FStop.load(); }); });
  }
  ~TServedSelection() { Stop(); }
  TServedSelection(const TServedSelection&) = delete;
  TServedSelection& operator=(const TServedSelection&) = delete;

  // Stops answering; the selection stays the client's until it goes.
  void Stop() {
    if (!FServing.joinable()) return;
    FStop = true;
    FServing.join();
  }
  // What the client saw; read once stopped.
  const TPeer& Peer() const { return FPeer; }

 private:
  TPeer FPeer;
  std::atomic<bool> FStop{false};
  std::thread FServing;
};

// What another client reads of ASelection as ATarget while this program serves the request through
// APumpUntil (a fixture's loop pump, bounded by its own cap); nullopt when the wait ran out.
template <typename TPumpUntil>
std::optional<TBytes> ConvertAsAnotherClient(const char* ASelection, const char* ATarget, TPumpUntil&& APumpUntil) {
  TBytes read;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    TPeer client;
    client.Convert(ASelection, ATarget, read);
    done = true;
  });
  const bool served = APumpUntil([&] { return done.load(); });
  reader.join();
  if (!served) return std::nullopt;
  return read;
}
