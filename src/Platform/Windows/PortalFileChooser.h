#pragma once
// The desktop portal's file chooser (org.freedesktop.portal.FileChooser, OpenFile and SaveFile) on
// the session bus: a file dialog's request run modally over its owner while the loop goes on, and
// the chosen files read from the portal's Response signal.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/Types.h"
#include "Platform/Windows/Windows.h"

struct DBusMessage;

// One filter as the portal shows it: "Skin Projects" with the patterns "*.tvsk".
struct TPortalFileFilter {
  UnicodeString Name;
  std::vector<UnicodeString> Patterns;
};

struct TPortalFileRequest {
  HWND Owner = nullptr;  // the dialog stands over this window's top-level
  bool Save = false;
  bool Multiple = false;  // open only
  UnicodeString Title;
  std::vector<TPortalFileFilter> Filters;
  int32_t CurrentFilter = -1;  // an index into Filters; -1: none chosen
  UnicodeString CurrentFolder;  // save only: the folder the dialog starts in
  UnicodeString CurrentName;    // save only: the name proposed
};

enum class TPortalFileOutcome : uint8_t {
  Unavailable,  // no session bus, or no portal answered: the caller runs a chooser of its own
  Cancelled,
  Chosen,
};

struct TPortalFileAnswer {
  TPortalFileOutcome Outcome = TPortalFileOutcome::Unavailable;
  std::vector<UnicodeString> Files;  // full paths, for Chosen
  int32_t Filter = -1;               // the filter chosen last, an index into the request's; -1: unknown
};

// Main thread only. Asks the portal; while its dialog is up, the owner's top-level is disabled and
// the loop runs (the program's windows repaint) until the Response comes. A WM_QUIT taken meanwhile,
// or the bus going away, closes the portal's dialog and counts as Cancelled (WM_QUIT is posted
// again for the outer loop).
TPortalFileAnswer RunPortalFileChooser(const TPortalFileRequest& ARequest);

// The Response signal (u response, a{sv} results) read against the request. Response 0 with the
// results' "uris" is Chosen, its "current_filter" matched by name to the request's filters; any
// other response is Cancelled. Outside input: a reply of another shape, or one whose URIs name no
// local file, is Cancelled with nothing chosen.
TPortalFileAnswer ReadPortalResponse(DBusMessage* AMessage, const TPortalFileRequest& ARequest);
