#pragma once
// TIcon: an ICO file held whole, shown as its picture nearest the size asked for (32 x 32 unless
// told otherwise). Reading a broken file raises EInvalidGraphic and keeps the icon as it was;
// writing gives the file back as it was read.

#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/ImageCodecs.h"
#include "Platform/Graphics/SmartPicture.h"

class TIcon : public TGraphic {
  ZRL_CLASS(TIcon, TGraphic)
 public:
  TIcon() = default;
  void Assign(TPersistent* ASource) override;

  bool Empty() const override { return FData.empty(); }
  // The shown picture's size; 0 when empty.
  int32_t Width() const override { return FPicture.Width(); }
  int32_t Height() const override { return FPicture.Height(); }
  // Shows the entry nearest the larger side.
  void SetSize(int32_t AWidth, int32_t AHeight) override;
  void SetWidth(int32_t AValue) override { SetSize(AValue, AValue); }
  void SetHeight(int32_t AValue) override { SetSize(AValue, AValue); }
  bool SupportsPartialTransparency() const override { return true; }

  // The entry nearest ASize, decoded; an empty picture for an empty icon.
  TDecodedImage Picture(int32_t ASize, TAlphaRepresentation AAlpha) const;
  // The file's bytes; a broken file raises EInvalidGraphic and changes nothing.
  void LoadFromBytes(std::span<const uint8_t> AData);
  const std::vector<uint8_t>& Data() const noexcept { return FData; }
  void Clear();

  void Draw(TCanvas* ACanvas, const TRect& R) override;
  // The rest of the stream.
  void LoadFromStream(TStream* AStream) override;
  // EInvalidGraphic for an empty icon.
  void SaveToStream(TStream* AStream) override;

 private:
  void UpdatePicture();

  std::vector<uint8_t> FData;
  int32_t FSize = 32;
  TSmartPicture FPicture;
};

// APicture stretched to AWidth x AHeight with nearest-neighbour sampling.
TDecodedImage StretchPicture(const TDecodedImage& APicture, int32_t AWidth, int32_t AHeight);
