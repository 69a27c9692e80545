#include "kernels/color/matrix.h"

#include "kernels/support/level.h"
#include "kernels/support/matrices.h"

namespace KERNEL_NAMESPACE {
namespace {

/// What turns a product with signed samples into the product with levels, and the result back into the signed form.
std::array<uint32_t, 3> SignedFormOffsets(const FixedMatrix<3>& matrix, MatrixOffsetMode mode) {
  std::array<uint32_t, 3> offsets;
  for (size_t k = 0; k < 3; ++k) {
    const auto& row = matrix.fRows[k];
    const int32_t inputWeight = mode == MatrixOffsetMode::kFromLumaChroma ? row[0] : row[0] + row[1] + row[2];
    const int32_t outputWeight = mode == MatrixOffsetMode::kToLumaChroma && k > 0 ? 0 : 1 << matrix.fShift;
    offsets[k] = static_cast<uint32_t>(inputWeight - outputWeight) * kSignedOffset;
  }
  return offsets;
}

constexpr int kChromaGainBits = 12;

}  // namespace

void Matrix3x3Fixed16(PlaneSet<int16_t, 3> image, AreaSize size, const FixedMatrix<3>& matrix, MatrixOffsetMode mode) {
  const auto offsets = SignedFormOffsets(matrix, mode);
  ForEachPixel(size, [=](Index y, Index x) {
    image.Store(y, x, EachChannel(Multiply(matrix, image.Load(y, x), offsets), SaturateSigned));
  });
}

void TableMatrix8To16(PlaneSet<const uint8_t, 3> src, PlaneSet<uint16_t, 3> dst, AreaSize size,
                      std::span<const uint16_t, 256> table, const FixedMatrix<3>& matrix) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    const auto from = src.At(y, left);
    const auto to = dst.At(y, left);
    for (Index x = 0; x < count; ++x) to.Store(0, x, EachChannel(from.Load(0, x), [=](uint8_t v) { return table[v]; }));
    ForEachColumn(count, [=](Index x) { to.Store(0, x, EachChannel(Multiply(matrix, to.Load(0, x)), SaturateLevel)); });
  });
}

void Matrix3x3Float32(PlaneSet<float, 3> image, AreaSize size, const dng_matrix& matrix, double pivot, bool clamp) {
  const FloatMatrix<3> rows = ToFloatMatrix(matrix);
  const AffineEncoding encoding(pivot);
  WithConstant(pivot != 0, [&](auto pivoted) {
    WithConstant(clamp, [&](auto clamped) {
      ForEachPixel(size, [=](Index y, Index x) {
        const Rgb inputs = EachChannel(image.Load(y, x), [=](float v) { return pivoted ? encoding.Decode(v) : v; });
        image.Store(y, x, EachChannel(Multiply(rows, inputs), [=](float v) {
                      const float stored = pivoted ? encoding.Encode(v) : v;
                      return clamped ? Clamp01NanHigh(stored) : stored;
                    }));
      });
    });
  });
}

void RGBToGray16(PlaneSet<int16_t, 3> image, AreaSize size, std::array<uint32_t, 3> weights) {
  const auto narrow = EachChannel(weights, [](uint32_t weight) { return static_cast<uint16_t>(weight); });
  ForEachPixel(size, [=](Index y, Index x) {
    uint32_t sum = kWeightOne / 2;
    Unrolled<3>([&](Index k) { sum += uint32_t{narrow[k]} * ToLevel(image[k](y, x)); });
    image[0](y, x) = FromLevel(sum >> kWeightBits);
  });
}

void RGBToYCC16(PlaneSet<int16_t, 3> image, AreaSize size, int32_t redGain, int32_t blueGain) {
  constexpr int kLumaBits = 10;
  constexpr int32_t kLumaOfRed = 295;
  constexpr int32_t kLumaOfGreen = 729;
  ForEachPixel(size, [=](Index y, Index x) {
    const auto [r, g, b] = image.Load(y, x);
    const int32_t luma = RoundShift(kLumaOfRed * r + kLumaOfGreen * g, kLumaBits);
    image.Store(y, x,
                {static_cast<int16_t>(luma), SaturateSigned(RoundShift(redGain * (r - luma), kChromaGainBits)),
                 SaturateSigned(RoundShift(blueGain * (b - luma), kChromaGainBits))});
  });
}

void YCCToRGB16(PlaneSet<int16_t, 3> image, AreaSize size) {
  constexpr int32_t kRedOfFirst = 5832;
  constexpr int32_t kGreenOfFirst = -2360;
  constexpr int32_t kBlueOfSecond = 4;
  ForEachPixel(size, [=](Index y, Index x) {
    const auto [luma, first, second] = image.Load(y, x);
    image.Store(y, x,
                {SaturateSigned(luma + RoundShift(kRedOfFirst * first, kChromaGainBits)),
                 SaturateSigned(luma + RoundShift(kGreenOfFirst * first, kChromaGainBits)),
                 SaturateSigned(luma + kBlueOfSecond * second)});
  });
}

void Threshold16(PlaneView<int16_t> plane, AreaSize size, int16_t threshold, int16_t low, int16_t high) {
  ForEachPixel(size, [=](Index y, Index x) { plane(y, x) = plane(y, x) > threshold ? high : low; });
}

void ClipWarning16(PlaneSet<int16_t, 3> image, AreaSize size, const ClipWarningParams& params) {
  const int32_t low = params.fMarkShadows ? params.fLow : INT16_MIN - 1;
  const int32_t high = params.fMarkHighlights || !params.fMarkShadows ? params.fHigh : INT16_MAX;
  WithConstant(params.fFirstPlaneOnly, [&](auto firstPlaneOnly) {
    ForEachPixel(size, [=](Index y, Index x) {
      const auto pixel = image.Load(y, x);
      const int16_t largest = firstPlaneOnly ? pixel[0] : Max(pixel[0], pixel[1], pixel[2]);
      const auto marked = Choose(largest > high, params.fHighlightColor, pixel);
      image.Store(y, x, Choose(largest <= low, params.fShadowColor, marked));
    });
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(MatrixKernels) {
  KERNEL_FORM(Matrix3x3Fixed16, kAVX, kAVX2);
  KERNEL_FORM(TableMatrix8To16, kAVX, kAVX2);
  KERNEL_FORM(Matrix3x3Float32, kAVX, kAVX2);
  KERNEL_FORM(RGBToYCC16, kAVX, kAVX2);
  KERNEL_FORM(YCCToRGB16, kAVX, kAVX2);
  KERNEL_FORM(RGBToGray16, kAVX, kAVX2);
  KERNEL_FORM(Threshold16, kAVX2);
  KERNEL_FORM(ClipWarning16, kAVX, kAVX2);
}
