// Canon's maker note. Most of its entries are records of fixed fields, 16-bit or 32-bit, whose first field is often
// the record's length. The colour record changed its layout with the models; it is told by its count, and where a
// layout moved its sensor's levels from one body to the next, by the version in its first field. Every field is read
// by its place, in the note's byte order, whatever type the entry gives.

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

enum CanonTag : uint32_t {
  kTagCanonRawDataOffset = 0x0081,
  kTagCanonAspectInfo = 0x009A,
  kTagCanonProcessingInfo = 0x00A0,
  kTagCanonSensorInfo = 0x00E0,
  kTagCanonColorData = 0x4001,
  kTagCanonLightingOpt = 0x4018,
  kTagCanonMultiExposure = 0x4021,
};

// Fields of the records, by index.
constexpr uint32_t kAspectWidth = 1;
constexpr uint32_t kAspectHeight = 2;
constexpr uint32_t kAspectLeft = 3;
constexpr uint32_t kAspectTop = 4;
constexpr uint32_t kProcessingColorTemperature = 9;
constexpr uint32_t kProcessingShiftBlueAmber = 12;
constexpr uint32_t kProcessingShiftGreenMagenta = 13;
constexpr uint32_t kSensorWidth = 1;
constexpr uint32_t kSensorHeight = 2;
constexpr uint32_t kSensorLeft = 5;
constexpr uint32_t kSensorTop = 6;
constexpr uint32_t kSensorRight = 7;
constexpr uint32_t kSensorBottom = 8;
constexpr uint32_t kHighlightTonePriority = 3;
constexpr uint32_t kMultiExposure = 1;
constexpr uint32_t kColorDataVersion = 0;

/// Where a layout of the colour record keeps its levels, in 16-bit fields; 0 where it keeps none.
struct ColorDataLayout {
  std::span<const uint16_t> fCounts;  ///< The entry's counts, which tell the layout.
  /// The values of the record's first field for which the blacks and the white lie where this row says; any when
  /// empty. Some layouts moved them from one body to the next.
  std::span<const int16_t> fVersions;
  uint32_t fAsShot;
  uint32_t fMeasured;
  uint32_t fDaylight;
  uint32_t fBlackLevels;
  uint32_t fWhiteLevel;  ///< Where the sensor clips highlights.
};

// The counts of each layout, in the order in which the bodies came.
constexpr uint16_t kCounts20D[] = {582};
constexpr uint16_t kCounts1DMarkII[] = {653};
constexpr uint16_t kCounts30D[] = {796};
constexpr uint16_t kCounts40D[] = {674, 692, 702, 1227, 1250, 1251, 1337, 1338, 1346};
constexpr uint16_t kCountsM3[] = {5120};
constexpr uint16_t kCounts600D[] = {1273, 1275};
constexpr uint16_t kCounts5DMarkIII[] = {1312, 1313, 1316, 1506};
constexpr uint16_t kCounts5DS[] = {1353, 1560, 1592, 1602};
constexpr uint16_t kCountsM50[] = {1816, 1820, 1824};
constexpr uint16_t kCountsR5[] = {2024, 3656};
constexpr uint16_t kCountsR3[] = {3778, 3973};

// The versions, the record's first field, that tell the places of the blacks and the white apart.
constexpr int16_t kVersion1DsMarkIII[] = {4, 5};
constexpr int16_t kVersion5DMarkII[] = {6, 7};
constexpr int16_t kVersion60D[] = {9};
constexpr int16_t kVersionM3[] = {-3};
constexpr int16_t kVersionM5[] = {-4};
constexpr int16_t kVersion5DMarkIII[] = {10};
constexpr int16_t kVersion7DMarkII[] = {11};
constexpr int16_t kVersion1300D[] = {14};
constexpr int16_t kVersion5DS[] = {12, 13, 15};

