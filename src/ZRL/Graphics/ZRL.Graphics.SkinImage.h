#pragma once
// The skin image: a 32-bit picture of one or more equally sized frames with the parameters that
// fit a frame into a target (margins, tiled areas, stretch and hit-test modes). Its pixels are kept
// deflated while unused ("dormant"); its frames are analysed once so that drawing can skip
// transparent ones and fill uniform ones. Also the five-part sizing along one axis, and the
// "ZRLIMG32" stream the picture is stored in.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "Platform/Classes/CalloutList.h"
#include "Platform/Classes/Resources.h"
#include "Platform/Classes/Streams.h"
#include "Platform/Graphics/Gdi.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/System/ColorTypes.h"
#include "Platform/System/Delegates.h"
#include "Platform/System/Exceptions.h"
#include "Platform/System/Types.h"
#include "ZRL/Base/ZRL.Classes.h"
#include "ZRL/Base/ZRL.Geometry.h"
#include "ZRL/Base/ZRL.Threading.h"
#include "ZRL/Base/ZRL.Utils.Common.h"
#include "ZRL/Graphics/ZRL.Graphics.Colors.h"
#include "ZRL/Graphics/ZRL.Graphics.Images.h"

enum TZRLSkinImageTiledAreasMode : uint8_t { tpmHorizontal, tpmVertical };

// Offsets and lengths along the split axis, relative to the picture's origin, of the two tiles.
struct TZRLSkinImageTiledAreas {
  int32_t Part1TileStart = 0;
  int32_t Part1TileWidth = 0;
  int32_t Part2TileStart = 0;
  int32_t Part2TileWidth = 0;

  bool Compare(const TZRLSkinImageTiledAreas& P) const noexcept;
  bool IsEmpty() const noexcept { return Part1TileWidth == 0 && Part2TileWidth == 0; }
  // How the four numbers are stored wherever a rectangle of four numbers is stored.
  TRect ToRect() const noexcept { return {Part1TileStart, Part1TileWidth, Part2TileStart, Part2TileWidth}; }
  static TZRLSkinImageTiledAreas FormRect(const TRect& R) noexcept { return {R.Left, R.Top, R.Right, R.Bottom}; }
};
static_assert(sizeof(TZRLSkinImageTiledAreas) == 16);

// Head, first tile, middle, second tile, tail.
using TZRLSkinImageTiledParts = std::array<TRect, 5>;

// Splits R along the mode's axis so that the picture's fixed parts keep their length and the tiles
// share the rest. A target shorter than the fixed parts gives empty or inverted parts.
void zrCalculateTiledAreaParts(const TRect& R, const TZRLSkinImageTiledAreas& ATiledAreas, int32_t AFrameWidth,
                               int32_t AFrameHeight, TZRLSkinImageTiledAreasMode AMode,
                               TZRLSkinImageTiledParts& AParts) noexcept;

// ---- The skin image ----

ZRL_EXCEPTION_CLASS(EZRLSkinImageException, Exception);

// Where a stream stores one of these as a byte, it stores the ordinal.
enum TZRLSkinImageLayout : uint8_t { ilHorizontal, ilVertical };
enum TZRLSkinImageBitsState : uint8_t { ibsUnpremultiplied, ibsPremultiplied };
enum TZRLSkinImageHitTestMode : uint8_t { ihtmOpaque, ihtmMask, ihtmTransparent };
enum TZRLSkinImageSizingMode : uint8_t { ismDefault, ismMargins, ismTiledAreas };

// The state of a frame (or of its content area): 0 wholly transparent, 1 partly transparent,
// 2 opaque with differing colours; any other value is the one colour of every pixel, as a straight
// ARGB value (its alpha byte is never 0, so it never reads as 0, 1 or 2).
using TZRLSkinImageFrameState = int32_t;
using TZRLSkinImageFrameStateArray = std::vector<TZRLSkinImageFrameState>;

bool zrIsFrameStateOpaque(TZRLSkinImageFrameState AState) noexcept;
inline bool zrIsFrameStateTransparent(TZRLSkinImageFrameState AState) noexcept { return AState == 0; }

