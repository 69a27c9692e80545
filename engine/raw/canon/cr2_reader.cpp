/*
 * Turns a Canon TIFF-built raw file into a negative. Recognition selects the raw directory,
 * rewrites it to describe the decoded image and settles the body's code; a planning step then sets
 * crops and exposure and leaves a plan of areas, slices and chroma handling. Metadata steps
 * follow, and the decoder runs last, because a chosen preview, a host that needs no image or a raw
 * cache hit ends the work before it. Exposure builds up on the negative across the planning, the
 * ISO correction and the white level, so their order matters. A file of another kind yields null,
 * while damage in a known camera's file raises an error.
 */
#include "raw/canon/cr2_reader.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "foundation/threads/fork_join.h"
#include "jpeg/common/format.h"
#include "negative/codecs/lossless_jpeg.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/canon/cr2_models.h"
#include "raw/canon/exposure.h"
#include "raw/canon/lens_warp.h"
#include "raw/canon/stripe_repacker.h"
#include "raw/canon/white_shift.h"
#include "raw/canon/ycc_to_rgb.h"
#include "raw/file_info.h"
#include "raw/previews.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"

namespace {

constexpr const char* kMIME = "image/x-canon-cr2";
constexpr uint32_t kRawDirectory = 2;  ///< Of the chained ones: the file's fourth.
constexpr uint32_t kSmallRawBits = 15;
constexpr uint32_t kSmallRawComponents = 3;
constexpr uint32_t kISO50 = 50;

// Full is a mosaic with one sample per pixel; small and medium hold three components per pixel and
// take another path in planning, black, white and storing.
enum class RawKind { kFull, kSmall, kMedium };

/// What recognition found: the raw directory, changed to describe the decoded image.
struct CR2File {
  uint32_t fCode;
  // Can change together with the code when a daylight variant is found, while the geometry stays
  // that of the code in the file.
  const CanonCR2* fCR2;  ///< Of the code.
  const CR2Geometry* fGeometry;
  RawKind fKind;
  zv_ifd fRaw;
  dng_point fSize;  ///< Of the decoded image.
  /// The second frame of a dual-pixel sensor, described as the first; null for none.
  std::optional<zv_ifd> fSecondFrame;
};

// Compares the first two components only.
bool HasBits(const zv_ifd& ifd, uint32_t bits) {
  return ifd.fBitsPerSample[0] == bits && ifd.fBitsPerSample[1] == bits;
}

/// Turns the JPEG frame of a mosaic into the directory of a one-plane image of the sensor's width.
bool DescribeMosaic(CR2File& file) {
  const CR2Geometry& g = *file.fGeometry;
  zv_ifd& raw = file.fRaw;
  const uint32_t c = g.fComponents;
  // An ordinary frame spreads one sensor row over its components: with two components, 3000 x 4000
  // becomes 6000 x 4000. A wide frame holds the square of that count: with two, 3000 x 2000 of
  // four components also becomes 6000 x 4000. Once the width marks a frame as wide, a mismatch in
  // the rest rejects it without trying the ordinary layout. The products are taken in 64 bits so
  // that a damaged width cannot wrap round to a match.
  const bool wideFrame = g.fWideFrame && uint64_t{c} * raw.fImageWidth == g.fWidth;
  if (wideFrame) {
    // Each row of the frame holds several rows of the sensor.
    if (raw.fSamplesPerPixel != c * c || uint64_t{c} * raw.fImageLength != g.fHeight || !HasBits(raw, g.fBits)) {
      return false;
    }
    // The tile grows by the same factor as the image, so that a strip that covered the frame still
    // covers the sensor; the band decoder depends on this.
    raw.fImageLength = c * raw.fImageLength;
    raw.fTileLength *= c;
  } else {
    if (uint64_t{c} * raw.fImageWidth != g.fWidth || raw.fImageLength != g.fHeight || raw.fSamplesPerPixel != c ||
        !HasBits(raw, g.fBits)) {
      return false;
    }
  }
  // Both layouts widen the tile here. The directory is changed only after the checks have passed,
  // so a rejected frame is left as it was.
  raw.fTileWidth *= c;
  raw.fImageWidth = g.fWidth;
  raw.fSamplesPerPixel = 1;
  raw.fPhotometricInterpretation = kPhotometricCFA;
  return true;
}

/// Why a known camera's raw directory, which the camera fills with one strip of lossless JPEG, gave no frame: it has
/// lost its raw data, or they are damaged. The strip lies within the file.
[[noreturn]] void ThrowForLostFrame(dng_stream& stream, const zv_ifd& raw) {
  // The order of the tests picks the message: an empty single strip means that the data are gone,
  // then the directory itself is judged, and only then are the strip's first bytes read.
  const bool oneStrip = raw.fTileOffsetsTag.fCount == 1 && raw.fTileByteCountsTag.fCount == 1;
  RequireFormat(!oneStrip || raw.fTileByteCount[0] != 0, "The file holds no raw data");
  if (raw.fCompression != kCompressionOldJPEG || !oneStrip) {
    ThrowBadFormat("The raw data's directory gives a compression or strips that the camera does not write");
  }
  // A strip that does not begin as JPEG data do holds something else, such as the words that a tool put in its place.
  dng_sub_stream strip = stream.SubStream(raw.fTileOffset[0], raw.fTileByteCount[0]);
  // JPEG markers are stored with the high byte first, whatever the byte order of the TIFF around
  // them.
  strip.SetBigEndian(true);
  constexpr uint16_t kStart = ZQJPEG::kMarkerPrefix << 8 | ZQJPEG::kMarkerSOI;
  // The length is tested first, so that a strip of one byte is reported as missing data and does
  // not cause a read past its end.
  const bool beginsAsJPEG = strip.Length() >= 2 && strip.Get_uint16() == kStart;
  RequireFormat(beginsAsJPEG, "The file holds no raw data");
  ThrowBadFormat("The header of the raw data's lossless JPEG is damaged");
}

constexpr uint32_t kDualPixelDirectory = 3;

/// The second frame of a dual-pixel sensor follows the raw directory, with the same size.
void FindSecondFrame(dng_stream& stream, const zv_info& info, CR2File& file) {
  // A second frame that is absent or does not match is no error: each early return leaves the
  // optional empty and the file is read as a single frame.
  if (!file.fCR2->fDualPixel || file.fKind != RawKind::kFull) return;
  if (info.fChainedIFD.size() <= kDualPixelDirectory) return;
  // The comparison uses the directory as parsed, not the copy in the result, whose size has by now
  // been rewritten to that of the sensor.
  const dng_ifd& raw = *info.fChainedIFD[kRawDirectory];
  const auto* second = dynamic_cast<const zv_ifd*>(info.fChainedIFD[kDualPixelDirectory].get());
  if (!second || second->fImageWidth != raw.fImageWidth || second->fImageLength != raw.fImageLength) return;
  zv_ifd frame = *second;
  if (!frame.ParseJPEGHeader(stream)) return;
  frame.PostParse();
  // Read as the first frame is.
  const zv_ifd& first = file.fRaw;
  // Only the description is taken over. The strip's offset, byte count and compression stay those
  // of the second frame, so the decoder reads its own data into an image of the same shape.
  frame.fImageWidth = first.fImageWidth;
  frame.fImageLength = first.fImageLength;
  frame.fSamplesPerPixel = first.fSamplesPerPixel;
  frame.fTileWidth = first.fTileWidth;
  frame.fTileLength = first.fTileLength;
  frame.fBitsPerSample = first.fBitsPerSample;
  frame.fPhotometricInterpretation = first.fPhotometricInterpretation;
  file.fSecondFrame = frame;
}

/// The second frame is kept only for a DNG that keeps the raw data as they are.
bool KeepsSecondFrame(const zv_host& host, const zv_negative& negative) {
  // A preview with a preferred size counts as reduced and drops the second frame, as does saving
  // no DNG or saving a linear one.
  const bool reduced = host.ForPreview() && host.PreferredSize() != 0;
  return host.SaveDNGVersion() != 0 && !host.SaveLinearDNG(negative) && !reduced;
}

std::optional<CR2File> Recognise(dng_stream& stream, const zv_info& info) {
  // An empty result means that the file is of another kind; once the camera's code is known,
  // missing or cut-off raw data raise an error instead.
  if (info.fMagic != kMagicTIFF || !info.fShared) return std::nullopt;
  const uint32_t code = info.Shared().fCameraCode;
  const CR2Geometry* geometry = FindCR2Geometry(code);
  if (!geometry) return std::nullopt;
  if (info.fChainedIFD.size() <= kRawDirectory) {
    // A TIFF that a converter made of a CR2 keeps the camera's maker note; a CR2 whose directories are lost is
    // damaged.
    RequireFormat(!info.HasCR2Signature(), "The file has lost the directory of its raw data");
    return std::nullopt;
  }

  CR2File file{.fCode = code,
               .fCR2 = FindCanonCR2(code),
               .fGeometry = geometry,
               .fKind = RawKind::kFull,
               .fRaw = {},
               .fSize = {}};
  const auto* raw = dynamic_cast<const zv_ifd*>(info.fChainedIFD[kRawDirectory].get());
  if (!raw) return std::nullopt;
  file.fRaw = *raw;
  // A file that was cut short is damaged, not of an unknown kind.
  const uint64_t end = uint64_t{raw->fTileOffset[0]} + raw->fTileByteCount[0];
  // The end is summed in 64 bits, so that a large offset and count cannot wrap to a small number.
  // A byte count of zero passes here, which leaves it to the header check below to report the lost
  // data.
  RequireFormat(raw->fTileByteCount[0] == 0 || end <= stream.Length(), "The file ends before its raw data");
  // A known camera's file whose raw directory holds no frame is damaged; it is no file of another kind.
  if (!file.fRaw.ParseJPEGHeader(stream)) ThrowForLostFrame(stream, *raw);
  // The fields that follow from the parsed ones are worked out only after the JPEG header has
  // given the frame its real shape.
  file.fRaw.PostParse();

  zv_ifd& ifd = file.fRaw;
  // Must come before the sizes are compared with the geometry, which knows the body by its
  // reinterpreted frame.
  if (const auto read = ReinterpretedCR2Frame(code, {ifd.fImageWidth, ifd.fImageLength})) {
    // The tile follows only if it covered the whole stored frame; a tile of another size keeps its
    // own measures.
    if (ifd.fTileWidth == ifd.fImageWidth && ifd.fTileLength == ifd.fImageLength) {
      ifd.fTileWidth = read->fWidth;
      ifd.fTileLength = read->fHeight;
    }
    ifd.fImageWidth = read->fWidth;
    ifd.fImageLength = read->fHeight;
  }

  // The width alone chooses which of the two sizes to test, and the full test below then needs the
  // height as well. A width of zero in the geometry means that the body has no such size.
  const bool isMedium = geometry->fMedium.fWidth != 0 && ifd.fImageWidth == geometry->fMedium.fWidth;
  const CanonSize small = isMedium ? geometry->fMedium : geometry->fSmall;
  // Size, component count and depth must all agree. A frame that fails any of them is tried as a
  // mosaic, and is given up if that fails too.
  const bool isSmall = small.fWidth != 0 && CanonSize{ifd.fImageWidth, ifd.fImageLength} == small &&
                       ifd.fSamplesPerPixel == kSmallRawComponents &&
                       std::all_of(ifd.fBitsPerSample.begin(), ifd.fBitsPerSample.begin() + kSmallRawComponents,
                                   [](uint32_t bits) { return bits == kSmallRawBits; });
  if (isSmall) {
    file.fKind = isMedium ? RawKind::kMedium : RawKind::kSmall;
  } else if (!DescribeMosaic(file)) {
    return std::nullopt;
  }
  // Taken after the directory has been rewritten, so that it is the size of the decoded image and
  // not of the JPEG frame.
  file.fSize = CheckedRawSize(ifd, stream);

  // Has to follow the description of the mosaic, because it copies the first frame's finished
  // fields.
  FindSecondFrame(stream, info, file);

  const double red = info.Shared().fCanon.fDaylightRed;
  // Two bodies can share a code and are told apart by the red daylight value in the maker note. A
  // red of zero counts as not recorded and keeps the first body. The swap comes last, so geometry,
  // kind and second frame were all settled under the code in the file, while layout, exposure,
  // black and white follow the new one.
  const CR2DaylightVariant& variant = file.fCR2->fDaylightVariant;
  if (variant.fCode != kNoCameraCode && red > 0 && red < variant.fBelowRed) {
    file.fCode = variant.fCode;
    file.fCR2 = FindCanonCR2(variant.fCode);
    Require(file.fCR2 != nullptr, "A daylight variant is a CR2 body");
  }
  return file;
}

/// What the set-up leaves for the decoding.
struct CR2Plan {
  dng_rect fActiveArea;
  dng_rect fFull;  ///< What of the decoded image to keep.
  CanonSliceLayout fSlices;
  // Stays null for a full-size mosaic.
  const CR2SmallRaw* fSmall = nullptr;
  CanonYCCMode fMode = CanonYCCMode::kPlain;
  bool fChromaRowBlend = false;
  // Stays 1 unless the small raw's row names a reference size.
  double fNoiseScale = 1;
};

// Both speeds are kept because some rules go by the recorded one and others by the halved one: ISO
// 200 under highlight tone priority is looked up as 100, but still counts as 200 where the EXIF
// speed is asked for.
struct Shot {
  uint32_t fISO;     ///< As EXIF gives it.
  uint32_t fLookUp;  ///< Halved under highlight tone priority.
  bool fHTP;
};

constexpr const char* kBorderOutside = "The sensor's border does not fit its active area";

/// The sensor crop of models whose border must also lie past the active area's corner.
bool SetStrictSensorCrop(zv_negative& negative, const zv_shared& shared, const dng_rect& active) {
  const zv_canon_values& canon = shared.fCanon;
  // Missing sensor dimensions give false like a border that does not fit, and the caller turns
  // either into a format error.
  if (canon.fSensorWidth == 0 || canon.fSensorHeight == 0) return false;
  if (canon.fSensorBorder.fLeft < active.l || canon.fSensorBorder.fTop < active.t) return false;
  return SetDefaultCropFromSensorInfo(negative, shared, active);
}

// An edge given as the frame's edge is replaced by the decoded size, so one layout row can leave
// its right or bottom side open. The rectangle takes top, left, bottom, right.
dng_rect Edges(const CR2Layout& layout, dng_point size) {
  return {layout.fTop, layout.fLeft, layout.fBottom == kCR2FrameEdge ? size.v : layout.fBottom,
          layout.fRight == kCR2FrameEdge ? size.h : layout.fRight};
}

void AddIf(zv_negative& negative, double stops) {
  if (stops != 0) negative.SetBaselineExposure(negative.BaselineExposure() + stops);
}

void AddWithShadow(zv_negative& negative, double stops) {
  if (stops != 0) AddBaselineExposureAndShadow(negative, stops);
}

void ApplyExposureRule(zv_negative& negative, const CR2Exposure& rule, const Shot& shot, bool small) {
  const auto when = [](bool condition) { return condition ? 1.0 : 0.0; };
  // The terms are independent and add up. A full-size shot at ISO 8000 without highlight tone
  // priority gets both the term above 100 and the one from 8000; ISO 200 with the priority is
  // looked up as 100, so it gets the priority's term but not the one above 100.
  const double stops = rule.fHighlightTonePriority * when(shot.fHTP) + rule.fISO50 * when(shot.fISO == kISO50) +
                       rule.fSmallRaw * when(small) + rule.fAbove100 * when(shot.fLookUp > 100) +
                       rule.fFrom8000 * when(shot.fISO >= 8000);
  rule.fWithShadow ? AddWithShadow(negative, stops) : AddIf(negative, stops);
}

/// The firmware of some bodies wrote their small raws with other chroma offsets.
CanonYCCMode SmallRawMode(const CR2SmallRaw& row, CR2EarlyFirmware early, const dng_string& firmware, bool medium) {
  const std::string_view text = firmware.Get();
  bool isEarly = false;
  switch (early) {
    case CR2EarlyFirmware::kNone: break;
    case CR2EarlyFirmware::kListed: isEarly = text == "3.6.1" || text == "1.0.6"; break;
    case CR2EarlyFirmware::kThreeOrTo105:
      // Text is compared character by character, so "1.0.10" would sort between "1.0.0" and
      // "1.0.5"; the length of five keeps it out.
      isEarly = text.starts_with("3.") || (text >= "1.0.0" && text <= "1.0.5" && text.size() == 5);
      break;
  }
  if (!isEarly) return row.fMode;
  return medium ? CanonYCCMode::kBias16 : CanonYCCMode::kBias8;
}

std::optional<CR2Plan> PlanFull(zv_negative& negative, const CR2File& file, const zv_shared& shared, const Shot& shot) {
  const CR2Layout* layout = FindCR2Layout(file.fCode);
  Require(layout != nullptr, "Every CR2 code has a layout");
  CR2Plan plan{.fActiveArea = Edges(*layout, file.fSize), .fFull = dng_rect(file.fSize), .fSlices = {}};
  plan.fSlices = {.fSliceWidth = file.fGeometry->fSliceWidth, .fSliceCount = file.fGeometry->fSlices};
  // The intersection equals the active area only when that area lies wholly inside the frame.
  // Emptiness is asked separately, since later steps measure pixels in it.
  RequireFormat((plan.fActiveArea & plan.fFull) == plan.fActiveArea && plan.fActiveArea.NotEmpty(),
                "Active area outside the sensor");
  // A fixed crop is not checked against the image here; the caller does that once for both kinds
  // of plan.
  switch (layout->fCrop) {
    case CR2Crop::kFixed:
      negative.SetDefaultCropOrigin(layout->fCropH, layout->fCropV);
      negative.SetDefaultCropSize(layout->fCropWidth, layout->fCropHeight);
      break;
    case CR2Crop::kSensor:
      RequireFormat(SetDefaultCropFromSensorInfo(negative, shared, plan.fActiveArea), kBorderOutside);
      break;
    case CR2Crop::kStrictSensor:
      RequireFormat(SetStrictSensorCrop(negative, shared, plan.fActiveArea), kBorderOutside);
      break;
  }
  ApplyExposureRule(negative, file.fCR2->fExposure, shot, false);
  return plan;
}

std::optional<CR2Plan> PlanSmall(zv_negative& negative, const CR2File& file, const zv_shared& shared, const Shot& shot,
                                 const dng_string& firmware) {
  const bool medium = file.fKind == RawKind::kMedium;
  const CR2SmallRaw* row = FindCR2SmallRaw(file.fCode, medium);
  // The size was recognised but there are no decoding parameters for it, so the error says that
  // the format is unsupported rather than that the file is bad.
  if (!row) {
    ThrowDngError(kErrorUnsupportedRawFormat, medium ? "Canon's medium raw files of this camera are not read"
                                                     : "Canon's small raw files of this camera are not read");
  }
  const CanonSize size = medium ? file.fGeometry->fMedium : file.fGeometry->fSmall;
  CR2Plan plan{.fActiveArea = dng_rect(file.fSize), .fFull = dng_rect(file.fSize), .fSlices = row->fSlices};
  plan.fSmall = row;
  plan.fMode = SmallRawMode(*row, file.fCR2->fEarlyFirmware, firmware, medium);
  // Evaluated on the mode after the firmware check, so a medium raw that early firmware switches
  // to the bias of 16 gets the blending even if its row does not ask for it.
  plan.fChromaRowBlend =
      row->fChromaRowBlend || plan.fMode == CanonYCCMode::kBias16 || plan.fMode == CanonYCCMode::kBias6;
  // The crop starts as the nominal size and is narrowed by what follows: the row's own origin and
  // size, then the sensor's border, which is applied last and so prevails.
  negative.SetDefaultCropSize(size.fWidth, size.fHeight);

  // Columns past the picture are dropped from the kept part and from the active area alike; the
  // decoder trims the image to match. The minimum keeps a row's count from reaching beyond the
  // decoded width, and zero keeps all columns.
  if (row->fPictureColumns != 0) plan.fFull.r = plan.fActiveArea.r = std::min(row->fPictureColumns, plan.fFull.r);
  plan.fActiveArea.t = row->fActiveTop;
  plan.fActiveArea.l = row->fActiveLeft;
  if (row->fCropH != 0 || row->fCropV != 0) negative.SetDefaultCropOrigin(row->fCropH, row->fCropV);
  if (row->fCropSize.fWidth != 0) {
    negative.SetDefaultCropSize(row->fCropSize.fWidth,
                                row->fCropSize.fHeight != 0 ? row->fCropSize.fHeight : size.fHeight);
  }
  if (row->fCrop == CR2SmallCrop::kSensor) {
    RequireFormat(SetDefaultCropFromSensorInfo(negative, shared, plan.fActiveArea), kBorderOutside);
  }

  negative.SetBaselineNoise(negative.BaselineNoise() * row->fNoiseFactor);
  if (row->fReference.fWidth != 0) {
    // The scale is the square root of the ratio of pixel counts: 3000 x 2000 against a reference
    // of 6000 x 4000 gives the root of 6/24 million, or 0.5. The products are formed as doubles,
    // so they cannot overflow an integer.
    plan.fNoiseScale =
        std::sqrt(double(size.fWidth) * size.fHeight / (double(row->fReference.fWidth) * row->fReference.fHeight));
  }
  ApplyExposureRule(negative, file.fCR2->fExposure, shot, true);
  return plan;
}

/// A maker note's crop that does not fit the default crop is passed over, as damaged.
void ApplyAspectCrop(zv_negative& negative, const CanonCR2& cr2, const zv_canon_values& canon, dng_point activeSize) {
  if (!cr2.fUserAspectCrop) return ApplyAspectCropToDefaultCrop(negative, canon, activeSize);
  if (canon.fCropWidth <= 0 || canon.fCropHeight <= 0 || canon.fCropLeft < 0 || canon.fCropTop < 0) return;
  // The camera's crop is measured against the default crop in square pixels, so the plan must have
  // set that crop before this runs.
  const auto width = RoundTo<uint32_t>(negative.DefaultCropSizeH().As_real64());
  const auto height = RoundTo<uint32_t>(negative.SquarePixelCropHeight());
  if (width == 0 || height == 0) return;
  // The sums are taken in 64 bits, because an offset and a length from a damaged maker note could
  // overflow 32 bits and seem to fit.
  if (int64_t{canon.fCropLeft} + canon.fCropWidth > width || int64_t{canon.fCropTop} + canon.fCropHeight > height) {
    return;
  }
  const auto fraction = [](int64_t part, uint32_t whole) {
    return dng_urational(static_cast<uint32_t>(std::min<int64_t>(part, UINT32_MAX)), whole);
  };
  // Each edge is stored as a fraction of the default crop, in the order top, left, bottom, right.
  // With a height of 4000, a crop from 250 that is 3500 high runs from 250/4000 to 3750/4000.
  negative.SetDefaultUserCrop(fraction(canon.fCropTop, height), fraction(canon.fCropLeft, width),
                              fraction(int64_t{canon.fCropTop} + canon.fCropHeight, height),
                              fraction(int64_t{canon.fCropLeft} + canon.fCropWidth, width));
}

// The values start at 1 because zero stands for no choice when the best source is looked up.
enum PreviewSource : uint32_t { kThumbnail = 1, kFirstDirectory = 2, kCompanion = 3 };

bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_info& info) {
  if (!host.fReadPreviews) return false;
  const zv_preview_options fitted = {.fScanForHeader = true, .fMustFitShape = true};
  const zv_preview_options asGiven = {.fScanForHeader = true};
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  // All sources are offered to the choice first, and only the winner is then read into the
  // negative. The chained directory exists, since recognition has asked for more than two of them.
  choice.Add(kThumbnail, ReadPreviewFromIFD(host, negative, stream, *info.fChainedIFD[0], fitted));
  choice.Add(kFirstDirectory, ReadPreviewFromIFD(host, negative, stream, *info.fIFD[0], asGiven));
  // Declared outside the call that fills it, so that the stream is still open if the companion
  // wins and is read below.
  std::unique_ptr<dng_stream> companion;
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  switch (choice.Best().value_or(0)) {
    case kThumbnail: return ReadEmbeddedPreview(host, negative, stream, *info.fChainedIFD[0], fitted);
    case kFirstDirectory: return ReadEmbeddedPreview(host, negative, stream, *info.fIFD[0], asGiven);
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    default: return false;
  }
}

