/*
 * Holds the pointer through which the lateral CA measurement is reached, and turns a measured grid
 * of shifts into moved sample positions. The measurement keeps its tiles and shifts as fractions
 * of the picture. PreparePixelMapping turns the shifts into pixels for the current source bounds,
 * and MapPixelCoordinates then hands them to a kernel with the grid's placement, so preparation
 * has to come first. Comparison and fingerprint work from the fractions, not the pixel shifts.
 */
#include "geometry/aberration/auto_ca_warp.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"
#include "kernels/geometry/aberration.h"

namespace {

// Constant-initialised, so no start-up code can find it not yet set up. It is a plain pointer
// without a lock: install before other threads measure.
constinit zv_auto_lateral_ca_measure gMeasure = nullptr;

}  // namespace

void InstallAutoLateralCAMeasure(zv_auto_lateral_ca_measure measure) { gMeasure = measure; }

std::unique_ptr<zv_warp_transform> MeasureAutoLateralCA(dng_host& host, const zv_negative& negative) {
  Require(gMeasure != nullptr, "The lateral CA measurement is not installed");
  return gMeasure(host, negative);
}

bool zv_auto_lateral_ca_warp::IsSame(const zv_warp_transform& other) const {
  const auto* same = dynamic_cast<const zv_auto_lateral_ca_warp*>(&other);
  if (!same || same->fMeasured.fRows != fMeasured.fRows || same->fMeasured.fCols != fMeasured.fCols) return false;
  const auto equal = [](const dng_rect_real64& a, const dng_rect_real64& b) {
    return a.t == b.t && a.l == b.l && a.b == b.b && a.r == b.r;
  };
  // The four-iterator form also compares lengths. Bounds from PreparePixelMapping are left out, so
  // one measurement prepared for two sizes still compares as the same.
  return std::equal(fMeasured.fTiles.begin(), fMeasured.fTiles.end(), same->fMeasured.fTiles.begin(),
                    same->fMeasured.fTiles.end(), equal) &&
         fMeasured.fShiftsH == same->fMeasured.fShiftsH && fMeasured.fShiftsV == same->fMeasured.fShiftsV;
}

void zv_auto_lateral_ca_warp::Fingerprint(dng_stream& stream) const {
  stream.Put_uint32(uint32_t(fMeasured.fRows));
  stream.Put_uint32(uint32_t(fMeasured.fCols));
  // The pixel shifts depend on these bounds as well as on the fractions.
  for (const int32_t side : {fReference.t, fReference.l, fReference.b, fReference.r}) stream.Put_uint32(uint32_t(side));
  for (const dng_rect_real64& tile : fMeasured.fTiles) {
    for (const double side : {tile.t, tile.l, tile.b, tile.r}) stream.Put_real64(side);
  }
  for (size_t plane = 0; plane < 4; ++plane) {
    for (const float shift : fMeasured.fShiftsH[plane]) stream.Put_real32(shift);
    for (const float shift : fMeasured.fShiftsV[plane]) stream.Put_real32(shift);
  }
}

void zv_auto_lateral_ca_warp::PreparePixelMapping(dng_host&, const zv_warp_grids& grids) {
  fClamp = grids.fSrcClamp;
  fReference = grids.fSrcBounds;
  const auto width = float(fReference.W()), height = float(fReference.H());
  float largest = 0;
  for (size_t plane = 0; plane < 4; ++plane) {
    // Copied afresh from the fractions, so that preparing again for other bounds does not scale
    // twice.
    fPixelShiftsH[plane] = fMeasured.fShiftsH[plane];
    fPixelShiftsV[plane] = fMeasured.fShiftsV[plane];
    // Scales in place and tracks the largest move: a shift of 0.0005 at a width of 6000 becomes 3
    // pixels, for a margin of 6.
    for (float& shift : fPixelShiftsH[plane]) largest = std::max(largest, std::abs(shift *= width));
    for (float& shift : fPixelShiftsV[plane]) largest = std::max(largest, std::abs(shift *= height));
  }
  fExtraPixels = 2.0 * largest;
}

void zv_auto_lateral_ca_warp::MapPixelCoordinates(PlaneSet<float, 2> positions, AreaSize size, int32_t plane) const {
  // With one mapping for all planes, as for the reference, nothing moves.
  if (plane == kReferencePlane || plane < 0 || plane > 3 || fMeasured.fTiles.empty()) return;
  const auto& shiftsH = fPixelShiftsH[size_t(plane)];
  const auto& shiftsV = fPixelShiftsV[size_t(plane)];
  const size_t count = size_t(fMeasured.fRows) * size_t(fMeasured.fCols);
  // The kernel gets bare pointers, so a plane without exactly one shift per tile stays where it
  // is.
  if (shiftsH.size() != count || shiftsV.size() != count) return;

  const dng_rect_real64& first = fMeasured.fTiles.front();
  const dng_rect_real64& last = fMeasured.fTiles.back();
  const double top = fReference.t, left = fReference.l, height = fReference.H(), width = fReference.W();
  const auto vFirst = float(top + (first.t + first.b) * 0.5 * height);
  const auto hFirst = float(left + (first.l + first.r) * 0.5 * width);
  const auto vLast = float(top + (last.t + last.b) * 0.5 * height);
  const auto hLast = float(left + (last.l + last.r) * 0.5 * width);
  // The scales turn pixels into grid steps between the first and last tile centres: 5 rows centred
  // from 100 to 900 give 4 / 800 = 0.005, so 300 lies at row 1. A single row or column has no
  // distance to divide by and takes 0. The clamp's far edges are exclusive, hence the - 1.
  const ShiftGrid grid = {.fShiftsV = shiftsV.data(),
                          .fShiftsH = shiftsH.data(),
                          .fRows = fMeasured.fRows,
                          .fCols = fMeasured.fCols,
                          .fFirst = {vFirst, hFirst},
                          .fScaleV = vLast != vFirst ? float(fMeasured.fRows - 1) / (vLast - vFirst) : 0,
                          .fScaleH = hLast != hFirst ? float(fMeasured.fCols - 1) / (hLast - hFirst) : 0,
                          .fTop = float(fClamp.t),
                          .fBottom = float(fClamp.b - 1),
                          .fLeft = float(fClamp.l),
                          .fRight = float(fClamp.r - 1)};
  gAberrationKernels.ShiftPositionsByGrid32(positions, size, grid);
}