// Class methods only: the state of a run of premultiplied pixels.
class TZRLSkinImageAnalyzer {
 public:
  TZRLSkinImageAnalyzer() = delete;
  // Over ACount pixels; 0 for none.
  static TZRLSkinImageFrameState Analyze(const TRGBQuad* Q, int32_t ACount) noexcept;
  // Over the rows of AFrameRect in a picture AImageWidth pixels wide; 0 for an empty rectangle. The
  // rectangle must lie inside the picture.
  static TZRLSkinImageFrameState AnalyzeFrame(const TRGBQuad* Q, const TRect& AFrameRect, int32_t AImageWidth) noexcept;
};

// The dormant form of the pixels: one zlib stream of the raw pixel bytes, with the pixel state and
// the alpha answer they had when they were compressed.
class TZRLSkinImageBitsStorage : public TObject {
  ZRL_CLASS(TZRLSkinImageBitsStorage, TObject)
 public:
  TZRLSkinImageBitsStorage() = default;
  // A 32-bit DataSize and that many bytes. A size below 0 or beyond AAvailable (the bytes the
  // caller's record has left after the size) raises "Dormant data has been corrupted".
  TZRLSkinImageBitsStorage(TStream* AStream, int64_t AAvailable);

  // ACount pixels deflated at the fastest level.
  static TOwned<TZRLSkinImageBitsStorage> Compress(const TRGBQuad* ABits, int32_t ACount, TZRLSkinImageBitsState AState,
                                                   TZRLBoolean AHasAlpha);
  TOwned<TZRLSkinImageBitsStorage> Clone() const;
  // Inflates into ACount pixels and answers the stored state and alpha answer. zlib's errors raise
  // EZDecompressionError; data that does not fill the pixels exactly raises
  // EZRLSkinImageException "Dormant data has been corrupted".
  void Restore(TRGBQuad* ABits, int32_t ACount, TZRLSkinImageBitsState& AState, TZRLBoolean& AHasAlpha) const;
  // DataSize, then the bytes.
  void SaveToStream(TStream* AStream) const;

  bool Equals(const TObject* AObj) const override;
  int32_t GetHashCode() const override;

  const std::vector<uint8_t>& Data() const noexcept { return FData; }
  int32_t DataSize() const noexcept { return static_cast<int32_t>(FData.size()); }
  TZRLBoolean HasAlpha = TZRLBoolean::Default;
  TZRLSkinImageBitsState State = ibsUnpremultiplied;

 private:
  std::vector<uint8_t> FData;
};

// Shared by every skin image for drawing; it lives from the first image made to the last freed.
// One memory DC serves all images: DrawBegin selects the image's pixels into it, Draw paints one
// part of the picture into one part of the target, DrawEnd puts things back. The lock is held from
// DrawBegin to DrawEnd, so drawing from several threads takes turns; the same thread may enter
// again.
class TZRLSkinImageRenderer : public TObject {
  ZRL_CLASS(TZRLSkinImageRenderer, TObject)
 public:
  TZRLSkinImageRenderer();
  ~TZRLSkinImageRenderer() override;
  TZRLSkinImageRenderer(const TZRLSkinImageRenderer&) = delete;
  TZRLSkinImageRenderer& operator=(const TZRLSkinImageRenderer&) = delete;

  // nullptr while no skin image exists.
  static TZRLSkinImageRenderer* Instance() noexcept;

  // Set whenever some image's pixels or parameters change; the next DrawBegin tells the drawing
  // layer that the pixels it is given were written directly.
  // Written by any thread that changes an image, without the lock: a missed flag costs only a
  // redundant or late mark.
  bool BitsChanged() const noexcept { return FBitsChanged.load(std::memory_order_relaxed); }
  void SetBitsChanged(bool AValue) noexcept { FBitsChanged.store(AValue, std::memory_order_relaxed); }
  // Serialises drawing through the renderer.
  TZRLCriticalSection& Lock() noexcept { return *FLock; }