void SetCameraCalibration(zv_negative& negative, uint32_t code, const zv_canon_values& canon) {
  // A negative value leaves the calibration unset, a body without a reference gets the identity,
  // and a zero, as a divisor, leaves it unset again.
  if (canon.fDaylightRed < 0 || canon.fDaylightBlue < 0) return;
  const auto reference = CR2ReferenceDaylight(code);
  if (!reference) {
    negative.SetCameraCalibration(dng_matrix::Identity(3));
    return;
  }
  if (canon.fDaylightRed == 0 || canon.fDaylightBlue == 0) return;
  // The calibration is the body's reference over the value this camera recorded: 2.1 over 2.0
  // gives 1.05 and is used, while 2.1 over 1.5 gives 1.4 and is passed over. Red and blue must
  // both lie between 0.8 and 1.25, or neither is applied.
  const double red = reference->fRed / canon.fDaylightRed;
  if (red < 0.8) return;
  const double blue = reference->fBlue / canon.fDaylightBlue;
  if (red <= 1.25 && blue >= 0.8 && blue <= 1.25)
    negative.SetCameraCalibration(dng_vector_3(red, 1, blue).AsDiagonal());
}

/// Small raws and multiple exposures are balanced by the camera before they are stored.
void ApplyRawBalance(zv_negative& negative, zv_info& info, bool small) {
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const zv_canon_values& canon = shared.fCanon;
  dng_vector& neutral = shared.fAsShotNeutral;
  if (!(small || canon.fMultipleExposure) || neutral.Count() != 3) return;
  if (!(neutral[0] > 0 && neutral[1] > 0 && neutral[2] > 0)) return;
  if (!(canon.fRawBalanceRed > 0 && canon.fRawBalanceBlue > 0)) return;
  negative.SetAnalogBalance(dng_vector_3(canon.fRawBalanceRed, 1, canon.fRawBalanceBlue));
  // The neutral is changed in the shared data, not in a copy, so running this twice on one file
  // would scale it twice. A neutral of 0.5 for red with a balance of 1.6 becomes 0.8; green is the
  // unit and stays.
  neutral[0] *= canon.fRawBalanceRed;
  neutral[2] *= canon.fRawBalanceBlue;
  // Records that the neutral already includes the analog balance just set.
  negative.Facts().fNeutralInAnalogBalance = true;
}

