/*
 * Builds a negative from an Olympus raw file, guided by a table entry for the camera body.
 * ReadOlympus checks the raw size and the note's crop, and fills a Plan that the crop, decoding,
 * level and mosaic steps share. The crop is placed before the lens correction, which measures from
 * it. A successful preview read ends the work early; otherwise calibration, pixels and levels
 * follow. The pixels must be decoded before the levels, because some bodies have their white level
 * estimated from the image.
 */
#include "raw/olympus/reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "foundation/streams/tag_type.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/olympus_bodies.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/nikon/even_odd_image.h"
#include "raw/olympus/compressed.h"
#include "raw/olympus/lens_correction.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"

namespace {

constexpr const char* kMIME = "image/x-olympus-raw";
constexpr uint32_t kPackingNoBlack = 1;
constexpr uint32_t kPackingCompressed = 3;
/// The note's white-balance levels are 256ths: green's is 256.
constexpr double kLevelUnit = 256;

// ReadOlympus fills the body and the sizes, and PlaceCrop the rest. fBody must be set before the
// plan is passed on, as the helpers dereference it unchecked.
struct Plan {
  const zv_olympus_body* fBody = nullptr;
  dng_point fRaw;       ///< Of IFD 0.
  dng_point fExpected;  ///< c x b.
  bool fHighResolution = false;
  bool fPacked12 = false;
  bool fNoBlack = false;
  dng_rect fActive;  ///< Empty for none.
  double fOriginH = 0;
  double fOriginV = 0;
};

/// What a high-resolution picture's active area leaves of its raw size.
constexpr int32_t kHighResolutionRight = 12;
constexpr int32_t kHighResolutionBottom = 6;

/// The crop origin and the active area of the model (before the limits).
void PlaceCrop(Plan& plan, const zv_olympus_values& olympus) {
  const zv_olympus_body& body = *plan.fBody;
  const OlympusCrop& crop = body.fCrop;
  const int32_t c = plan.fExpected.h;
  const int32_t b = plan.fExpected.v;
  switch (crop.fOrigin) {
    case OlympusOrigin::kCentred:
      // A frame 4640 wide with a crop of 4608 starts at 16. An odd difference leaves a half, which
      // LimitCrop rounds.
      plan.fOriginH = double(c - std::lround(olympus.fCropWidth)) / 2;
      plan.fOriginV = double(b - std::lround(olympus.fCropHeight)) / 2;
      break;
    case OlympusOrigin::kFixed:
      plan.fOriginH = crop.fLeft;
      plan.fOriginV = crop.fTop;
      break;
    case OlympusOrigin::kNote:
      plan.fOriginH = olympus.fCropLeft;
      // The table's top is added to the note's here, while the left edge is taken from the note
      // alone.
      plan.fOriginV = olympus.fCropTop + double(crop.fTop);
      break;
  }
  // The area starts at the frame's top left corner, so crop origins count from the same point with
  // or without an active area.
  const auto active = [&](int32_t right, int32_t bottom) { plan.fActive = dng_rect(0, 0, bottom, right); };
  switch (crop.fActive) {
    case OlympusActive::kNone: break;
    case OlympusActive::kRight: active(crop.fRight, b); break;
    case OlympusActive::kInset: active(c - crop.fRight, b - crop.fBottom); break;
    case OlympusActive::kHighResolution: {
      // A picture of ordinary size keeps its full expected frame as the active area.
      if (!plan.fHighResolution || !body.fHighResolution) {
        active(c, b);
        break;
      }
      const OlympusSize& largest = *body.fHighResolution;
      // Some bodies cap the area at the size the file really has; for the others the table's
      // largest size stands.
      const int32_t right = crop.fWithinRaw ? std::min(plan.fRaw.h, largest.fWidth) : largest.fWidth;
      const int32_t bottom = crop.fWithinRaw ? std::min(plan.fRaw.v, largest.fHeight) : largest.fHeight;
      active(right - kHighResolutionRight, bottom - kHighResolutionBottom);
      break;
    }
  }
  // For these bodies the note's packing mode decides two things at once: mode 1 means that no
  // black is to be subtracted, and another mode means 12-bit packed blocks.
  if (body.fPackingChoosesBlack) {
    if (olympus.fPackingMode == kPackingNoBlack) {
      plan.fNoBlack = true;
    } else {
      plan.fPacked12 = true;
    }
  }
  if (body.fHighResolutionPacked12 && plan.fHighResolution) plan.fPacked12 = true;
}

/// Rounds the origin, and centres it where the crop would not fit.
bool LimitCrop(Plan& plan, zv_negative& negative, const zv_olympus_values& olympus) {
  // Without an active area the crop has to fit the expected frame.
  const dng_point limit = plan.fActive.IsEmpty() ? plan.fExpected : plan.fActive.Size();
  // Places one axis. With an extent of 4000 and a size of 3984, an origin of 20 would end at 4004,
  // so the crop is centred at 8 instead. A negative origin, or a size larger than the extent,
  // gives no value and makes LimitCrop fail.
  const auto place = [](double origin, double size, int32_t extent) -> std::optional<uint32_t> {
    double placed = std::round(origin);
    if (extent < placed + size) placed = std::floor((extent - size) / 2);
    if (placed < 0 || placed + size > extent) return std::nullopt;
    return static_cast<uint32_t>(placed);
  };
  const auto h = place(plan.fOriginH, olympus.fCropWidth, limit.h);
  const auto v = place(plan.fOriginV, olympus.fCropHeight, limit.v);
  if (!h || !v) return false;
  negative.SetDefaultCropOrigin(*h, *v);
  return true;
}

// The sRGB transfer curve inverted, from an encoded value between 0 and 1 to linear light.
double SRGBDecoded(double value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); }