/// The layouts of every body's colour record, CR2 and CR3 alike: counts, versions, then the places of the levels as
/// shot, as measured and of daylight, of the blacks and of the white. The first row that fits a record is its layout.
constexpr ColorDataLayout kColorDataLayouts[] = {
    {kCounts20D, {}, 25, 0, 35, 0, 0},
    {kCounts1DMarkII, {}, 34, 0, 39, 0, 0},
    {kCounts30D, {}, 63, 73, 78, 196, 0},
    {kCounts40D, kVersion1DsMarkIII, 63, 73, 83, 692, 697},
    {kCounts40D, kVersion5DMarkII, 63, 73, 83, 715, 720},
    {kCounts40D, kVersion60D, 63, 73, 83, 719, 724},
    {kCounts40D, {}, 63, 73, 83, 0, 0},
    {kCountsM3, kVersionM3, 71, 81, 91, 264, 0},
    {kCountsM3, kVersionM5, 71, 87, 103, 333, 1386},
    {kCounts600D, {}, 63, 73, 103, 479, 484},
    {kCounts5DMarkIII, kVersion5DMarkIII, 63, 73, 128, 504, 509},
    {kCounts5DMarkIII, kVersion7DMarkII, 63, 73, 128, 728, 733},
    {kCounts5DMarkIII, {}, 63, 73, 128, 0, 0},
    {kCounts5DS, kVersion1300D, 63, 73, 133, 556, 561},
    {kCounts5DS, kVersion5DS, 63, 73, 133, 778, 783},
    {kCounts5DS, {}, 63, 73, 133, 0, 0},
    {kCountsM50, {}, 71, 81, 136, 329, 797},
    {kCountsR5, {}, 85, 95, 150, 343, 811},
    {kCountsR3, {}, 105, 115, 205, 363, 641},
};

const ColorDataLayout* FindColorDataLayout(uint64_t count, std::optional<int16_t> version) {
  for (const ColorDataLayout& layout : kColorDataLayouts) {
    if (std::ranges::find(layout.fCounts, count) == layout.fCounts.end()) continue;
    if (layout.fVersions.empty()) return &layout;
    if (version && std::ranges::find(layout.fVersions, *version) != layout.fVersions.end()) return &layout;
  }
  return nullptr;
}

using Levels = std::array<double, 4>;  ///< Red, green, green, blue.

std::optional<Levels> ReadLevels(zv_note_values& values, uint32_t index) {
  Levels levels;
  for (uint32_t i = 0; i < 4; ++i) {
    const auto level = values.Int16(index + i);
    if (!level || *level <= 0) return std::nullopt;
    levels[i] = *level;
  }
  return levels;
}

double MeanGreen(const Levels& levels) { return (levels[1] + levels[2]) / 2; }

/// The layout of a record by its count as its entry gives it, which is what tells the layouts apart, else by its length
/// in 16-bit fields. Most bodies write SHORTs, where the two agree; the PowerShots and the EOS M bodies write the same
/// record as UNDEFINED, counted in bytes.
const ColorDataLayout* FindColorDataLayout(zv_note_values& values) {
  const std::optional<int16_t> version = values.Int16(kColorDataVersion);
  if (const ColorDataLayout* layout = FindColorDataLayout(values.Tag().fCount, version)) return layout;
  return FindColorDataLayout(values.ByteCount() / 2, version);
}