double MeanBlack(const zv_canon_values& canon) {
  double sum = 0;
  for (const uint16_t black : canon.fBlackLevels) sum += black;
  // The fixed divisor relies on there being four levels, one for each cell of the mosaic's quad.
  return sum / 4;
}

double Capped(double limit, uint32_t white) { return std::min<double>(limit, white); }

/// What a white is looked up for: the level of the data, or the exposure that follows it.
enum class WhiteUse : uint8_t { kLevel, kExposure };

/// The speed that a white's rule looks up.
uint32_t SpeedOf(const CR2White& rule, const Shot& shot, WhiteUse use) {
  // A rule can look up its level by one speed and its exposure by the other, so the two uses may
  // land in different groups for the same shot.
  const bool exif = use == WhiteUse::kLevel ? rule.fLevelByExifSpeed : rule.fExposureByExifSpeed;
  return exif ? shot.fISO : shot.fLookUp;
}

/// The first group of speeds that holds the speed, or null.
const CR2SpeedWhite* GroupOf(const CR2White& rule, uint32_t iso, WhiteUse use) {
  for (const CR2SpeedWhite& group : rule.fSpeeds) {
    // A white of zero marks the end of the groups that are filled in.
    if (group.fWhite == 0) break;
    if (group.fLevelOnly && use != WhiteUse::kLevel) continue;
    // The first match wins, so groups with an upper limit must stand in rising order: with limits
    // of 100 and then 400, ISO 100 takes the first and ISO 200 the second.
    if ((group.fUpTo && iso <= *group.fUpTo) || std::ranges::find(group.fISOs, iso) != group.fISOs.end()) {
      return &group;
    }
  }
  return nullptr;
}