// Sets the exposure so that a lower second level in the note brightens the picture: the base
// applies at 4095, and halving the level adds one stop. With the base of -3.5, a level of 1024
// gives about -1.5.
void SetBaseline(zv_negative& negative, const zv_olympus_body& body, const zv_olympus_values& olympus) {
  const uint32_t level = olympus.fLevels[1];
  // A zero level has no logarithm, so the negative keeps the baseline it has.
  if (body.fBaseline == OlympusBaseline::kNone || level == 0) return;
  // The encoded grey is 118/255, which decodes to about 0.181, or -2.46 stops.
  const double grey = std::log2(SRGBDecoded(0.4627450980392157));
  double base = -3.5;
  if (body.fBaseline == OlympusBaseline::kGrey) base = grey;
  if (body.fBaseline == OlympusBaseline::kGreyLessHalfStop) base = grey - 0.5;
  negative.SetBaselineExposure(base - std::log2(level / 4095.0));
}

// Depending on the body, the note's image area either replaces the default crop or becomes a
// centred user crop inside it. It may change the crop, so ReadOlympus checks the crop again
// afterwards.
void ApplyImageArea(zv_negative& negative, const zv_olympus_body& body, const zv_olympus_values& olympus) {
  const auto& area = olympus.fImageArea;  // left, top, right, bottom, inclusive
  const uint32_t left = area[0];
  const uint32_t top = area[1];
  const uint32_t right = area[2];
  const uint32_t bottom = area[3];
  // An unset or inverted area is ignored; this also keeps the unsigned subtractions below from
  // wrapping.
  if (!(top < bottom && left < right)) return;
  // Both edges belong to the area: 0 to 4607 is 4608 columns.
  const uint32_t width = right - left + 1;
  const uint32_t height = bottom - top + 1;
  if (body.fImageArea == OlympusImageArea::kCrop) {
    // The area is counted from the note's crop, so the two origins add up.
    negative.SetDefaultCropOrigin(olympus.fCropLeft + left, top + olympus.fCropTop);
    negative.SetDefaultCropSize(width, height);
  } else if (body.fImageArea == OlympusImageArea::kUserCrop) {
    const dng_rect crop = negative.DefaultCropArea();
    // An area that covers the whole crop needs no user crop. If it is smaller in one direction
    // alone, the other is held to the crop's extent.
    if (width < uint32_t(crop.W()) || height < uint32_t(crop.H())) {
      negative.SetCenteredUserCrop(std::min(width, uint32_t(crop.W())), std::min(height, uint32_t(crop.H())), crop.W(),
                                   crop.H());
    }
  }
}

// The limits are reciprocal, 1/1.25 being 0.8, so a quarter up and its inverse are accepted alike.
bool Plausible(double factor) { return factor >= 0.8 && factor <= 1.25; }

dng_matrix Diagonal(double r, double b) {
  dng_matrix m(3, 3);
  m[0][0] = r;
  m[1][1] = 1;
  m[2][2] = b;
  return m;
}

