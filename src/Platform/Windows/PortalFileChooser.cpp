/*
 * Shows a file dialog through the desktop portal on D-Bus and waits for the user's choice.
 * RunPortalFileChooser listens for the Response signal first, then sends the call MakeCall builds
 * and runs a message loop. HearResponse, called by libdbus, ends that loop by storing what
 * ReadPortalResponse made of the signal in a TWaiting on the runner's stack. A default answer
 * means the dialog could not be requested; Cancelled means it was requested but gave no usable
 * files.
 */
#include "Platform/Windows/PortalFileChooser.h"

#include <dbus/dbus.h>

#include <optional>
#include <string>
#include <utility>

#include "Platform/System/Guards.h"
#include "Platform/System/Unicode.h"
#include "Platform/Windows/Backend.h"
#include "Platform/Windows/ClipboardTargets.h"
#include "Platform/Windows/DesktopPortal.h"
#include "Platform/Windows/WindowLayer.h"

namespace {
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// A portal the bus starts on the first call takes a moment to answer; one that never does is absent.
constexpr int kCallTimeout = 10000;

// The answer being waited for: the request object's path and, once the Response came, what it said.
struct TWaiting {
  std::string Path;
  // Borrowed from the caller of RunPortalFileChooser, which returns only after the filter using it
  // is removed.
  const TPortalFileRequest* Request = nullptr;
  // Empty until the Response arrives. A cancelled dialog fills it too, so the loop ends either
  // way.
  std::optional<TPortalFileAnswer> Answer;
};

// Runs for each message dispatched on the connection while the filter is installed, so whatever is
// not this request's Response must be passed on as not handled.
DBusHandlerResult HearResponse(DBusConnection* /*AConnection*/, DBusMessage* AMessage, void* AData) {
  auto* waiting = static_cast<TWaiting*>(AData);
  const char* path = dbus_message_get_path(AMessage);
  // The path tells requests apart: a Response for another request's object is left to other
  // handlers.
  if (!dbus_message_is_signal(AMessage, kRequestInterface, "Response") || !path || waiting->Path != path)
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  waiting->Answer = ReadPortalResponse(AMessage, *waiting->Request);
  // A record for the loop: it turns and sees the answer.
  QueueBackendEvent([] {});
  return DBUS_HANDLER_RESULT_HANDLED;
}

// ---- The call's arguments ----

void AppendString(DBusMessageIter* AIter, const std::string& AText) {
  // libdbus takes the address of the value, which for a string is the address of the pointer. It
  // copies the text, so the local may go afterwards.
  const char* text = AText.c_str();
  dbus_message_iter_append_basic(AIter, DBUS_TYPE_STRING, &text);
}

// One filter: (sa(us)), each pattern a glob (kind 0).
void AppendFilter(DBusMessageIter* AIter, const TPortalFileFilter& AFilter) {
  // Containers are closed innermost first, and a parent iterator is not written to while its child
  // is open. A filter "Images" with *.png and *.bmp becomes ("Images", [(0, "*.png"), (0,
  // "*.bmp")]).
  DBusMessageIter filter, patterns, pattern;
  dbus_message_iter_open_container(AIter, DBUS_TYPE_STRUCT, nullptr, &filter);
  AppendString(&filter, UTF8Encode(AFilter.Name));
  dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
  for (const UnicodeString& glob : AFilter.Patterns) {
    dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
    const uint32_t kind = 0;
    dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kind);
    AppendString(&pattern, UTF8Encode(glob));
    dbus_message_iter_close_container(&patterns, &pattern);
  }
  dbus_message_iter_close_container(&filter, &patterns);
  dbus_message_iter_close_container(AIter, &filter);
}

// One entry of the options' a{sv}: the key, and the value AAppend writes into a variant of
// ASignature.
template <typename F>
void AppendOption(DBusMessageIter* AOptions, const char* AKey, const char* ASignature, F&& AAppend) {
  // ASignature must describe exactly the one complete value AAppend writes, or the message is
  // malformed.
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(AOptions, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &AKey);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, ASignature, &variant);
  AAppend(&variant);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(AOptions, &entry);
}

