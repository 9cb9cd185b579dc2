#include "Platform/Windows/DesktopSettings.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Windows/Backend.h"
#include "Platform/Windows/DesktopPortal.h"
#include "Platform/Windows/WindowLayer.h"

namespace {
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
// The question waits on the main thread: a portal that does not answer soon is taken as absent.
constexpr int kPortalTimeout = 1000;

// The connection to the session bus while the portal is asked through it (main thread only).
struct TPortalConnection {
  DBusConnection* Connection = nullptr;
  bool ChangeHeard = false;
};

TPortalConnection& Portal() {
  static TPortalConnection portal;
  return portal;
}

void Disconnect() {
  TPortalConnection& portal = Portal();
  if (!portal.Connection) return;
  dbus_connection_close(portal.Connection);
  dbus_connection_unref(portal.Connection);
  portal.Connection = nullptr;
  portal.ChangeHeard = false;
}

DBusHandlerResult FilterMessage(DBusConnection* /*AConnection*/, DBusMessage* AMessage, void* /*AData*/) {
  if (dbus_message_is_signal(AMessage, DBUS_INTERFACE_LOCAL, "Disconnected")) return DBUS_HANDLER_RESULT_HANDLED;
  if (!dbus_message_is_signal(AMessage, kSettingsInterface, "SettingChanged"))
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  const char* space = nullptr;
  const char* key = nullptr;
  DBusError error;
  dbus_error_init(&error);
  if (dbus_message_get_args(AMessage, &error, DBUS_TYPE_STRING, &space, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID) &&
      std::string_view(space) == kNamespace && std::string_view(key) == kKey)
    Portal().ChangeHeard = true;
  dbus_error_free(&error);
  return DBUS_HANDLER_RESULT_HANDLED;
}

// Connects to the session bus named by DBUS_SESSION_BUS_ADDRESS (none without it) and listens for
// the preference's changes; false when there is no bus.
bool Connect() {
  TPortalConnection& portal = Portal();
  if (portal.Connection) {
    if (dbus_connection_get_is_connected(portal.Connection)) return true;
    Disconnect();
  }
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return false;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_connection_open_private(address, &error);
  if (!connection) {
    dbus_error_free(&error);
    return false;
  }
  // A bus that goes away must not end the program.
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  portal.Connection = connection;
  if (!dbus_bus_register(connection, &error)) {
    dbus_error_free(&error);
    Disconnect();
    return false;
  }
  dbus_connection_add_filter(connection, &FilterMessage, nullptr, nullptr);
  const std::string rule = std::string("type='signal',interface='") + kSettingsInterface +
                           "',member='SettingChanged',path='" + kDesktopPortalPath + "',arg0='" + kNamespace + "',arg1='" +
                           kKey + "'";
  dbus_bus_add_match(connection, rule.c_str(), &error);
  dbus_error_free(&error);  // without the match only the changes go unheard
  return true;
}

// The portal's answer, unwrapped from its variants: 1 prefers dark, 2 light, 0 has no preference.
bool ReadUint32(DBusMessageIter& AIter, uint32_t& AValue) {
  // The older method wraps the value in one variant more; more than that is no portal's answer.
  for (int depth = 0; depth < 3 && dbus_message_iter_get_arg_type(&AIter) == DBUS_TYPE_VARIANT; ++depth) {
    DBusMessageIter inner;
    dbus_message_iter_recurse(&AIter, &inner);
    AIter = inner;
  }
  if (dbus_message_iter_get_arg_type(&AIter) != DBUS_TYPE_UINT32) return false;
  dbus_message_iter_get_basic(&AIter, &AValue);
  return true;
}

// Asks with ReadOne, or with Read where the portal is older; false when no answer comes.
bool AskPortal(uint32_t& AValue) {
  for (const char* method : {"ReadOne", "Read"}) {
    DBusMessage* call = dbus_message_new_method_call(kDesktopPortalName, kDesktopPortalPath, kSettingsInterface, method);
    if (!call) return false;
    const char* space = kNamespace;
    const char* key = kKey;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &space, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(Portal().Connection, call, kPortalTimeout, &error);
    dbus_message_unref(call);
    if (!reply) {
      const bool older = dbus_error_has_name(&error, DBUS_ERROR_UNKNOWN_METHOD);
      dbus_error_free(&error);
      if (older) continue;
      return false;
    }
    DBusMessageIter iter;
    const bool read = dbus_message_iter_init(reply, &iter) && ReadUint32(iter, AValue);
    dbus_message_unref(reply);
    return read;
  }
  return false;
}

TDesktopColorScheme PortalColorScheme() {
  uint32_t value = 0;
  if (!Connect() || !AskPortal(value)) return TDesktopColorScheme::Unknown;
  switch (value) {
    case 1: return TDesktopColorScheme::Dark;
    case 2: return TDesktopColorScheme::Light;
    default: return TDesktopColorScheme::Unknown;
  }
}
}  // namespace

TDesktopColorScheme ColorSchemeOfThemeName(std::u16string_view AName) noexcept {
  static constexpr std::u16string_view kSuffix = u"-dark";
  if (AName.size() < kSuffix.size()) return TDesktopColorScheme::Light;
  const std::u16string_view tail = AName.substr(AName.size() - kSuffix.size());
  for (size_t i = 0; i < kSuffix.size(); ++i) {
    char16_t c = tail[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kSuffix[i]) return TDesktopColorScheme::Light;
  }
  return TDesktopColorScheme::Dark;
}

TDesktopColorScheme GetDesktopColorScheme() {
  if (!MAIN_THREAD_ENTRY()) return TDesktopColorScheme::Unknown;
  if (const TDesktopColorScheme scheme = PortalColorScheme(); scheme != TDesktopColorScheme::Unknown) return scheme;
  TWindowBackend* backend = WindowLayer::Layer().Backend;
  UnicodeString name;
  if (!backend || !backend->ThemeName(name)) return TDesktopColorScheme::Unknown;
  return ColorSchemeOfThemeName(name);
}

namespace WindowLayer {
int DesktopSettingsDescriptor() noexcept {
  int descriptor = -1;
  if (DBusConnection* connection = Portal().Connection;
      !connection || !dbus_connection_get_unix_fd(connection, &descriptor))
    return -1;
  return descriptor;
}

void ServeDesktopSettings() {
  TPortalConnection& portal = Portal();
  DBusConnection* connection = portal.Connection;
  if (!connection) return;
  dbus_connection_read_write(connection, 0);
  while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  if (!dbus_connection_get_is_connected(connection)) {
    Disconnect();
    return;
  }
  // A record for the loop: the windows' handlers ask the portal again on the same connection.
  if (std::exchange(portal.ChangeHeard, false)) QueueBackendEvent([] { BackendColorSchemeChanged(); });
}

void ResetDesktopSettings() { Disconnect(); }

DBusConnection* DesktopPortalBus() { return Connect() ? Portal().Connection : nullptr; }
}  // namespace WindowLayer
