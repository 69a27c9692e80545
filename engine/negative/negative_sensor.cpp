// How raw readers describe a sensor to dng_negative: its levels and its colour filter array.

#include <algorithm>
#include <utility>

#include "foundation/image/image.h"
#include "negative/negative.h"
#include "negative/profiles/camera_profile.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"

namespace {

/// The planes of each Bayer phase's two rows and columns: 0 red, 1 green, 2 blue.
constexpr uint8_t kBayerPlanes[4][2][2] = {{{1, 0}, {2, 1}}, {{0, 1}, {1, 2}}, {{2, 1}, {1, 0}}, {{1, 2}, {0, 1}}};

// A negative plane means all planes. The others are checked against the array size, with a
// comparison that works across signed and unsigned types.
void SetForPlane(std::array<double, kMaxSamplesPerPixel>& levels, int32_t plane, double level) {
  if (plane < 0) return levels.fill(level);
  Require(std::cmp_less(plane, levels.size()));
  levels[plane] = level;
}

void SetGeometry(dng_mosaic_info& info, dng_point size, uint32_t planes, uint32_t layout) {
  info.fCFAPatternSize = size;
  info.fColorPlanes = planes;
  info.fCFALayout = layout;
}

/// Gives every cell the colour of the plane that `planeAt` names for its row and column.
void FillPattern(dng_mosaic_info& info, auto planeAt) {
  // Reads the pattern size and the plane colours, so both must be set beforehand.
  for (int32_t row = 0; row < info.fCFAPatternSize.v; ++row) {
    for (int32_t col = 0; col < info.fCFAPatternSize.h; ++col) {
      info.fCFAPattern[row][col] = info.fCFAPlaneColor[planeAt(row, col)];
    }
  }
}

}  // namespace

std::unique_ptr<dng_linearization_info> dng_negative::MakeLinearizationInfo() {
  return std::make_unique<dng_linearization_info>();
}

// Creates the info on first use, so the setters below can be called without preparation. Its mere
// existence changes where WhiteLevel looks.
dng_linearization_info& dng_negative::NeedLinearizationInfo() {
  if (!fLinearizationInfo) fLinearizationInfo = MakeLinearizationInfo();
  return *fLinearizationInfo;
}

void dng_negative::SetActiveArea(const dng_rect& area) { NeedLinearizationInfo().fActiveArea = area; }

void dng_negative::SetMaskedAreas(std::span<const dng_rect> areas) {
  // Areas beyond kMaxMaskedAreas are dropped, the first ones kept.
  const auto kept = areas.first(std::min<size_t>(areas.size(), kMaxMaskedAreas));
  NeedLinearizationInfo().fMaskedAreas.assign(kept.begin(), kept.end());
}

void dng_negative::SetLinearization(std::vector<uint16_t> table) {
  NeedLinearizationInfo().fLinearizationTable = std::move(table);
}

// Expects side * side values, row by row: with side 2, value 3 goes to row 1, column 1. The repeat
// size is shared by all planes, so setting one plane with another side changes how the others are
// read as well.
void dng_negative::SetBlackPattern(uint32_t side, std::span<const double> blacks, int32_t plane) {
  dng_linearization_info& info = NeedLinearizationInfo();
  info.fBlackLevelRepeatRows = side;
  info.fBlackLevelRepeatCols = side;
  for (uint32_t i = 0; i < blacks.size(); ++i) SetForPlane(info.fBlackLevel[i / side][i % side], plane, blacks[i]);
  info.QuantizeBlackLevels();
}

void dng_negative::SetBlackLevel(double black, int32_t plane) { SetBlackPattern(1, {&black, 1}, plane); }

void dng_negative::SetQuadBlacks(double b00, double b01, double b10, double b11, int32_t plane) {
  SetBlackPattern(2, std::array{b00, b01, b10, b11}, plane);
}

void dng_negative::SetBlackLevel6x6(std::span<const double, 36> blacks, int32_t plane) {
  SetBlackPattern(6, blacks, plane);
}

void dng_negative::SetBlackLevelDeltaH(std::span<const double> deltas) {
  // Empty deltas do not create an info just to say that there are none, but they do clear those of
  // an existing one. SetBlackLevelDeltaV does the same.
  if (deltas.empty() && !fLinearizationInfo) return;
  NeedLinearizationInfo().fBlackDeltaH.assign(deltas.begin(), deltas.end());
  fLinearizationInfo->QuantizeBlackLevels();
}

void dng_negative::SetBlackLevelDeltaV(std::span<const double> deltas) {
  if (deltas.empty() && !fLinearizationInfo) return;
  NeedLinearizationInfo().fBlackDeltaV.assign(deltas.begin(), deltas.end());
  fLinearizationInfo->QuantizeBlackLevels();
}

void dng_negative::SetWhiteLevel(double white, int32_t plane) {
  SetForPlane(NeedLinearizationInfo().fWhiteLevel, plane, white);
}

// Without linearization info the answer follows the raw pixel type: 1 for floating point, 65535
// for the rest.
uint32_t dng_negative::WhiteLevel(uint32_t plane) const {
  if (fLinearizationInfo) return RoundTo<uint32_t>(fLinearizationInfo->fWhiteLevel.at(plane));
  return RawImage().GetPixelType() == PixelType::kFloat ? 1 : UINT16_MAX;
}