/// The white that the body's sensor clips at, where it is not measured.
std::optional<uint32_t> FixedWhite(const CR2White& rule, const zv_canon_values& canon, const Shot& shot, WhiteUse use) {
  // Only a measured white gives no value. The table rule uses the halved speed for either use and
  // raises an error for a speed that its table lacks.
  switch (rule.fRule) {
    case CR2WhiteRule::kMeasured: return std::nullopt;
    case CR2WhiteRule::kFixed: {
      const CR2SpeedWhite* group = GroupOf(rule, SpeedOf(rule, shot, use), use);
      return group ? group->fWhite : rule.fWhite;
    }
    // The file's own level can lower the white but not raise it: a rule of 15000 with 13000 in the
    // file gives 13000.
    case CR2WhiteRule::kCapped: return std::min<uint32_t>(rule.fWhite, canon.fWhiteLevel);
    case CR2WhiteRule::kTable: return CR2WhiteAt(rule.fTable, shot.fLookUp);
  }
  return std::nullopt;
}

const CR2White& WhiteRuleOf(const CanonCR2& cr2, bool small) {
  // Bodies without a separate white for small raws use the full-size rule for them.
  return small && cr2.fSmallWhite ? *cr2.fSmallWhite : cr2.fWhite;
}

/// Exposure corrections for the white level that the camera's ISO speed and mode give.
void AdjustExposureForISO(zv_negative& negative, const CR2White& rule, const zv_canon_values& canon, const Shot& shot,
                          bool small) {
  const double black = MeanBlack(canon);
  switch (rule.fExposure) {
    case CR2WhiteExposure::kNone: return;
    case CR2WhiteExposure::kToWhite: {
      // A rule without a cap must have a white that is not measured, since the value is taken from
      // the optional without a test; the image has not been decoded at this point.
      const double white = rule.fExposureCap != 0 ? Capped(rule.fExposureCap, canon.fWhiteLevel)
                                                  : *FixedWhite(rule, canon, shot, WhiteUse::kExposure);
      return AdjustExposureForWhiteLevel(negative, rule.fReference, white, black);
    }
    case CR2WhiteExposure::kToTable:
      // Small raws pass a black of zero, in keeping with the decoder, which sets black levels for
      // mosaics only.
      return AdjustExposureForISOTable(negative, CR2WhiteLevels(rule.fTable), rule.fNominalISO, shot.fISO, shot.fHTP,
                                       small ? 0 : black);
    case CR2WhiteExposure::kStepped: {
      // Always goes by the halved speed, without asking the rule which speed it prefers.
      const CR2SpeedWhite* group = GroupOf(rule, shot.fLookUp, WhiteUse::kExposure);
      const double stops = group ? group->fStops : rule.fOtherStops;
      if (stops == 0) return;
      negative.SetBaselineExposure(negative.BaselineExposure() + stops);
      // The shadows are scaled by the ratio of the group's white to the reference: 12000 against
      // 15000 gives 0.8. Zero stops returns earlier and leaves both the exposure and this scale
      // alone.
      negative.SetShadowScale(dng_urational::FromReal64(double(group ? group->fWhite : rule.fWhite) / rule.fReference));
      return;
    }
  }
}