void AppendBoolOption(DBusMessageIter* AOptions, const char* AKey, bool AValue) {
  AppendOption(AOptions, AKey, "b", [AValue](DBusMessageIter* AVariant) {
    // A D-Bus boolean is read as 32 bits, so the address of a plain bool would not do.
    const dbus_bool_t value = AValue ? TRUE : FALSE;
    dbus_message_iter_append_basic(AVariant, DBUS_TYPE_BOOLEAN, &value);
  });
}

void AppendStringOption(DBusMessageIter* AOptions, const char* AKey, const std::string& AValue) {
  AppendOption(AOptions, AKey, "s", [&AValue](DBusMessageIter* AVariant) { AppendString(AVariant, AValue); });
}

DBusMessage* MakeCall(const TPortalFileRequest& ARequest, const std::string& AParent, const std::string& AToken) {
  // Builds the arguments in the order the portal expects: parent window, title, options. The
  // caller owns the returned message and must unref it; null means it could not be created.
  DBusMessage* call =
      dbus_message_new_method_call(kDesktopPortalName, kDesktopPortalPath, kChooserInterface, ARequest.Save ? "SaveFile" : "OpenFile");
  if (!call) return nullptr;
  DBusMessageIter iter, options;
  dbus_message_iter_init_append(call, &iter);
  AppendString(&iter, AParent);
  AppendString(&iter, UTF8Encode(ARequest.Title));
  dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &options);
  // The portal names its request object after this token, which lets RequestPath work out the path
  // before the call is sent.
  AppendStringOption(&options, "handle_token", AToken);
  AppendBoolOption(&options, "modal", true);
  if (!ARequest.Save) AppendBoolOption(&options, "multiple", ARequest.Multiple);
  if (!ARequest.Filters.empty()) {
    AppendOption(&options, "filters", "a(sa(us))", [&ARequest](DBusMessageIter* AVariant) {
      DBusMessageIter filters;
      dbus_message_iter_open_container(AVariant, DBUS_TYPE_ARRAY, "(sa(us))", &filters);
      for (const TPortalFileFilter& filter : ARequest.Filters) AppendFilter(&filters, filter);
      dbus_message_iter_close_container(AVariant, &filters);
    });
  }
  // An index outside the list sends no current filter: with three filters, 0 to 2 are sent, while
  // -1 or 3 is left out. The whole filter is repeated here, not its index.
  if (ARequest.CurrentFilter >= 0 && ARequest.CurrentFilter < static_cast<int32_t>(ARequest.Filters.size()))
    AppendOption(&options, "current_filter", "(sa(us))", [&ARequest](DBusMessageIter* AVariant) {
      AppendFilter(AVariant, ARequest.Filters[static_cast<size_t>(ARequest.CurrentFilter)]);
    });
  if (ARequest.Save) {
    if (!ARequest.CurrentName.empty()) AppendStringOption(&options, "current_name", UTF8Encode(ARequest.CurrentName));
    if (!ARequest.CurrentFolder.empty())
      // A byte string with its terminating NUL, as the portal takes a path.
      AppendOption(&options, "current_folder", "ay", [&ARequest](DBusMessageIter* AVariant) {
        const std::string folder = UTF8Encode(ARequest.CurrentFolder);
        DBusMessageIter bytes;
        dbus_message_iter_open_container(AVariant, DBUS_TYPE_ARRAY, "y", &bytes);
        const char* data = folder.c_str();
        // The extra one counts the NUL that c_str() guarantees: "/tmp" goes out as five bytes.
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(folder.size() + 1));
        dbus_message_iter_close_container(AVariant, &bytes);
      });
  }
  dbus_message_iter_close_container(&iter, &options);
  return call;
}

// The request object the portal makes for AToken: its path names the caller's unique name with
// ":" left out and "." made "_".
std::string RequestPath(DBusConnection* AConnection, const std::string& AToken) {
  // With the unique name ":1.42" and the token "skineditor3", the path ends in
  // "/request/1_42/skineditor3".
  std::string sender = dbus_bus_get_unique_name(AConnection) ? dbus_bus_get_unique_name(AConnection) : "";
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kDesktopPortalPath) + "/request/" + sender + "/" + AToken;
}

