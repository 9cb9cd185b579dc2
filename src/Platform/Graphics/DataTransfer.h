#pragma once
// The records that describe data offered through the clipboard and drag and drop: which format in
// which medium, and the file-list layout that file drops carry.

#include <cstdint>

#include "Platform/System/Types.h"

enum : uint32_t { DVASPECT_CONTENT = 1 };
enum : uint32_t { TYMED_NULL = 0, TYMED_HGLOBAL = 1 };

struct DVTARGETDEVICE;

struct FORMATETC {
  uint16_t cfFormat = 0;
  DVTARGETDEVICE* ptd = nullptr;
  uint32_t dwAspect = 0;
  int32_t lindex = 0;
  uint32_t tymed = TYMED_NULL;
};

// The head of a file-list block: the names start pFiles bytes from the block's start, UTF-16 when
// fWide is not 0, else 8-bit text; each ends with a zero character and an empty name ends the list.
struct DROPFILES {
  uint32_t pFiles = 0;
  TPoint pt;
  int32_t fNC = 0;
  int32_t fWide = 0;
};
static_assert(sizeof(DROPFILES) == 20);