void SetWhite(zv_host& host, zv_negative& negative, const dng_image& image, const CR2File& file, const CR2Plan& plan,
              const zv_canon_values& canon, const Shot& shot) {
  const bool small = file.fKind != RawKind::kFull;
  // Replaces the exposure gathered so far instead of adding to it, so it has to come after the
  // plan's rule and the ISO correction. The halved speed is tested: ISO 100 under highlight tone
  // priority gets -1 too.
  if (small && plan.fSmall && plan.fSmall->fOwnExposure) negative.SetBaselineExposure(shot.fLookUp == kISO50 ? -1 : 0);
  const CR2White& rule = WhiteRuleOf(*file.fCR2, small);
  if (const auto white = FixedWhite(rule, canon, shot, WhiteUse::kLevel)) return negative.SetWhiteLevel(*white);

  dng_rect area = plan.fActiveArea;
  // Leaves out rows at the bottom of the active area, so that they do not count towards the
  // measured maximum.
  area.b -= rule.fRowsLeftOut;
  // The rule's own floor takes precedence; the two defaults depend on the recorded speed, not the
  // halved one.
  const uint32_t floor = rule.fFloor != 0 ? rule.fFloor : shot.fISO == kISO50 ? 3190 : 3700;
  SetWhiteLevelFromMaximum(host, negative, image, area, floor);
}

