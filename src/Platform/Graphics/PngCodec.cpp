// PNG through libpng. libpng reports errors by longjmp: every call into it happens in a function
// whose frame holds no C++ object with a destructor, and the error comes out as a return value that
// the caller turns into an exception.

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "Platform/Graphics/ImageCodecRows.h"
#include "Platform/Graphics/ImageCodecs.h"

using namespace ImageCodecDetail;

namespace {

constexpr std::u16string_view kPngFormat = u"PNG";
// Deflate writes at most 1032 bytes for one it reads, and a byte holds at most 8 pixels (1 bit each).
constexpr int64_t kMostPixelsPerByte = 1032 * 8;

// The state libpng's callbacks reach through its io pointer.
struct TPngContext {
  std::jmp_buf Jump;
  char Message[256] = "";
  // Reading.
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  size_t Position = 0;
  // Writing: the stream's own exception, thrown again once libpng has unwound.
  TStream* Stream = nullptr;
  std::exception_ptr StreamError;
};

[[noreturn]] void OnError(png_structp APng, png_const_charp AMessage) {
  auto* context = static_cast<TPngContext*>(png_get_error_ptr(APng));
  std::snprintf(context->Message, sizeof context->Message, "%s", AMessage);
  std::longjmp(context->Jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp APng, png_bytep ABuffer, size_t ACount) {
  auto* context = static_cast<TPngContext*>(png_get_io_ptr(APng));
  if (context->Size - context->Position < ACount) png_error(APng, "the file ends early");
  std::memcpy(ABuffer, context->Data + context->Position, ACount);
  context->Position += ACount;
}

void OnWrite(png_structp APng, png_bytep ABuffer, size_t ACount) {
  auto* context = static_cast<TPngContext*>(png_get_io_ptr(APng));
  try {
    context->Stream->WriteBuffer(ABuffer, static_cast<int64_t>(ACount));
    return;
  } catch (...) {
    context->StreamError = std::current_exception();
  }
  // Outside the handler: a longjmp must not leave a catch block.
  png_error(APng, "the stream failed");
}

void OnFlush(png_structp) {}

// Frees libpng's structures on every path.
struct TPngRead {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~TPngRead() { png_destroy_read_struct(&Png, &Info, nullptr); }
};
struct TPngWrite {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~TPngWrite() { png_destroy_write_struct(&Png, &Info); }
};

// Reads the chunks before the pixels. libpng allocates nothing for the picture's size here, so the
// size can be checked before anything is. False with the message on an error.
bool ReadHeader(TPngContext& AContext, png_structp APng, png_infop AInfo, png_uint_32& AWidth, png_uint_32& AHeight) {
  if (setjmp(AContext.Jump)) return false;
  // The size is checked by us after the header; these stop libpng's own allocations for chunks.
  png_set_user_limits(APng, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(APng, 8 << 20);
  png_set_chunk_cache_max(APng, 1000);
  png_read_info(APng, AInfo);
  png_get_IHDR(APng, AInfo, &AWidth, &AHeight, nullptr, nullptr, nullptr, nullptr, nullptr);
  return true;
}

// Sets the transforms to 8-bit BGRA; libpng then sizes its row buffers. False with the message on an
// error.
bool SetTransforms(TPngContext& AContext, png_structp APng, png_infop AInfo, png_uint_32 AWidth, int& APasses) {
  if (setjmp(AContext.Jump)) return false;
  png_set_expand(APng);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  png_set_scale_16(APng);
  png_set_gray_to_rgb(APng);
  png_set_bgr(APng);
  png_set_filler(APng, 0xFF, PNG_FILLER_AFTER);  // no effect where an alpha channel exists
  APasses = png_set_interlace_handling(APng);
  png_read_update_info(APng, AInfo);
  if (png_get_rowbytes(APng, AInfo) != static_cast<size_t>(AWidth) * 4) {
    std::snprintf(AContext.Message, sizeof AContext.Message, "an unexpected pixel layout");
    return false;
  }
  return true;
}

bool ReadRows(TPngContext& AContext, png_structp APng, png_infop AInfo, TDecodedImage& AImage, int APasses) {
  if (setjmp(AContext.Jump)) return false;
  // Interlaced passes fill each row in place; the rows are whole only after the last pass.
  const bool premultiplyEachRow = APasses == 1;
  for (int pass = 0; pass < APasses; ++pass)
    for (int32_t y = 0; y < AImage.Height(); ++y) {
      png_read_row(APng, AImage.Row(y), nullptr);
      if (premultiplyEachRow) FinishRow(AImage, y);
    }
  png_read_end(APng, AInfo);
  return true;
}

bool WriteImage(TPngContext& AContext, png_structp APng, png_infop AInfo, const TDecodedImage& AImage,
                uint8_t* ABuffer) {
  if (setjmp(AContext.Jump)) return false;
  png_set_write_fn(APng, &AContext, OnWrite, OnFlush);
  png_set_IHDR(APng, AInfo, static_cast<png_uint_32>(AImage.Width()), static_cast<png_uint_32>(AImage.Height()), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(APng, AInfo);
  png_set_bgr(APng);
  for (int32_t y = 0; y < AImage.Height(); ++y)
    png_write_row(APng, const_cast<uint8_t*>(StraightRow(AImage, y, ABuffer)));
  png_write_end(APng, AInfo);
  return true;
}

}  // namespace

TDecodedImage DecodePNG(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha) {
  TPngContext context;
  context.Data = AData.data();
  context.Size = AData.size();
  if (AData.size() < 8 || png_sig_cmp(AData.data(), 0, 8) != 0)
    RaiseDecodeError(kPngFormat, u"the PNG signature is missing");
  TPngRead read;
  read.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  if (read.Png) read.Info = png_create_info_struct(read.Png);
  if (!read.Info) throw std::bad_alloc();
  png_set_read_fn(read.Png, &context, OnRead);

  png_uint_32 width = 0, height = 0;
  int passes = 1;
  if (!ReadHeader(context, read.Png, read.Info, width, height)) RaiseDecodeError(kPngFormat, context.Message);
  CheckImageSize(kPngFormat, width, height);
  CheckImageBacked(kPngFormat, width, height, AData.size(), static_cast<int64_t>(AData.size()) * kMostPixelsPerByte);
  if (!SetTransforms(context, read.Png, read.Info, width, passes)) RaiseDecodeError(kPngFormat, context.Message);
  TDecodedImage image(static_cast<int32_t>(width), static_cast<int32_t>(height), AAlpha, MimeTypePNG);
  if (!ReadRows(context, read.Png, read.Info, image, passes)) RaiseDecodeError(kPngFormat, context.Message);
  if (passes > 1)
    for (int32_t y = 0; y < image.Height(); ++y) FinishRow(image, y);
  return image;
}

void EncodePNG(const TDecodedImage& AImage, TStream* AStream) {
  if (AImage.Empty()) RaiseEncodeError(kPngFormat, "the picture is empty");
  TPngContext context;
  context.Stream = AStream;
  std::vector<uint8_t> buffer(static_cast<size_t>(AImage.Stride()));
  TPngWrite write;
  write.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  if (write.Png) write.Info = png_create_info_struct(write.Png);
  if (!write.Info) throw std::bad_alloc();
  if (!WriteImage(context, write.Png, write.Info, AImage, buffer.data())) {
    if (context.StreamError) std::rethrow_exception(context.StreamError);
    RaiseEncodeError(kPngFormat, context.Message);
  }
}