  // AHasAlpha False with AAlpha 255 lets plain copies replace blending. Always paired with DrawEnd.
  void DrawBegin(HDC DC, const TRect& R, uint8_t AAlpha, HBITMAP AHandle, bool AHasAlpha);
  // ASource of the selected picture into R: stretched, or repeated from R's top-left.
  void Draw(const TRect& R, const TRect& ASource, bool AIsTileMode);
  void DrawEnd();

 private:
  uint8_t FAlpha = 255;
  std::atomic<bool> FBitsChanged{false};
  TRect FClientRect;
  HDC FDestDC = nullptr;
  BLENDFUNCTION FFunc{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  TOwned<TZRLCriticalSection> FLock = MakeOwned<TZRLCriticalSection>();
  HDC FMemDC = nullptr;
  HGDIOBJ FOldBmp = nullptr;
  bool FOpacue = false;

  friend class TZRLSkinImage;
  static void AddUser();
  static void ReleaseUser() noexcept;
};

// ASource of ASourceDC repeated over R from its top-left and blended with ABlendFunction: tile by
// tile under a clip up to 10 tiles, else composed off-screen and blended once. The same pixels
// either way.
void zrAlphaBlendTiled(HDC DC, HDC ASourceDC, const TRect& R, const BLENDFUNCTION& ABlendFunction,
                       const TRect& ASource);

class TZRLSkinImage : public TZRLUnknownPersistent, public virtual IZRLColorSchema {
  ZRL_CLASS(TZRLSkinImage, TZRLUnknownPersistent)
 public:
  TZRLSkinImage();
  explicit TZRLSkinImage(const TNotifyEvent& AChangeEvent);
  ~TZRLSkinImage() override;
  void BeforeDestruction() override;

  // Listeners are told of every change (outside updates), in the order added, with the image as
  // Sender. Removal compares object and method.
  void ListenerAdd(const TNotifyEvent& AEvent);
  void ListenerRemove(const TNotifyEvent& AEvent);

  void BeginUpdate() noexcept { ++FUpdateCount; }
  // Always reports a change, also when nothing changed inside.
  void EndUpdate();
  void CancelUpdate() noexcept { --FUpdateCount; }
  void Changed();

  // A bitmap is loaded, a skin image copied with its parameters; other sources change nothing.
  void Assign(TPersistent* ASource) override;
  void AssignParams(TZRLSkinImage* ASkinImage);
  // The pixels go, the parameters stay.
  void Clear();
  // Straight-alpha pixels, AWidth * AHeight of them.
  void LoadFromBits(const TRGBQuad* ABits, int32_t AWidth, int32_t AHeight);
  // Pictures under 32 bits (and not device bitmaps) turn the key colour transparent and the rest opaque.
  void LoadFromBitmap(TBitmap* ABitmap);
  // Straight 32-bit pixels, 24-bit when the picture has no alpha.
  void SaveToBitmap(TBitmap* ABitmap);

  // A "ZRLIMG32" stream, either legacy format, or any picture file the library decodes. Fewer
  // than 12 bytes leave the image empty.
  void LoadFromStream(TStream* AStream);
  void LoadFromFile(const UnicodeString& AFileName);
  // An RT_BITMAP resource is a bitmap; any other type holds a stream.
  void LoadFromResource(HINST AInstance, std::u16string_view AName, std::u16string_view AResRoot);
  // The "ZRLIMG32" stream.
  virtual void SaveToStream(TStream* AStream);
  void SaveToFile(const UnicodeString& AFileName);
  // A picture file of AFormat; nothing for an empty image.
  void SaveToStream(TStream* AStream, TZRLImageFormatClass AFormat);
  void SaveToFile(const UnicodeString& AFileName, TZRLImageFormatClass AFormat);

  // Compresses the pixels and lets them go until next needed; no change is reported.
  virtual void Dormant();
  void CheckBitsState(TZRLSkinImageBitsState ARequiredState);
  void ApplyColorSchema(TZRLColorSchema AValue) override;

