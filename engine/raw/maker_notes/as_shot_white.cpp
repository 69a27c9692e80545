#include "raw/maker_notes/as_shot_white.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "raw/camera_data/canon_bodies.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/camera_data/kodak_bodies.h"
#include "raw/file_info.h"

namespace {

/// Three colours or four, none of them 0.
bool IsUsableNeutral(const dng_vector& neutral) {
  if (neutral.Count() != 3 && neutral.Count() != 4) return false;
  return std::ranges::all_of(neutral, [](double level) { return level > 0; });
}

/// The levels of tag 0x000C, which every body since the first writes unenciphered, before the colour-balance record,
/// which most bodies encipher.
dng_vector NikonNeutral(const zv_nikon_values& nikon) {
  if (IsUsableNeutral(nikon.fLevelsNeutral)) return nikon.fLevelsNeutral;
  return nikon.fColorBalanceNeutral;
}

/// Fujifilm's levels of the shot, from the RAF header's directory or the raw directory of the newer bodies, as far
/// as the body's levels fall short of the neutral.
dng_vector FujifilmNeutral(const zv_raf_values& raf, uint32_t code) {
  const auto [red, blue] = raf.fWhiteBalance;
  if (!(red > 0) || !(blue > 0)) return {};
  const zv_fujifilm_body* body = FindFujifilmBody(code);
  const auto [redScale, blueScale] = body ? body->fShotLevelScale : std::array<double, 2>{1, 1};
  return dng_vector_3(redScale / red, 1, blueScale / blue);
}

/// Olympus's levels of red and blue for the shot, over a green of 256.
dng_vector OlympusNeutral(const zv_olympus_values& olympus) {
  constexpr double kGreen = 256;
  const auto [red, blue] = olympus.fAsShotLevels;
  return NeutralOfMultipliers(red, kGreen, blue);
}

/// The compact Kodaks' neutral of the preset that the shot used, which their reader would otherwise leave unused.
dng_vector KodakCompactNeutral(const zv_shared& shared) {
  const zv_kodak_body* body = FindKodakBody(shared.fCameraCode);
  const zv_kodak_values& kodak = shared.fKodak;
  if (!body || body->fReader != KodakReader::kKDC || kodak.fPreset >= kodak.fPresetNeutrals.size()) return {};
  return kodak.fPresetNeutrals[kodak.fPreset];
}

/// The PowerShot G1's multipliers of its four colours for the shot: its colour record gives those of cyan, yellow,
/// green and magenta, and its mosaic's colours are green, magenta, cyan and yellow. The neutral is their inverse,
/// scaled to a largest of 1.
dng_vector PowerShotG1Neutral(std::span<const uint16_t> record) {
  constexpr size_t kFirst = 60;
  constexpr size_t kColors = 4;
  constexpr size_t kWordOfColor[kColors] = {2, 3, 0, 1};
  if (record.size() < kFirst + kColors) return {};
  const auto multipliers = record.subspan(kFirst, kColors);
  if (std::ranges::find(multipliers, 0) != multipliers.end()) return {};
  const double smallest = *std::ranges::min_element(multipliers);
  dng_vector neutral(kColors);
  for (uint32_t i = 0; i < kColors; ++i) neutral[i] = smallest / multipliers[kWordOfColor[i]];
  return neutral;
}

/// The multipliers of green, red, blue and green for the shot, in the colour record of the G2's generation.
dng_vector PowerShotG2Neutral(std::span<const uint16_t> record) {
  constexpr size_t kFirst = 50;
  if (record.size() < kFirst + 4) return {};
  const auto m = record.subspan(kFirst, 4);
  return NeutralOfMultipliers(m[1], (double(m[0]) + m[3]) / 2, m[2]);
}

/// The multipliers that a Canon CIFF file's colour-balance record gives the white balance of its shot, by the modes
/// of the shot record; for the G1 and the G2's generation, what their colour records give.
dng_vector CanonCIFFNeutral(const zv_ciff_values& ciff, uint32_t code) {
  const zv_canon_body* body = FindCanonBody(code);
  const CanonShotWhite place = body ? body->fShotWhite : CanonShotWhite::kBalanceRecord;
  if (place == CanonShotWhite::kG1Record) return PowerShotG1Neutral(ciff.fColorInfo);
  if (place == CanonShotWhite::kG2Record) return PowerShotG2Neutral(ciff.fColorInfo);
  const std::span<const uint16_t> record = ciff.fColorBalance;
  if (record.empty() || record[0] != record.size() * 2) return {};
  // The record's slots run auto, daylight, shade, cloudy, tungsten, fluorescent, flash, custom and temperature; the
  // modes auto, daylight, cloudy, tungsten, fluorescent, flash, custom, one without a slot, shade and temperature.
  constexpr int kSlotOfMode[] = {0, 1, 3, 4, 5, 6, 7, -1, 2, 8};
  const uint32_t mode = ciff.fWhiteBalanceMode;
  if (mode >= std::size(kSlotOfMode) || kSlotOfMode[mode] < 0) return {};
  // The record's size, then red, green, green and blue for each slot.
  const size_t first = 1 + 4 * size_t(kSlotOfMode[mode]);
  if (first + 4 > record.size()) return {};
  const auto m = record.subspan(first, 4);
  return NeutralOfMultipliers(m[0], (double(m[1]) + m[2]) / 2, m[3]);
}

}  // namespace

dng_vector NeutralOfMultipliers(double red, double green, double blue) {
  if (red == 0 || green == 0 || blue == 0) return {};
  return dng_vector_3(green / red, 1, green / blue);
}

void SetAsShotWhiteFromMakerValues(zv_info& info) {
  if (!info.fShared) return;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  if (shared.IsDNG() || shared.fAsShotNeutral.NotEmpty() || shared.fAsShotWhiteXY.IsValid()) return;
  for (const dng_vector& neutral :
       {NikonNeutral(shared.fNikon), CanonCIFFNeutral(info.fCIFF, shared.fCameraCode),
        FujifilmNeutral(info.fRAF, shared.fCameraCode), KodakCompactNeutral(shared), OlympusNeutral(shared.fOlympus)}) {
    if (!IsUsableNeutral(neutral)) continue;
    shared.fAsShotNeutral = neutral;
    return;
  }
}
