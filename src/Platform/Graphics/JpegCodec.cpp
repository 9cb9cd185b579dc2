// JPEG through libjpeg-turbo. The library reports errors by longjmp: every call into it happens in a
// function whose frame holds no C++ object with a destructor, and the error comes out as a return
// value that the caller turns into an exception.

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <exception>
#include <vector>

#include "Platform/Graphics/ImageCodecRows.h"
#include "Platform/Graphics/ImageCodecs.h"

using namespace ImageCodecDetail;

namespace {

constexpr std::u16string_view kJpegFormat = u"JPEG";
// A progressive file of more scans than this is hostile: each scan walks the whole picture again.
constexpr int kMaxScans = 1000;

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = "";
};

[[noreturn]] void OnError(j_common_ptr AInfo) {
  auto* error = reinterpret_cast<TJpegError*>(AInfo->err);
  if (AInfo->err->msg_code == JERR_NO_BACKING_STORE)
    std::snprintf(error->Message, sizeof error->Message, "it needs more working memory than a picture of the largest size");
  else
    (*AInfo->err->format_message)(AInfo, error->Message);
  std::longjmp(error->Jump, 1);
}

// Corrupt data is only a warning to libjpeg, which fills what it could not read with grey and goes on;
// to us the file is broken. Only the warnings about metadata leave the pixels whole.
void OnMessage(j_common_ptr AInfo, int ALevel) {
  const int code = AInfo->err->msg_code;
  if (ALevel < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM) OnError(AInfo);
}

void OnProgress(j_common_ptr AInfo) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(AInfo);
  if (AInfo->is_decompressor && decompress->input_scan_number > kMaxScans) {
    auto* error = reinterpret_cast<TJpegError*>(AInfo->err);
    std::snprintf(error->Message, sizeof error->Message, "more than %d scans", kMaxScans);
    std::longjmp(error->Jump, 1);
  }
}

void InitError(TJpegError& AError) {
  jpeg_std_error(&AError.Manager);
  AError.Manager.error_exit = OnError;
  AError.Manager.emit_message = OnMessage;
}

struct TJpegRead {
  jpeg_decompress_struct Info{};
  jpeg_progress_mgr Progress{};
  TJpegError Error;
  ~TJpegRead() { jpeg_destroy_decompress(&Info); }
};

bool ReadHeader(TJpegRead& ARead, std::span<const uint8_t> AData) {
  if (setjmp(ARead.Error.Jump)) return false;
  jpeg_create_decompress(&ARead.Info);
  // A progressive file keeps every coefficient of the picture: two bytes each, for up to four
  // components at full resolution. Beyond that libjpeg would spill to a backing store, which it
  // has not, and stops.
  ARead.Info.mem->max_memory_to_use = static_cast<long>(MaxImagePixels * 8);
  ARead.Progress.progress_monitor = OnProgress;
  ARead.Info.progress = &ARead.Progress;
  jpeg_mem_src(&ARead.Info, AData.data(), static_cast<unsigned long>(AData.size()));
  jpeg_read_header(&ARead.Info, TRUE);
  const bool cmyk = ARead.Info.jpeg_color_space == JCS_CMYK || ARead.Info.jpeg_color_space == JCS_YCCK;
  ARead.Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  return true;
}

// The most pixels the file's bytes can hold. Every block of a component is coded in the first scan
// that holds the component, each in one Huffman code of at least one bit, and a component sampled
// h x v of the largest factors Hmax x Vmax has one block per 64 Hmax Vmax / (h v) pixels; the
// component with the fewest blocks gives the bound.
int64_t MostPixels(const jpeg_decompress_struct& AInfo, size_t ABytes) {
  int64_t fewest = 16;
  for (int c = 0; c < AInfo.num_components; ++c)
    fewest = std::min<int64_t>(fewest, AInfo.comp_info[c].h_samp_factor * AInfo.comp_info[c].v_samp_factor);
  const int64_t pixelsPerBlock = 64 * int64_t{AInfo.max_h_samp_factor} * AInfo.max_v_samp_factor / std::max<int64_t>(fewest, 1);
  return static_cast<int64_t>(ABytes) * 8 * pixelsPerBlock;
}

