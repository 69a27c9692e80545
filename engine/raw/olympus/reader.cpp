#include "raw/olympus/reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "foundation/streams/tag_type.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/kit/code_set.h"
#include "raw/nikon/even_odd_image.h"
#include "raw/olympus/compressed.h"
#include "raw/olympus/lens_correction.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"

namespace {

using namespace camera;

constexpr const char* kMIME = "image/x-olympus-raw";
constexpr uint32_t kPackingNoBlack = 1;
constexpr uint32_t kPackingCompressed = 3;
/// The note's white-balance levels are 256ths: green's is 256.
constexpr double kLevelUnit = 256;

struct Plan {
  uint32_t fCode = 0;
  dng_point fRaw;       ///< Of IFD 0.
  dng_point fExpected;  ///< c x b.
  bool fHighResolution = false;
  bool fPacked12 = false;
  bool fNoBlack = false;
  dng_rect fActive;  ///< Empty for none.
  double fOriginH = 0;
  double fOriginV = 0;
};

/// Where a model's crop begins: centred on the maker note's crop, at fixed numbers, or at the note's numbers.
enum class Origin { kCentred, kFixed, kNote };

/// A model's active area, from the raw's top left: none, a fixed right edge, the expected size less an inset, or in
/// high resolution the raw size less a margin, the expected size otherwise.
enum class Active { kNone, kRight, kInset, kHighResolution };

struct CropRow {
  CodeSet fCodes;
  Origin fOrigin;
  double fH = 0;  ///< kFixed: the origin.
  double fV = 0;  ///< kFixed: the origin; kNote: added to the note's top.
  Active fActive = Active::kNone;
  /// kRight: the right edge; kInset: what the area leaves of the expected size; kHighResolution: the largest raw
  /// size that the area takes, up to the raw's own size where `fWithinRaw`.
  int32_t fRight = 0;
  int32_t fBottom = 0;
  bool fWithinRaw = false;
};

/// What a high-resolution picture's active area leaves of its raw size.
constexpr int32_t kHighResolutionRight = 12;
constexpr int32_t kHighResolutionBottom = 6;

constexpr Origin kCentred = Origin::kCentred;
constexpr Origin kFixed = Origin::kFixed;
constexpr Origin kNote = Origin::kNote;

// clang-format off: a row a line. The first row that holds the code holds.
constexpr std::array kCrops = {
    CropRow{CodeSet{kOlympusC5050Z, kOlympusC5060WZ} | CodeSet::Span(kOlympusC8080WZ, kOlympusE1) | CodeSet::Span(kOlympusSP310, kOlympusSP560UZ), kCentred},
    CropRow{{kOlympusC7000Z, kOlympusC7070WZ}, kFixed, 11, 2},
    CropRow{{kOlympusE300}, kFixed, 12, 28, Active::kRight, 3340},
    CropRow{{kOlympusE500}, kFixed, 18, 44, Active::kRight, 3340},
    CropRow{{kOlympusSP565UZ, kOlympusSP570UZ}, kFixed, 10, 3},
    CropRow{{kOlympusE330}, kFixed, 52, 60, Active::kRight, 3250},
    CropRow{{kOlympusE400}, kFixed, 44, 50},
    CropRow{{kOlympusE410, kOlympusE510}, kFixed, 34, 38},
    CropRow{CodeSet::Span(kOlympusE30, kOlympusEP2) | CodeSet::Span(kOlympusEPL1, kOlympusEPL2) | CodeSet{kOlympusE5}, kNote, 0, 0, Active::kInset, 4, 0},
    CropRow{{kOlympusEP3, kOlympusEPL3, kOlympusEPM1}, kNote, 0, 0, Active::kRight, 4056},
    CropRow{{kOlympusEM1MarkII}, kNote, 0, 0, Active::kHighResolution, 10400, 7792, true},
    CropRow{{kOlympusEM5MarkII}, kNote, 0, 0, Active::kHighResolution, 9280, 6938, true},
    CropRow{{kOlympusPENF}, kNote, 0, 0, Active::kHighResolution, 10400, 7796},
    CropRow{{kOlympusTG5}, kNote, 0, 0, Active::kInset, 6, 0},
    CropRow{{kOlympusXZ1}, kNote, 0, 0, Active::kInset, 0, 1},
    CropRow{CodeSet::Span(kOlympusE3, kOlympusE520), kNote},
    CropRow{{kOlympusXZ10}, kNote, 0, 7, Active::kInset},
    CropRow{CodeSet::Span(kOlympusC5050Z, kOlympusPENF), kNote, 0, 0, Active::kInset},
};
// clang-format on

/// The crop origin and the active area of the model (before the limits).
void PlaceCrop(Plan& plan, const zv_olympus_values& olympus) {
  const uint32_t code = plan.fCode;
  const int32_t c = plan.fExpected.h;
  const int32_t b = plan.fExpected.v;
  const CropRow* row = FindRow(kCrops, code);
  if (!row) return;
  switch (row->fOrigin) {
    case Origin::kCentred:
      plan.fOriginH = double(c - std::lround(olympus.fCropWidth)) / 2;
      plan.fOriginV = double(b - std::lround(olympus.fCropHeight)) / 2;
      break;
    case Origin::kFixed:
      plan.fOriginH = row->fH;
      plan.fOriginV = row->fV;
      break;
    case Origin::kNote:
      plan.fOriginH = olympus.fCropLeft;
      plan.fOriginV = olympus.fCropTop + row->fV;
      break;
  }
  const auto active = [&](int32_t right, int32_t bottom) { plan.fActive = dng_rect(0, 0, bottom, right); };
  switch (row->fActive) {
    case Active::kNone: break;
    case Active::kRight: active(row->fRight, b); break;
    case Active::kInset: active(c - row->fRight, b - row->fBottom); break;
    case Active::kHighResolution: {
      if (!plan.fHighResolution) {
        active(c, b);
        break;
      }
      const int32_t right = row->fWithinRaw ? std::min(plan.fRaw.h, row->fRight) : row->fRight;
      const int32_t bottom = row->fWithinRaw ? std::min(plan.fRaw.v, row->fBottom) : row->fBottom;
      active(right - kHighResolutionRight, bottom - kHighResolutionBottom);
      break;
    }
  }
  if (IsOneOf(code, {kOlympusE300, kOlympusE500, kOlympusE330})) {
    if (olympus.fPackingMode == kPackingNoBlack) {
      plan.fNoBlack = true;
    } else {
      plan.fPacked12 = true;
    }
  }
  if (IsOneOf(code, {kOlympusEM5MarkII, kOlympusPENF}) && plan.fHighResolution) plan.fPacked12 = true;
}

/// Rounds the origin, and centres it where the crop would not fit.
bool LimitCrop(Plan& plan, zv_negative& negative, const zv_olympus_values& olympus) {
  const dng_point limit = plan.fActive.IsEmpty() ? plan.fExpected : plan.fActive.Size();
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

double SRGBDecoded(double value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); }

void SetBaseline(zv_negative& negative, uint32_t code, const zv_olympus_values& olympus) {
  const uint32_t level = olympus.fLevels[1];
  if (code < kOlympusE30 || level == 0) return;
  const double grey = std::log2(SRGBDecoded(0.4627450980392157));
  double base = -3.5;
  if (code == kOlympusXZ2) base = grey;
  if (InRange(code, kOlympusSH2, kOlympusTG5) || code == kOlympusXZ10) base = grey - 0.5;
  negative.SetBaselineExposure(base - std::log2(level / 4095.0));
}

void ApplyImageArea(zv_negative& negative, uint32_t code, const zv_olympus_values& olympus) {
  const auto& area = olympus.fImageArea;  // left, top, right, bottom, inclusive
  const uint32_t left = area[0];
  const uint32_t top = area[1];
  const uint32_t right = area[2];
  const uint32_t bottom = area[3];
  if (!(top < bottom && left < right)) return;
  const uint32_t width = right - left + 1;
  const uint32_t height = bottom - top + 1;
  if (InRange(code, kOlympusEP1, kOlympusEP3) || InRange(code, kOlympusEPL1, kOlympusEPL3) ||
      IsOneOf(code, {kOlympusEPM1, kOlympusE5, kOlympusEM5, kOlympusXZ1})) {
    negative.SetDefaultCropOrigin(olympus.fCropLeft + left, top + olympus.fCropTop);
    negative.SetDefaultCropSize(width, height);
  } else if (code == kOlympusEP5 || InRange(code, kOlympusEPL5, kOlympusEPL9) || code == kOlympusEPM2 ||
             InRange(code, kOlympusEM1, kOlympusEM1MarkII) || InRange(code, kOlympusEM5MarkII, kOlympusPENF)) {
    const dng_rect crop = negative.DefaultCropArea();
    if (width < uint32_t(crop.W()) || height < uint32_t(crop.H())) {
      negative.SetCenteredUserCrop(std::min(width, uint32_t(crop.W())), std::min(height, uint32_t(crop.H())), crop.W(),
                                   crop.H());
    }
  }
}

struct Factors {
  double fRed;
  double fBlue;
};

std::optional<Factors> CalibrationNumerators(uint32_t code) {
  switch (code) {
    case kOlympusSP310: return Factors{1.6484375, 1.49609375};
    case kOlympusSP350: return Factors{1.68359375, 1.58203125};
    case kOlympusSP500UZ: return Factors{1.85546875, 1.63671875};
    case kOlympusSP510UZ: return Factors{1.6796875, 1.609375};
    case kOlympusSP550UZ: return Factors{1.5390625, 1.6484375};
    case kOlympusSP560UZ: return Factors{1.6328125, 1.52734375};
    case kOlympusSP565UZ: return Factors{1.58203125, 1.75390625};
    case kOlympusSP570UZ: return Factors{1.60546875, 1.61328125};
    case kOlympusE500: return Factors{1.734375, 1.33984375};
    case kOlympusE330: return Factors{1.8203125, 1.21484375};
    case kOlympusE400: return Factors{2.27734375, 1.171875};
    case kOlympusE410: return Factors{1.94140625, 1.33203125};
    case kOlympusE3: return Factors{1.7578125, 1.48046875};
    case kOlympusE420:
    case kOlympusE450: return Factors{1.8984375, 1.453125};
    case kOlympusE520: return Factors{1.9453125, 1.46875};
    case kOlympusEP1:
    case kOlympusEP2: return Factors{1.875968992248062, 1.3488372093023255};
    case kOlympusEP3:
    case kOlympusEPL3:
    case kOlympusEPM1: return Factors{2.0859375, 1.46875};
    case kOlympusEPL1: return Factors{1.743190625, 1.30739296875};
    case kOlympusEPL1s: return Factors{1.7578125, 1.328125};
    case kOlympusEPL2: return Factors{1.354085546875, 1.40856015625};
    case kOlympusEPL7:
    case kOlympusEPL8: return Factors{1.8671875, 1.6953125};
    case kOlympusE5: return Factors{1.71875, 1.34375};
    case kOlympusEM1: return Factors{2, 1.53125};
    case kOlympusEM1MarkII: return Factors{1.9140625, 1.7421875};
    case kOlympusXZ1: return Factors{1.8515625, 1.75};
    case kOlympusXZ2:
    case kOlympusXZ10: return Factors{1.829126213592233, 1.8679611650485437};
    case kOlympusEP5:
    case kOlympusEPL5:
    case kOlympusEPL6:
    case kOlympusEPL9:
    case kOlympusEPM2:
    case kOlympusEM5:
    case kOlympusEM5MarkII:
    case kOlympusEM10:
    case kOlympusEM10MarkII:
    case kOlympusEM10MarkIII: return Factors{1.984375, 1.8515625};
    default: return std::nullopt;
  }
}

bool Plausible(double factor) { return factor >= 0.8 && factor <= 1.25; }

dng_matrix Diagonal(double r, double b) {
  dng_matrix m(3, 3);
  m[0][0] = r;
  m[1][1] = 1;
  m[2][2] = b;
  return m;
}

void SetCalibration(zv_negative& negative, uint32_t code, const zv_olympus_values& olympus) {
  if (InRange(code, kOlympusSTYLUS1, kOlympusTG5)) {
    std::array<double, 4> n{};
    if (code <= kOlympusSTYLUS1s) n = {1.25, 3.1640625, 2.25, 1.65625};
    if (code == kOlympusSH2 || code == kOlympusSH3) n = {1.1640625, 2.95703125, 1.9453125, 1.56640625};
    if (code == kOlympusTG4) n = {1.0234375, 2.859375, 1.640625, 1.7578125};
    if (code == kOlympusTG5) n = {1.0703125, 3.015625, 1.828125, 1.6328125};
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
    return;
  }
  const auto numerators = CalibrationNumerators(code);
  const double red = olympus.fWhiteBalance[0] / kLevelUnit;
  const double blue = olympus.fWhiteBalance[1] / kLevelUnit;
  if (!numerators || red <= 0 || blue <= 0) return;
  const double r = numerators->fRed / red;
  const double b = numerators->fBlue / blue;
  if (Plausible(r) && Plausible(b)) negative.SetCameraCalibration(Diagonal(r, b));
}

void MoveNeutralToBalance(zv_negative& negative, zv_shared& shared, uint32_t code) {
  const bool applies = code == kOlympusEP5 || InRange(code, kOlympusEPL5, kOlympusEPL9) || code == kOlympusEPM2 ||
                       InRange(code, kOlympusEM1, kOlympusEM10MarkIII) || InRange(code, kOlympusSH2, kOlympusTG5) ||
                       IsOneOf(code, {kOlympusAIRA01, kOlympusPENF});
  const dng_vector& n = shared.fAsShotNeutral;
  const auto inLevels = [](const std::vector<uint16_t>& levels) {
    std::vector<double> found;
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
  double m0 = 1;
  double m2 = 1;
  if (IsOneOf(code, {kOlympusEPL7, kOlympusEPL8})) m0 = 1.8671875, m2 = 1.6953125;
  if (code == kOlympusEM1) m0 = 2, m2 = 1.53125;
  if (code == kOlympusEM1MarkII) m0 = 1.9140625, m2 = 1.7421875;
  if (IsOneOf(code, {kOlympusEPL5, kOlympusEPL6, kOlympusEPL9, kOlympusEPM2}) ||
      InRange(code, kOlympusEM5, kOlympusEM10MarkIII)) {
    m0 = 1.984375, m2 = 1.8515625;
  }
  dng_vector balance(3);
  balance[0] = 1 / (u[0] / m0);
  balance[1] = 1 / u[1];
  balance[2] = 1 / (u[2] / m2);
  negative.SetAnalogBalance(balance);
  dng_vector unit(3);
  unit[0] = unit[1] = unit[2] = 1;
  shared.fAsShotNeutral = unit;
}

uint32_t PhaseOf(const Plan& plan) {
  const uint32_t code = plan.fCode;
  if (IsOneOf(code, {kOlympusC5050Z, kOlympusC8080WZ, kOlympusSP550UZ, kOlympusSP565UZ, kOlympusSP570UZ, kOlympusE30,
                     kOlympusE620, kOlympusE5, kOlympusEM1})) {
    return 2;
  }
  if (IsOneOf(code, {kOlympusE1, kOlympusSP560UZ, kOlympusE400}) || InRange(code, kOlympusSH2, kOlympusTG5)) return 0;
  if (IsOneOf(code, {kOlympusSP500UZ, kOlympusSP510UZ})) return 3;
  if (IsOneOf(code, {kOlympusEM5MarkII, kOlympusPENF})) return plan.fHighResolution ? 0 : 1;
  return 1;
}

bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_shared& shared) {
  std::unique_ptr<dng_memory_block> thm;
  const uint32_t thmSize = ReadCompanionTHM(host, negative, thm);
  if (!host.fReadPreviews) return false;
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

void Decode(zv_host& host, dng_stream& stream, const zv_info& info, const Plan& plan, zv_ifd& ifd, dng_image& image) {
  const zv_olympus_values& olympus = info.Shared().fOlympus;
  if (plan.fPacked12) {
    const BlockBytes data = DataUpTo(host, stream, ifd.fTileOffset[0], Packed12BlocksBytes(image.Size()));
    UnpackPacked12Blocks(host, data.Bytes(), image, BitOrder::kLowFirst);
    return;
  }
  if (info.fMagic == kMagicOlympusB) {
    zv_ifd even = ifd;
    zv_ifd odd = ifd;
    even.fImageLength = (ifd.fImageLength + 1) / 2;
    odd.fImageLength = ifd.fImageLength / 2;
    even.fTileLength = std::min(even.fTileLength, even.fImageLength);
    odd.fTileLength = std::min(odd.fTileLength, std::max(odd.fImageLength, 1u));
    const uint32_t evenStrips = even.TilesDown();
    RequireFormat(evenStrips + odd.TilesDown() <= ifd.fTileOffsetsTag.fCount, "Too few strips for both fields");
    const uint64_t step = uint64_t{evenStrips} * TagTypeSize(ifd.fTileOffsetsTag.fType);
    odd.fTileOffsetsTag.fOffset += step;
    odd.fTileByteCountsTag.fOffset += uint64_t{evenStrips} * TagTypeSize(ifd.fTileByteCountsTag.fType);
    odd.fTileOffsetsTag.fCount -= evenStrips;
    odd.fTileByteCountsTag.fCount -= evenStrips;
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
  if (IsOneOf(plan.fCode, {kOlympusSH2, kOlympusSH3, kOlympusXZ2, kOlympusXZ10})) {
    const BlockBytes data = DataUpTo(host, stream, ifd.fTileOffset[0], Packed12WordsBytes(image.Size()));
    UnpackPacked12Words(host, data.Bytes(), stream.BigEndian(), image);
    return;
  }
  ReadImageWithin(host, stream, ifd, image);
}

void SetLevels(zv_host& host, zv_negative& negative, const Plan& plan, const zv_olympus_values& olympus,
               const dng_image& image) {
  const uint32_t validBits = olympus.fValidBits[0];
  const uint32_t maximum = (1u << validBits) - 1;
  const auto& black = olympus.fBlackLevels;
  if (plan.fCode == kOlympusE300 && plan.fNoBlack) {
    negative.SetBlackLevel(0);
    negative.SetWhiteLevel(maximum - std::min<uint32_t>(maximum, black[0]));
    return;
  }
  negative.SetQuadBlacks(black[0], black[1], black[2], black[3]);
  if (const auto white = OlympusFixedWhite(plan.fCode, validBits, olympus.fLevels[0])) {
    negative.SetWhiteLevel(*white);
    return;
  }
  const bool e500 = plan.fCode == kOlympusE500;
  const uint32_t floor = e500 ? (plan.fNoBlack ? 3650 : 3800) : 3500;
  negative.SetWhiteLevel(EstimateWhiteLevel(
      host, image, image.Bounds(), {.fMinimum = floor, .fMaximum = 4095, .fFraction = 0.01, .fMaximumDrop = 128}));
}

}  // namespace

zv_olympus_size OlympusRawSize(uint32_t code) {
  const auto size = [](int32_t w, int32_t h) { return dng_point(h, w); };
  switch (code) {
    case kOlympusC5050Z: return {size(2576, 1925), {}};
    case kOlympusC5060WZ: return {size(2608, 1949), {}};
    case kOlympusC7000Z:
    case kOlympusC7070WZ:
    case kOlympusSP310:
    case kOlympusSP320:
    case kOlympusSP510UZ:
    case kOlympusSP550UZ: return {size(3088, 2309), {}};
    case kOlympusC8080WZ:
    case kOlympusSP350:
    case kOlympusSP560UZ: return {size(3280, 2453), {}};
    case kOlympusE10: return {size(2256, 1684), {}};
    case kOlympusE20: return {size(2576, 1924), {}};
    case kOlympusE1: return {size(2624, 1966), {}};
    case kOlympusE300:
    case kOlympusE500: return {size(3360, 2504), {}};
    case kOlympusSP500UZ: return {size(2832, 2117), {}};
    case kOlympusSP565UZ:
    case kOlympusSP570UZ: return {size(3664, 2741), {}};
    case kOlympusE330: return {size(3280, 2450), {}};
    case kOlympusE400: return {size(3768, 2840), {}};
    case kOlympusE410:
    case kOlympusE510:
    case kOlympusE3:
    case kOlympusE420:
    case kOlympusE450:
    case kOlympusE520: return {size(3720, 2800), {}};
    case kOlympusE30:
    case kOlympusE620:
    case kOlympusEP1:
    case kOlympusEP2:
    case kOlympusEPL1:
    case kOlympusEPL1s:
    case kOlympusEPL2:
    case kOlympusE5: return {size(4100, 3084), {}};
    case kOlympusEP3:
    case kOlympusEPL3:
    case kOlympusEPM1: return {size(4080, 3040), {}};
    case kOlympusEM1MarkII: return {size(5240, 3912), size(10400, 7792)};
    case kOlympusEM5MarkII: return {size(4640, 3472), size(9280, 6938)};
    case kOlympusSTYLUS1:
    case kOlympusSTYLUS1s: return {size(4000, 2992), {}};
    case kOlympusSH2:
    case kOlympusSH3: return {size(4624, 3470), {}};
    case kOlympusTG5: return {size(4040, 3016), {}};
    case kOlympusXZ1: return {size(3680, 2760), {}};
    case kOlympusXZ2: return {size(3984, 2986), {}};
    case kOlympusXZ10: return {size(3984, 2990), {}};
    case kOlympusPENF: return {size(5200, 3904), size(10400, 7796)};
    default: return {size(4640, 3472), {}};
  }
}

std::optional<uint32_t> OlympusFixedWhite(uint32_t code, uint32_t validBits, uint32_t firstLevel) {
  const uint32_t maximum = (1u << validBits) - 1;
  const auto scaled = [](double value) { return static_cast<uint32_t>(value + 0.5); };
  if (code == kOlympusE500 || code == kOlympusE410 || code == kOlympusE510) return std::nullopt;
  if (InRange(code, kOlympusE3, kOlympusE620)) return scaled(maximum * 0.9803921568627451);
  if (code == kOlympusSP565UZ) return scaled(maximum * 0.7843137254901961);
  if (InRange(code, kOlympusEPL1, kOlympusEPL2) || code == kOlympusE5) return scaled(maximum * 0.88);
  if (IsOneOf(code, {kOlympusEP3, kOlympusEPL3, kOlympusEPM1})) {
    return firstLevel < 3701 ? 3700 : scaled(firstLevel * 0.98);
  }
  if (code == kOlympusEP5 || InRange(code, kOlympusEPL5, kOlympusEPL9) || code == kOlympusEPM2 ||
      InRange(code, kOlympusEM1, kOlympusEM10MarkIII)) {
    return 4000;
  }
  if (IsOneOf(code, {kOlympusSTYLUS1, kOlympusSTYLUS1s, kOlympusXZ1, kOlympusXZ2, kOlympusXZ10})) return 3900;
  if (InRange(code, kOlympusSH2, kOlympusTG5) || IsOneOf(code, {kOlympusAIRA01, kOlympusPENF})) return 4000;
  return maximum;
}

std::unique_ptr<zv_negative> ReadOlympus(zv_host& host, dng_stream& stream, zv_info& info) {
  if ((info.fMagic != kMagicOlympusA && info.fMagic != kMagicOlympusB) || !info.fShared || info.fIFD.empty()) {
    return nullptr;
  }
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const uint32_t code = shared.fCameraCode;
  const zv_olympus_values& olympus = shared.fOlympus;
  if (!InRange(code, kOlympusC5050Z, kOlympusPENF)) return nullptr;
  zv_ifd ifd = static_cast<const zv_ifd&>(*info.fIFD.front());
  const zv_olympus_size sizes = OlympusRawSize(code);
  Plan plan;
  plan.fCode = code;
  plan.fRaw = dng_point(static_cast<int32_t>(std::min<uint32_t>(ifd.fImageLength, INT32_MAX)),
                        static_cast<int32_t>(std::min<uint32_t>(ifd.fImageWidth, INT32_MAX)));
  plan.fExpected = sizes.fExpected;
  const bool expected = plan.fRaw == sizes.fExpected;
  const bool withinHigh =
      sizes.fHighResolution && plan.fRaw.h <= sizes.fHighResolution->h && plan.fRaw.v <= sizes.fHighResolution->v;
  RequireFormat(expected || withinHigh, "The raw data are not of the camera's size");
  plan.fHighResolution = plan.fRaw.h > sizes.fExpected.h;
  const dng_point cropLimit = sizes.fHighResolution ? *sizes.fHighResolution : sizes.fExpected;
  RequireFormat(olympus.fCropWidth != 0 && olympus.fCropHeight != 0 && olympus.fCropWidth <= uint32_t(cropLimit.h) &&
                    olympus.fCropHeight <= uint32_t(cropLimit.v),
                "The maker note's crop does not fit the camera's frame");
  const uint32_t validBits = olympus.fValidBits[0];
  if (validBits < 10 || validBits > 16) return nullptr;
  const dng_point size = CheckedRawSize(ifd.fImageLength, ifd.fImageWidth);

  auto negative = MakeRawNegative(host, info, kMIME, code);
  negative->SetDefaultCropSize(olympus.fCropWidth, olympus.fCropHeight);
  PlaceCrop(plan, olympus);
  RequireFormat(LimitCrop(plan, *negative, olympus), "Crop outside the image");
  RequireCropWithin(*negative, size);
  if (InRange(code, kOlympusSP310, kOlympusSP560UZ) && shared.fAsShotNeutral.Count() == 3) {
    shared.fAsShotNeutral[1] *= 0.96;
  }
  SetBaseline(*negative, code, olympus);
  ApplyOlympusLensCorrection(shared, info, plan.fActive.IsEmpty() ? dng_rect(size) : plan.fActive, *negative);
  ApplyImageArea(*negative, code, olympus);
  RequireCropWithin(*negative, size);
  SetBaseOrientation(*negative, info);
  if (ReadPreview(host, *negative, stream, shared)) return negative;

  SetCalibration(*negative, code, olympus);
  MoveNeutralToBalance(*negative, shared, code);
  if (!NeedsRawPixels(host, *negative)) return negative;
  auto image = MakeStage1Image(host, size);
  if (plan.fPacked12) ifd.fBitsPerSample[0] = 12;
  ifd.fSampleBitShift = ifd.fBitsPerSample[0] > validBits ? ifd.fBitsPerSample[0] - validBits : 0;
  Decode(host, stream, info, plan, ifd, *image);
  SetLevels(host, *negative, plan, olympus, *image);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(PhaseOf(plan));
  if (!plan.fActive.IsEmpty()) negative->SetActiveArea(plan.fActive);
  return negative;
}