  // ---- Drawing ----
  // Frame AFrameIndex (0 when out of range) fitted into R by the sizing and stretch modes, with
  // the constant alpha AAlpha. Transparent frames draw nothing, uniform ones are one fill.
  void Draw(HDC DC, const TRect& R, int32_t AFrameIndex, uint8_t AAlpha = 255);
  // As above when AEnabled; otherwise the frame in grey.
  void Draw(HDC DC, const TRect& R, int32_t AFrameIndex, bool AEnabled, uint8_t AAlpha);
  // A cross-fade: AMixAlpha 0 shows frame 1, 255 frame 2.
  void Draw(HDC DC, const TRect& R, int32_t AFrameIndex1, int32_t AFrameIndex2, int32_t AMixAlpha);
  // Draw with the DC's clip narrowed to AClipRect; the clip is as it was afterwards.
  void DrawClipped(HDC DC, const TRect& AClipRect, const TRect& R, int32_t AFrameIndex, uint8_t AAlpha = 255);
  // Whether (X, Y) hits the picture drawn into ABounds, by the hit-test mode.
  bool HitTest(const TRect& ABounds, int32_t X, int32_t Y);
  // Whether the pixel of frame AFrameIndex under (X, Y), mapped back from the drawn geometry, is at
  // least half opaque. An empty image is hit everywhere.
  bool HitTestCore(const TRect& ABounds, int32_t AFrameIndex, int32_t X, int32_t Y);

  bool HasFrame(int32_t AIndex) const noexcept { return AIndex >= 0 && AIndex < FFramesCount; }
  // An index outside the frames is taken as 0.
  TRect GetFrameRect(int32_t AIndex) const noexcept;
  // "Invalid FrameInfo Index" outside the frames.
  TZRLSkinImageFrameState GetFrameInfo(int32_t AIndex);
  // The state of the frame less its margins (the frame's own state unless margins apply).
  TZRLSkinImageFrameState GetFrameContentInfo(int32_t AIndex);
  // The premultiplied pixel at linear index Y * Width + X; False outside the pixels.
  bool GetPixel(int32_t X, int32_t Y, TRGBQuad& APixel);

  // The image itself is never equal to an image without pixels, and a dormant image only to
  // another dormant one with the same compressed bytes.
  bool Equals(const TObject* AObj) const override;
  int32_t GetHashCode() const override;

  TZRLSkinImageSizingMode ActualSizingMode() const noexcept;
  TRect ClientRect() const noexcept { return TRect(0, 0, FWidth, FHeight); }
  bool Empty() const noexcept { return FBitCount == 0; }
  bool IsDormant() const noexcept { return FDormantData.get() != nullptr; }
  // Computed once: restores the pixels and, for a picture that carries no alpha, rebuilds it from
  // the key colour.
  bool HasAlpha();
  int32_t Width() const noexcept { return FWidth; }
  int32_t Height() const noexcept { return FHeight; }
  int32_t FrameWidth() const noexcept { return FLayout == ilVertical ? FWidth : FWidth / FFramesCount; }
  int32_t FrameHeight() const noexcept { return FLayout == ilVertical ? FHeight / FFramesCount : FHeight; }
  TSize FrameSize() const noexcept { return TSize(FrameWidth(), FrameHeight()); }
  // Resamples every frame to AValue (smoothly); the frames end up stacked, their count kept.
  // Nothing for a side of 0, an empty image, or the size the frames have.
  void SetFrameSize(TSize AValue);
  TZRLSkinImageBitsState BitsState() const noexcept { return FBitsState; }
  // The pixels (nullptr while empty or dormant).
  TRGBQuad* Bits() const noexcept { return FBits; }
  HBITMAP Handle() const noexcept { return FHandle; }

