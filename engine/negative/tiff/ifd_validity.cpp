// What DNG demands of a directory. Each rule may rely on those that IsValidDNG lists before it.

#include <algorithm>
#include <span>

#include "negative/tiff/ifd.h"
#include "negative/tiff/shared.h"

namespace {

constexpr uint32_t kMaxImageSide = 65000;
constexpr uint32_t kUnknownOrientation = 9;

bool IsOneOf(uint32_t value, std::initializer_list<uint32_t> allowed) {
  return std::ranges::find(allowed, value) != allowed.end();
}

// Both ends count, and a range whose low end lies above its high end holds nothing: Between(1, 2,
// 1) is false.
bool Between(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; }

bool IsMask(const dng_ifd& ifd) {
  return IsOneOf(ifd.fNewSubFileType, {kSubFileTransparencyMask, kSubFilePreviewMask});
}

// A directory that never gave its subfile type fails whatever the field holds. Sides of 0 are
// refused here, so the later rules deal with an image of at least one pixel.
bool HasValidKind(const dng_ifd& ifd) {
  return ifd.fHasNewSubFileType &&
         (IsMask(ifd) ||
          IsOneOf(ifd.fNewSubFileType, {kSubFileMainImage, kSubFilePreview, kSubFileAlternatePreview})) &&
         Between(ifd.fImageWidth, 1, kMaxImageSide) && Between(ifd.fImageLength, 1, kMaxImageSide) &&
         ifd.fOrientation <= kUnknownOrientation;
}

// A main image must be CFA or linear raw; linear raw also suits the other kinds, except a mask.
// The raw cases cap samples at kMaxSamplesPerPixel, which HasValidWhite needs before it takes that
// many white levels from a fixed array.
bool HasValidChannels(const dng_ifd& ifd, uint32_t colorPlanes) {
  const uint32_t samples = ifd.fSamplesPerPixel;
  if (IsMask(ifd)) return ifd.fPhotometricInterpretation == kPhotometricTransparencyMask && samples == 1;

  const bool isMain = IsMainImage(ifd.fNewSubFileType);
  switch (ifd.fPhotometricInterpretation) {
    case kPhotometricBlackIsZero: return !isMain && samples == 1;
    case kPhotometricRGB:
    case kPhotometricYCbCr: return !isMain && samples == 3;
    // With one colour plane there is nothing for a mosaic to alternate, so such a main image has
    // to be linear raw.
    case kPhotometricCFA: return isMain && colorPlanes != 1 && Between(samples, 1, kMaxSamplesPerPixel);
    case kPhotometricLinearRaw: return samples == colorPlanes && Between(samples, 1, kMaxSamplesPerPixel);
    default: return false;
  }
}

// The first sample's depth stands for all of them. Integer raw data may have any depth from 8 to
// 32 bits, but previews and integer masks only 8 or 16, so 12 bits pass for a CFA image and fail
// for an RGB preview.
bool HasValidSamples(const dng_ifd& ifd) {
  const bool isRaw = IsRawImage(ifd.fPhotometricInterpretation);
  const uint32_t bits = ifd.fBitsPerSample[0];
  if (ifd.IsFloatingPoint()) {
    if (!(isRaw || IsMask(ifd)) || !IsOneOf(bits, {16, 24, 32})) return false;
  } else if (isRaw ? !Between(bits, 8, 32) : !IsOneOf(bits, {8, 16})) {
    return false;
  }

  const uint32_t format = ifd.IsFloatingPoint() ? kSampleFormatFloat : kSampleFormatUnsigned;
  // The walk covers the whole array, not just the samples in use: three 16-bit samples must read
  // 16, 16, 16 and then zeros. A leftover depth beyond the last sample fails the directory.
  for (uint32_t i = 0; i < kMaxSamplesPerPixel; ++i) {
    const bool used = i < ifd.fSamplesPerPixel;
    if (ifd.fBitsPerSample[i] != (used ? bits : 0) || (used && ifd.fSampleFormat[i] != format)) return false;
  }
  return ifd.fFillOrder == 1 && ifd.fPlanarConfiguration == PlanarConfiguration::kInterleaved &&
         ifd.fExtraSamplesCount == 0;
}

// A predictor other than none is accepted only with Deflate, and its family must match the sample
// format. That branch returns at once, as Deflate has no further condition in the switch below.
bool HasValidCompression(const dng_ifd& ifd) {
  if (ifd.fPredictor != kPredictorNone) {
    return ifd.fCompression == kCompressionDeflate &&
           (ifd.IsFloatingPoint()
                ? IsOneOf(ifd.fPredictor,
                          {kPredictorFloatingPoint, kPredictorFloatingPointX2, kPredictorFloatingPointX4})
                : IsOneOf(ifd.fPredictor, {kPredictorHorizontal, kPredictorHorizontalX2, kPredictorHorizontalX4}));
  }
  const uint32_t bits = ifd.fBitsPerSample[0];
  switch (ifd.fCompression) {
    case kCompressionNone:
    case kCompressionVC5:
    case kCompressionDeflate: return true;
    case kCompressionJPEG: return ifd.fPhotometricInterpretation != kPhotometricRGB && bits <= 16;
    case kCompressionLossyJPEG: return ifd.fPhotometricInterpretation == kPhotometricLinearRaw && bits == 8;
    default: return false;
  }
}

// Exactly one of the two layouts must be in use, and both tables need one entry for each tile: 10
// across and 8 down call for 80 offsets and 80 byte counts.
bool HasValidTiles(const dng_ifd& ifd) {
  const uint64_t tiles = uint64_t{ifd.TilesAcross()} * ifd.TilesDown();
  return ifd.fUsesStrips != ifd.fUsesTiles && tiles == ifd.fTileOffsetsTag.fCount &&
         tiles == ifd.fTileByteCountsTag.fCount;
}

bool HasValidInterleaving(const dng_ifd& ifd, uint32_t backwardVersion) {
  const uint32_t rows = ifd.fSubTileBlockRows;
  const uint32_t cols = ifd.fSubTileBlockCols;
  const bool plainTiles = rows == 1 && cols == 1;
  // The lower bounds stand before the remainders, so neither divides by zero. A tile of 256 by 256
  // may have blocks of 2 rows and 2 columns, but not 3 rows, since 256 % 3 is 1; a block of 1 row
  // and 2 columns fails too.
  const bool validBlocks = Between(rows, 2, ifd.fTileLength) && Between(cols, 1, ifd.fTileWidth) &&
                           ifd.fTileLength % rows == 0 && ifd.fTileWidth % cols == 0;
  // A file that claims to be readable by software older than DNG 1.2 may use neither kind of
  // interleaving.
  if (backwardVersion < kDNGVersion1_2) return plainTiles && ifd.fRowInterleaveFactor == 1;
  return (plainTiles || validBlocks) && Between(ifd.fRowInterleaveFactor, 1, ifd.fImageLength);
}

// An active area smaller than the image needs a backward version of at least 1.1. Since an empty
// area fails, the black level and crop rules can count on a width and height above zero.
bool HasValidActiveArea(const dng_ifd& ifd, uint32_t backwardVersion) {
  return ifd.fActiveArea.NotEmpty() && ifd.Bounds().Contains(ifd.fActiveArea) &&
         (ifd.fActiveArea == ifd.Bounds() || backwardVersion >= kDNGVersion1_1);
}

// A linearization table is optional, but one that is present must hold 2 to 65536 SHORT values and
// go with integer samples of at most 16 bits.
bool HasValidWhite(const dng_ifd& ifd) {
  const TagLocation& table = ifd.fLinearizationTable;
  if (table.IsPresent() && (table.fType != kTypeShort || !Between(table.fCount, 2, 65536) || ifd.IsFloatingPoint() ||
                            ifd.fBitsPerSample[0] > 16)) {
    return false;
  }
  // The table puts out 16-bit values, so with one the white level may reach 65535 even if the
  // stored samples have fewer bits.
  const double limit = table.IsPresent() ? UINT16_MAX : ifd.DefaultWhiteLevel();
  return std::ranges::all_of(std::span(ifd.fWhiteLevel).first(ifd.fSamplesPerPixel),
                             [&](double white) { return white >= 1 && (ifd.IsFloatingPoint() || white <= limit); });
}

bool HasValidBlack(const dng_ifd& ifd) {
  for (const auto& row : ifd.fBlackLevel) {
    for (const auto& planes : row) {
      // Equality with std::less compares pair by pair, so each plane's black must lie strictly
      // below its white; 1024 against 1024 fails. Cells outside the repeat pattern and planes
      // beyond the last sample are compared as well.
      if (!std::ranges::equal(planes, ifd.fWhiteLevel, std::less())) return false;
    }
  }
  // The deltas are either absent, with a count of 0, or give one value for each column (H) or row
  // (V) of the active area.
  return Between(ifd.fBlackLevelRepeatRows, 1, kMaxBlackPattern) &&
         Between(ifd.fBlackLevelRepeatCols, 1, kMaxBlackPattern) &&
         IsOneOf(ifd.fBlackLevelDeltaH.fCount, {0, ifd.fActiveArea.W()}) &&
         IsOneOf(ifd.fBlackLevelDeltaV.fCount, {0, ifd.fActiveArea.H()});
}

bool HasValidCrop(const dng_ifd& ifd) {
  // The crop is measured within the active area, not the whole image. With an extent of 4000,
  // origin 8 and size 3992 fit exactly, while size 3993 ends at 4001 and fails.
  const auto fits = [](dng_urational origin, dng_urational size, uint32_t extent) {
    return size.As_real64() > 0 && origin.As_real64() < extent && origin.As_real64() + size.As_real64() <= extent;
  };
  const auto isFraction = [](dng_urational begin, dng_urational end) {
    return begin.As_real64() < end.As_real64() && end.As_real64() <= 1;
  };
  return ifd.fDefaultScaleH.As_real64() > 0 && ifd.fDefaultScaleV.As_real64() > 0 &&
         ifd.fBestQualityScale.As_real64() >= 1 &&
         fits(ifd.fDefaultCropOriginH, ifd.fDefaultCropSizeH, ifd.fActiveArea.W()) &&
         fits(ifd.fDefaultCropOriginV, ifd.fDefaultCropSizeV, ifd.fActiveArea.H()) &&
         isFraction(ifd.fDefaultUserCropT, ifd.fDefaultUserCropB) &&
         isFraction(ifd.fDefaultUserCropL, ifd.fDefaultUserCropR);
}

// Crop values are rounded first, so a size of 3999.6 counts as 4000 pixels, but the user crop must
// be exactly 0 to 1. The size is compared with the full image, so an active area that is smaller
// cannot pass together with HasValidCrop.
bool IsUncropped(const dng_ifd& ifd) {
  const auto pixels = [](dng_urational value) { return RoundTo<uint32_t>(value.As_real64()); };
  return pixels(ifd.fDefaultCropOriginH) == 0 && pixels(ifd.fDefaultCropOriginV) == 0 &&
         pixels(ifd.fDefaultCropSizeH) == ifd.fImageWidth && pixels(ifd.fDefaultCropSizeV) == ifd.fImageLength &&
         ifd.fDefaultUserCropT.As_real64() == 0 && ifd.fDefaultUserCropL.As_real64() == 0 &&
         ifd.fDefaultUserCropB.As_real64() == 1 && ifd.fDefaultUserCropR.As_real64() == 1;
}

}  // namespace

