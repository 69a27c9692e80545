// Canon's maker note. Most of its entries are records of fixed fields, 16-bit or 32-bit, whose first field is often
// the record's length. The colour record changed its layout with the models; it is told by its length.

#include <array>
#include <optional>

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

/// Where a layout of the colour record keeps its levels, in 16-bit fields; 0 where it keeps none.
struct ColorDataLayout {
  uint32_t fCount;  ///< Of 16-bit fields, which tells the layout.
  uint32_t fAsShot;
  uint32_t fMeasured;
  uint32_t fDaylight;
  uint32_t fBlackLevels;
  uint32_t fWhiteLevel;
};

/// The layouts that the sample files show: the 350D's, the 30D's, the 700D's and the M50's.
constexpr ColorDataLayout kColorDataLayouts[] = {
    {.fCount = 582, .fAsShot = 0x19, .fMeasured = 0, .fDaylight = 0x23, .fBlackLevels = 0, .fWhiteLevel = 0},
    {.fCount = 796, .fAsShot = 0x3F, .fMeasured = 0x49, .fDaylight = 0x4E, .fBlackLevels = 0xC4, .fWhiteLevel = 0},
    {.fCount = 1312,
     .fAsShot = 0x3F,
     .fMeasured = 0x49,
     .fDaylight = 0x80,
     .fBlackLevels = 0x1F8,
     .fWhiteLevel = 0x1FD},
    {.fCount = 1820,
     .fAsShot = 0x47,
     .fMeasured = 0x51,
     .fDaylight = 0x88,
     .fBlackLevels = 0x149,
     .fWhiteLevel = 0x31D},
};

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

bool ParseColorData(zv_canon_values& canon, dng_vector& asShotNeutral, zv_note_values& values) {
  const uint64_t count = values.ByteCount() / 2;
  const ColorDataLayout* layout = nullptr;
  for (const ColorDataLayout& candidate : kColorDataLayouts) {
    if (candidate.fCount == count) layout = &candidate;
  }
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