// Compares the body's reference balance with the one in the file and stores the ratio as a
// diagonal matrix with green at 1. A reference of 2.0 against a stored level of 500 gives 512 /
// 500 = 1.024. If one ratio is implausible, no calibration is set.
void SetCalibration(zv_negative& negative, const zv_olympus_body& body, const zv_olympus_values& olympus) {
  // The four references are red and blue for the first matrix, then red and blue for the second.
  if (const auto& n = body.fCalibrationPair; n[0] != 0) {
    const auto& p = olympus.fWhiteBalance2;
    const auto& q = olympus.fWhiteBalance3;
    if (p[0] == 0 || p[1] == 0 || q[0] == 0 || q[1] == 0) return;
    const double x = n[0] * kLevelUnit / p[0];
    const double w = n[1] * kLevelUnit / p[1];
    const double y = n[2] * kLevelUnit / q[0];
    const double z = n[3] * kLevelUnit / q[1];
    if (Plausible(x) && Plausible(w) && Plausible(y) && Plausible(z)) {
      negative.SetCameraCalibrationPair(Diagonal(x, w), Diagonal(y, z));
    }
    // A body with a pair of references does not fall back on the single calibration, even when the
    // pair was refused.
    return;
  }
  const auto& numerators = body.fCalibration;
  const double red = olympus.fWhiteBalance[0] / kLevelUnit;
  const double blue = olympus.fWhiteBalance[1] / kLevelUnit;
  // Zero means that the table has no reference or the note no level; the latter would also divide
  // by zero.
  if (numerators[0] == 0 || red <= 0 || blue <= 0) return;
  const double r = numerators[0] / red;
  const double b = numerators[1] / blue;
  if (Plausible(r) && Plausible(b)) negative.SetCameraCalibration(Diagonal(r, b));
}

// Moves the white balance out of a grey neutral and into the analog balance. This happens when the
// neutral equals the second vector, differs from the first and is grey within 0.1 percent; the
// first vector then supplies the balance.
void MoveNeutralToBalance(zv_negative& negative, zv_shared& shared, const zv_olympus_body& body) {
  const bool applies = body.fNeutralToBalance.has_value();
  const dng_vector& n = shared.fAsShotNeutral;
  const auto inLevels = [](const std::vector<uint16_t>& levels) {
    std::vector<double> found;
    // Division by 256 is exact in binary floating point, so the equality tests below suffer no
    // rounding from it.
    for (const uint16_t level : levels) found.push_back(level / kLevelUnit);
    return found;
  };
  const std::vector<double> u = inLevels(shared.fOlympus.fWhiteBalanceVector1);
  const std::vector<double> v = inLevels(shared.fOlympus.fWhiteBalanceVector2);
  if (!applies || n.Count() != 3 || u.size() != 3 || v.size() != 3 || n[1] == 0) return;
  const bool equalsV = n[0] == v[0] && n[1] == v[1] && n[2] == v[2];
  const bool equalsU = n[0] == u[0] && n[1] == u[1] && n[2] == u[2];
  const bool grey = std::abs(n[0] / n[1] - 1) <= 0.001 && std::abs(n[2] / n[1] - 1) <= 0.001;
  if (!equalsV || equalsU || !grey || u[0] == 0 || u[1] == 0 || u[2] == 0) return;
  const auto [m0, m2] = *body.fNeutralToBalance;
  dng_vector balance(3);
  // The body's factor scales the reciprocal of the level: a level of 512 is 2.0, and with a factor
  // of 1 the balance is 0.5.
  balance[0] = 1 / (u[0] / m0);
  balance[1] = 1 / u[1];
  balance[2] = 1 / (u[2] / m2);
  negative.SetAnalogBalance(balance);
  dng_vector unit(3);
  unit[0] = unit[1] = unit[2] = 1;
  // The balance now carries the correction, so the shared neutral becomes 1, 1, 1 for the code
  // that reads it later.
  shared.fAsShotNeutral = unit;
}

// High-resolution pictures can have a mosaic phase of their own; where the table gives none, the
// ordinary one holds.
uint32_t PhaseOf(const Plan& plan) {
  const zv_olympus_body& body = *plan.fBody;
  return plan.fHighResolution && body.fHighResolutionPhase ? *body.fHighResolutionPhase : body.fPhase;
}

