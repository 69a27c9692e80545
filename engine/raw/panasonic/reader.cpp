/*
 * Builds a negative from a Panasonic-format file, with the table row of its body deciding what
 * differs between models. ReadPanasonic settles the layout first, then the crops, exposure change
 * and lens warp, which need only metadata. A usable preview, or a read that wants no pixels, ends
 * the work there. Otherwise Decode fills an image of the whole sensor and sets black levels for
 * raw formats 4 and 5; the trim, white level and mosaic follow. One layout serves all these steps,
 * so its trim, border and phase must agree with each other.
 */
#include "raw/panasonic/reader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/host/engine_host.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "negative/opcodes/bad_pixels.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/panasonic_bodies.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/panasonic/decoders.h"
#include "raw/panasonic/lens_warp.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"

namespace {

constexpr const char* kMIME = "image/x-panasonic-raw";
// Added to the file's black levels for raw format 4 alone, or used as the whole black level where
// the body has a flat one. Format 5 takes the file's levels as they are.
constexpr uint32_t kBlackOffset = 15;

}  // namespace

double PanasonicBaselineChange(uint32_t code, uint32_t iso, const zv_panasonic_values& panasonic) {
  const zv_panasonic_body* body = FindPanasonicBody(code);
  if (!body) return 0;
  // These bodies take the change from the file, not from the ISO table. A single value of 0 or 256
  // turns it off; otherwise it is the log2 of the mean over 256, so three values of 512 give one
  // stop.
  if (body->fBaselineFromLevels) {
    const auto& values = panasonic.fValues18;
    const bool scaled = std::ranges::all_of(values, [](uint32_t value) { return value != 0 && value != 256; });
    if (!scaled) return 0;
    return std::log2((double(values[0]) + values[1] + values[2]) / 3 / 256);
  }
  // The first step that holds the ISO wins, so the order of overlapping steps matters. A step
  // whose upper ISO is 0 is an empty slot, and an ISO outside them all changes nothing.
  for (const PanasonicISOStops& step : body->fBaseline) {
    if (step.fToISO != 0 && iso >= step.fFromISO && iso <= step.fToISO) return step.fStops;
  }
  return 0;
}

uint32_t PanasonicWhiteLevel(uint32_t code, uint32_t iso, const dng_vector& asShotNeutral) {
  // A full scale that the camera's neutral may lower.
  uint32_t scaled = kFullWhite;
  if (asShotNeutral.Count() == 3) {
    const double largest = std::max({asShotNeutral[0], asShotNeutral[1], asShotNeutral[2]});
    // A neutral whose largest part is 0.75 lowers the full scale to three quarters. One below 0.5
    // or above 1 is ignored, and the full scale stays.
    if (largest >= 0.5 && largest <= 1) scaled = static_cast<uint32_t>(std::lround(largest * kFullWhite));
  }
  const zv_panasonic_body* body = FindPanasonicBody(code);
  if (!body) return scaled;
  // kScaledWhite in the table is a marker, not a level: it asks for the scaled value worked out
  // above. Any other entry is used as it stands, whatever the neutral.
  const auto white = [scaled](uint32_t level) { return level == kScaledWhite ? scaled : level; };
  for (const PanasonicISOWhite& step : body->fWhites) {
    if (step.fToISO != 0 && iso >= step.fFromISO && iso <= step.fToISO) return white(step.fWhite);
  }
  return white(body->fWhite);
}

