#pragma once
// A private session bus for a test (a dbus-daemon of its own, with no services to start, so a name
// nobody owns answers at once), and stand-ins for the desktop portal on it: the settings portal
// answers the colour-scheme preference it is given and tells of a change as the portal does; the
// file chooser records each OpenFile and SaveFile call and answers it with the Response it is given.

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Support/TempFolder.h"

// POSIX leaves declaring environ to the program. It is passed to the daemon so that it runs with
// the test's environment.
extern char** environ;

class TPrivateSessionBus {
 public:
  // With AStartsServices, the bus starts the desktop's installed session services when their names
  // are asked for (as dbus-run-session's bus does), with the environment of the test's process.
  explicit TPrivateSessionBus(bool AStartsServices = false) {
    // With unix:dir= the daemon picks the socket's name inside the folder itself, so the address
    // cannot be known beforehand and has to be read back from its output.
    const std::string config = (FFolder.Path() / "bus.conf").string();
    // The stream is a temporary that closes at the end of this statement, so the whole file is
    // written before the daemon is spawned to read it.
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << FFolder.Path().string()
                          << "</listen><auth>EXTERNAL</auth>"
                          << (AStartsServices ? "<standard_session_servicedirs/>" : "") << "<policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>";
    // Both ends close on exec. The daemon keeps only the copy made as its descriptor 1, since dup2
    // does not carry the flag over. If the pipe fails, FPid stays 0 and the address stays empty.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string configArg = "--config-file=" + config;
    // With --nofork the daemon stays the very process that was spawned, so FPid is the one to
    // signal and wait for.
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(configArg.c_str()),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
    // posix_spawnp returns an error number rather than -1 and may leave the pid unspecified on
    // failure, hence the explicit 0.
    if (posix_spawnp(&FPid, "dbus-daemon", &actions, nullptr, argv, environ) != 0) FPid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The address is its first line; a daemon that says nothing within the patience is none.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char c = 0;
    // Each poll waits 100 ms at most, so a silent daemon still has the deadline checked about ten
    // times a second. Reading byte by byte stops exactly at the newline. A read of 0 bytes means
    // the daemon has gone, which shows only because the parent closed its own write end above.
    while (FPid && std::chrono::steady_clock::now() < deadline) {
      pollfd entry{out[0], POLLIN, 0};
      if (::poll(&entry, 1, 100) <= 0) continue;
      if (::read(out[0], &c, 1) != 1 || c == '\n') break;
      FAddress.push_back(c);
    }
    ::close(out[0]);
  }
  // The wait reaps the child and also keeps FFolder, destroyed after this body, in place until the
  // daemon has stopped using it.
  ~TPrivateSessionBus() {
    if (!FPid) return;
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
  // A copy would signal and reap the same process a second time.
  TPrivateSessionBus(const TPrivateSessionBus&) = delete;
  TPrivateSessionBus& operator=(const TPrivateSessionBus&) = delete;

  // Empty when the daemon could not be started.
  const std::string& Address() const noexcept { return FAddress; }

 private:
  TTempFolder FFolder;
  // 0 means that no daemon was started. The destructor has to check it, because kill with pid 0
  // signals the caller's whole process group.
  pid_t FPid = 0;
  std::string FAddress;
};

class TStandInPortal {
 public:
  // Serves on its own thread and connection; Ready() tells whether it owns the portal's name.
  TStandInPortal(const std::string& AAddress, uint32_t AScheme) : FScheme(AScheme) {
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other users of the same address in this process, so
    // the destructor may close it without cutting off the client under test. It does not greet the
    // bus by itself, so it must be registered before it can ask for a name. Without queueing, a
    // name already taken gives a different reply and FReady stays false.
    FConnection = dbus_connection_open_private(AAddress.c_str(), &error);
    if (FConnection && dbus_bus_register(FConnection, &error) &&
        dbus_bus_request_name(FConnection, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      dbus_connection_add_filter(FConnection, &Answer, this, nullptr);
      FReady = true;
      FThread = std::thread([this] {
        // The 20 ms limit is how long an idle worker takes to notice FStop. The call returns false
        // once the connection is lost, which ends the thread as well.
        while (!FStop && dbus_connection_read_write_dispatch(FConnection, 20)) {
        }
      });
    }
    dbus_error_free(&error);
  }
  // The worker must be joined before the connection is closed and released, since it uses it until
  // its loop ends. libdbus requires a private connection to be closed before its last reference
  // goes.
  ~TStandInPortal() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FConnection) {
      dbus_connection_close(FConnection);
      dbus_connection_unref(FConnection);
    }
  }
  TStandInPortal(const TStandInPortal&) = delete;
  TStandInPortal& operator=(const TStandInPortal&) = delete;