  int32_t FrameCount() const noexcept { return FFramesCount; }
  // Clamped to the frames the picture can hold along its layout, and to at least 1.
  void SetFrameCount(int32_t AValue);
  bool AllowColoration() const noexcept { return FAllowColoration; }
  void SetAllowColoration(bool AValue);
  const TRect& ContentOffsets() const noexcept { return FContentOffsets; }
  void SetContentOffsets(const TRect& AValue);
  TZRLSkinImageHitTestMode HitTestMask() const noexcept { return FHitTestMask; }
  void SetHitTestMask(TZRLSkinImageHitTestMode AValue);
  int32_t HitTestMaskFrameIndex() const noexcept { return FHitTestMaskFrameIndex; }
  void SetHitTestMaskFrameIndex(int32_t AValue);
  TZRLSkinImageLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TZRLSkinImageLayout AValue);
  const TRect& Margins() const noexcept { return FMargins; }
  void SetMargins(const TRect& AValue);
  TZRLSkinImageSizingMode SizingMode() const noexcept { return FSizingMode; }
  void SetSizingMode(TZRLSkinImageSizingMode AValue);
  TZRLStretchMode StretchMode() const noexcept { return FStretchMode; }
  void SetStretchMode(TZRLStretchMode AValue);
  const TZRLSkinImageTiledAreas& TiledAreas() const noexcept { return FTiledAreas; }
  void SetTiledAreas(const TZRLSkinImageTiledAreas& AValue);
  TZRLSkinImageTiledAreasMode TiledAreasMode() const noexcept { return FTiledAreasMode; }
  void SetTiledAreasMode(TZRLSkinImageTiledAreasMode AValue);

 protected:
  virtual void ClearCore();
  virtual void AssignCore(TPersistent* ASource);
  virtual void AssignParamsCore(TZRLSkinImage* ASkinImage);
  // Reads the data of one chunk; the stream is moved to the chunk's end afterwards whatever was read.
  virtual void ReadChunk(TStream* AStream, uint32_t AChunkID, int32_t AChunkSize);
  // Writes the chunks, one more in AChunkCount for each.
  virtual void WriteChunks(TStream* AStream, int32_t& AChunkCount);

  // Clears the image and allocates AWidth x AHeight pixels, all 0 (none when either is 0).
  void CreateHandle(int32_t AWidth, int32_t AHeight);
  // Inflates dormant pixels.
  void CheckUnpacked();
  void CheckFramesInfo();

 private:
  bool FAllowColoration = true;
  int32_t FBitCount = 0;
  TRGBQuad* FBits = nullptr;
  TZRLSkinImageBitsState FBitsState = ibsUnpremultiplied;
  TRect FContentOffsets;
  TOwned<TZRLSkinImageBitsStorage> FDormantData;
  int32_t FFramesCount = 1;
  TZRLSkinImageFrameStateArray FFramesInfo;
  TZRLSkinImageFrameStateArray FFramesInfoContent;
  bool FFramesInfoIsValid = false;
  HBITMAP FHandle = nullptr;
  TZRLBoolean FHasAlpha = TZRLBoolean::Default;
  int32_t FHeight = 0;
  TZRLSkinImageHitTestMode FHitTestMask = ihtmOpaque;
  int32_t FHitTestMaskFrameIndex = 0;
  TZRLSkinImageLayout FLayout = ilHorizontal;
  TRect FMargins;
  TZRLSkinImageSizingMode FSizingMode = ismDefault;
  TZRLStretchMode FStretchMode = isStretch;
  TZRLSkinImageTiledAreas FTiledAreas;
  TZRLSkinImageTiledAreasMode FTiledAreasMode = tpmHorizontal;
  int32_t FUpdateCount = 0;
  int32_t FWidth = 0;
  TCalloutList<TNotifyEvent, caCalledInSameWalk> FChangeListeners;

  // Pixels of the current size, all 0; the size is kept.
  void AllocateBits();
  void ReleaseBits() noexcept;
  // Rebuilds the alpha of a picture that carries none: the key colour becomes transparent, all
  // else opaque. True when some pixel had the key colour.
  bool RecoveryAlpha();
  // Scales each frame to AValue; the frames end up stacked.
  void ResizeFrames(TSize AValue);
  void ReadLegacy(TStream* AStream, int32_t AVersion);
  // The frame's one colour over ATarget, its alpha scaled by AAlpha as blending would.
  static void FillUniform(HDC DC, const TRect& ATarget, TZRLSkinImageFrameState AState, uint8_t AAlpha);
  void ReadChunks(TStream* AStream);
  void Import(TStream* AStream);
};
