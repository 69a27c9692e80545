#include "stages/automatic/ai/tone_features.h"

#include <algorithm>
#include <cmath>

namespace photo_ai {

namespace {

constexpr float kSampleScale = 1.0f / 65535;
constexpr int32_t kBoxRadius = 3;

float SmoothStep(float x, double low, double high) {
  const double c = std::clamp((x - low) / (high - low), 0.0, 1.0);
  return float(c * c * (3 - 2 * c));
}

float Sum(const std::vector<float>& values) {
  float sum = 0;
  for (const float v : values) sum += v;
  return sum;
}

float Chroma(uint16_t sample, float divisor) { return (sample / divisor - 0.5f) * 2.56f; }

}  // namespace

FloatMatrix Luminance(const LabMatrix& lab) {
  FloatMatrix luminance(lab.fRows / 3, lab.fCols);
  for (int32_t y = 0; y < lab.fCols; ++y)
    for (int32_t x = 0; x < luminance.fRows; ++x) luminance(x, y) = float(lab(3 * x, y) * (1.0 / 65535));
  return luminance;
}

void DetailMap(const LabMatrix& lab, FloatMatrix& detail) {
  const int32_t width = lab.fRows / 3, height = lab.fCols;
  detail.Resize(width, height, 0);
  if (width <= 2 * kBoxRadius || height <= 2 * kBoxRadius) return;
  FloatMatrix magnitude(width, height), rowSums(width, height, 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const float l = lab(3 * x, y) * kSampleScale, a = lab(3 * x + 1, y) * kSampleScale;
      const float b = lab(3 * x + 2, y) * kSampleScale;
      magnitude(x, y) = std::sqrt(l * l + a * a + b * b);
    }
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = kBoxRadius; x < width - kBoxRadius; ++x) {
      float sum = 0;
      for (int32_t k = -kBoxRadius; k <= kBoxRadius; ++k) sum += magnitude(x + k, y);
      rowSums(x, y) = sum;
    }
  constexpr float kArea = 0.020408163f;
  for (int32_t y = kBoxRadius; y < height - kBoxRadius; ++y)
    for (int32_t x = kBoxRadius; x < width - kBoxRadius; ++x) {
      float sum = 0;
      for (int32_t k = -kBoxRadius; k <= kBoxRadius; ++k) sum += rowSums(x, y + k);
      detail(x, y) = std::abs(sum * kArea - magnitude(x, y));
    }
}

float MaskedMeanDetail(const FloatMatrix& detail, const FloatMatrix& mask) {
  float weighted = 0, weight = 0;
  for (size_t i = 0; i < detail.Size(); ++i) {
    weighted += detail.fData[i] * mask.fData[i];
    weight += mask.fData[i];
  }
  return float(double(weighted) / (weight == 0 ? 1.0 : double(weight)));
}

FloatMatrix RegionMask(const FloatMatrix& luminance, int32_t kind) {
  FloatMatrix mask = luminance;
  for (float& m : mask.fData) {
    const float l = m;
    switch (kind) {
      case kDeepShadows: m = 1 - SmoothStep(l, 0.08, 0.13); break;
      case kHighlights: m = SmoothStep(l, 0.87, 0.92); break;
      case kDarks: m = 1 - SmoothStep(l, 0.05, 0.25); break;
      case kLights: m = SmoothStep(l, 0.55, 0.75); break;
      case kMidtones: m = SmoothStep(l, 0.05, 0.25) * (1 - SmoothStep(l, 0.55, 0.75)); break;
      case kWholePicture: m = 1; break;
      default: break;
    }
  }
  return mask;
}

std::vector<float> RegionMoments(const LabMatrix& lab, const FloatMatrix& luminance, const FloatMatrix& mask) {
  const int32_t width = luminance.fRows, height = luminance.fCols;
  std::vector<float> products(mask.Size());
  const float v = Sum(mask.fData);
  std::vector<float> result(5, 0);
  result[0] = float(double(v) / (double(width) * height));
  if (!(v > 0)) return result;
  const auto weighted = [&](auto value) {
    for (int32_t y = 0, i = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x, ++i) products[i] = mask.fData[i] * value(x, y);
    return float(double(Sum(products)) / v);
  };
  const float mean = weighted([&](int32_t x, int32_t y) { return luminance(x, y); });
  result[1] = mean;
  if (mean != 0) {
    const double shifted = double(mean) + 0.01;
    const float scale = float(shifted * shifted);
    const float deviations = [&] {
      for (size_t i = 0; i < products.size(); ++i) {
        const float d = luminance.fData[i] - mean;
        products[i] = mask.fData[i] * d * d / scale;
      }
      return Sum(products);
    }();
    result[2] = std::sqrt(float(double(deviations) / v));
  }
  result[3] = weighted([&](int32_t x, int32_t y) { return Chroma(lab(3 * x + 1, y), 65535.0f); });
  result[4] = weighted([&](int32_t x, int32_t y) { return Chroma(lab(3 * x + 2, y), 65536.0f); });
  return result;
}

void SamplePercentiles(const LabMatrix& lab, float& low, float& high) {
  std::vector<uint32_t> bins(1024, 0);
  for (const uint16_t sample : lab.fData) ++bins[sample >> 6];
  const float limit = float(lab.fRows * 0.001 * lab.fCols);
  low = 0;
  high = 1;
  float sum = 0;
  for (int32_t i = 0; i < 1024; ++i)
    if ((sum += float(bins[i])) > limit) {
      low = i / 1024.0f;
      break;
    }
  sum = 0;
  for (int32_t i = 1023; i >= 0; --i)
    if ((sum += float(bins[i])) > limit) {
      high = i / 1023.0f;
      break;
    }
}

std::vector<float> CumulativeLuminance(const LabMatrix& lab, int32_t bins) {
  const int32_t width = lab.fRows / 3, height = lab.fCols;
  std::vector<float> counts(bins, 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const float l = lab(3 * x, y) * kSampleScale;
      counts[std::min(int32_t(float(bins) * l), bins - 1)] += 1;
    }
  const float pixels = float(width) * float(height);
  float total = 0;
  for (float& c : counts) c = total += (pixels > 0 ? c / pixels : 0);
  return counts;
}

}  // namespace photo_ai