// Tells the portal to close a dialog whose answer no longer matters.
void CloseRequest(DBusConnection* AConnection, const std::string& APath) {
  if (!dbus_connection_get_is_connected(AConnection)) return;
  if (DBusMessage* close = dbus_message_new_method_call(kDesktopPortalName, APath.c_str(), kRequestInterface, "Close")) {
    // Nobody waits for an answer to Close, so the bus is told not to send one.
    dbus_message_set_no_reply(close, TRUE);
    dbus_connection_send(AConnection, close, nullptr);
    // Sending only queues the message; flushing writes it out now, without relying on a later turn
    // of the loop.
    dbus_connection_flush(AConnection);
    dbus_message_unref(close);
  }
}

// ---- The Response's results ----

bool ReadUris(DBusMessageIter* AVariant, std::vector<UnicodeString>& AFiles) {
  // The types are checked before recursing, because libdbus iterators must not be read as a type
  // they do not hold.
  if (dbus_message_iter_get_arg_type(AVariant) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(AVariant) != DBUS_TYPE_STRING)
    return false;
  DBusMessageIter uris;
  dbus_message_iter_recurse(AVariant, &uris);
  for (; dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING; dbus_message_iter_next(&uris)) {
    const char* uri = nullptr;
    dbus_message_iter_get_basic(&uris, &uri);
    std::string bytes;
    UnicodeString path;
    // One URI that is no local path or no valid UTF-8 fails the whole list. Paths read before it
    // stay in AFiles, so the caller has to drop them.
    if (!FileUriToLocalPath(uri, bytes) || !TryUTF8ToString(bytes, path)) return false;
    AFiles.push_back(std::move(path));
  }
  return true;
}

// The chosen filter's name, from a (sa(us)).
bool ReadFilterName(DBusMessageIter* AVariant, std::string& AName) {
  if (dbus_message_iter_get_arg_type(AVariant) != DBUS_TYPE_STRUCT) return false;
  DBusMessageIter filter;
  dbus_message_iter_recurse(AVariant, &filter);
  if (dbus_message_iter_get_arg_type(&filter) != DBUS_TYPE_STRING) return false;
  const char* name = nullptr;
  dbus_message_iter_get_basic(&filter, &name);
  // The text belongs to the message, so it is copied out.
  AName = name;
  return true;
}

}  // namespace