// Collects up to four candidates with their sizes, lets the choice pick one, and only then reads
// that one from its source. True tells ReadOlympus to return the negative without reading the raw
// pixels.
bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_shared& shared) {
  std::unique_ptr<dng_memory_block> thm;
  // Runs before the test of fReadPreviews, so the companion file is read even when previews are
  // not wanted.
  const uint32_t thmSize = ReadCompanionTHM(host, negative, thm);
  if (!host.fReadPreviews) return false;
  // The keys start at 1 because 0 stands below for no choice.
  enum : uint32_t { kTHM = 1, kNote = 2, kCompanion = 3, kSecond = 4 };
  const auto& previews = shared.fOlympus.fPreviews;
  const zv_preview_options options{.fScanForHeader = true};
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  choice.Add(kTHM, thmSize);
  const zv_ifd first = OneStrip(previews[0]);
  if (previews[0].fCount != 0) choice.Add(kNote, ReadPreviewFromIFD(host, negative, stream, first, options));
  std::unique_ptr<dng_stream> companion;
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  zv_block second = previews[1];
  // The second preview's offset counts from the maker note, the first one's is used as it stands.
  second.fOffset += shared.fOlympus.fNoteOffset;
  const zv_ifd secondIFD = OneStrip(second);
  if (previews[1].fCount != 0) choice.Add(kSecond, ReadPreviewFromIFD(host, negative, stream, secondIFD, options));
  switch (choice.Best().value_or(0)) {
    case kTHM: return ReadPreviewFromBlock(host, negative, {thm->Buffer<uint8_t>(), thm->LogicalSize()});
    case kNote: return ReadEmbeddedPreview(host, negative, stream, first, options);
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    case kSecond: return ReadEmbeddedPreview(host, negative, stream, secondIFD, options);
    default: return false;
  }
}

// Picks one layout for the pixels. The order matters: the 12-bit blocks that PlaceCrop selected
// come before the test of the magic number, and the general reader takes what is left.
void Decode(zv_host& host, dng_stream& stream, const zv_info& info, const Plan& plan, zv_ifd& ifd, dng_image& image) {
  const zv_olympus_values& olympus = info.Shared().fOlympus;
  if (plan.fPacked12) {
    const BlockBytes data = DataUpTo(host, stream, ifd.fTileOffset[0], Packed12BlocksBytes(image.Size()));
    UnpackPacked12Blocks(host, data.Bytes(), image, BitOrder::kLowFirst);
    return;
  }
  // Here the even rows are stored first and the odd rows after them. Each field is read as an
  // image of its own through a copy of the IFD.
  if (info.fMagic == kMagicOlympusB) {
    zv_ifd even = ifd;
    zv_ifd odd = ifd;
    // With an odd height the even field has the extra row: 3001 rows split into 1501 and 1500.
    even.fImageLength = (ifd.fImageLength + 1) / 2;
    odd.fImageLength = ifd.fImageLength / 2;
    even.fTileLength = std::min(even.fTileLength, even.fImageLength);
    // A one-row image has no odd rows; the strip length is still kept at 1 or more.
    odd.fTileLength = std::min(odd.fTileLength, std::max(odd.fImageLength, 1u));
    const uint32_t evenStrips = even.TilesDown();
    // Two fields of 1500 rows in strips of 100 need 15 strips each, so the tag must list at least
    // 30. It also keeps the offset count from wrapping when the even strips are subtracted.
    RequireFormat(evenStrips + odd.TilesDown() <= ifd.fTileOffsetsTag.fCount, "Too few strips for both fields");
    // The odd field's entries start after the even ones. In a LONG tag, 15 strips move the start
    // by 60 bytes; the byte counts may have another type and get their own step.
    const uint64_t step = uint64_t{evenStrips} * TagTypeSize(ifd.fTileOffsetsTag.fType);
    odd.fTileOffsetsTag.fOffset += step;
    odd.fTileByteCountsTag.fOffset += uint64_t{evenStrips} * TagTypeSize(ifd.fTileByteCountsTag.fType);
    odd.fTileOffsetsTag.fCount -= evenStrips;
    odd.fTileByteCountsTag.fCount -= evenStrips;
    // The entries already held in memory move along with the tags, so both describe the same
    // strips. Reading from the untouched ifd keeps the copy independent of what was overwritten.
    for (uint32_t i = 0; i + evenStrips < ifd.fTileOffset.size() && i < odd.fTileOffset.size(); ++i) {
      odd.fTileOffset[i] = ifd.fTileOffset[i + evenStrips];
      odd.fTileByteCount[i] = ifd.fTileByteCount[i + evenStrips];
    }
    EvenOddImage evenRows(image, true);
    ReadImageWithin(host, stream, even, evenRows);
    if (odd.fImageLength == 0) return;
    EvenOddImage oddRows(image, false);
    ReadImageWithin(host, stream, odd, oddRows);
    return;
  }
  if (olympus.fPackingMode == kPackingCompressed) {
    const uint64_t start = ifd.fTileOffset[0];
    RequireRoom(stream, start, 0);
    const BlockBytes strip(host, stream, start, ifd.fTileByteCount[0]);
    DecodeOlympusCompressed(host, strip.Bytes(), OlympusCoding::From(olympus.fCodingParameters), image);
    return;
  }
  if (plan.fBody->fPacked12InWords) {
    const BlockBytes data = DataUpTo(host, stream, ifd.fTileOffset[0], Packed12WordsBytes(image.Size()));
    UnpackPacked12Words(host, data.Bytes(), stream.BigEndian(), image);
    return;
  }
  ReadImageWithin(host, stream, ifd, image);
}