// Evaluation stops at the first rule that fails, which is what lets a later rule use values that
// an earlier one has bounded. Keep the order when adding a rule.
bool dng_ifd::IsValidDNG(const dng_shared& shared, uint32_t parentCode) const {
  return HasValidKind(*this) && HasValidChannels(*this, shared.ColorPlanes()) && HasValidSamples(*this) &&
         HasValidCompression(*this) && HasValidTiles(*this) &&
         HasValidInterleaving(*this, shared.fDNGBackwardVersion) &&
         (!IsCFAImage(fPhotometricInterpretation) || IsValidCFA(shared, parentCode)) &&
         HasValidActiveArea(*this, shared.fDNGBackwardVersion) && HasValidWhite(*this) && HasValidBlack(*this) &&
         HasValidCrop(*this) && (IsMainImage(fNewSubFileType) || IsUncropped(*this));
}

// The first test bounds the pattern and the plane count, so that the indexing and the span below
// stay inside their arrays.
bool dng_ifd::IsValidCFA(const dng_shared& shared, uint32_t) const {
  if (!Between(fCFARepeatPatternRows, 1, kMaxCFAPattern) || !Between(fCFARepeatPatternCols, 1, kMaxCFAPattern) ||
      !Between(fCFALayout, kCFALayoutRectangular, kCFALayoutStaggeredH) || shared.ColorPlanes() > kMaxColorPlanes) {
    return false;
  }

  // Every cell must belong to a plane, and every plane must have a cell.
  const auto colors = std::span(fCFAPlaneColor).first(shared.ColorPlanes());
  uint32_t planesSeen = 0;
  for (uint32_t row = 0; row < fCFARepeatPatternRows; ++row) {
    for (uint32_t col = 0; col < fCFARepeatPatternCols; ++col) {
      // The search yields the first match, so a colour listed for two planes never marks the
      // second, and the final test fails.
      const auto color = std::ranges::find(colors, fCFAPattern[row][col]);
      if (color == colors.end()) return false;
      planesSeen |= 1U << (color - colors.begin());
    }
  }
  // One bit stands for each plane. For planes 0, 1, 2 and the cells 0, 1, 1, 2, the bits 1, 2, 2
  // and 4 combine to 7, which equals (1 << 3) - 1.
  return planesSeen == (1U << colors.size()) - 1;
}
