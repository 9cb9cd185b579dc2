/*
 * Gives a test a message bus of its own and a fake settings portal on it. The bus object writes a
 * configuration, spawns dbus-daemon and reads the printed address from a pipe; the portal object
 * takes that address, connects, claims the portal's name and answers ReadOne calls from a dispatch
 * thread. The test's thread changes the colour scheme while the dispatch thread reads it, so the
 * scheme and the stop flag are atomic. Create the bus first and let it outlive the portal, whose
 * connection runs through it.
 */
#pragma once
// A private session bus for a test (a dbus-daemon of its own, with no services to start, so a name
// nobody owns answers at once), and a stand-in for the desktop's settings portal on it: it answers
// the colour-scheme preference it is given and tells of a change as the portal does.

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
#include <string>
#include <string_view>
#include <thread>

#include "Support/TempFolder.h"

extern char** environ;

class TPrivateSessionBus {
 public:
  TPrivateSessionBus() {
    const std::string config = (FFolder.Path() / "bus.conf").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the daemon is spawned to read it.
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << FFolder.Path().string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>";
    int out[2];
    // Leaving here keeps FPid at 0 and the address empty, so the destructor has nothing to stop.
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends close on exec, but the copy made on descriptor 1 does not, so the daemon
    // holds the pipe only as its standard output. Once the parent closes its own write end, a
    // daemon that exits shows up as end of file.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string configArg = "--config-file=" + config;
    // With --nofork the daemon stays the process whose id is kept, so the destructor's kill and
    // waitpid reach it. The address goes to descriptor 1, the pipe.
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(configArg.c_str()),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
    // The id is unspecified after a failed spawn; 0 is what the loop below and the destructor take
    // as no daemon.
    if (posix_spawnp(&FPid, "dbus-daemon", &actions, nullptr, argv, environ) != 0) FPid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The address is its first line; a daemon that says nothing within the patience is none.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char c = 0;
    while (FPid && std::chrono::steady_clock::now() < deadline) {
      pollfd entry{out[0], POLLIN, 0};
      // The short poll brings the loop back to its deadline check; a bare read could block for
      // good.
      if (::poll(&entry, 1, 100) <= 0) continue;
      if (::read(out[0], &c, 1) != 1 || c == '\n') break;
      FAddress.push_back(c);
    }
    ::close(out[0]);
  }
  ~TPrivateSessionBus() {
    // Process id 0 would make kill signal the test's whole process group.
    if (!FPid) return;
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
  TPrivateSessionBus(const TPrivateSessionBus&) = delete;
  TPrivateSessionBus& operator=(const TPrivateSessionBus&) = delete;

  // Empty when the daemon could not be started.
  const std::string& Address() const noexcept { return FAddress; }

 private:
  TTempFolder FFolder;
  pid_t FPid = 0;
  std::string FAddress;
};

class TStandInPortal {
 public:
  // Serves on its own thread and connection; Ready() tells whether it owns the portal's name.
  TStandInPortal(const std::string& AAddress, uint32_t AScheme) : FScheme(AScheme) {
    DBusError error;
    dbus_error_init(&error);
    // A private connection is shared with nobody, and libdbus lets only such a connection be
    // closed explicitly.
    FConnection = dbus_connection_open_private(AAddress.c_str(), &error);
    if (FConnection && dbus_bus_register(FConnection, &error) &&
        dbus_bus_request_name(FConnection, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      // Installed before the thread starts, so no call is dispatched without it.
      dbus_connection_add_filter(FConnection, &Answer, this, nullptr);
      FReady = true;
      FThread = std::thread([this] {
        // The 20 ms timeout bounds how long the destructor waits for the join; a lost connection
        // ends the loop too.
        while (!FStop && dbus_connection_read_write_dispatch(FConnection, 20)) {
        }
      });
    }
    dbus_error_free(&error);
  }
  ~TStandInPortal() {
    // Stop and join come before the close, because the thread still uses the connection until it
    // ends.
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
    // Stored before the signal goes out, so a client that answers the signal with ReadOne already
    // gets the new value.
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
    const uint32_t value = AScheme;
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &value);
    dbus_message_iter_close_container(&iter, &variant);
    dbus_connection_send(FConnection, signal, nullptr);
    // Sending only queues the message; the flush writes it out before Switch returns.
    dbus_connection_flush(FConnection);
    dbus_message_unref(signal);
  }

 private:
  static DBusHandlerResult Answer(DBusConnection* AConnection, DBusMessage* AMessage, void* AData) {
    auto* self = static_cast<TStandInPortal*>(AData);
    if (!dbus_message_is_method_call(AMessage, "org.freedesktop.portal.Settings", "ReadOne"))
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* space = nullptr;
    const char* key = nullptr;
    DBusMessage* reply = nullptr;
    // A call with other argument types fails here first, so the string views are never built from
    // null. Both strings belong to the message and must not be freed.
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
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusConnection* FConnection = nullptr;
  std::atomic<uint32_t> FScheme;
  std::atomic<bool> FStop = false;
  bool FReady = false;
  std::thread FThread;
};
