/*
 * Keeps the bytes of an ICO file as the icon's source of truth and derives the shown picture from
 * them. LoadFromBytes has the whole file decoded before it stores the bytes, and UpdatePicture
 * then decodes the entry nearest FSize for drawing and measuring. A change of FData or FSize has
 * to reach FPicture before Changed runs, so that OnChange handlers see the new picture.
 */
#include "Platform/Graphics/Icon.h"

#include <algorithm>
#include <cstring>

#include "Platform/Graphics/IconReader.h"

ZRL_IMPLEMENT_CLASS(TIcon)

void TIcon::Assign(TPersistent* ASource) {
  if (auto* source = Cast<TIcon>(ASource)) {
    FData = source->FData;
    FSize = source->FSize;
    UpdatePicture();
    Changed(this);
    return;
  }
  if (!ASource) {
    Clear();
    return;
  }
  TPersistent::Assign(ASource);
}

void TIcon::SetSize(int32_t AWidth, int32_t AHeight) {
  // Icons are asked for by one side: 16 x 48 becomes 48, and 0 x 0 becomes 1.
  const int32_t size = std::max(1, std::max(AWidth, AHeight));
  if (size == FSize) return;
  FSize = size;
  UpdatePicture();
  Changed(this);
}

TDecodedImage TIcon::Picture(int32_t ASize, TAlphaRepresentation AAlpha) const {
  if (FData.empty()) return {};
  const std::vector<TIconEntry> entries = ReadIconDirectory(FData);
  return DecodeIconEntry(FData, entries[NearestIconEntry(entries, ASize)], AAlpha);
}

void TIcon::LoadFromBytes(std::span<const uint8_t> AData) {
  // Every entry is decoded first: a file with one broken picture is refused whole.
  DecodeIcon(AData, TAlphaRepresentation::Straight);
  FData.assign(AData.begin(), AData.end());
  UpdatePicture();
  Changed(this);
}

void TIcon::Clear() {
  // FSize outlives the clearing, so the next file loaded is shown at the size last asked for.
  if (FData.empty()) return;
  FData.clear();
  FPicture.Clear();
  Changed(this);
}

void TIcon::UpdatePicture() {
  if (FData.empty()) {
    FPicture.Clear();
    return;
  }
  FPicture.SetImage(Picture(FSize, TAlphaRepresentation::Straight));
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& R) { FPicture.Draw(ACanvas, R); }

void TIcon::LoadFromStream(TStream* AStream) {
  std::vector<uint8_t> data;
  uint8_t block[65536];
  for (;;) {
    const int32_t read = AStream->Read(block, sizeof block);
    if (read <= 0) break;
    data.insert(data.end(), block, block + read);
  }
  // A stream with nothing left gives no bytes, which the directory check refuses; it does not
  // clear the icon.
  LoadFromBytes(data);
}

void TIcon::SaveToStream(TStream* AStream) {
  if (FData.empty()) throw EInvalidGraphic(u"An empty icon cannot be saved.");
  AStream->WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

TDecodedImage StretchPicture(const TDecodedImage& APicture, int32_t AWidth, int32_t AHeight) {
  if (APicture.Width() == AWidth && APicture.Height() == AHeight) return APicture;
  TDecodedImage result(AWidth, AHeight, APicture.Alpha(), APicture.MimeType());
  if (APicture.Empty()) return result;
  for (int32_t y = 0; y < AHeight; ++y) {
    const uint8_t* source = APicture.Row(static_cast<int32_t>(int64_t{y} * APicture.Height() / AHeight));
    uint8_t* target = result.Row(y);
    // Dividing before the * 4 keeps the offset on a pixel boundary: going from 3 pixels to 2, x =
    // 1 gives 3 / 2 = 1, byte 4.
    for (int32_t x = 0; x < AWidth; ++x)
      std::memcpy(target + x * 4, source + int64_t{x} * APicture.Width() / AWidth * 4, 4);
  }
  return result;
}
