#pragma once

#include "kernels/levels.h"
#include "kernels/slot.h"

class dng_matrix;

/// A matrix in fixed point: output k is row k times the inputs, shifted right by `fShift` with rounding.
/// The shift must leave the sums within 32 bits.
template <size_t kColumns>
struct FixedMatrix {
  std::array<std::array<int32_t, kColumns>, 3> fRows{};
  int32_t fShift = 0;
};

/// Which planes of a signed 16-bit matrix step are chroma, centred on 0, instead of levels.
enum class MatrixOffsetMode { kLevels = 0, kToLumaChroma = 1, kFromLumaChroma = 2 };

/// Shadows are samples at or below `fLow` in all planes, highlights those above `fHigh` in any.
struct ClipWarningParams {
  bool fMarkShadows = false;
  /// Looked at only along with `fMarkShadows`; without that, highlights are always marked.
  bool fMarkHighlights = false;
  bool fFirstPlaneOnly = false;
  int16_t fLow = 0;
  int16_t fHigh = 0;
  std::array<int16_t, 3> fShadowColor{};
  std::array<int16_t, 3> fHighlightColor{};
};

namespace portable {

void Matrix3x3Fixed16(PlaneSet<int16_t, 3> image, AreaSize size, const FixedMatrix<3>& matrix, MatrixOffsetMode mode);

/// Widens each sample through the table, then applies the matrix and clamps.
void TableMatrix8To16(PlaneSet<const uint8_t, 3> src, PlaneSet<uint16_t, 3> dst, AreaSize size,
                      std::span<const uint16_t, 256> table, const FixedMatrix<3>& matrix);

/// Applies the matrix about the value `pivot` instead of 0. `clamp` limits the results to 0..1, NaN becoming 1.
void Matrix3x3Float32(PlaneSet<float, 3> image, AreaSize size, const dng_matrix& matrix, double pivot, bool clamp);

/// Writes the weighted sum of the levels over the first plane. The weights are 2.14 and sum to at most 1.
void RGBToGray16(PlaneSet<int16_t, 3> image, AreaSize size, std::array<uint32_t, 3> weights);

/// Luma and the differences of red and blue from it, scaled by 4.12 gains. `YCCToRGB16` undoes gains 2877 and 1024.
void RGBToYCC16(PlaneSet<int16_t, 3> image, AreaSize size, int32_t redGain, int32_t blueGain);
void YCCToRGB16(PlaneSet<int16_t, 3> image, AreaSize size);
/// `RGBToYCC16` and then `YCCToRGB16`, in one pass: the chroma scaled by other gains than 2877 and 1024.
void ScaleChroma16(PlaneSet<int16_t, 3> image, AreaSize size, int32_t redGain, int32_t blueGain);
/// The same from the source of `levels` into its destination, each in the form that its flip gives.
void ScaleChromaLevels16(const Levels16& levels, AreaSize size, int32_t redGain, int32_t blueGain);

/// Samples above the threshold become `high`, the others `low`.
void Threshold16(PlaneView<int16_t> plane, AreaSize size, int16_t threshold, int16_t low, int16_t high);

void ClipWarning16(PlaneSet<int16_t, 3> image, AreaSize size, const ClipWarningParams& params);

}  // namespace portable

struct MatrixKernels {
  KERNEL_SLOT(33, Matrix3x3Fixed16);
  KERNEL_SLOT(34, TableMatrix8To16);
  KERNEL_SLOT(35, Matrix3x3Float32);
  KERNEL_SLOT(73, RGBToGray16);
  KERNEL_SLOT(94, RGBToYCC16);
  KERNEL_SLOT(95, YCCToRGB16);
  KERNEL_SLOT(96, Threshold16);
  KERNEL_SLOT(97, ClipWarning16);
  KERNEL_SLOT(270, ScaleChroma16);
  KERNEL_SLOT(330, ScaleChromaLevels16);
};

extern const MatrixKernels& gMatrixKernels;
