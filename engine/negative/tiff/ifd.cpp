/*
 * Completes the description of a TIFF image once its tags are read, and derives pixel type, white
 * level, tile grid and byte sizes from it. For a parsed directory PostParse comes before these
 * queries, since it spreads single values over the samples and fills in absent sizes. For writing,
 * FindTileSize, FindStripSize or SetSingleStrip sets the layout fields instead, and TileArea and
 * TilesPerImage then work from those.
 */
#include "negative/tiff/ifd.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "negative/tiff/read_image.h"

namespace {

// An area must hold pixels, lie within the image and overlap neither the active area nor an area
// before it. One bad area fails the whole list, which PostParse then drops.
bool AreSoundMaskedAreas(const dng_ifd& ifd) {
  std::vector<dng_rect> taken = {ifd.fActiveArea};
  for (const dng_rect& area : ifd.fMaskedAreas) {
    const auto overlaps = [&](const dng_rect& other) { return (area & other).NotEmpty(); };
    if (area.IsEmpty() || !ifd.Bounds().Contains(area) || std::ranges::any_of(taken, overlaps)) return false;
    taken.push_back(area);
  }
  return true;
}

uint32_t PixelsIn(const dng_ifd& ifd, uint32_t bytes) {
  const uint32_t bytesPerPixel = SafeUnsignedMult(CeilDivide(ifd.fBitsPerSample[0], 8), ifd.fSamplesPerPixel);
  // A depth or sample count of 0 stops here, before the division. With 12 bits and 3 samples a
  // pixel takes 2 * 3 = 6 bytes.
  Require(bytesPerPixel != 0);
  return bytes / bytesPerPixel;
}

/// Many writers store one value for all the samples of a pixel. Entries beyond the pixel's samples stay as they are.
void ShareSingleValue(std::array<uint32_t, kMaxSamplesPerPixel>& values, uint32_t count, uint32_t samples) {
  if (count != 1) return;
  // The clamp keeps the fill inside the array when the sample count is 0 or larger than the array.
  std::fill(values.begin() + 1, values.begin() + std::clamp(samples, 1U, kMaxSamplesPerPixel), values[0]);
}

/// The side of equal pieces, as few as keep each within the limit, rounded up to whole cells.
uint32_t EvenPiece(uint32_t total, uint32_t limit, uint32_t cell) {
  // A total of 5000 with a limit of 1024 and cells of 16 gives 5 pieces of 1000, rounded up to
  // 1008. That last rounding may pass the limit: 100 with a limit of 30 gives 4 pieces of 25, then
  // 32.
  const uint32_t pieces = SafeCeilDivide(total, std::max(std::min(limit, total), 1U));
  return SafeUnsignedMult(SafeCeilDivide(SafeCeilDivide(total, pieces), cell), cell);
}

}  // namespace

std::unique_ptr<dng_ifd> dng_ifd::Clone() const { return std::make_unique<dng_ifd>(*this); }

void dng_ifd::PostParse() {
  if (fSamplesPerPixel == 1) fPlanarConfiguration = PlanarConfiguration::kInterleaved;
  ShareSingleValue(fBitsPerSample, fBitsPerSampleCount, fSamplesPerPixel);
  ShareSingleValue(fSampleFormat, fSampleFormatCount, fSamplesPerPixel);

  // TIFF's way to say "one strip" is a RowsPerStrip of 2^32 - 1.
  if (fTileWidth == 0) fTileWidth = fImageWidth;
  if (fTileLength == 0 || (!fUsesTiles && fTileLength > fImageLength)) fTileLength = fImageLength;

  // The crop sizes and masked areas below are measured against the active area, so it has to be
  // settled first.
  if (fActiveArea.IsZero()) {
    // An area of pixels holds no side of 2^31 or more.
    RequireFormat(std::in_range<int32_t>(fImageWidth) && std::in_range<int32_t>(fImageLength),
                  "The file gives its picture a size too large to be read");
    fActiveArea = Bounds();
  }
  if (!fDefaultCropSizeH.IsValid()) fDefaultCropSizeH = {fActiveArea.W(), 1};
  if (!fDefaultCropSizeV.IsValid()) fDefaultCropSizeV = {fActiveArea.H(), 1};
  for (double& white : fWhiteLevel) {
    // A level below 0 marks a sample for which no tag gave one.
    if (white < 0) white = DefaultWhiteLevel();
  }

  if (fAntiAliasStrength.As_real64() > 1) fAntiAliasStrength = {1, 1};
  if (!AreSoundMaskedAreas(*this)) fMaskedAreas.clear();
  if (!fNoiseProfile.IsValid()) fNoiseProfile = {};
}

dng_rect dng_ifd::Bounds() const { return dng_rect::OfSize(fImageLength, fImageWidth); }

PixelType dng_ifd::GetPixelType() const {
  if (IsFloatingPoint()) return PixelType::kFloat;
  if (fBitsPerSample[0] <= 8) return PixelType::kUint8;
  return fBitsPerSample[0] <= 16 ? PixelType::kUint16 : PixelType::kUint32;
}