void SetBlack(zv_host& host, zv_negative& negative, const dng_image& image, const CR2Plan& plan, const CanonCR2& cr2,
              const zv_canon_values& canon) {
  constexpr int32_t kMeanColumns = 50;
  constexpr uint32_t kLevelRange = 4095;
  constexpr uint32_t kHalfWindow = 8;
  constexpr double kSpread = 0.67;
  switch (cr2.fBlack) {
    case CR2Black::kMakerNote: {
      const auto& b = canon.fBlackLevels;
      return negative.SetQuadBlacks(b[0], b[1], b[2], b[3]);
    }
    // The mean is taken over the full height and the leftmost columns of the image, not relative
    // to the active area.
    case CR2Black::kLeftColumnsMean:
      return negative.SetBlackLevel(
          ImagePlaneMean(host, image, dng_rect(0, 0, static_cast<int32_t>(image.Height()), kMeanColumns), 0));
    case CR2Black::kRowDeltas: {
      const dng_rect& active = plan.fActiveArea;
      // The masked strip spans the active rows and stops two columns short of the active area:
      // from column 10 with an active left of 100 it covers columns 10 to 97. If nothing remains,
      // no black is set.
      const dng_rect masked(active.t, cr2.fMaskedLeft, active.b, active.l - 2);
      if (masked.IsEmpty()) return;
      negative.SetMaskedAreas(std::span(&masked, 1));
      negative.SetBlackLevelDeltaV(ClippedRowMeans(host, image, masked, kLevelRange, kHalfWindow, kSpread));
      return;
    }
    case CR2Black::kNone: return;
  }
}

