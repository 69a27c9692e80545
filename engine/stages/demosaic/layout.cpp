/*
 * Finds how a sensor's colour pattern can be brought to a canonical form. ClassifyPattern chooses
 * the candidate by layout, plane count and pattern size; a search then compares the whole pattern
 * at each shift, and for staggered sensors in the possible orientations too, and takes the first
 * fit. A pattern that fits nothing comes back as the default layout, kOther. OrientationMatrix
 * expresses the same turns for coordinates.
 */
#include "stages/demosaic/layout.h"

#include <optional>

#include "foundation/core/scalar.h"
#include "negative/sensor/mosaic_info.h"

namespace {

// By plane.
constexpr uint8_t kBayerPattern[2][2] = {{0, 1}, {1, 2}};
constexpr uint8_t kStaggeredPattern[2][4] = {{0, 1, 2, 1}, {2, 1, 0, 1}};
// By colour.
constexpr uint8_t kXTransPattern[6][6] = {{1, 2, 1, 1, 0, 1}, {0, 1, 0, 2, 1, 2}, {1, 2, 1, 1, 0, 1},
                                          {1, 0, 1, 1, 2, 1}, {2, 1, 2, 0, 1, 0}, {1, 0, 1, 1, 2, 1}};

bool HoldsEverywhere(dng_point size, auto condition) {
  for (int32_t row = 0; row < size.v; ++row) {
    for (int32_t col = 0; col < size.h; ++col)
      if (!condition(row, col)) return false;
  }
  return true;
}

/// The first shift at which the sensor's pattern is the canonical one, whose colours the function gives.
std::optional<dng_point> FindPhase(const dng_mosaic_info& mosaic, auto canonicalColor) {
  // The phase is added to the sensor's place to give the canonical one. A Bayer sensor that starts
  // with green, red over blue, green has the phase (0, 1): its green at (0, 0) is the canonical
  // (0, 1), and its red at (0, 1) wraps round to (0, 0).
  const dng_point size = mosaic.fCFAPatternSize;
  for (int32_t v = 0; v < size.v; ++v) {
    for (int32_t h = 0; h < size.h; ++h) {
      const auto agrees = [&](int32_t row, int32_t col) {
        return mosaic.fCFAPattern[row][col] == canonicalColor((row + v) % size.v, (col + h) % size.h);
      };
      if (HoldsEverywhere(size, agrees)) return dng_point(v, h);
    }
  }
  return std::nullopt;
}

bool StaggersRows(uint32_t cfaLayout) { return cfaLayout == kCFALayoutStaggeredC || cfaLayout == kCFALayoutStaggeredD; }

/// The colour at a place of the turned sensor.
uint8_t TurnedColor(const dng_mosaic_info& mosaic, dng_orientation orientation, dng_point place) {
  // This undoes the turn, so the steps run backwards: OrientationMatrix mirrors first and
  // transposes last, so here the transposition comes first. The mirrors need the real size of the
  // sensor, because its parity decides which colour arrives at the edge.
  if (orientation.FlipD()) place = Transpose(place);
  if (orientation.FlipV()) place.v = mosaic.fSrcSize.v - 1 - place.v;
  if (orientation.FlipH()) place.h = mosaic.fSrcSize.h - 1 - place.h;
  const dng_point period = mosaic.fCFAPatternSize;
  return mosaic.fCFAPattern[FloorModulo(place.v, period.v)][FloorModulo(place.h, period.h)];
}

/// Whether the turned sensor has the second of the two ways to stagger. A mirror along the offset lines changes the
/// way, and one across them does when their number is even.
bool IsSecondStagger(const dng_mosaic_info& mosaic, dng_orientation orientation) {
  const bool rows = StaggersRows(mosaic.fCFALayout);
  const bool isSecond = mosaic.fCFALayout == kCFALayoutStaggeredB || mosaic.fCFALayout == kCFALayoutStaggeredD;
  const bool changedByH = orientation.FlipH() && (rows || mosaic.fSrcSize.h % 2 == 0);
  const bool changedByV = orientation.FlipV() && (!rows || mosaic.fSrcSize.v % 2 == 0);
  // Two changes cancel out. A sensor of layout A, 6000 columns wide, changes its way under either
  // mirror alone but keeps it under both; at 6001 columns the horizontal mirror alone leaves it as
  // it was.
  return isSecond != (changedByH != changedByV);
}

zv_mosaic_layout ClassifyStaggered(const dng_mosaic_info& mosaic) {
  constexpr dng_point kSize(2, 4);
  const bool transposes = StaggersRows(mosaic.fCFALayout);
  if (mosaic.fCFAPatternSize != (transposes ? Transpose(kSize) : kSize)) return {};

  // The canonical pattern is 2 x 4, so a sensor that staggers its rows, with a pattern of 4 x 2,
  // must be transposed, and the others must not.
  for (uint32_t code = 0; code < dng_orientation::kUnknown; ++code) {
    const dng_orientation orientation(code);
    if (orientation.FlipD() != transposes) continue;
    for (const int32_t rowPhase : {0, 1}) {
      const dng_point phase(rowPhase, IsSecondStagger(mosaic, orientation));
      const auto agrees = [&](int32_t row, int32_t col) {
        // The sign of the column phase matters, as columns repeat after 4: moved right by 1,
        // canonical column 0 shows column -1 of an unturned sensor, which FloorModulo folds to 3.
        // Rows repeat after 2, so adding their phase equals subtracting it.
        return TurnedColor(mosaic, orientation, {row + phase.v, col - phase.h}) ==
               mosaic.fCFAPlaneColor[kStaggeredPattern[row][col]];
      };
      if (HoldsEverywhere(kSize, agrees)) return {LayoutKind::kStaggered, orientation, phase};
    }
  }
  return {};
}

zv_mosaic_layout ClassifyFourColor(const dng_mosaic_info& mosaic) {
  zv_mosaic_layout layout{.fKind = LayoutKind::kFourColor};
  // Any arrangement is accepted, since the plane map takes up the difference and no shift is
  // needed. If the cells in reading order show the colours of planes 1, 0, 3 and 2, the map is {1,
  // 0, 3, 2}.
  for (uint32_t cell = 0; cell < kMaxColorPlanes; ++cell) {
    for (uint32_t plane = 0; plane < kMaxColorPlanes; ++plane)
      if (mosaic.fCFAPlaneColor[plane] == mosaic.fCFAPattern[cell / 2][cell % 2]) layout.fPlaneMap[cell] = plane;
  }
  return layout;
}

zv_mosaic_layout LayoutAt(LayoutKind kind, std::optional<dng_point> phase) {
  return phase ? zv_mosaic_layout{.fKind = kind, .fPhase = *phase} : zv_mosaic_layout();
}

}  // namespace

