/*
 * Converts rows of colour samples by matrix or by curve. The four matrix routines share
 * ApplyMatrix, which differs only in its plane counts and in whether a white limits the input,
 * while the curve routines go pixel by pixel through a table. No state outlives a call.
 */
#include "foundation/routines/color_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/math/matrix.h"
#include "foundation/math/table_1d.h"

namespace {

/// Without a white, nothing is clipped on the way in.
template <size_t kIn, size_t kOut>
void ApplyMatrix(SourceRows<kIn> src, std::array<float*, kOut> dst, uint32_t count, const dng_vector* white,
                 const dng_matrix& matrix) {
  float limits[kIn], factors[kOut][kIn];
  for (size_t in = 0; in < kIn; ++in) {
    // An infinite limit makes the minimum below return the sample itself, so one loop serves both
    // cases.
    limits[in] = white ? static_cast<float>((*white)[in]) : INFINITY;
    for (size_t out = 0; out < kOut; ++out) factors[out][in] = static_cast<float>(matrix[out][in]);
  }

  // Going through a local run lets the compiler vectorise although the rows may coincide.
  constexpr size_t kRun = 64;
  float results[kOut][kRun];
  for (size_t first = 0; first < count; first += kRun) {
    const size_t length = std::min(kRun, count - first);
    for (size_t out = 0; out < kOut; ++out) {
      for (size_t i = 0; i < length; ++i) {
        float sum = 0;
        for (size_t in = 0; in < kIn; ++in) sum += factors[out][in] * std::min(src[in][first + i], limits[in]);
        results[out][i] = Clamp01(sum);
      }
    }
    // Copied only once all outputs of the run are computed. Storing red earlier would change the
    // input of green when the rows coincide.
    for (size_t out = 0; out < kOut; ++out) std::copy_n(results[out], length, dst[out] + first);
  }
}

}  // namespace

namespace reference {

void CameraThreeToRGB(SourceRows<3> src, RGBRows dst, uint32_t count, const dng_vector& white,
                      const dng_matrix& matrix) {
  ApplyMatrix(src, dst, count, &white, matrix);
}

void CameraFourToRGB(SourceRows<4> src, RGBRows dst, uint32_t count, const dng_vector& white,
                     const dng_matrix& matrix) {
  ApplyMatrix(src, dst, count, &white, matrix);
}

void RGBToGrayLinear(SourceRows<3> src, float* dst, uint32_t count, const dng_matrix& matrix) {
  // With a single output, only the first row of the matrix is read.
  ApplyMatrix(src, std::array{dst}, count, nullptr, matrix);
}

void RGBToRGBMatrix(SourceRows<3> src, RGBRows dst, uint32_t count, const dng_matrix& matrix) {
  ApplyMatrix(src, dst, count, nullptr, matrix);
}

void LookUpCurve32(const float* src, float* dst, uint32_t count, const dng_1d_table& table) {
  for (uint32_t i = 0; i < count; ++i) dst[i] = table.Interpolate(src[i]);
}

void ToneCurveRGB(SourceRows<3> src, RGBRows dst, uint32_t count, const dng_1d_table& table) {
  for (uint32_t i = 0; i < count; ++i) {
    const float pixel[3] = {src[0][i], src[1][i], src[2][i]};
    const float low = std::min(std::min(pixel[0], pixel[1]), pixel[2]);
    const float high = std::max(std::max(pixel[0], pixel[1]), pixel[2]);
    const float newLow = table.Interpolate(low), newHigh = table.Interpolate(high);
    for (size_t k = 0; k < 3; ++k) {
      // If the curve takes 0.2 to 0.1 and 0.6 to 0.8, a middle channel of 0.4 lies halfway and
      // becomes 0.45.
      const float between = newLow + (newHigh - newLow) * (pixel[k] - low) / (high - low);
      // On a grey pixel high equals low and the division yields no number, but no channel is below
      // high, so that result is dropped and all three take newHigh.
      dst[k][i] = pixel[k] < high ? between : newHigh;
    }
  }
}

}  // namespace reference