void ApplyPanasonicUserCrop(const zv_shared& shared, const zv_edges& border, zv_negative& negative) {
  const zv_panasonic_body* body = FindPanasonicBody(shared.fCameraCode);
  if (!body || !body->fRecordsUserCrop) return;
  const zv_panasonic_values& panasonic = shared.fPanasonic;
  zv_edges crop = panasonic.fCrop;
  const zv_edges& second = panasonic.fCrop2;
  // An empty second crop must not replace the first, even on a body that prefers the second.
  const bool secondUsable = second.fBottom > second.fTop && second.fRight > second.fLeft;
  const bool differs = second.fTop != crop.fTop || second.fLeft != crop.fLeft || second.fBottom != crop.fBottom ||
                       second.fRight != crop.fRight;
  if (body->fPrefersSecondCrop && secondUsable && differs) crop = second;
  // Only a crop that lies within the border has a meaning as a fraction of it.
  const int64_t w = int64_t{border.fRight} - border.fLeft;
  // Taken in 64 bits because the difference of two 32-bit edges can overflow 32 bits. Both lengths
  // become denominators below, so zero has to be turned away.
  const int64_t h = int64_t{border.fBottom} - border.fTop;
  if (w <= 0 || h <= 0 || w > UINT32_MAX || h > UINT32_MAX) return;
  if (crop.fTop < border.fTop || crop.fLeft < border.fLeft || crop.fBottom > border.fBottom ||
      crop.fRight > border.fRight || crop.fBottom <= crop.fTop || crop.fRight <= crop.fLeft) {
    return;
  }
  const auto fraction = [](int64_t part, int64_t whole) {
    return dng_urational(static_cast<uint32_t>(part), static_cast<uint32_t>(whole));
  };
  // The edges go in as top, left, bottom, right, each measured from the border's own top or left.
  // With a border from 0 to 4000 down, a crop from 500 to 3500 gives 500/4000 and 3500/4000.
  negative.SetDefaultUserCrop(fraction(crop.fTop - border.fTop, h), fraction(crop.fLeft - border.fLeft, w),
                              fraction(crop.fBottom - border.fTop, h), fraction(crop.fRight - border.fLeft, w));
}

namespace {

void SetCrop(zv_negative& negative, const zv_panasonic_layout& layout, const zv_panasonic_values& panasonic) {
  const dng_rect& t = layout.fTrim;
  if (layout.fFixedCrop) {
    // Eight columns come off each side and four rows off the top and bottom, which is why the size
    // below loses 16 and 8.
    negative.SetDefaultCropOrigin(8, 4);
    negative.SetDefaultCropSize(panasonic.fSensorWidth - 16, panasonic.fSensorHeight - 8);
    return;
  }
  const zv_edges& b = layout.fBorder;
  const bool empty = b.fBottom <= b.fTop || b.fRight <= b.fLeft;
  if (empty) {
    RequireFormat(!layout.fBorderRequired, "The sensor's border is empty");
    // Without a border, the crop is all that the trim keeps.
    negative.SetDefaultCropSize(static_cast<uint32_t>(t.W()), static_cast<uint32_t>(t.H()));
    return;
  }
  // The origin is counted from the trim, so a border left of 20 in a trim that starts at 8 gives
  // 12. This test keeps those differences from going negative before the casts to unsigned. It
  // does not cover fCropTopShift, which moves the origin but leaves the height alone.
  RequireFormat(b.fTop >= t.t && b.fLeft >= t.l && b.fBottom <= t.b && b.fRight <= t.r,
                "The sensor's border lies outside its data");
  negative.SetDefaultCropOrigin(static_cast<uint32_t>(b.fLeft - t.l),
                                static_cast<uint32_t>(b.fTop - t.t + layout.fCropTopShift));
  negative.SetDefaultCropSize(static_cast<uint32_t>(b.fRight - b.fLeft), static_cast<uint32_t>(b.fBottom - b.fTop));
}

// True means that the negative already holds a preview and the caller returns it without touching
// the raw data.
bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_panasonic_values& panasonic) {
  if (!host.fReadPreviews) return false;
  constexpr uint32_t kCompanion = 0;
  constexpr uint32_t kEmbedded = 1;
  constexpr zv_preview_options kOptions = {.fScanForHeader = true, .fMustFitShape = true, .fPatchFirstByte = false};
  zv_ifd jpeg;
  const bool embedded = panasonic.fPreview.fOffset != 0 && panasonic.fPreview.fCount != 0;
  if (embedded) {
    // This directory exists only to carry the offset and length to the preview functions. The
    // length field has 32 bits, so a longer count is capped, not wrapped.
    jpeg.fJPEGInterchangeFormat = panasonic.fPreview.fOffset;
    jpeg.fJPEGInterchangeFormatLength =
        static_cast<uint32_t>(std::min<uint64_t>(panasonic.fPreview.fCount, UINT32_MAX));
  }
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  std::unique_ptr<dng_stream> companion;
  // The companion stream is filled while its candidate is made and read again if that candidate
  // wins, so it has to outlive the choice.
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  if (embedded) choice.Add(kEmbedded, ReadPreviewFromIFD(host, negative, stream, jpeg, kOptions));
  // With no candidate the value matches neither case and falls to the default.
  switch (choice.Best().value_or(UINT32_MAX)) {
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    case kEmbedded: return ReadEmbeddedPreview(host, negative, stream, jpeg, kOptions);
    default: return false;
  }
}

