/*
 * Translates orientation codes to and from TIFF values through one table indexed by code, and
 * builds matrices from the header's flips.
 */
#include "foundation/core/orientation.h"

#include <algorithm>
#include <array>

#include "foundation/math/matrix.h"

namespace {

constexpr std::array<uint32_t, 9> kTIFFValueOfCode = {1, 6, 3, 8, 2, 7, 4, 5, 9};

}  // namespace

uint32_t dng_orientation::GetTIFF() const { return kTIFFValueOfCode[fCode <= kUnknown ? fCode : kNormal]; }

dng_orientation dng_orientation::FromTIFF(uint32_t value) {
  // The index is the code: 6 is found at 1, which is kRotate90CW.
  const auto found = std::ranges::find(kTIFFValueOfCode, value);
  if (found == kTIFFValueOfCode.end()) return kNormal;
  return dng_orientation(static_cast<uint32_t>(found - kTIFFValueOfCode.begin()));
}

dng_matrix dng_orientation::ToMatrix(bool xFirst) const {
  // Later factors go on the left, so the exchange acts last: with xFirst, kRotate90CW takes (h, v)
  // to (h, 1 - v), then to (1 - v, h).
  dng_matrix map = dng_matrix::Identity(3);
  if (xFirst ? FlipH() : FlipV()) map = dng_matrix_3by3(-1, 0, 1, 0, 1, 0, 0, 0, 1) * map;
  if (xFirst ? FlipV() : FlipH()) map = dng_matrix_3by3(1, 0, 0, 0, -1, 1, 0, 0, 1) * map;
  if (FlipD()) map = dng_matrix_3by3(0, 1, 0, 1, 0, 0, 0, 0, 1) * map;
  return map;
}