// Adobe's files store CMYK inverted (0 is full ink); others store it plainly.
void CmykToBgra(const uint8_t* ACmyk, uint8_t* ARow, int32_t AWidth, bool AInverted) {
  for (int32_t x = 0; x < AWidth; ++x, ACmyk += 4, ARow += 4) {
    uint32_t c = ACmyk[0], m = ACmyk[1], y = ACmyk[2], k = ACmyk[3];
    if (!AInverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    ARow[0] = Premultiply(y, k);
    ARow[1] = Premultiply(m, k);
    ARow[2] = Premultiply(c, k);
    ARow[3] = 255;
  }
}

bool ReadPixels(TJpegRead& ARead, TDecodedImage& AImage, uint8_t* ACmykRow) {
  if (setjmp(ARead.Error.Jump)) return false;
  jpeg_start_decompress(&ARead.Info);
  if (ARead.Info.output_width != static_cast<JDIMENSION>(AImage.Width()) ||
      ARead.Info.output_height != static_cast<JDIMENSION>(AImage.Height()) || ARead.Info.output_components != 4) {
    std::snprintf(ARead.Error.Message, sizeof ARead.Error.Message, "an unexpected pixel layout");
    return false;
  }
  const bool cmyk = ARead.Info.out_color_space == JCS_CMYK;
  while (ARead.Info.output_scanline < ARead.Info.output_height) {
    const auto y = static_cast<int32_t>(ARead.Info.output_scanline);
    JSAMPROW row = cmyk ? ACmykRow : AImage.Row(y);
    jpeg_read_scanlines(&ARead.Info, &row, 1);
    if (cmyk) CmykToBgra(ACmykRow, AImage.Row(y), AImage.Width(), ARead.Info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&ARead.Info);
  return true;
}

// Writing into a TStream through a buffer; the stream's exception is thrown again after libjpeg
// has unwound.
struct TJpegWrite {
  jpeg_compress_struct Info{};
  jpeg_destination_mgr Destination{};
  TJpegError Error;
  TStream* Stream = nullptr;
  std::exception_ptr StreamError;
  std::vector<uint8_t> Buffer = std::vector<uint8_t>(65536);
  ~TJpegWrite() { jpeg_destroy_compress(&Info); }
};

bool Flush(j_compress_ptr AInfo, size_t ACount) {
  auto* write = static_cast<TJpegWrite*>(AInfo->client_data);
  try {
    write->Stream->WriteBuffer(write->Buffer.data(), static_cast<int64_t>(ACount));
    return true;
  } catch (...) {
    write->StreamError = std::current_exception();
  }
  return false;
}

void OnInitDestination(j_compress_ptr AInfo) {
  auto* write = static_cast<TJpegWrite*>(AInfo->client_data);
  write->Destination.next_output_byte = write->Buffer.data();
  write->Destination.free_in_buffer = write->Buffer.size();
}

boolean OnEmptyBuffer(j_compress_ptr AInfo) {
  // libjpeg asks for the whole buffer to be written, whatever free_in_buffer says.
  auto* write = static_cast<TJpegWrite*>(AInfo->client_data);
  if (!Flush(AInfo, write->Buffer.size())) ERREXIT(AInfo, JERR_FILE_WRITE);
  OnInitDestination(AInfo);
  return TRUE;
}

void OnTermDestination(j_compress_ptr AInfo) {
  auto* write = static_cast<TJpegWrite*>(AInfo->client_data);
  if (!Flush(AInfo, write->Buffer.size() - write->Destination.free_in_buffer)) ERREXIT(AInfo, JERR_FILE_WRITE);
}

bool WriteImage(TJpegWrite& AWrite, const TDecodedImage& AImage, uint8_t* ARowBuffer) {
  if (setjmp(AWrite.Error.Jump)) return false;
  jpeg_create_compress(&AWrite.Info);
  AWrite.Info.client_data = &AWrite;
  AWrite.Destination.init_destination = OnInitDestination;
  AWrite.Destination.empty_output_buffer = OnEmptyBuffer;
  AWrite.Destination.term_destination = OnTermDestination;
  AWrite.Info.dest = &AWrite.Destination;
  AWrite.Info.image_width = static_cast<JDIMENSION>(AImage.Width());
  AWrite.Info.image_height = static_cast<JDIMENSION>(AImage.Height());
  AWrite.Info.input_components = 4;
  AWrite.Info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&AWrite.Info);
  jpeg_start_compress(&AWrite.Info, TRUE);
  while (AWrite.Info.next_scanline < AWrite.Info.image_height) {
    const auto y = static_cast<int32_t>(AWrite.Info.next_scanline);
    JSAMPROW row = const_cast<uint8_t*>(StraightRow(AImage, y, ARowBuffer));
    jpeg_write_scanlines(&AWrite.Info, &row, 1);
  }
  jpeg_finish_compress(&AWrite.Info);
  return true;
}

}  // namespace

TDecodedImage DecodeJPEG(std::span<const uint8_t> AData, TAlphaRepresentation AAlpha) {
  TJpegRead read;
  read.Info.err = &read.Error.Manager;
  InitError(read.Error);
  if (!ReadHeader(read, AData)) RaiseDecodeError(kJpegFormat, read.Error.Message);
  CheckImageSize(kJpegFormat, read.Info.image_width, read.Info.image_height);
  CheckImageBacked(kJpegFormat, read.Info.image_width, read.Info.image_height, AData.size(), MostPixels(read.Info, AData.size()));
  TDecodedImage image(static_cast<int32_t>(read.Info.image_width), static_cast<int32_t>(read.Info.image_height), AAlpha,
                      MimeTypeJPEG);
  std::vector<uint8_t> cmykRow(read.Info.out_color_space == JCS_CMYK ? static_cast<size_t>(image.Stride()) : 0);
  if (!ReadPixels(read, image, cmykRow.data())) RaiseDecodeError(kJpegFormat, read.Error.Message);
  return image;
}

void EncodeJPEG(const TDecodedImage& AImage, TStream* AStream) {
  if (AImage.Empty()) RaiseEncodeError(kJpegFormat, "the picture is empty");
  TJpegWrite write;
  write.Stream = AStream;
  write.Info.err = &write.Error.Manager;
  InitError(write.Error);
  std::vector<uint8_t> rowBuffer(static_cast<size_t>(AImage.Stride()));
  if (!WriteImage(write, AImage, rowBuffer.data())) {
    if (write.StreamError) std::rethrow_exception(write.StreamError);
    RaiseEncodeError(kJpegFormat, write.Error.Message);
  }
}