/// The black level of each cell of the 2 x 2 pattern, by its colour under the mosaic's phase.
void SetPatternBlacks(zv_negative& negative, const zv_panasonic_values& panasonic, uint32_t phase, uint32_t offset) {
  // Phase 0 puts green first on a red row; 1 red first; 2 blue first; 3 green first on a blue row.
  static constexpr std::array<std::array<uint32_t, 4>, 4> kColours = {{
      {1, 0, 2, 1},
      {0, 1, 1, 2},
      {2, 1, 1, 0},
      {1, 2, 0, 1},
  }};
  // The mask keeps the index inside the table. The file's levels are in the order red, green,
  // blue: with 128, 130, 129, phase 0 and an offset of 15, the four cells get 145, 143, 144 and
  // 145.
  const auto& colours = kColours[phase & 3];
  const auto black = [&](uint32_t cell) { return double(panasonic.fBlackLevels[colours[cell]]) + offset; };
  negative.SetQuadBlacks(black(0), black(1), black(2), black(3));
}

void Decode(zv_host& host, dng_stream& stream, const zv_info& info, const zv_panasonic_body& body, zv_ifd& ifd,
            const zv_panasonic_layout& layout, zv_negative& negative, dng_image& image) {
  const zv_panasonic_values& panasonic = info.Shared().fPanasonic;
  // Older bodies never consult the raw format, and ReadPanasonic skips both format checks for
  // them. Their coding follows from the layout alone, and no black level is set on this path.
  if (body.fOlder) {
    if (layout.fPacked12) {
      const BlockBytes data = DataUpTo(host, stream, ifd.fTileOffset[0], Packed12BlocksBytes(image.Size()));
      UnpackPacked12Blocks(host, data.Bytes(), image, BitOrder::kLowFirst);
    } else {
      ReadImageWithin(host, stream, ifd, image);
    }
    return;
  }
  switch (panasonic.fRawFormat) {
    case 3: {
      // Format 3 starts at the directory's strip offset, while formats 4 and 5 start at the offset
      // in the maker's values. Each read is limited to what its decoder can use.
      const BlockBytes data = DataUpTo(host, stream, ifd.fTileOffset[0], PanasonicBlocksBytes(image));
      DecodePanasonicBlocks(host, data.Bytes(), image);
      return;
    }
    case 4: {
      const BlockBytes data = DataUpTo(host, stream, panasonic.fRawDataOffset, PanasonicClassicMostBytes(image));
      DecodePanasonicClassic(host, data.Bytes(), image);
      if (body.fFlatBlack) {
        negative.SetBlackLevel(kBlackOffset);
      } else {
        SetPatternBlacks(negative, panasonic, layout.fPhase, kBlackOffset);
      }
      return;
    }
    case 5: {
      const uint32_t bits = panasonic.fBitsPerSample;
      const BlockBytes data = DataUpTo(host, stream, panasonic.fRawDataOffset, PanasonicPackedBytes(image, bits));
      if (bits == 12) {
        DecodePanasonicPacked12(host, data.Bytes(), image);
      } else if (bits == 14) {
        DecodePanasonicPacked14(host, data.Bytes(), image);
      } else {
        ThrowDngError(kErrorBadFormat, "The raw data's sample depth is not one that a Panasonic camera writes");
      }
      SetPatternBlacks(negative, panasonic, layout.fPhase, 0);
      return;
    }
    default: ThrowDngError(kErrorBadFormat, "Unknown Panasonic raw format");
  }
}

/// The newer bodies' codings: a value that none writes, or none at all, is damage.
void RequireWrittenRawFormat(uint32_t format) {
  constexpr uint32_t kLastWritten = 8;
  RequireFormat(format != 0, "The file gives no raw format");
  RequireFormat(format <= kLastWritten, "The file's raw format is not one that a camera writes");
}

/// Of the codings that the cameras write, the reader decodes 3, 4 and 5, and refuses the others by name.
void RequireReadRawFormat(uint32_t format) {
  // A format of 6 to 8 passes the earlier check and is reported here as unsupported. One of 9 or
  // more has already been refused as damage.
  if (format < 3 || format > 5) {
    ThrowDngError(kErrorUnsupportedRawFormat, "Panasonic's raw format " + std::to_string(format) + " is not read");
  }
}

}  // namespace

