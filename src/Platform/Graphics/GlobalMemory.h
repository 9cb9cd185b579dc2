#pragma once
// Movable memory blocks by handle, as the clipboard and drag and drop hand data around: a block is
// allocated, locked for access, unlocked and freed by whoever owns it. Blocks are plain byte buffers
// of this process; data from other programs arrives as blocks filled from what they sent.

#include <cstddef>
#include <cstdint>

struct TGlobalBlock;
using HGLOBAL = TGlobalBlock*;

enum : uint32_t { GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040 };

// A new block of ASize bytes, always zero-filled (the flags are accepted as given); nullptr when
// the memory cannot be had. A block of 0 bytes exists but cannot be locked.
HGLOBAL GlobalAlloc(uint32_t AFlags, size_t ASize) noexcept;
// A new block holding a copy of ABytes, filled in one step (no zero-fill first); nullptr when the
// memory cannot be had.
HGLOBAL GlobalAllocCopy(const uint8_t* ABytes, size_t ASize) noexcept;
// The first byte of the block, counting one more lock; nullptr for nullptr and for an empty block.
void* GlobalLock(HGLOBAL AMem) noexcept;
// Counts one lock less; True while the block is still locked.
bool GlobalUnlock(HGLOBAL AMem) noexcept;
// The block's size in bytes; 0 for nullptr.
size_t GlobalSize(HGLOBAL AMem) noexcept;
// Frees the block (locked or not); answers nullptr.
HGLOBAL GlobalFree(HGLOBAL AMem) noexcept;