dng_point zv_mosaic_layout::Period() const {
  if (fKind == LayoutKind::kXTrans) return {6, 6};
  return {2, fKind == LayoutKind::kStaggered ? 4 : 2};
}

zv_mosaic_layout ClassifyPattern(const dng_mosaic_info& mosaic) {
  if (mosaic.fCFALayout != kCFALayoutRectangular) {
    // The range test relies on the four staggered layouts having consecutive values.
    const bool isKnown = mosaic.fCFALayout >= kCFALayoutStaggeredA && mosaic.fCFALayout <= kCFALayoutStaggeredD;
    return isKnown && mosaic.fColorPlanes == 3 ? ClassifyStaggered(mosaic) : zv_mosaic_layout();
  }

  const dng_point size = mosaic.fCFAPatternSize;
  if (mosaic.fColorPlanes == 4 && size == dng_point(2, 2)) return ClassifyFourColor(mosaic);
  if (mosaic.fColorPlanes == 3 && size == dng_point(2, 2)) {
    const auto color = [&](int32_t row, int32_t col) { return mosaic.fCFAPlaneColor[kBayerPattern[row][col]]; };
    return LayoutAt(LayoutKind::kBayer, FindPhase(mosaic, color));
  }
  if (mosaic.fColorPlanes == 3 && size == dng_point(6, 6)) {
    // Here the sensor's colour codes are compared directly, whereas the Bayer pattern holds planes
    // and goes through fCFAPlaneColor.
    const auto color = [](int32_t row, int32_t col) { return kXTransPattern[row][col]; };
    return LayoutAt(LayoutKind::kXTrans, FindPhase(mosaic, color));
  }
  return {};
}

// Positions are measured from the edges, not counted in pixels: at a width of 100 the mirror takes
// 0.5 to 99.5, where TurnedColor takes column 0 to column 99. The size is that before the turn, as
// the transposition is multiplied on last.
dng_matrix OrientationMatrix(dng_orientation orientation, dng_point size) {
  dng_matrix matrix = dng_matrix::Identity(3);
  if (orientation.FlipH()) matrix = dng_matrix_3by3(1, 0, 0, 0, -1, size.h, 0, 0, 1) * matrix;
  if (orientation.FlipV()) matrix = dng_matrix_3by3(-1, 0, size.v, 0, 1, 0, 0, 0, 1) * matrix;
  if (orientation.FlipD()) matrix = dng_matrix_3by3(0, 1, 0, 1, 0, 0, 0, 0, 1) * matrix;
  return matrix;
}
