// The desktop portal's Response signal as any program on the session bus may send it: the bytes are
// a marshalled D-Bus message (libdbus's own reader refuses what is no message), read against a
// request with two filters. A Chosen answer holds at least one absolute path without a NUL, one only
// for a save, and a filter of the request or none; anything else is Cancelled with nothing chosen.
#include <dbus/dbus.h>

#include <cstdint>

#include "FuzzInput.h"
#include "Platform/Windows/PortalFileChooser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* message = dbus_message_demarshal(reinterpret_cast<const char*>(AData + 1), static_cast<int>(ASize - 1), &error);
  dbus_error_free(&error);
  if (!message) return 0;
  TPortalFileRequest request;
  request.Save = AData[0] & 1;
  request.Filters = {{u"Skin Projects", {u"*.tvsk"}}, {u"All Files", {u"*"}}};
  const TPortalFileAnswer answer = ReadPortalResponse(message, request);
  dbus_message_unref(message);
  Check(answer.Outcome != TPortalFileOutcome::Unavailable);
  if (answer.Outcome == TPortalFileOutcome::Cancelled) {
    Check(answer.Files.empty());
    return 0;
  }
  Check(!answer.Files.empty() && (!request.Save || answer.Files.size() == 1));
  Check(answer.Filter >= -1 && answer.Filter < 2);
  for (const UnicodeString& file : answer.Files)
    Check(!file.empty() && file.front() == u'/' && file.find(u'\0') == UnicodeString::npos);
  return 0;
}
