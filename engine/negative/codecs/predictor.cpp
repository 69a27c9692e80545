/*
 * Replaces samples by their differences from earlier samples in the row before compression, and
 * restores them after expansion. Integer rows are handled in place, as unsigned values of the
 * pixel's size. For the floating-point predictors a row is treated as bytes: these are first
 * sorted into planes by significance in a scratch block and then differenced, and the reverse sums
 * first and joins afterwards. Each row stands alone, and both directions take their stride from
 * the same function, so that one undoes the other.
 */
#include "negative/codecs/predictor.h"

#include <algorithm>
#include <array>

#include "negative/tiff/ifd.h"

namespace {

/// In pixels; 0 for no predictor or an unknown one.
uint32_t PredictorDistance(uint32_t predictor) {
  switch (predictor) {
    case kPredictorHorizontal:
    case kPredictorFloatingPoint: return 1;
    case kPredictorHorizontalX2:
    case kPredictorFloatingPointX2: return 2;
    case kPredictorHorizontalX4:
    case kPredictorFloatingPointX4: return 4;
    default: return 0;
  }
}

template <class T>
void Difference(std::span<T> row, size_t stride) {
  // Runs from the end so that the sample subtracted is still the original one: {10, 12, 15} with
  // stride 1 becomes {10, 2, 3}. Results wrap to the width of T, so 3 - 5 in a byte gives 254. The
  // first stride samples stay as they are, as does a row no longer than that.
  for (size_t i = row.size(); i-- > stride;) row[i] = static_cast<T>(row[i] - row[i - stride]);
}

/// Keeps the sums in registers; reading them back from the row would take several times as long.
template <size_t kStride, class T>
size_t AccumulateWholePixels(std::span<T> row) {
  // Starting from zero leaves the first pixel unchanged; {10, 2, 3} with stride 1 then gives 10,
  // 12 and 15.
  std::array<T, kStride> sums{};
  size_t i = 0;
  for (; i + kStride <= row.size(); i += kStride) {
    for (size_t lane = 0; lane < kStride; ++lane)
      row[i + lane] = sums[lane] = static_cast<T>(sums[lane] + row[i + lane]);
  }
  // Tells the caller where to go on, as samples beyond the last whole pixel are not summed here.
  return i;
}

template <class T>
void Accumulate(std::span<T> row, size_t stride) {
  const size_t done = stride == 1   ? AccumulateWholePixels<1>(row)
                      : stride == 2 ? AccumulateWholePixels<2>(row)
                      : stride == 3 ? AccumulateWholePixels<3>(row)
                      : stride == 4 ? AccumulateWholePixels<4>(row)
                                    : 0;
  // Finishes what the fast path left: of 8 samples with stride 3 it did 6, and this loop does the
  // last 2. For strides above 4 nothing is done yet, and the loop starts at the first sample that
  // has a predecessor.
  for (size_t i = std::max(done, stride); i < row.size(); ++i) row[i] = static_cast<T>(row[i] + row[i - stride]);
}

template <class T>
void ForEachRow(dng_pixel_buffer& pixels, auto&& visit) {
  const std::span<T> samples = SamplesOf<T>(pixels);
  // Takes the samples to be equal rows without gaps, and the height to be above 0.
  const size_t rowSize = samples.size() / pixels.fArea.H();
  for (size_t start = 0; start < samples.size(); start += rowSize) visit(samples.subspan(start, rowSize));
}

void ForEachIntegerRow(dng_pixel_buffer& pixels, auto&& visit) {
  switch (pixels.PixelSize()) {
    case 1: return ForEachRow<uint8_t>(pixels, visit);
    case 2: return ForEachRow<uint16_t>(pixels, visit);
    case 4: return ForEachRow<uint32_t>(pixels, visit);
    default: ThrowProgramError();
  }
}

template <size_t kWidth>
void SplitBytes(const uint8_t* __restrict samples, uint8_t* __restrict planes, size_t count) {
  // Plane 0 takes the last byte of each sample, which is the most significant in little-endian
  // memory. With a width of 2, the bytes a0 a1 b0 b1 become a1 b1 a0 b0. The two buffers must not
  // overlap.
  for (size_t i = 0; i < count; ++i) {
    for (size_t plane = 0; plane < kWidth; ++plane)
      planes[plane * count + i] = samples[i * kWidth + kWidth - 1 - plane];
  }
}

template <size_t kWidth>
void JoinBytes(const uint8_t* __restrict planes, uint8_t* __restrict samples, size_t count) {
  // The exact inverse of SplitBytes, with the same index arithmetic on the opposite sides.
  for (size_t i = 0; i < count; ++i) {
    for (size_t plane = 0; plane < kWidth; ++plane)
      samples[i * kWidth + kWidth - 1 - plane] = planes[plane * count + i];
  }
}

/// The bytes of a sample, which for 24-bit floats has no pixel type of its own.
size_t BytesPerSample(const dng_ifd& ifd, const dng_pixel_buffer& pixels) {
  return ifd.IsFloatingPoint() ? ifd.fBitsPerSample[0] / 8 : pixels.PixelSize();
}

/// In samples, counted by their bytes.
size_t Stride(const dng_ifd& ifd, const dng_pixel_buffer& pixels) {
  const size_t samplesPerPixel =
      UsesFloatPredictor(ifd) ? pixels.fPlanes * pixels.PixelSize() / BytesPerSample(ifd, pixels) : pixels.fPlanes;
  // Three 24-bit floats held as nine planes of one byte give 9 * 1 / 3 = 3 samples, and a
  // predictor distance of 2 makes the stride 6. The result also serves for the sorted bytes, since
  // neighbouring samples are one byte apart within a plane.
  return samplesPerPixel * PredictorDistance(ifd.fPredictor);
}

/// Sorts or restores the bytes of `count` samples of the width by significance.
using ByteShuffle = void (*)(const uint8_t* __restrict from, uint8_t* __restrict to, size_t count);

ByteShuffle SplitterOf(size_t width) {
  switch (width) {
    case 1: return SplitBytes<1>;
    case 2: return SplitBytes<2>;
    case 3: return SplitBytes<3>;
    case 4: return SplitBytes<4>;
    default: ThrowProgramError("Unsupported sample size for the floating-point predictor");
  }
}

ByteShuffle JoinerOf(size_t width) {
  switch (width) {
    case 1: return JoinBytes<1>;
    case 2: return JoinBytes<2>;
    case 3: return JoinBytes<3>;
    case 4: return JoinBytes<4>;
    default: ThrowProgramError("Unsupported sample size for the floating-point predictor");
  }
}

}  // namespace