/// A mosaic of one lossless JPEG strip in plain slices goes straight into the image, band by band.
bool DecodesInBands(const zv_ifd& frame, const CR2Plan& plan, const dng_image& image) {
  // Anything that fails one of these tests takes the slower way through a staging image. The
  // single strip must cover the image exactly, which holds only once the directory has been
  // rewritten from JPEG frame to sensor size.
  const bool lossless = frame.fCompression == kCompressionJPEG && !frame.IsBaselineJPEG();
  return lossless && frame.fSamplesPerPixel == 1 && frame.TilesPerImage() == 1 && frame.fTileByteCount[0] != 0 &&
         frame.fSubTileBlockRows <= 1 && frame.fRowInterleaveFactor <= 1 && frame.TileArea(0, 0) == image.Bounds() &&
         HasPlainSlices(plan.fSlices);
}

/// The decoding is one chain of codes, since the camera writes no restarts: it is cut into pieces for all threads,
/// or else decoded in order while a second share puts what it has decoded.
void DecodeInBands(zv_host& host, dng_stream& stream, const zv_ifd& frame, const CanonSliceLayout& slices,
                   dng_image& image, uint32_t plane) {
  // Comes first, so that a damaged size is refused before buffers are made for it.
  RequireRoomForImage(frame, stream);
  // The decoded size in bytes, two for each sample: 6000 x 4000 gives 48,000,000. It is given as
  // both limits, so the strip must decode to exactly one plane.
  const uint64_t size = SafeUnsignedMult64(image.Bounds().PixelCount(), sizeof(uint16_t));
  CanonSlicedFrame sliced(image, slices, plane);
  dng_sub_stream whole = stream.SubStream(frame.fTileOffset[0], frame.fTileByteCount[0]);
  // True means that the pieces have filled the plane. Otherwise the strip is decoded again from
  // its start, in order, by the code below.
  if (LosslessJPEGDecodeInPieces(host, whole, sliced, {size, size, frame.fLosslessJPEGBug16})) return;
  const uint32_t widest = CanonSliceSpooler::WidestSlice(image.Width(), slices);
  BandWriter writer(host, image, uint64_t{widest} * CanonSliceSpooler::kSpoolRows, plane);
  ForkJoin(
      2,
      [&](uint32_t share, dng_abort_sniffer* sniffer) {
        if (share == 1) return writer.PutAll(sniffer);
        // Declared before the spooler, so that it is destroyed after it, when an exception ends
        // the decoding as well as on a normal end.
        const BandWriter::FinishOnExit finish(writer);
        CanonSliceSpooler spooler(image.Bounds(), slices, writer, sniffer);
        // A new stream over the strip starts at its first byte, wherever the attempt in pieces
        // left the other one.
        dng_sub_stream data = stream.SubStream(frame.fTileOffset[0], frame.fTileByteCount[0]);
        LosslessJPEGDecode(data, spooler, {size, size, frame.fLosslessJPEGBug16});
      },
      host.Sniffer());
}

