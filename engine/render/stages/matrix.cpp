/*
 * Multiplies three planes by a 3 x 3 matrix, in 16-bit fixed point or in float. The constructor
 * first looks for a fixed-point form and, where there is one, replaces the matrix by its rounded
 * version, so that both paths work with the same coefficients. Float tiles go straight to a kernel
 * for plain levels; with chroma planes, each row is first folded into three gains and an offset.
 */
#include "render/stages/matrix.h"

#include <cmath>
#include <limits>
#include <optional>

#include "foundation/core/scalar.h"
#include "foundation/math/matrix.h"
#include "render/pipe/pipe.h"

namespace {

constexpr int32_t kFinestShift = 14;
constexpr int32_t kCoarsestShift = 8;

/// Neither the positive nor the negative coefficients of a row may add up to more, or its sums could overflow.
constexpr double kLargestRowSum = 30000;

// Gives nothing if a row is too large for the shift. At shift 14 a coefficient of 2 becomes 32768,
// which is over the limit; at shift 13 it becomes 16384 and fits.
std::optional<FixedMatrix<3>> ToFixed(const dng_matrix& rounded, int32_t shift) {
  FixedMatrix<3> fixed{.fShift = shift};
  for (uint32_t row = 0; row < 3; ++row) {
    double positive = 0;
    double negative = 0;
    for (uint32_t col = 0; col < 3; ++col) {
      const double scaled = std::ldexp(rounded[row][col], shift);
      (scaled > 0 ? positive : negative) += std::abs(scaled);
      fixed.fRows[row][col] = RoundTo<int32_t>(scaled);
    }
    if (positive > kLargestRowSum || negative > kLargestRowSum) return std::nullopt;
  }
  return fixed;
}

/// One plane of the output as a function of the three of the input.
struct AffineRow {
  std::array<float, 3> fGains{};
  float fOffset = 0;

  float operator()(float a, float b, float c) const { return fGains[0] * a + fGains[1] * b + fGains[2] * c + fOffset; }
};

/// A plane holds a value v as `fZero + v * fScale`.
struct PlaneEncoding {
  double fZero;
  double fScale;
};

class zv_stage_matrix3by3 final : public zv_pipe_stage {
 public:
  zv_stage_matrix3by3(const dng_matrix& matrix, const zv_matrix_options& options)
      : zv_pipe_stage({.fPlanes = 3,
                       .fSupports32 = true,
                       .fRangeMode = options.fKeepOverRange ? RangeMode::kAnyToAny : RangeMode::kUnitToUnit}),
        fMatrix(dng_matrix_3by3(matrix)),
        fOptions(options) {
    // Called even where 16-bit tiles are ruled out, because it also rounds the matrix that the
    // float path uses.
    const bool fits = ChooseFixedPoint();
    // The 16-bit kernel is given neither a black level nor a choice about over-range results, so
    // both needs leave only float.
    if (fits && options.fBlackLevel <= 0 && !options.fKeepOverRange) fSupports16 = Samples16::kSigned;
  }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    gMatrixKernels.Matrix3x3Fixed16(buffer.Signed(area), SizeOf(area), fFixed, fOptions.fMode);
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    if (fOptions.fMode == MatrixOffsetMode::kLevels) {
      return gMatrixKernels.Matrix3x3Float32(buffer.Samples(area), SizeOf(area), fMatrix, fOptions.fBlackLevel,
                                             !fOptions.fKeepOverRange);
    }
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float low = fOptions.fKeepOverRange ? -kInfinity : 0.0f;
    const float high = fOptions.fKeepOverRange ? kInfinity : 1.0f;
    // Worked out once for each area, ahead of the pixel loop.
    const std::array rows{Row(0), Row(1), Row(2)};
    MapPixels<3>(buffer.Samples(area), SizeOf(area), [=](float& a, float& b, float& c) {
      // All three results must exist before the first is stored, since a, b and c are also the
      // inputs.
      const std::array results{rows[0](a, b, c), rows[1](a, b, c), rows[2](a, b, c)};
      a = Clamp(results[0], low, high);
      b = Clamp(results[1], low, high);
      c = Clamp(results[2], low, high);
    });
  }

 private:
  bool ChooseFixedPoint() {
    // Tries the finest shift first, so the matrix keeps as much precision as its largest row
    // allows.
    for (int32_t shift = kFinestShift; shift >= kCoarsestShift; --shift) {
      // Each try starts from the unrounded matrix, so errors do not build up from shift to shift.
      // If none fits, fMatrix stays unrounded.
      dng_matrix rounded = fMatrix;
      rounded.Round(1 << shift);
      if (const auto fixed = ToFixed(rounded, shift)) {
        fFixed = *fixed;
        fMatrix = rounded;
        return true;
      }
    }
    return false;
  }

  // The mode passed in tells which side is meant: chroma lies in the output for kToLumaChroma and
  // in the input for kFromLumaChroma. Plane 0 is never chroma.
  PlaneEncoding Encoding(uint32_t plane, MatrixOffsetMode chromaMode) const {
    if (plane > 0 && fOptions.fMode == chromaMode) return {0.5, 1.0};
    return {fOptions.fBlackLevel, 1.0 - fOptions.fBlackLevel};
  }

  /// A row of the matrix with the encodings of both sides folded in.
  AffineRow Row(uint32_t row) const {
    const PlaneEncoding out = Encoding(row, MatrixOffsetMode::kToLumaChroma);
    AffineRow affine;
    double offset = out.fZero;
    for (uint32_t col = 0; col < 3; ++col) {
      const PlaneEncoding in = Encoding(col, MatrixOffsetMode::kFromLumaChroma);
      // A black level of 1 leaves the input no range, so its gain is 0 rather than a division by
      // 0.
      const double gain = in.fScale > 0 ? fMatrix[row][col] * out.fScale / in.fScale : 0.0;
      affine.fGains[col] = static_cast<float>(gain);
      // Makes an input at its zero add nothing. For a chroma output, a coefficient of 0.45 and a
      // black level of 0.1, the gain is 0.45 / 0.9 = 0.5 and the offset drops by 0.05, just what
      // an input of 0.1 brings in.
      offset -= gain * in.fZero;
    }
    affine.fOffset = static_cast<float>(offset);
    return affine;
  }

  dng_matrix fMatrix;
  FixedMatrix<3> fFixed;
  zv_matrix_options fOptions;
};

}  // namespace

void AppendStage_Matrix3by3(zv_pipe& pipe, const dng_matrix& matrix, const zv_matrix_options& options) {
  pipe.Append<zv_stage_matrix3by3>(matrix, options);
}