void SetLevels(zv_host& host, zv_negative& negative, const Plan& plan, const zv_olympus_values& olympus,
               const dng_image& image) {
  // The shift is in range because ReadOlympus accepts 10 to 16 valid bits.
  const uint32_t validBits = olympus.fValidBits[0];
  const uint32_t maximum = (1u << validBits) - 1;
  const auto& black = olympus.fBlackLevels;
  if (plan.fBody->fNoBlackWhiteBelowMaximum && plan.fNoBlack) {
    negative.SetBlackLevel(0);
    // With black at 0, the white level drops by the first black level instead: 4095 - 256 = 3839.
    // The minimum stops it at 0.
    negative.SetWhiteLevel(maximum - std::min<uint32_t>(maximum, black[0]));
    return;
  }
  negative.SetQuadBlacks(black[0], black[1], black[2], black[3]);
  const zv_olympus_body& body = *plan.fBody;
  // No value here means that the body's white has to be estimated from the decoded pixels.
  if (const auto white = OlympusFixedWhite(body.fCode, validBits, olympus.fLevels[0])) {
    negative.SetWhiteLevel(*white);
    return;
  }
  // The estimate has a lower bound of its own for pictures without black.
  const uint32_t floor = plan.fNoBlack ? body.fWhiteValueWithoutBlack : uint32_t(body.fWhiteValue);
  negative.SetWhiteLevel(EstimateWhiteLevel(
      host, image, image.Bounds(), {.fMinimum = floor, .fMaximum = 4095, .fFraction = 0.01, .fMaximumDrop = 128}));
}

}  // namespace

zv_olympus_size OlympusRawSize(uint32_t code) {
  // Points take the vertical extent first, hence height before width.
  const auto size = [](OlympusSize s) { return dng_point(s.fHeight, s.fWidth); };
  const zv_olympus_body* body = FindOlympusBody(code);
  if (!body) return {};
  zv_olympus_size sizes = {size(body->fExpected), {}};
  if (body->fHighResolution) sizes.fHighResolution = size(*body->fHighResolution);
  return sizes;
}

// Gives no value just for bodies whose white is estimated; an unknown camera gets the maximum of
// its valid bits.
std::optional<uint32_t> OlympusFixedWhite(uint32_t code, uint32_t validBits, uint32_t firstLevel) {
  const uint32_t maximum = (1u << validBits) - 1;
  const auto scaled = [](double value) { return static_cast<uint32_t>(value + 0.5); };
  const zv_olympus_body* body = FindOlympusBody(code);
  if (!body) return maximum;
  switch (body->fWhite) {
    case OlympusWhite::kMaximum: return maximum;
    case OlympusWhite::kShareOfMaximum: return scaled(maximum * body->fWhiteValue);
    case OlympusWhite::kFixed: return uint32_t(body->fWhiteValue);
    // Low first levels share a white of 3700, higher ones get 98 percent of the level: 3500 gives
    // 3700 and 4000 gives 3920.
    case OlympusWhite::kFromFirstLevel: return firstLevel < 3701 ? 3700 : scaled(firstLevel * 0.98);
    case OlympusWhite::kEstimated: return std::nullopt;
  }
  return maximum;
}

