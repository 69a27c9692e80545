/*
 * Supplies the eye search with its memory, its pixel arrays and the sums that its classifiers
 * read. Image and IntegralImage take their storage through Buffer, which keeps only a pointer to
 * the DetectorParams, so the parameters must outlive the arrays. BuildIntegralImage turns each
 * pixel into features and accumulates them from the top row down, since each row builds on the one
 * above. Failed allocations and cancellations leave as exceptions, and the arrays release their
 * blocks on the way out.
 */
#include "stages/eyes/eye_images.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"

namespace RE {

DetectorParams DefaultDetectorParams() {
  DetectorParams params;
  params.allocate = [](size_t bytes) { return std::malloc(bytes); };
  params.release = [](void* block) { std::free(block); };
  return params;
}

// The source is left without a block, so only one of the two destructors releases it.
Buffer::Buffer(Buffer&& other) noexcept
    : fParams(other.fParams), fData(std::exchange(other.fData, nullptr)), fSize(std::exchange(other.fSize, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
  if (this != &other) {
    // The old block must go back through the old parameters, so this comes before fParams is
    // replaced.
    Free();
    fParams = other.fParams;
    fData = std::exchange(other.fData, nullptr);
    fSize = std::exchange(other.fSize, 0);
  }
  return *this;
}

void Buffer::Allocate(size_t bytes) {
  if (!fParams || !fParams->allocate || !fParams->release) throw Exception{kUnsupported};
  if (bytes == fSize && fData) return;
  // The old block goes before the new one is requested, so after a failed allocation the buffer is
  // empty.
  Free();
  fData = fParams->allocate(bytes);
  if (!fData) throw Exception{kOutOfMemory};
  fSize = bytes;
}

void Buffer::Free() {
  if (fData) fParams->release(fData);
  fData = nullptr;
  fSize = 0;
}

template <typename T>
Image<T>::Image(const DetectorParams& params, int32_t width, int32_t height, int32_t channels) : fBuffer(&params) {
  if (width <= 0 || height <= 0 || channels <= 0) return;
  // Widened before multiplying: 30000 x 30000 x 3 elements would overflow int32_t.
  const size_t count = size_t(width) * size_t(height) * size_t(channels);
  fBuffer.Allocate(count * sizeof(T));
  fData = static_cast<T*>(fBuffer.Data());
  std::fill_n(fData, count, T{});
  fWidth = width;
  fHeight = height;
  fChannels = channels;
  fStride = ptrdiff_t(width) * channels;
}

template <typename T>
void Image<T>::Fill(int32_t x, int32_t y, int32_t width, int32_t height, T value) {
  if (IsEmpty()) return;
  const int32_t left = Clamp(x, 0, fWidth - 1), right = Clamp(x + width - 1, 0, fWidth - 1);
  const int32_t top = Clamp(y, 0, fHeight - 1), bottom = Clamp(y + height - 1, 0, fHeight - 1);
  if (right < left || bottom < top) return;
  for (int32_t row = top; row <= bottom; ++row) {
    std::fill(Pixel(left, row), Pixel(right + 1, row), value);
  }
}

template <typename T>
void Image<T>::CopyRect(int32_t dx, int32_t dy, const Image& source, int32_t sx, int32_t sy, int32_t width,
                        int32_t height) {
  // Clip the rectangle to both images by moving its corners together.
  const int32_t shiftX = std::max({0, -dx, -sx}), shiftY = std::max({0, -dy, -sy});
  // With dx = -3, sx = 2 and width = 10 the shift is 3, giving dx = 0, sx = 5 and width = 7, so
  // each remaining pixel keeps its partner.
  dx += shiftX, sx += shiftX, width -= shiftX;
  dy += shiftY, sy += shiftY, height -= shiftY;
  width = std::min({width, fWidth - dx, source.fWidth - sx});
  height = std::min({height, fHeight - dy, source.fHeight - sy});
  if (width <= 0 || height <= 0 || fChannels != source.fChannels) return;
  for (int32_t row = 0; row < height; ++row) {
    std::copy_n(source.Pixel(sx, sy + row), size_t(width) * size_t(fChannels), Pixel(dx, dy + row));
  }
}

template class Image<uint8_t>;
template class Image<int16_t>;
template class Image<int32_t>;
template class Image<int64_t>;
template class Image<float>;

PixelFeatures FeaturesOfPixel(int32_t red, int32_t green, int32_t blue) {
  const double sum = std::max(1e-8, double(red + green + blue));
  const double r = std::min(1.0, std::max(0.0, red / sum));
  const double g = std::min(1.0, std::max(0.0, green / sum));
  // 1 - r - g in exact arithmetic; computed so, a grey pixel would come out a hair bluer than red.
  const double b = std::min(1.0, std::max(0.0, blue / sum));
  const auto luma = TruncateTo<int32_t>(Clamp(Luma(red, green, blue), 0, 255));
  // Grey has r = g = 1/3 and gives 0; pure red gives 2/3 * 1.2 + 1/3 * 0.6, about 1; pure green is
  // negative and clamps to 0.
  const double redness = Clamp((r - 1.0 / 3) * 1.2 - (g - 1.0 / 3) * 0.6, 0, 1);
  // The bounds are single-precision values, compared in double precision.
  const bool skin = r >= double(0.33f) && r <= double(0.55f) && b >= double(0.18f) && b <= double(0.38f) && r >= b;
  return {luma, TruncateTo<int32_t>(Clamp(255 * redness, 0, 255)), skin ? 255 : 0};
}

IntegralImage::IntegralImage(const DetectorParams& params, int32_t width, int32_t height)
    : fStorage(params, width,
               height > 0 ? SafeCast<int32_t>(SafeUnsignedMult(height, int32_t(kIntegralChannels))) : 0) {
  if (fStorage.IsEmpty()) return;
  fData = fStorage.Row(0);
  fWidth = width;
  fHeight = height;
  fRowStride = fStorage.Stride();
  // The planes are stacked in one tall array: at height 100, channel 2 starts at storage row 200.
  fChannelStride = fRowStride * height;
}

IntegralImage IntegralImage::View(int32_t x, int32_t y, int32_t width, int32_t height) const {
  IntegralImage view;
  // The view's fStorage stays empty, so it owns nothing and must not outlive the array. Its
  // channel stride stays that of the whole array, because the planes are still a full height
  // apart.
  view.fData = Pixel(x, y);
  view.fWidth = width;
  view.fHeight = height;
  view.fRowStride = fRowStride;
  view.fChannelStride = fChannelStride;
  return view;
}

IntegralImage BuildIntegralImage(const DetectorParams& params, const Image8& rgb) {
  const int32_t width = rgb.Width(), height = rgb.Height();
  IntegralImage integral(params, width, height);
  if (integral.IsEmpty()) return integral;
  const ptrdiff_t plane = integral.ChannelStride();

  // Rows of the two diagonal sums of the tilted channel: up-left and up-right, for the row above and this one.
  std::vector<int64_t> upLeft(size_t(width) * 2), upRight(size_t(width) * 2);
  for (int32_t y = 0; y < height; ++y) {
    params.checkAbort();
    const uint8_t* source = rgb.Row(y);
    std::array<int64_t, kTilted> running{};
    int64_t* here = integral.Pixel(0, y);
    const int64_t* above = y > 0 ? integral.Pixel(0, y - 1) : nullptr;
    // The halves of each vector swap roles with the parity of y: row 5 writes the second half and
    // reads row 4 from the first.
    int64_t* diagonalLeft = upLeft.data() + size_t(y % 2) * width;
    int64_t* diagonalRight = upRight.data() + size_t(y % 2) * width;
    const int64_t* lastLeft = upLeft.data() + size_t((y + 1) % 2) * width;
    const int64_t* lastRight = upRight.data() + size_t((y + 1) % 2) * width;

    for (int32_t x = 0; x < width; ++x, source += 3) {
      const PixelFeatures f = FeaturesOfPixel(source[0], source[1], source[2]);
      const std::array<int64_t, kTilted> values{f.luma, f.redness, f.skin, int64_t(f.luma) * f.luma};
      for (int32_t c = 0; c < kTilted; ++c) {
        running[c] += values[c];
        here[x + c * plane] = running[c] + (above ? above[x + c * plane] : 0);
      }
      int64_t& tilted = here[x + kTilted * plane];
      if (y == 0) {
        diagonalLeft[x] = diagonalRight[x] = tilted = f.luma;
        continue;
      }
      const int64_t left = x > 0 ? lastLeft[x - 1] : 0, right = x + 1 < width ? lastRight[x + 1] : 0;
      diagonalLeft[x] = f.luma + left;
      diagonalRight[x] = f.luma + right;
      // The triangle ending one row up lacks only the two diagonals that start at the upper
      // neighbours, and this pixel. On a picture of luma 1, away from the sides, the second row
      // gives 1 + 1 + 1 + 1 = 4 and the third 4 + 2 + 1 + 2 = 9.
      tilted = above[x + kTilted * plane] + left + f.luma + right;
    }
  }
  return integral;
}

std::span<const double> LogisticTable() {
  static const std::vector<double> table = [] {
    std::vector<double> samples(10001);
    double b = -100;
    for (double& sample : samples) {
      // Repeated addition of 0.02 is inexact, so b is capped in case it drifts past 100.
      sample = 1 / (1 + std::exp(std::min(-std::min(b, 100.0), 100.0)));
      b += 0.02;
    }
    return samples;
  }();
  return table;
}

double LookupLogistic(double x) {
  const std::span<const double> table = LogisticTable();
  // Written as a negation so that NaN also returns here instead of reaching the integer
  // conversion.
  if (!(x > -100)) return table.front();
  const double t = (x + 100) * 50;
  const auto i = TruncateTo<int32_t>(t);
  // Keeps i + 1 within the table. For x = 0.01, t is about 5000.5, so the result lies midway
  // between samples 5000 and 5001.
  if (i >= 10000) return table.back();
  const double f = t - i;
  return (1 - f) * table[i] + f * table[i + 1];
}

}  // namespace RE
