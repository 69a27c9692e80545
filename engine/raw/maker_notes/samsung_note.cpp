/*
 * Takes the entries of Samsung's maker note, and the two that point to the table of row offsets,
 * into the record's Samsung values. The note's parser picks the work by code and reads fields by
 * index, where a field past the entry's end comes back empty. White balance and black levels are
 * separate entries that meet in the record: each stores its part, then the as-shot neutral is
 * worked out again from both.
 */
#include <algorithm>

#include "negative/tiff/engine_shared.h"
#include "raw/maker_notes/note_values.h"

namespace {

// Checked before the count is used, so that the index into the sample arrays stays below 16.
constexpr uint32_t kMaxAberrationSamples = 16;
constexpr uint32_t kRangeExpansionByte = 2465;
constexpr uint32_t kLongCameraInfo = 3000;

/// Red, the two greens and blue, less the blacks where the note gives them.
std::optional<std::array<double, 4>> Levels(zv_note_values& values) {
  std::array<double, 4> levels{};
  for (uint32_t i = 0; i < 4; ++i) {
    const auto value = values.Uint32(i);
    // One missing level drops all four, so callers get a full set or nothing.
    if (!value) return std::nullopt;
    levels[i] = *value;
  }
  return levels;
}

/// The neutral of the as-shot levels less the blacks, whichever of the two entries comes last.
void SetBalance(zv_shared& shared) {
  const auto& levels = shared.fSamsung.fBalanceLevels;
  const auto& black = shared.fSamsung.fBlackLevels;
  std::array<double, 4> l{};
  for (uint32_t i = 0; i < 4; ++i) l[i] = levels[i] - black[i];
  const double green = (l[1] + l[2]) / 2;
  // Until both entries have given usable levels there may be nothing above zero here; the neutral
  // and exposure factor then stay as they were.
  if (!(green > 0 && l[0] > 0 && l[3] > 0)) return;
  // Gains that make grey neutral: the camera's neutral is their reciprocal, relative to green.
  dng_vector neutral(3);
  // Levels of 1128, 2128, 2128 and 1378 with blacks of 128 leave 1000, 2000, 2000 and 1250. The
  // neutral is 2, 1 and 1.6, and the exposure factor 1250 / 2000 = 0.625.
  neutral[0] = green / l[0];
  neutral[1] = 1;
  neutral[2] = green / l[3];
  shared.fAsShotNeutral = neutral;
  shared.fSamsung.fExposureFactor = std::max(l[0], l[3]) / green;
}

bool ParseWhiteBalance(zv_shared& shared, zv_note_values& values) {
  // An entry too short for four levels still counts as taken, but changes nothing.
  if (const auto levels = Levels(values)) {
    shared.fSamsung.fBalanceLevels = *levels;
    SetBalance(shared);
  }
  return true;
}

// Keeps red and blue relative to the mean of the two greens, with no blacks taken off: 800, 1000,
// 1000 and 600 give 0.8 and 0.6.
bool ParseCalibration(zv_samsung_values& samsung, zv_note_values& values) {
  const auto levels = Levels(values);
  if (!levels) return true;
  const double green = ((*levels)[1] + (*levels)[2]) / 2;
  if (green <= 0) return true;
  samsung.fCalibration = {(*levels)[0] / green, (*levels)[3] / green};
  return true;
}

// The entry is a count followed by three runs of that length: radii, reds, blues. With a count of
// 3 they start at fields 1, 4 and 7. The samples gather in a local copy, so an entry that ends
// early leaves the stored ones untouched.
bool ParseAberration(zv_samsung_values& samsung, zv_note_values& values) {
  const auto count = values.Uint16(0);
  if (!count || *count > kMaxAberrationSamples) return true;
  zv_samsung_values::Aberration aberration;
  for (uint32_t i = 0; i < *count; ++i) {
    const auto radius = values.Uint16(1 + i);
    const auto red = values.Uint16(1 + *count + i);
    const auto blue = values.Uint16(1 + 2 * *count + i);
    if (!radius || !red || !blue) return true;
    aberration.fRadius[i] = *radius;
    aberration.fRed[i] = *red;
    aberration.fBlue[i] = *blue;
  }
  aberration.fCount = *count;
  samsung.fAberration = aberration;
  return true;
}

}  // namespace

bool ParseSamsungNoteTag(zv_shared& shared, zv_note_values& values) {
  zv_samsung_values& samsung = shared.fSamsung;
  switch (values.Tag().fCode) {
    case 0x0060:
      // The byte is looked for only in an entry longer than 3000 bytes, which puts offset 2465
      // well inside it.
      if (values.ByteCount() > kLongCameraInfo) {
        const uint8_t byte = values.Stream().SubStream(kRangeExpansionByte, 1).Get_uint8();
        samsung.fRangeExpansionByte = byte != 0;
      }
      return true;
    case 0xA010: {
      std::array<int32_t, 4> edges{};
      for (uint32_t i = 0; i < 4; ++i) {
        const auto value = values.Uint32(4 + i);
        if (!value) return true;
        // Without the limit, a value above INT32_MAX would turn negative in the cast; 0xFFFFFFFF
        // would become -1.
        edges[i] = static_cast<int32_t>(std::min<uint32_t>(*value, INT32_MAX));
      }
      // The file's order is left, top, right, bottom, from the fifth 32-bit field on.
      samsung.fSensorCrop = {.fTop = edges[1], .fLeft = edges[0], .fBottom = edges[3], .fRight = edges[2]};
      return true;
    }
    case 0xA012:
      if (const auto flag = values.Uint16(0)) samsung.fRangeExpansion = *flag != 0;
      return true;
    case 0xA021: return ParseWhiteBalance(shared, values);
    case 0xA024: return ParseCalibration(samsung, values);
    case 0xA028:
      for (uint32_t i = 0; i < 4; ++i) {
        // Only the low byte counts, so 0x0180 is kept as 0x80. A level the entry lacks keeps its
        // earlier value.
        if (const auto value = values.Uint32(i)) samsung.fBlackLevels[i] = *value & 0xFF;
      }
      SetBalance(shared);
      return true;
    case 0xA050:
      for (uint32_t i = 0; i < 8; ++i) {
        const auto value = values.Int32(i);
        // Values are stored as they are read, so those before a missing one stay set.
        if (!value) return true;
        samsung.fDistortion[i] = *value;
      }
      return true;
    case 0xA051: return ParseAberration(samsung, values);
    default: return false;
  }
}

// Code 0xA010 is an offset here but the sensor crop in the maker note, so an entry must go to the
// parser of the directory it came from.
bool ParseSamsungIFDTag(zv_shared& shared, zv_note_values& values) {
  const auto value = values.Uint32(0);
  if (!value) return false;
  if (values.Tag().fCode == 0xA010) shared.fSamsung.fPrivateOffset = *value;
  if (values.Tag().fCode == 0xA011) shared.fSamsung.fPrivateCount = *value;
  return true;
}
