// GIF through giflib, which reports errors by return codes. Only the first frame is read.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Graphics/ImageCodecRows.h"
#include "Platform/Graphics/ImageCodecs.h"

using namespace ImageCodecDetail;

namespace {

constexpr std::u16string_view kGifFormat = u"GIF";

struct TGifSource {
  std::span<const uint8_t> Data;
  size_t Position = 0;
};

int OnRead(GifFileType* AGif, GifByteType* ABuffer, int ACount) {
  auto* source = static_cast<TGifSource*>(AGif->UserData);
  const size_t count = std::min(static_cast<size_t>(ACount), source->Data.size() - source->Position);
  std::memcpy(ABuffer, source->Data.data() + source->Position, count);
  source->Position += count;
  return static_cast<int>(count);
}

struct TGifFile {
  GifFileType* Gif = nullptr;
  ~TGifFile() {
    int error = 0;
    if (Gif) DGifCloseFile(Gif, &error);
  }
};

[[noreturn]] void RaiseGifError(int AError) {
  const char* text = GifErrorString(AError);
  RaiseDecodeError(kGifFormat, text ? text : "an unknown error");
}

void Check(GifFileType* AGif, int AResult) {
  if (AResult == GIF_ERROR) RaiseGifError(AGif->Error);
}

// The most pixels ABytes of a file can fill. An LZW code w bits wide names an entry of a table of at
// most 2^w entries, each at most one pixel longer than the one before, so it stands for at most
// 2^w pixels: 4096 / 12 = 341.3 a bit at most. A screen larger than that is never covered by the
// file's frames, and is refused with them.
int64_t MostPixels(size_t ABytes) { return static_cast<int64_t>(ABytes) * 8 * 342; }

// Reads records up to the first image descriptor; answers the transparent index (or -1) of the
// graphic control extension before it.
int ReadUpToFirstImage(GifFileType* AGif) {
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    Check(AGif, DGifGetRecordType(AGif, &type));
    if (type == IMAGE_DESC_RECORD_TYPE) {
      Check(AGif, DGifGetImageDesc(AGif));
      return transparent;
    }
    if (type == TERMINATE_RECORD_TYPE) RaiseDecodeError(kGifFormat, "the file holds no picture");
    if (type != EXTENSION_RECORD_TYPE) RaiseDecodeError(kGifFormat, "a record of unknown type");
    int code = 0;
    GifByteType* block = nullptr;
    Check(AGif, DGifGetExtension(AGif, &code, &block));
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
      GraphicsControlBlock control{};
      Check(AGif, DGifExtensionToGCB(block[0], block + 1, &control));
      transparent = control.TransparentColor;
    }
    while (block != nullptr) Check(AGif, DGifGetExtensionNext(AGif, &block));
  }
}

}  // namespace

TDecodedImage DecodeGIF(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha) {
  TGifSource source{AData};
  TGifFile file;
  int error = 0;
  file.Gif = DGifOpen(&source, OnRead, &error);
  if (!file.Gif) RaiseGifError(error);
  GifFileType* gif = file.Gif;
  CheckImageSize(kGifFormat, gif->SWidth, gif->SHeight);
  CheckImageBacked(kGifFormat, gif->SWidth, gif->SHeight, AData.size(), MostPixels(AData.size()));
  const int transparent = ReadUpToFirstImage(gif);

  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colors) RaiseDecodeError(kGifFormat, "the picture has no colour table");
  // The frame's rows are decoded even where they miss the screen: its size has the same limits.
  CheckImageSize(kGifFormat, frame.Width, frame.Height);
  CheckImageBacked(kGifFormat, frame.Width, frame.Height, AData.size(), MostPixels(AData.size()));
  TDecodedImage image(gif->SWidth, gif->SHeight, AAlpha, MimeTypeGIF);
  std::vector<GifByteType> line(static_cast<size_t>(frame.Width));
  // What of the frame falls on the screen; the rest of the screen stays transparent.
  const int left = std::max(frame.Left, 0), right = std::min(frame.Left + frame.Width, image.Width());

  // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2,
  // every 2nd from 1.
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (int row = frame.Interlace ? kStart[pass] : 0; row < frame.Height; row += frame.Interlace ? kStep[pass] : 1) {
      Check(gif, DGifGetLine(gif, line.data(), frame.Width));
      const int y = frame.Top + row;
      if (y < 0 || y >= image.Height() || left >= right) continue;
      uint8_t* pixel = image.Row(y) + left * 4;
      for (int x = left; x < right; ++x, pixel += 4) {
        const int index = line[static_cast<size_t>(x - frame.Left)];
        if (index == transparent) continue;  // stays transparent black
        const GifColorType color = index < colors->ColorCount ? colors->Colors[index] : GifColorType{0, 0, 0};
        pixel[0] = color.Blue;
        pixel[1] = color.Green;
        pixel[2] = color.Red;
        pixel[3] = 255;
      }
    }
  // Alpha is 0 or 255 only, and transparent pixels are zero: premultiplied and straight agree.
  return image;
}