bool ParseColorData(zv_canon_values& canon, dng_vector& asShotNeutral, zv_note_values& values) {
  const ColorDataLayout* layout = FindColorDataLayout(values);
  if (!layout) return true;

  zv_canon_values found = canon;
  dng_vector neutral = asShotNeutral;
  if (const auto asShot = ReadLevels(values, layout->fAsShot)) {
    neutral = dng_vector(3);
    neutral[0] = MeanGreen(*asShot) / (*asShot)[0];
    neutral[1] = 1;
    neutral[2] = MeanGreen(*asShot) / (*asShot)[3];
  }
  if (const auto daylight = ReadLevels(values, layout->fDaylight)) {
    found.fDaylightRed = (*daylight)[0] / MeanGreen(*daylight);
    found.fDaylightBlue = (*daylight)[3] / MeanGreen(*daylight);
  }
  if (layout->fMeasured != 0) {
    if (const auto measured = ReadLevels(values, layout->fMeasured)) {
      found.fRawBalanceRed = MeanGreen(*measured) / (*measured)[0];
      found.fRawBalanceBlue = MeanGreen(*measured) / (*measured)[3];
    }
  }
  if (layout->fBlackLevels != 0) {
    for (uint32_t i = 0; i < 4; ++i) found.fBlackLevels[i] = values.Uint16(layout->fBlackLevels + i).value_or(0);
  }
  if (layout->fWhiteLevel != 0) found.fWhiteLevel = values.Uint16(layout->fWhiteLevel).value_or(0);
  canon = found;
  asShotNeutral = neutral;
  return true;
}

bool ParseSensorInfo(zv_canon_values& canon, zv_note_values& values) {
  const auto width = values.Uint16(kSensorWidth);
  const auto height = values.Uint16(kSensorHeight);
  const auto left = values.Int16(kSensorLeft);
  const auto top = values.Int16(kSensorTop);
  const auto right = values.Int16(kSensorRight);
  const auto bottom = values.Int16(kSensorBottom);
  if (!width || !height || !left || !top || !right || !bottom) return true;
  canon.fHasSensorInfo = true;
  canon.fSensorWidth = *width;
  canon.fSensorHeight = *height;
  canon.fSensorBorder = {.fTop = *top, .fLeft = *left, .fBottom = *bottom, .fRight = *right};
  return true;
}

bool ParseAspectInfo(zv_canon_values& canon, zv_note_values& values) {
  const auto width = values.Int32(kAspectWidth);
  const auto height = values.Int32(kAspectHeight);
  const auto left = values.Int32(kAspectLeft);
  const auto top = values.Int32(kAspectTop);
  if (!width || !height || !left || !top) return true;
  canon.fCropWidth = *width;
  canon.fCropHeight = *height;
  canon.fCropLeft = *left;
  canon.fCropTop = *top;
  return true;
}

bool ParseProcessingInfo(zv_canon_values& canon, zv_note_values& values) {
  const auto temperature = values.Int16(kProcessingColorTemperature);
  const auto blueAmber = values.Int16(kProcessingShiftBlueAmber);
  const auto greenMagenta = values.Int16(kProcessingShiftGreenMagenta);
  if (temperature && *temperature > 0) canon.fColorTemperature = static_cast<uint32_t>(*temperature);
  if (blueAmber && greenMagenta) {
    canon.fShiftBlueAmber = *blueAmber;
    canon.fShiftGreenMagenta = *greenMagenta;
  }
  return true;
}

}  // namespace

bool ParseCanonNoteTag(zv_shared& shared, zv_note_values& values) {
  zv_canon_values& canon = shared.fCanon;
  switch (values.Tag().fCode) {
    case kTagCanonRawDataOffset: canon.fRawDataOffset = values.Uint32(0).value_or(0); return true;
    case kTagCanonAspectInfo: return ParseAspectInfo(canon, values);
    case kTagCanonProcessingInfo: return ParseProcessingInfo(canon, values);
    case kTagCanonSensorInfo: return ParseSensorInfo(canon, values);
    case kTagCanonColorData: return ParseColorData(canon, shared.fAsShotNeutral, values);
    case kTagCanonLightingOpt:
      canon.fHighlightTonePriority = values.Int32(kHighlightTonePriority).value_or(0) != 0;
      return true;
    case kTagCanonMultiExposure: canon.fMultipleExposure = values.Int32(kMultiExposure).value_or(0) != 0; return true;
    default: return false;
  }
}