void Decode(zv_host& host, zv_negative& negative, dng_stream& stream, const CR2File& file, const CR2Plan& plan,
            const zv_canon_values& canon, const Shot& shot) {
  // The second frame becomes an extra plane after those of the first, so both share one image and
  // one size.
  const bool dualPixel = file.fSecondFrame && KeepsSecondFrame(host, negative);
  const uint32_t planes = file.fRaw.fSamplesPerPixel + (dualPixel ? 1 : 0);
  std::unique_ptr<dng_image> image = MakeStage1Image(host, file.fSize, planes);
  // Both frames must qualify, or both take the way through staging.
  if (DecodesInBands(file.fRaw, plan, *image) && (!dualPixel || DecodesInBands(*file.fSecondFrame, plan, *image))) {
    DecodeInBands(host, stream, file.fRaw, plan.fSlices, *image, 0);
    if (dualPixel) DecodeInBands(host, stream, *file.fSecondFrame, plan.fSlices, *image, 1);
  } else if (plan.fSlices.fSliceCount > 0) {
    // The strip's samples come slice by slice rather than row by row, so they are gathered in a
    // staging image and then put in their places.
    CanonStripeRepacker repacker(host, *image, plan.fSlices, 0);
    ReadImageWithin(host, stream, file.fRaw, repacker);
    image->Put(repacker.Staging());
    if (dualPixel) {
      CanonStripeRepacker second(host, *image, plan.fSlices, 1);
      ReadImageWithin(host, stream, *file.fSecondFrame, second);
      image->Put(second.Staging());
    }
  } else {
    ReadImageWithin(host, stream, file.fRaw, *image);
  }
  // Trimming waits until the data are decoded, because the slices are laid out over the whole
  // stored width.
  if (plan.fFull != image->Bounds()) image->Trim(plan.fFull);

  const bool small = file.fKind != RawKind::kFull;
  if (small) {
    CanonYCCtoRGB(host, image, plan.fMode, plan.fChromaRowBlend);
  } else {
    // Black is read from masked columns outside the active area, which are still there because a
    // full-size plan keeps the whole frame.
    SetBlack(host, negative, *image, plan, *file.fCR2, canon);
  }
  // A measured white needs the pixels in their final form, so this follows the conversion to RGB;
  // it must also precede the handing over below, which empties the pointer.
  SetWhite(host, negative, *image, file, plan, canon, shot);
  if (small) {
    negative.ReplaceStage1Image(std::move(image));
  } else {
    negative.AdoptStage1Image(std::move(image));
    negative.SetBayerMosaic(1);
  }
  negative.SetActiveArea(plan.fActiveArea);
}

}  // namespace

std::unique_ptr<zv_negative> ReadCanonCR2(zv_host& host, dng_stream& stream, zv_info& info) {
  auto file = Recognise(stream, info);
  if (!file) return nullptr;
  const zv_canon_values& canon = info.Shared().fCanon;
  // Without EXIF data the speed is 0, which a rule that looks its white up in a table will not
  // find unless the table lists it.
  const uint32_t iso = info.fExif ? info.fExif->fISOSpeedRatings[0] : 0;
  const Shot shot = {
      .fISO = iso, .fLookUp = canon.fHighlightTonePriority ? iso / 2 : iso, .fHTP = canon.fHighlightTonePriority};
  const bool small = file->fKind != RawKind::kFull;
  const dng_string firmware = info.fExif ? info.fExif->fFirmware : dng_string();

  auto negative = MakeRawNegative(host, info, kMIME, file->fCode);
  const auto plan = small ? PlanSmall(*negative, *file, info.Shared(), shot, firmware)
                          : PlanFull(*negative, *file, info.Shared(), shot);
  if (!plan) return nullptr;
  // Catches a crop that a layout row or a damaged maker note has placed outside the decoded image,
  // before later steps build on it.
  RequireCropWithin(*negative, file->fSize);
  negative->SetNoiseScaleInfo({.fISOPower = shot.fHTP ? -1.0 : 0.0, .fNoiseScale = plan->fNoiseScale});
  zv_canon_warp_maker(info.Shared(), file->fCode).MakeWarpOpcode(*negative, info.Shared(), info, plan->fActiveArea);

  // Needs the default crop that the plan has set, since the camera's crop is expressed relative to
  // it.
  ApplyAspectCrop(*negative, *file->fCR2, canon, plan->fActiveArea.Size());
  SetBaseOrientation(*negative, info);
  // A preview that satisfies the host ends the reading here, without the colour steps or the
  // decoding.
  if (ReadPreview(host, *negative, stream, info)) return negative;
  if (!host.NeedsImage()) return negative;

  SetCameraCalibration(*negative, file->fCode, canon);
  if (auto& shared = static_cast<zv_shared&>(*info.fShared); shared.fAsShotNeutral.NotEmpty()) {
    ApplyCanonWhiteShift(*negative, shared, canon.fShiftBlueAmber, canon.fShiftGreenMagenta);
  }
  ApplyRawBalance(*negative, info, small);
  // Runs before the decoding, where the white level may replace the exposure for small raws that
  // have their own.
  AdjustExposureForISO(*negative, WhiteRuleOf(*file->fCR2, small), canon, shot, small);
  // A cache hit supplies the raw image, so the costly decoding is skipped.
  if (host.ReadRawCache(*negative)) return negative;
  Decode(host, *negative, stream, *file, *plan, canon, shot);
  return negative;
}