bool UsesFloatPredictor(const dng_ifd& ifd) {
  return ifd.fPredictor == kPredictorFloatingPoint || ifd.fPredictor == kPredictorFloatingPointX2 ||
         ifd.fPredictor == kPredictorFloatingPointX4;
}

bool IsPredictorSupported(const dng_ifd& ifd) {
  // Floating-point predictors go with floating-point samples and the horizontal ones with
  // integers; a mixture is refused.
  return ifd.fPredictor == kPredictorNone ||
         (PredictorDistance(ifd.fPredictor) != 0 && UsesFloatPredictor(ifd) == ifd.IsFloatingPoint());
}

bool IsPredictorEncodable(const dng_ifd& ifd) {
  // Unlike IsPredictorSupported, this also accepts a floating-point predictor for integer samples.
  return ifd.fPredictor == kPredictorNone ||
         (PredictorDistance(ifd.fPredictor) != 0 && (UsesFloatPredictor(ifd) || !ifd.IsFloatingPoint()));
}

void AccumulateRow(std::span<uint16_t> row, size_t stride) { Accumulate(row, stride); }

void ApplyPredictor(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels, ReusedBlock& scratch) {
  const size_t stride = Stride(ifd, pixels);
  // A stride of 0 means no predictor or an unknown one, and the pixels stay as they are. Going on
  // would subtract each sample from itself.
  if (stride == 0) return;
  if (!UsesFloatPredictor(ifd)) return ForEachIntegerRow(pixels, [&](auto row) { Difference(row, stride); });

  const size_t width = BytesPerSample(ifd, pixels);
  const ByteShuffle split = SplitterOf(width);
  ForEachRow<uint8_t>(pixels, [&](std::span<uint8_t> row) {
    const auto planes = scratch.Reserve(host, row.size());
    split(row.data(), planes.data(), row.size() / width);
    // Differences run across the borders between planes, so the reverse has to sum over the whole
    // row of planes as well.
    Difference(planes, stride);
    std::ranges::copy(planes, row.begin());
  });
}

void ReversePredictor(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels, ReusedBlock& scratch) {
  const size_t stride = Stride(ifd, pixels);
  if (stride == 0) return;
  if (!UsesFloatPredictor(ifd)) return ForEachIntegerRow(pixels, [&](auto row) { Accumulate(row, stride); });

  const size_t width = BytesPerSample(ifd, pixels);
  const ByteShuffle join = JoinerOf(width);
  ForEachRow<uint8_t>(pixels, [&](std::span<uint8_t> row) {
    const auto planes = scratch.Reserve(host, row.size());
    // The bytes are summed in the scratch copy because join cannot work in place: it writes to
    // places in the row that it would still have to read.
    std::ranges::copy(row, planes.begin());
    Accumulate(planes, stride);
    join(planes.data(), row.data(), row.size() / width);
  });
}