double dng_ifd::DefaultWhiteLevel() const { return IsFloatingPoint() ? 1 : std::exp2(fBitsPerSample[0]) - 1; }

bool dng_ifd::IsBaselineJPEG() const {
  if (fBitsPerSample[0] != 8 || fSampleFormat[0] != kSampleFormatUnsigned) return false;
  if (fCompression == kCompressionLossyJPEG) return true;
  const bool isGray = fPhotometricInterpretation == kPhotometricBlackIsZero && fSamplesPerPixel == 1;
  const bool isColor = fPhotometricInterpretation == kPhotometricYCbCr && fSamplesPerPixel == 3 &&
                       fPlanarConfiguration == PlanarConfiguration::kInterleaved;
  return fCompression == kCompressionJPEG && (isGray || isColor);
}

bool dng_ifd::CanRead() const { return dng_read_image().CanRead(*this); }

void dng_ifd::ReadImage(dng_host& host, dng_stream& stream, dng_image& image, dng_jpeg_image* jpegImage,
                        dng_fingerprint* jpegDigest, const zv_area_function* tileRead) const {
  dng_read_image().Read(host, *this, stream, image, jpegImage, jpegDigest, tileRead);
}

uint32_t dng_ifd::TilesAcross() const { return fTileWidth == 0 ? 0 : CeilDivide(fImageWidth, fTileWidth); }

uint32_t dng_ifd::TilesDown() const { return fTileLength == 0 ? 0 : CeilDivide(fImageLength, fTileLength); }

uint32_t dng_ifd::TilesPerImage() const {
  const uint32_t planes = fPlanarConfiguration == PlanarConfiguration::kPlanar ? fSamplesPerPixel : 1;
  return SafeUnsignedMult(TilesAcross(), TilesDown(), planes);
}

dng_rect dng_ifd::TileArea(uint32_t row, uint32_t col) const {
  const uint64_t top = uint64_t{row} * fTileLength;
  const uint64_t left = uint64_t{col} * fTileWidth;
  // With 256 rows to a strip, the last strip of 1000 rows covers 768 to 1000, not 1024. In 64 bits
  // the sums cannot wrap, so SafeCast gets the true values.
  const uint64_t bottom = std::min<uint64_t>(top + fTileLength, fUsesStrips ? fImageLength : UINT64_MAX);
  return {SafeCast<int32_t>(top), SafeCast<int32_t>(left), SafeCast<int32_t>(bottom),
          SafeCast<int32_t>(left + fTileWidth)};
}

uint32_t dng_ifd::TileByteCount(const dng_rect& tile) const {
  if (fCompression != kCompressionNone) return 0;
  const auto samplesIf = [&](PlanarConfiguration layout) {
    return fPlanarConfiguration == layout ? fSamplesPerPixel : 1;
  };
  // Rows are padded to whole bytes. At 12 bits, 3 samples and a width of 101, interleaved rows
  // take 3636 bits, or 455 bytes; row-interleaved ones take 3 * 152 = 456. A planar tile holds one
  // plane, so neither factor applies.
  const uint64_t bitsPerRow =
      SafeUnsignedMult64(tile.W(), fBitsPerSample[0], samplesIf(PlanarConfiguration::kInterleaved));
  return SafeUnsignedMult(CeilDivide(bitsPerRow, 8), samplesIf(PlanarConfiguration::kRowInterleaved), tile.H());
}

void dng_ifd::FindTileSize(uint32_t bytesPerTile, uint32_t cellWidth, uint32_t cellHeight) {
  const uint32_t pixels = PixelsIn(*this, bytesPerTile);
  const uint32_t side = RoundTo<uint32_t>(std::sqrt(pixels));
  Require(side != 0 && fImageWidth != 0, "An image of no width has no tiles");
  fTileWidth = EvenPiece(fImageWidth, side, cellWidth);
  // The height is worked out from the width actually chosen, which keeps the area near the
  // request. For 1000000 pixels and an image 2500 wide, the width becomes 848, so the height may
  // reach 1179 instead of 1000.
  fTileLength = EvenPiece(fImageLength, pixels / fTileWidth, cellHeight);
  fUsesTiles = true;
  fUsesStrips = false;
}

void dng_ifd::FindStripSize(uint32_t bytesPerStrip, uint32_t cellHeight) {
  Require(fImageWidth != 0);
  SetSingleStrip();
  // If the bytes do not fill one row the limit is 0, which EvenPiece takes as 1, so the strip
  // becomes one cell high.
  fTileLength = EvenPiece(fImageLength, PixelsIn(*this, bytesPerStrip) / fImageWidth, cellHeight);
}

void dng_ifd::SetSingleStrip() {
  fTileWidth = fImageWidth;
  fTileLength = fImageLength;
  fUsesTiles = false;
  fUsesStrips = true;
}