// Expects a response code followed by a dictionary of results. Anything malformed reads as
// Cancelled, so a caller never gets a partly read list of files.
TPortalFileAnswer ReadPortalResponse(DBusMessage* AMessage, const TPortalFileRequest& ARequest) {
  TPortalFileAnswer cancelled;
  cancelled.Outcome = TPortalFileOutcome::Cancelled;
  DBusMessageIter iter;
  if (!dbus_message_iter_init(AMessage, &iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_UINT32)
    return cancelled;
  uint32_t response = 0;
  dbus_message_iter_get_basic(&iter, &response);
  // Only code 0 means the user confirmed; other codes carry no choice.
  if (response != 0 || !dbus_message_iter_next(&iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(&iter) != DBUS_TYPE_DICT_ENTRY)
    return cancelled;
  TPortalFileAnswer answer;
  answer.Outcome = TPortalFileOutcome::Chosen;
  DBusMessageIter results;
  dbus_message_iter_recurse(&iter, &results);
  for (; dbus_message_iter_get_arg_type(&results) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&results)) {
    DBusMessageIter entry, variant;
    dbus_message_iter_recurse(&results, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) return cancelled;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    if (!dbus_message_iter_next(&entry) || dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT) return cancelled;
    dbus_message_iter_recurse(&entry, &variant);
    const std::string_view name(key);
    if (name == "uris") {
      if (!ReadUris(&variant, answer.Files)) return cancelled;
    } else if (name == "current_filter") {
      std::string chosen;
      // An unreadable filter costs only the filter index; the chosen files still count.
      if (!ReadFilterName(&variant, chosen)) continue;
      for (size_t i = 0; i < ARequest.Filters.size(); ++i)
        if (UTF8Encode(ARequest.Filters[i].Name) == chosen) answer.Filter = static_cast<int32_t>(i);
    }
  }
  // Success without files is no choice, and saving needs exactly one target.
  if (answer.Files.empty() || (ARequest.Save && answer.Files.size() != 1)) return cancelled;
  return answer;
}

TPortalFileAnswer RunPortalFileChooser(const TPortalFileRequest& ARequest) {
  TPortalFileAnswer unavailable;
  if (!MAIN_THREAD_ENTRY()) return unavailable;
  DBusConnection* connection = WindowLayer::DesktopPortalBus();
  if (!connection) return unavailable;
  // Held for the run: the loop closes a connection whose bus went away.
  dbus_connection_ref(connection);
  // Declared before unhear and therefore run after it: the connection is still held while the
  // filter and match are removed.
  const TScopeExit release([connection] { dbus_connection_unref(connection); });

  // Gives each request in this process its own token and so its own object path.
  static uint32_t requests = 0;
  const std::string token = "skineditor" + std::to_string(++requests);
  TWaiting waiting;
  waiting.Path = RequestPath(connection, token);
  waiting.Request = &ARequest;
  // Heard before the call: a portal may answer before its reply is read.
  const std::string rule =
      std::string("type='signal',interface='") + kRequestInterface + "',member='Response',path='" + waiting.Path + "'";
  // Without an error to fill in, this does not wait for the bus to reply.
  dbus_bus_add_match(connection, rule.c_str(), nullptr);
  // The filter keeps a pointer to the local waiting, so it must be gone before this function
  // returns on whatever path.
  dbus_connection_add_filter(connection, &HearResponse, &waiting, nullptr);
  const TScopeExit unhear([connection, &rule, &waiting] {
    dbus_connection_remove_filter(connection, &HearResponse, &waiting);
    if (dbus_connection_get_is_connected(connection)) dbus_bus_remove_match(connection, rule.c_str(), nullptr);
  });

  const HWND top = ARequest.Owner ? GetAncestor(ARequest.Owner, GA_ROOT) : nullptr;
  TWindowBackend* backend = WindowLayer::Layer().Backend;
  // An empty name tells the portal that the dialog has no parent window.
  const std::string parent = top && backend ? backend->ExternalWindowName(top) : std::string();
  DBusMessage* call = MakeCall(ARequest, parent, token);
  if (!call) return unavailable;
  DBusError error;
  dbus_error_init(&error);
  // Blocks for the reply without dispatching. A Response that arrives meanwhile stays queued on
  // the connection until the dispatch further down.
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, kCallTimeout, &error);
  dbus_message_unref(call);
  dbus_error_free(&error);
  if (!reply) return unavailable;
  // An older portal names its request object itself.
  const char* handle = nullptr;
  // The path is copied before the reply is released, since handle points into the reply.
  if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID) && handle &&
      waiting.Path != handle)
    waiting.Path = handle;
  dbus_message_unref(reply);

  // Only a window that was enabled is disabled and later enabled again; one already disabled, say
  // by another modal dialog, stays that way.
  const bool disable = top && IsWindowEnabled(top);
  if (disable) EnableWindow(top, false);
  // What came with the reply is dispatched now: the bus's descriptor may already be drained.
  while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  // A lost connection ends the wait as well, since no Response could come over it any more.
  RunMessageLoop([&waiting, connection] { return waiting.Answer || !dbus_connection_get_is_connected(connection); });
  if (disable) EnableWindow(top, true);
  if (waiting.Answer) return std::move(*waiting.Answer);
  // The loop ended without an answer, so the dialog may still be open. If the connection is what
  // was lost, this sends nothing.
  CloseRequest(connection, waiting.Path);
  TPortalFileAnswer cancelled;
  cancelled.Outcome = TPortalFileOutcome::Cancelled;
  return cancelled;
}