std::unique_ptr<zv_negative> ReadOlympus(zv_host& host, dng_stream& stream, zv_info& info) {
  if ((info.fMagic != kMagicOlympusA && info.fMagic != kMagicOlympusB) || !info.fShared || info.fIFD.empty()) {
    return nullptr;
  }
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const uint32_t code = shared.fCameraCode;
  const zv_olympus_values& olympus = shared.fOlympus;
  const zv_olympus_body* body = FindOlympusBody(code);
  if (!body) return nullptr;
  // A copy, since the bit depth and the shift are changed further down.
  zv_ifd ifd = static_cast<const zv_ifd&>(*info.fIFD.front());
  const zv_olympus_size sizes = OlympusRawSize(code);
  Plan plan;
  plan.fBody = body;
  // Capped so that a huge unsigned length cannot turn negative in the signed point.
  plan.fRaw = dng_point(static_cast<int32_t>(std::min<uint32_t>(ifd.fImageLength, INT32_MAX)),
                        static_cast<int32_t>(std::min<uint32_t>(ifd.fImageWidth, INT32_MAX)));
  plan.fExpected = sizes.fExpected;
  const bool expected = plan.fRaw == sizes.fExpected;
  const bool withinHigh =
      sizes.fHighResolution && plan.fRaw.h <= sizes.fHighResolution->h && plan.fRaw.v <= sizes.fHighResolution->v;
  // The size must match the table exactly unless the body has a high-resolution mode, where
  // anything up to its largest size passes.
  RequireFormat(expected || withinHigh, "The raw data are not of the camera's size");
  // The width alone decides the mode.
  plan.fHighResolution = plan.fRaw.h > sizes.fExpected.h;
  const dng_point cropLimit = sizes.fHighResolution ? *sizes.fHighResolution : sizes.fExpected;
  RequireFormat(olympus.fCropWidth != 0 && olympus.fCropHeight != 0 && olympus.fCropWidth <= uint32_t(cropLimit.h) &&
                    olympus.fCropHeight <= uint32_t(cropLimit.v),
                "The maker note's crop does not fit the camera's frame");
  const uint32_t validBits = olympus.fValidBits[0];
  // Other bit depths are declined with null, not reported as a format error.
  if (validBits < 10 || validBits > 16) return nullptr;
  const dng_point size = CheckedRawSize(ifd.fImageLength, ifd.fImageWidth);

  auto negative = MakeRawNegative(host, info, kMIME, code);
  negative->SetDefaultCropSize(olympus.fCropWidth, olympus.fCropHeight);
  PlaceCrop(plan, olympus);
  RequireFormat(LimitCrop(plan, *negative, olympus), "Crop outside the image");
  // LimitCrop worked with the table's sizes; this holds the crop to the size the file really has.
  RequireCropWithin(*negative, size);
  if (body->fDimsNeutralGreen && shared.fAsShotNeutral.Count() == 3) {
    // Written to the shared data, so MoveNeutralToBalance sees the lowered green.
    shared.fAsShotNeutral[1] *= 0.96;
  }
  SetBaseline(*negative, *body, olympus);
  // Comes after LimitCrop, whose crop it measures, and before ApplyImageArea, which may replace
  // that crop.
  ApplyOlympusLensCorrection(shared, info, plan.fActive.IsEmpty() ? dng_rect(size) : plan.fActive, *negative);
  ApplyImageArea(*negative, *body, olympus);
  RequireCropWithin(*negative, size);
  SetBaseOrientation(*negative, info);
  if (ReadPreview(host, *negative, stream, shared)) return negative;

  SetCalibration(*negative, *body, olympus);
  MoveNeutralToBalance(*negative, shared, *body);
  if (!NeedsRawPixels(host, *negative)) return negative;
  auto image = MakeStage1Image(host, size);
  // Must precede the shift below: 12 stored and 12 valid bits give 0, whereas 16 stored and 12
  // valid bits give 4.
  if (plan.fPacked12) ifd.fBitsPerSample[0] = 12;
  ifd.fSampleBitShift = ifd.fBitsPerSample[0] > validBits ? ifd.fBitsPerSample[0] - validBits : 0;
  Decode(host, stream, info, plan, ifd, *image);
  // Needs the decoded image, and so comes before the image is handed over to the negative.
  SetLevels(host, *negative, plan, olympus, *image);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(PhaseOf(plan));
  if (!plan.fActive.IsEmpty()) negative->SetActiveArea(plan.fActive);
  return negative;
}