  bool Ready() const noexcept { return FReady; }
  // The desktop switches: the answer changes, and the portal tells of it.
  void Switch(uint32_t AScheme) {
    FScheme = AScheme;
    DBusMessage* signal =
        dbus_message_new_signal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
    const char* space = "org.freedesktop.appearance";
    const char* key = "color-scheme";
    DBusMessageIter iter, variant;
    dbus_message_iter_init_append(signal, &iter);
    dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &space);
    dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "u", &variant);
    // libdbus copies the value from a plain uint32_t address, so it cannot be given the atomic
    // itself.
    const uint32_t value = AScheme;
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &value);
    dbus_message_iter_close_container(&iter, &variant);
    dbus_connection_send(FConnection, signal, nullptr);
    dbus_connection_flush(FConnection);
    dbus_message_unref(signal);
  }

 private:
  // Runs on the worker thread for each message dispatched. For a method call left unhandled,
  // libdbus itself replies with an unknown-method error, so the caller does not have to wait for
  // its timeout.
  static DBusHandlerResult Answer(DBusConnection* AConnection, DBusMessage* AMessage, void* AData) {
    auto* self = static_cast<TStandInPortal*>(AData);
    if (!dbus_message_is_method_call(AMessage, "org.freedesktop.portal.Settings", "ReadOne"))
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* space = nullptr;
    const char* key = nullptr;
    DBusMessage* reply = nullptr;
    // Arguments of other types make dbus_message_get_args fail, and the strings are compared only
    // after it succeeds. Both failures end in the NotFound reply, as does a key such as
    // "contrast".
    if (dbus_message_get_args(AMessage, nullptr, DBUS_TYPE_STRING, &space, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID) &&
        std::string_view(space) == "org.freedesktop.appearance" && std::string_view(key) == "color-scheme") {
      reply = dbus_message_new_method_return(AMessage);
      DBusMessageIter iter, variant;
      dbus_message_iter_init_append(reply, &iter);
      dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "u", &variant);
      const uint32_t value = self->FScheme;
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &value);
      dbus_message_iter_close_container(&iter, &variant);
    } else {
      reply = dbus_message_new_error(AMessage, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
    }
    dbus_connection_send(AConnection, reply, nullptr);
    // Sending takes a reference of its own, so the one from creating the reply is dropped here.
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusConnection* FConnection = nullptr;
  std::atomic<uint32_t> FScheme;
  std::atomic<bool> FStop = false;
  bool FReady = false;
  std::thread FThread;
};

// Portal file dialogs answer in two steps, and so does this: Serve replies with a request path and
// notes it as pending, then the worker's loop sends the Response signal from that path. FLock
// guards the calls, the response and the pending request, which the test and the worker share.
class TStandInFileChooser {
 public:
  // What the portal was asked: the method, the owner window, the title and the options, each value
  // as text ("true", "skin.tvsk", a byte string without its NUL, "[(Skin Projects,[(0,*.tvsk)])]").
  struct TCall {
    std::string Method;
    std::string Parent;
    std::string Title;
    std::map<std::string, std::string> Options;
  };
  // What the next Response says: its code (0 chosen, 1 cancelled), the URIs and the filter chosen.
  struct TResponse {
    uint32_t Code = 0;
    std::vector<std::string> Uris;
    std::string Filter;
  };

