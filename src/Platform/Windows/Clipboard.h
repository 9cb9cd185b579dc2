#pragma once
// The clipboard, main thread only: the program's copy as memory blocks by format, shared with other
// programs through the backend (X selections on X11, one clipboard in memory headless). The program's
// own copy is answered from memory; another program's is read through the backend, which gives up
// on an owner that does not answer in time ("not available", never a hang).
//
//   if (OpenClipboard(wnd)) {
//     EmptyClipboard();
//     SetClipboardData(CF_UNICODETEXT, block);  // the clipboard owns the block from here
//     CloseClipboard();                         // what was set goes out now
//   }

#include <cstdint>
#include <string_view>

#include "Platform/Graphics/ClipboardFormats.h"
#include "Platform/Graphics/GlobalMemory.h"
#include "Platform/System/Types.h"

// False while the clipboard is open already (or off the main thread). AWnd may be nullptr.
bool OpenClipboard(HWND AWnd);
// Drops the clipboard's content; the program holds it (empty) from here. False unless open.
bool EmptyClipboard();
// Puts AMem as AFormat's data, in place of any before; the clipboard owns the block from here.
// Answers AMem, or nullptr (the block then still the caller's) when the clipboard was not opened
// and emptied by the program, or without a block.
HGLOBAL SetClipboardData(uint16_t AFormat, HGLOBAL AMem);
// The format's block, owned by the clipboard and valid until it is closed; nullptr when the format
// is not there, the clipboard is not open, or another program does not answer.
HGLOBAL GetClipboardData(uint16_t AFormat);
bool IsClipboardFormatAvailable(uint16_t AFormat);
// The format after AFormat (0: the first); 0 after the last, or when the clipboard is not open.
uint16_t EnumClipboardFormats(uint16_t AFormat);
// What was set since EmptyClipboard becomes the clipboard's content for every program.
bool CloseClipboard();

// The clipboard's text (CF_UNICODETEXT, or CF_TEXT converted) up to its first NUL, read within
// the block; false when the clipboard cannot be opened or holds no text.
bool GetClipboardText(UnicodeString& AText);
// Puts AText (with its terminating NUL) as CF_UNICODETEXT in place of what the clipboard held;
// false when it cannot be opened.
bool SetClipboardText(std::u16string_view AText);
