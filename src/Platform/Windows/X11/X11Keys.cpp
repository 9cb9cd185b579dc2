#include "Platform/Windows/X11/X11Keys.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "Platform/Windows/Messages.h"
#include "Platform/Windows/X11/XlibWrapper.h"

namespace {
constexpr std::pair<uint32_t, uint16_t> KeyTable[] = {
    {XK_BackSpace, VK_BACK},      {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},    {XK_Clear, VK_CLEAR},
    {XK_Return, VK_RETURN},       {XK_Pause, VK_PAUSE},
    {XK_Scroll_Lock, VK_SCROLL},  {XK_Print, VK_SNAPSHOT},
    {XK_Escape, VK_ESCAPE},       {XK_Delete, VK_DELETE},
    {XK_Home, VK_HOME},           {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},               {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},           {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},           {XK_End, VK_END},
    {XK_Insert, VK_INSERT},       {XK_Menu, VK_APPS},
    {XK_Num_Lock, VK_NUMLOCK},    {XK_space, VK_SPACE},
    {XK_Shift_L, VK_LSHIFT},      {XK_Shift_R, VK_RSHIFT},
    {XK_Control_L, VK_LCONTROL},  {XK_Control_R, VK_RCONTROL},
    {XK_Alt_L, VK_LMENU},         {XK_Alt_R, VK_RMENU},
    {XK_Meta_L, VK_LMENU},        {XK_Meta_R, VK_RMENU},
    {XK_ISO_Level3_Shift, VK_RMENU},
    {XK_Super_L, VK_LWIN},        {XK_Super_R, VK_RWIN},
    {XK_Caps_Lock, VK_CAPITAL},
    // The keypad: its own keys, with Num Lock on and off.
    {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},
    {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Divide, VK_DIVIDE},
    {XK_KP_Decimal, VK_DECIMAL},   {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Delete, VK_DELETE},     {XK_KP_Enter, VK_RETURN},
    {XK_KP_Home, VK_HOME},         {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},             {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},         {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},         {XK_KP_End, VK_END},
    {XK_KP_Insert, VK_INSERT},     {XK_KP_Begin, VK_CLEAR},
    {XK_KP_Space, VK_SPACE},       {XK_KP_Tab, VK_TAB},
    // Punctuation, by the US keyboard's positions (both levels of each key).
    {XK_semicolon, VK_OEM_1},      {XK_colon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},       {XK_plus, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},      {XK_less, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},      {XK_underscore, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},    {XK_greater, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},          {XK_question, VK_OEM_2},
    {XK_grave, VK_OEM_3},          {XK_asciitilde, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},    {XK_braceleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},      {XK_bar, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},   {XK_braceright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},     {XK_quotedbl, VK_OEM_7},
};
}  // namespace

uint16_t VirtualKeyFromKeysym(uint32_t AKeysym) noexcept {
  if (AKeysym >= XK_a && AKeysym <= XK_z) return static_cast<uint16_t>('A' + (AKeysym - XK_a));
  if (AKeysym >= XK_A && AKeysym <= XK_Z) return static_cast<uint16_t>('A' + (AKeysym - XK_A));
  if (AKeysym >= XK_0 && AKeysym <= XK_9) return static_cast<uint16_t>('0' + (AKeysym - XK_0));
  // The digits' shifted keysyms on the US keyboard (!@#$%^&*()) stay the digits' keys.
  constexpr std::array<uint32_t, 10> shiftedDigits = {XK_parenright, XK_exclam,     XK_at,        XK_numbersign,
                                                      XK_dollar,     XK_percent,    XK_asciicircum, XK_ampersand,
                                                      XK_asterisk,   XK_parenleft};
  if (const auto digit = std::find(shiftedDigits.begin(), shiftedDigits.end(), AKeysym); digit != shiftedDigits.end())
    return static_cast<uint16_t>('0' + (digit - shiftedDigits.begin()));
  if (AKeysym >= XK_KP_0 && AKeysym <= XK_KP_9) return static_cast<uint16_t>(VK_NUMPAD0 + (AKeysym - XK_KP_0));
  if (AKeysym >= XK_F1 && AKeysym <= XK_F24) return static_cast<uint16_t>(VK_F1 + (AKeysym - XK_F1));
  for (const auto& [keysym, key] : KeyTable)
    if (keysym == AKeysym) return key;
  return 0;
}

uint16_t VirtualKeyFromKeycode(uint32_t AKeycode) noexcept {
  // Rows of the main keyboard as evdev numbers them (X keycode = evdev code + 8).
  struct TRow {
    uint32_t First;
    std::string_view Keys;
  };
  constexpr TRow rows[] = {{10, "1234567890"}, {24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
  for (const TRow& row : rows)
    if (AKeycode >= row.First && AKeycode < row.First + row.Keys.size())
      return static_cast<uint16_t>(row.Keys[AKeycode - row.First]);
  constexpr std::pair<uint32_t, uint16_t> signs[] = {
      {20, VK_OEM_MINUS}, {21, VK_OEM_PLUS},  {34, VK_OEM_4},      {35, VK_OEM_6},     {47, VK_OEM_1}, {48, VK_OEM_7},
      {49, VK_OEM_3},     {51, VK_OEM_5},     {59, VK_OEM_COMMA}, {60, VK_OEM_PERIOD}, {61, VK_OEM_2}, {94, VK_OEM_102}};
  for (const auto& [keycode, key] : signs)
    if (keycode == AKeycode) return key;
  return 0;
}