std::unique_ptr<dng_mosaic_info> dng_negative::MakeMosaicInfo() { return std::make_unique<dng_mosaic_info>(); }

dng_mosaic_info& dng_negative::NeedMosaicInfo() {
  if (!fMosaicInfo) fMosaicInfo = MakeMosaicInfo();
  return *fMosaicInfo;
}

void dng_negative::ClearMosaicInfo() { fMosaicInfo.reset(); }

// Call this before setting a mosaic: FillPattern copies the colours into the pattern, and later
// changes do not reach it.
void dng_negative::SetColorKeys(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3) {
  NeedMosaicInfo().fCFAPlaneColor = {c0, c1, c2, c3};
}

void dng_negative::SetBayerMosaic(uint32_t phase) {
  dng_mosaic_info& info = NeedMosaicInfo();
  SetGeometry(info, {2, 2}, 3, kCFALayoutRectangular);
  // A phase of 4 or more sets the geometry but leaves the pattern as it is, so a reader can fill
  // that in itself.
  if (phase < std::size(kBayerPlanes)) {
    FillPattern(info, [&](int row, int col) { return kBayerPlanes[phase][row][col]; });
  }
}

// Finds the cell of plane 0 within the 2 by 2 pattern; phase 0 gives row 0, column 1.
dng_point dng_negative::BayerRed(uint32_t phase) {
  Require(phase < std::size(kBayerPlanes), "A Bayer mosaic has no such phase");
  for (int32_t row = 0; row < 2; ++row) {
    for (int32_t col = 0; col < 2; ++col) {
      if (kBayerPlanes[phase][row][col] == 0) return {row, col};
    }
  }
  // Not reached, since each phase in the table has a red cell.
  return {};
}

void dng_negative::SetFujiMosaic(uint32_t phase) {
  static constexpr uint8_t kPlanes[2][4] = {{0, 1, 2, 1}, {2, 1, 0, 1}};
  dng_mosaic_info& info = NeedMosaicInfo();
  SetGeometry(info, {2, 4}, 3, kCFALayoutStaggeredA);
  // Phase 1 swaps the two rows. With higher phases the pattern is left alone.
  if (phase < 2) FillPattern(info, [&](int row, int col) { return kPlanes[(row + phase) % 2][col]; });
}

void dng_negative::SetFujiMosaic6x6(uint32_t phase) {
  static constexpr uint8_t kPlanes[6][6] = {
      {1, 2, 1, 1, 0, 1},  //
      {0, 1, 0, 2, 1, 2},  //
      {1, 2, 1, 1, 0, 1},  //
      {1, 0, 1, 1, 2, 1},  //
      {2, 1, 2, 0, 1, 0},  //
      {1, 0, 1, 1, 2, 1},
  };
  Require(phase < 6 * 6, "A 6 by 6 mosaic has no such phase");
  dng_mosaic_info& info = NeedMosaicInfo();
  SetGeometry(info, {6, 6}, 3, kCFALayoutRectangular);
  // The phase is six times the row offset plus the column offset. Phase 8 starts at row 1, column
  // 2 of the table, which is red.
  FillPattern(info, [&](int row, int col) { return kPlanes[(phase / 6 + row) % 6][(phase + col) % 6]; });
}

void dng_negative::SetQuadMosaic(uint32_t pattern) {
  // Finds the shortest repeat of the eight rows: 8 if the halves differ, 4 if the two low bytes
  // differ, else 2. So 0x1E4E1E4E has 4 rows and 0xB4B4B4B4 has 2.
  const int32_t rows = (pattern >> 16) != (pattern & 0xFFFF) ? 8 : (pattern >> 8 & 0xFF) != (pattern & 0xFF) ? 4 : 2;
  dng_mosaic_info& info = NeedMosaicInfo();
  SetGeometry(info, {rows, 2}, 4, kCFALayoutRectangular);
  // Each cell takes two bits and each row four, from the lowest up. In 0xB4 the first row holds
  // planes 0 and 1, the second 3 and 2.
  FillPattern(info, [&](int row, int col) { return pattern >> (4 * row + 2 * col) & 3; });
}

void dng_negative::SetGreenSplit(uint32_t split) { NeedMosaicInfo().fBayerGreenSplit = split; }

// Splits green into two channels. The mosaic is asked only if there are three channels, and on a
// false return the rest of the negative stays unchanged.
bool dng_negative::SetFourColorBayer() {
  if (fColorChannels != 3 || !fMosaicInfo || !fMosaicInfo->SetFourColorBayer()) return false;

  fColorChannels = 4;
  // The new fourth channel starts with the value of the first green: 0.5, 1, 0.7 becomes 0.5, 1,
  // 0.7, 1. The analog balance is extended the same way.
  if (const dng_vector n = fCameraNeutral; n.Count() == 3) fCameraNeutral = dng_vector::Of({n[0], n[1], n[2], n[1]});
  if (const dng_vector b = fAnalogBalance; b.Count() == 3) fAnalogBalance = dng_vector::Of({b[0], b[1], b[2], b[1]});
  // The calibrations were made for three channels and are dropped, along with the signature that
  // goes with them.
  fCameraCalibration1.Clear();
  fCameraCalibration2.Clear();
  fCameraCalibrationSignature.Clear();
  for (const auto& profile : fCameraProfiles) profile->SetFourColorBayer();
  return true;
}