std::unique_ptr<zv_negative> ReadPanasonic(zv_host& host, dng_stream& stream, zv_info& info) {
  // Null means that the file is not for this reader. Once the body is known, a mismatch raises an
  // error instead.
  if (info.fMagic != kMagicPanasonic || !info.fShared || info.fIFD.empty()) return nullptr;
  const zv_shared& shared = info.Shared();
  const uint32_t code = shared.fCameraCode;
  const zv_panasonic_values& panasonic = shared.fPanasonic;
  const zv_panasonic_body* body = FindPanasonicBody(code);
  if (!body) return nullptr;
  const auto layout = PanasonicLayout(code, panasonic);
  RequireFormat(layout.has_value(), "The sensor is not of the camera's size");

  // A copy, so that the sizes and bit depth set below do not change the directory that info holds.
  auto ifd = std::make_unique<zv_ifd>(static_cast<const zv_ifd&>(*info.fIFD.front()));
  ifd->fImageWidth = panasonic.fSensorWidth;
  ifd->fImageLength = panasonic.fSensorHeight;
  ifd->SetSingleStrip();
  ifd->fTileWidth = panasonic.fSensorWidth;
  ifd->fTileLength = panasonic.fSensorHeight;
  ifd->fBitsPerSample[0] = layout->fPacked12 ? 12 : 16;
  ifd->fSampleBitShift = 4;
  RequireFormat(ifd->CanRead(), "The raw data's compression is not the camera's");

  auto negative = MakeRawNegative(host, info, kMIME, code);
  SetCrop(*negative, *layout, panasonic);
  const dng_point trimmed = layout->fTrim.Size();
  // Checked against the trimmed size, not the sensor's, because the image is cut to the trim after
  // decoding.
  RequireCropWithin(*negative, trimmed);
  if (layout->fUserCrop) ApplyPanasonicUserCrop(shared, layout->fBorder, *negative);
  const uint32_t iso = negative->ExifRecord().fISOSpeedRatings[0];
  const double change = PanasonicBaselineChange(code, iso, panasonic);
  if (change != 0) negative->SetBaselineExposure(negative->BaselineExposure() + change);
  zv_panasonic_lens lens;
  // The table stands in only where the file has no lateral colour record of its own.
  if (body->fLateralColorFromExif && panasonic.fLateralColor.fCount == 0) {
    lens.fLateralColor = PanasonicLX3LateralColor(negative->ExifRecord());
  }
  if (lens.Corrects()) ApplyPanasonicLensWarp(lens, layout->fBorder, layout->fTrim, *negative);
  SetBaseOrientation(*negative, info);
  if (ReadPreview(host, *negative, stream, panasonic)) return negative;
  // The camera's preview stands in for raw data of any format, and a read of the metadata alone takes them from a
  // file of any format that a camera writes: a coding that is not decoded is refused only where its pixels are wanted.
  if (!body->fOlder) RequireWrittenRawFormat(panasonic.fRawFormat);
  if (!NeedsRawPixels(host, *negative)) return negative;
  if (!body->fOlder) RequireReadRawFormat(panasonic.fRawFormat);

  // The decoders need rows of the sensor's full width to stay in step with the data, so the trim
  // has to wait until after Decode.
  const dng_point size = CheckedRawSize(panasonic.fSensorHeight, panasonic.fSensorWidth);
  auto image = MakeStage1Image(host, size);
  Decode(host, stream, info, *body, *ifd, *layout, *negative, *image);
  if (layout->fTrim != image->Bounds()) image->Trim(layout->fTrim);
  if (body->fFixesBadPixels) {
    // Samples of exactly 0 are the ones marked as bad. The phase tells the opcode which neighbours
    // share a colour, so it must be the one given to SetBayerMosaic below.
    negative->OpcodeList1().Append(std::make_unique<dng_opcode_FixBadPixelsConstant>(0, layout->fPhase));
    negative->OpcodeList1().SetAlwaysApply();
  }
  if (body->fWhiteFromMaximum) {
    // Measured on the trimmed image, so it must come after the trim and before the image is handed
    // over.
    SetWhiteLevelFromMaximum(host, *negative, *image, image->Bounds(), 4000);
  } else {
    negative->SetWhiteLevel(PanasonicWhiteLevel(code, iso, shared.fAsShotNeutral));
  }
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(layout->fPhase);
  return negative;
}