  explicit TStandInFileChooser(const std::string& AAddress) {
    DBusError error;
    dbus_error_init(&error);
    FConnection = dbus_connection_open_private(AAddress.c_str(), &error);
    if (FConnection && dbus_bus_register(FConnection, &error) &&
        dbus_bus_request_name(FConnection, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      dbus_connection_add_filter(FConnection, &Serve, this, nullptr);
      FReady = true;
      FThread = std::thread([this] {
        while (!FStop) {
          {
            // The lock must be let go before dispatching: Serve runs inside the dispatch and takes
            // FLock itself, and std::mutex is not recursive.
            std::lock_guard guard(FLock);
            if (FRespond && !FPendingPath.empty()) SendResponse();
          }
          if (!dbus_connection_read_write_dispatch(FConnection, 20)) break;
        }
      });
    }
    dbus_error_free(&error);
  }
  ~TStandInFileChooser() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FConnection) {
      dbus_connection_close(FConnection);
      dbus_connection_unref(FConnection);
    }
  }
  TStandInFileChooser(const TStandInFileChooser&) = delete;
  TStandInFileChooser& operator=(const TStandInFileChooser&) = delete;

  bool Ready() const noexcept { return FReady; }
  // The next call is answered with AResponse: at once, or, with AHold, when Release is called.
  void Answer(TResponse AResponse, bool AHold = false) {
    // The response stays set after use, so later calls get it too until Answer is called again.
    // Without any Answer, a call gets code 0 with no URIs.
    std::lock_guard guard(FLock);
    FResponse = std::move(AResponse);
    FRespond = !AHold;
  }
  // The worker sends the held response on its next round. FRespond stays true, so calls after that
  // are answered at once until the next Answer that holds.
  void Release() {
    std::lock_guard guard(FLock);
    FRespond = true;
  }
  // Returns a copy, since the worker may append meanwhile. Once a client has its Response, its
  // call is in here, because Serve records the call before the loop can send the signal.
  std::vector<TCall> Calls() {
    std::lock_guard guard(FLock);
    return FCalls;
  }

 private:
  // Turns the value under the iterator into text, recursing into containers. A variant leaves no
  // trace of its own: a variant holding 5 gives "5". Types not listed here give "?".
  static std::string Text(DBusMessageIter* AIter) {
    const int type = dbus_message_iter_get_arg_type(AIter);
    DBusMessageIter inner;
    std::string text;
    switch (type) {
      case DBUS_TYPE_STRING:
      case DBUS_TYPE_OBJECT_PATH: {
        const char* value = nullptr;
        dbus_message_iter_get_basic(AIter, &value);
        return value;
      }
      case DBUS_TYPE_BOOLEAN: {
        // libdbus writes a four-byte dbus_bool_t here, so a plain bool would be overrun.
        dbus_bool_t value = FALSE;
        dbus_message_iter_get_basic(AIter, &value);
        return value ? "true" : "false";
      }
      case DBUS_TYPE_UINT32: {
        uint32_t value = 0;
        dbus_message_iter_get_basic(AIter, &value);
        return std::to_string(value);
      }
      case DBUS_TYPE_VARIANT:
        dbus_message_iter_recurse(AIter, &inner);
        return Text(&inner);
      case DBUS_TYPE_ARRAY:
        dbus_message_iter_recurse(AIter, &inner);
        // The declared element type is checked rather than the first element, so an empty byte
        // array gives an empty text and not "[]".
        if (dbus_message_iter_get_element_type(AIter) == DBUS_TYPE_BYTE) {
          for (; dbus_message_iter_get_arg_type(&inner) == DBUS_TYPE_BYTE; dbus_message_iter_next(&inner)) {
            unsigned char c = 0;
            dbus_message_iter_get_basic(&inner, &c);
            if (c) text.push_back(static_cast<char>(c));
          }
          return text;
        }
        return "[" + Items(&inner) + "]";
      case DBUS_TYPE_STRUCT:
        dbus_message_iter_recurse(AIter, &inner);
        return "(" + Items(&inner) + ")";
      default: return "?";
    }
  }
  // Joins the texts from the iterator's place to the end of its container: a struct of 0 and
  // "*.tvsk" gives "0,*.tvsk", which Text puts in parentheses.
  static std::string Items(DBusMessageIter* AIter) {
    std::string text;
    for (; dbus_message_iter_get_arg_type(AIter) != DBUS_TYPE_INVALID; dbus_message_iter_next(AIter))
      text += (text.empty() ? "" : ",") + Text(AIter);
    return text;
  }

  static DBusHandlerResult Serve(DBusConnection* AConnection, DBusMessage* AMessage, void* AData) {
    auto* self = static_cast<TStandInFileChooser*>(AData);
    const bool open = dbus_message_is_method_call(AMessage, "org.freedesktop.portal.FileChooser", "OpenFile");
    if (!open && !dbus_message_is_method_call(AMessage, "org.freedesktop.portal.FileChooser", "SaveFile"))
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    TCall call;
    call.Method = open ? "OpenFile" : "SaveFile";
    DBusMessageIter iter, options, entry;
    dbus_message_iter_init(AMessage, &iter);
    call.Parent = Text(&iter);
    dbus_message_iter_next(&iter);
    call.Title = Text(&iter);
    dbus_message_iter_next(&iter);
    dbus_message_iter_recurse(&iter, &options);
    // The third argument is a dictionary, which D-Bus carries as an array of key and value
    // entries. An empty one has no entry to start with, so no options are recorded.
    for (; dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&options)) {
      dbus_message_iter_recurse(&options, &entry);
      const std::string key = Text(&entry);
      dbus_message_iter_next(&entry);
      call.Options[key] = Text(&entry);
    }
    // The request object's path, as the portal makes it from the caller's name and token.
    std::string sender = dbus_message_get_sender(AMessage);
    // A unique name such as ":1.42" becomes "1_42", as neither colon nor dot may stand in an
    // object path. With the token "t1" the path ends in "/1_42/t1".
    sender.erase(0, 1);
    for (char& c : sender)
      if (c == '.') c = '_';
    const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + call.Options["handle_token"];
    DBusMessage* reply = dbus_message_new_method_return(AMessage);
    const char* handle = path.c_str();
    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID);
    dbus_connection_send(AConnection, reply, nullptr);
    dbus_message_unref(reply);
    // The reply is queued before the path becomes pending, and both messages leave on one
    // connection, so the client gets the reply before the Response. Only one request can be
    // pending: a further call replaces the path and the destination.
    std::lock_guard guard(self->FLock);
    self->FCalls.push_back(std::move(call));
    self->FPendingPath = path;
    self->FPendingDestination = dbus_message_get_sender(AMessage);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  // Under FLock.
  void SendResponse() {
    DBusMessage* signal =
        dbus_message_new_signal(FPendingPath.c_str(), "org.freedesktop.portal.Request", "Response");
    dbus_message_set_destination(signal, FPendingDestination.c_str());
    DBusMessageIter iter, results, entry, variant, list, filter, patterns;
    dbus_message_iter_init_append(signal, &iter);
    dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &FResponse.Code);
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &results);
    // Both lambdas share entry and variant, so each result must be closed before the next is
    // opened. A dictionary entry takes no signature, while a variant must be told what it holds.
    const auto open = [&](const char* AKey, const char* ASignature) {
      dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &AKey);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, ASignature, &variant);
    };
    const auto close = [&] {
      dbus_message_iter_close_container(&entry, &variant);
      dbus_message_iter_close_container(&results, &entry);
    };
    if (!FResponse.Uris.empty()) {
      open("uris", "as");
      dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &list);
      for (const std::string& uri : FResponse.Uris) {
        const char* text = uri.c_str();
        dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &text);
      }
      dbus_message_iter_close_container(&variant, &list);
      close();
    }
    if (!FResponse.Filter.empty()) {
      open("current_filter", "(sa(us))");
      dbus_message_iter_open_container(&variant, DBUS_TYPE_STRUCT, nullptr, &filter);
      const char* name = FResponse.Filter.c_str();
      dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &name);
      // The chosen filter goes back with its name and no patterns. Even an empty array needs its
      // element signature for the message to match "(sa(us))".
      dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
      dbus_message_iter_close_container(&filter, &patterns);
      dbus_message_iter_close_container(&variant, &filter);
      close();
    }
    dbus_message_iter_close_container(&iter, &results);
    dbus_connection_send(FConnection, signal, nullptr);
    dbus_connection_flush(FConnection);
    dbus_message_unref(signal);
    // An empty path means nothing is pending. Without this the loop would send the same Response
    // again on each round.
    FPendingPath.clear();
  }

  DBusConnection* FConnection = nullptr;
  std::mutex FLock;
  std::vector<TCall> FCalls;
  TResponse FResponse;
  bool FRespond = true;
  std::string FPendingPath;
  std::string FPendingDestination;
  std::atomic<bool> FStop = false;
  bool FReady = false;
  std::thread FThread;
};
