/*
 * Turns a Lab picture into the flat list of numbers that the tone networks read. AppendFeatures
 * derives the L' plane and the detail map, weights each pixel into six soft regions, sums over
 * them in one pass and takes the spreads in a second, which needs the means of the first.
 * RegionMask, RegionMoments and MaskedMeanDetail do the same arithmetic for one region at a time,
 * so a change to either path has to be made in both.
 */
#include "stages/automatic/ai/tone_features.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace photo_ai {

namespace {

constexpr float kSampleScale = 1.0f / 65535;
constexpr int32_t kBoxRadius = 3;

// A cubic ease from 0 at low to 1 at high. For x = 0.10 between 0.05 and 0.25, c is 0.25 and the
// result 0.0625 * 2.5 = 0.15625.
float SmoothStep(float x, double low, double high) {
  // Outside the step the clamp gives exactly 0 or 1, and most samples are there: they need no division.
  if (x <= low) return 0;
  if (x >= high) return 1;
  const double c = std::clamp((x - low) / (high - low), 0.0, 1.0);
  return float(c * c * (3 - 2 * c));
}

// Centres a sample on zero, within about -1.28 to 1.28: with divisor 65536, 32768 gives 0 and
// 49152 gives 0.64. Callers pass 65535 for a and 65536 for b, and both paths must keep that
// difference to agree.
float Chroma(uint16_t sample, float divisor) { return (sample / divisor - 0.5f) * 2.56f; }

/// The weight of a sample of luminance L' in each region, by kind.
std::array<float, kRegionKinds> RegionWeights(float l) {
  // The two edges do not overlap (0.25 < 0.55), so darks, midtones and lights add up to 1. At L' =
  // 0.15 darkEdge is about 0.5, which splits the sample evenly between darks and midtones.
  const float darkEdge = SmoothStep(l, 0.05, 0.25), lightEdge = SmoothStep(l, 0.55, 0.75);
  // The order is that of RegionKind, because callers index the array by kind.
  return {1 - SmoothStep(l, 0.08, 0.13),
          SmoothStep(l, 0.87, 0.92),
          1 - darkEdge,
          lightEdge,
          darkEdge * (1 - lightEdge),
          l,
          1};
}

/// The samples of one picture row of a Lab image.
const uint16_t* LabRow(const LabMatrix& lab, int32_t y) { return lab.fData.data() + size_t(y) * lab.fRows; }

}  // namespace

FloatMatrix Luminance(const LabMatrix& lab) {
  FloatMatrix luminance(lab.fRows / 3, lab.fCols);
  for (int32_t y = 0; y < lab.fCols; ++y)
    for (int32_t x = 0; x < luminance.fRows; ++x) luminance(x, y) = float(lab(3 * x, y) * (1.0 / 65535));
  return luminance;
}

void DetailMap(const LabMatrix& lab, FloatMatrix& detail) {
  const int32_t width = lab.fRows / 3, height = lab.fCols;
  // Starting from 0 leaves the border at 0, and the whole map too when the picture is less than 7
  // pixels wide or high.
  detail.Resize(width, height, 0);
  if (width <= 2 * kBoxRadius || height <= 2 * kBoxRadius) return;
  FloatMatrix magnitude(width, height), rowSums(width, height, 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const float l = lab(3 * x, y) * kSampleScale, a = lab(3 * x + 1, y) * kSampleScale;
      const float b = lab(3 * x + 2, y) * kSampleScale;
      magnitude(x, y) = std::sqrt(l * l + a * a + b * b);
    }
  // Summing along rows and then down columns takes 7 + 7 additions a pixel instead of 49. The top
  // and bottom border rows are summed too, since the second pass reads 3 rows beyond its own.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = kBoxRadius; x < width - kBoxRadius; ++x) {
      float sum = 0;
      for (int32_t k = -kBoxRadius; k <= kBoxRadius; ++k) sum += magnitude(x + k, y);
      rowSums(x, y) = sum;
    }
  // This is 1 / 49 and has to change with kBoxRadius.
  constexpr float kArea = 0.020408163f;
  for (int32_t y = kBoxRadius; y < height - kBoxRadius; ++y)
    for (int32_t x = kBoxRadius; x < width - kBoxRadius; ++x) {
      float sum = 0;
      for (int32_t k = -kBoxRadius; k <= kBoxRadius; ++k) sum += rowSums(x, y + k);
      // With 48 neighbours of magnitude 0.5 around a pixel of 1.0, the sum is 25, the mean about
      // 0.51 and the detail about 0.49.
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
  // An unknown kind such as -1 or 7 falls back to the mask that is L' itself.
  const int32_t index = kind >= 0 && kind < kRegionKinds ? kind : kLuminanceWeighted;
  FloatMatrix mask = luminance;
  for (float& m : mask.fData) m = RegionWeights(m)[index];
  return mask;
}

std::vector<float> RegionMoments(const LabMatrix& lab, const FloatMatrix& luminance, const FloatMatrix& mask) {
  const int32_t width = luminance.fRows, height = luminance.fCols;
  const float* const weights = mask.fData.data();
  const float* const lights = luminance.fData.data();
  // Every sum runs over the samples in order, one addition at a time, as the networks were trained on; the sums that
  // do not depend on one another share one pass, so that none waits for another's additions.
  float v = 0, sumL = 0, sumA = 0, sumB = 0;
  for (int32_t y = 0, i = 0; y < height; ++y) {
    const uint16_t* const row = LabRow(lab, y);
    for (int32_t x = 0; x < width; ++x, ++i) {
      const float m = weights[i];
      v += m;
      sumL += m * lights[i];
      sumA += m * Chroma(row[3 * x + 1], 65535.0f);
      sumB += m * Chroma(row[3 * x + 2], 65536.0f);
    }
  }
  std::vector<float> result(5, 0);
  result[0] = float(double(v) / (double(width) * height));
  // An uncovered region returns its coverage and four zeros; the negated test catches a NaN sum as
  // well.
  if (!(v > 0)) return result;
  const auto share = [&](float sum) { return float(double(sum) / v); };
  const float mean = share(sumL);
  result[1] = mean;
  if (mean != 0) {
    // The offset keeps the divisor above zero for dark means. Equal weights on 0.2 and 0.6 give a
    // mean of 0.4 and a spread of 0.2 / 0.41, about 0.49.
    const double shifted = double(mean) + 0.01;
    const float scale = float(shifted * shifted);
    float deviations = 0;
    for (size_t i = 0; i < mask.Size(); ++i) {
      const float d = lights[i] - mean;
      deviations += weights[i] * d * d / scale;
    }
    result[2] = std::sqrt(share(deviations));
  }
  result[3] = share(sumA);
  result[4] = share(sumB);
  return result;
}

void SamplePercentiles(const LabMatrix& lab, float& low, float& high) {
  std::vector<uint32_t> bins(1024, 0);
  for (const uint16_t sample : lab.fData) ++bins[sample >> 6];
  // A picture of 1000 x 1000 pixels has 3,000,000 samples, so the limit is 3000; the first bin to
  // take the running count above it is the percentile.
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
      // The divisor is 1023 here and 1024 for the low end, so the last bin gives exactly 1 and the
      // first exactly 0.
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
      // L' = 1 would land one past the end (20 * 1 = 20), so it joins the last bin. There must be
      // at least one bin.
      counts[std::min(int32_t(float(bins) * l), bins - 1)] += 1;
    }
  const float pixels = float(width) * float(height);
  float total = 0;
  for (float& c : counts) c = total += (pixels > 0 ? c / pixels : 0);
  return counts;
}

// Six regions of six statistics, 2 percentiles, 20 histogram steps and 3 facts make the 61 of
// kFeatureCount. Network weights belong to positions in this list, so neither its order nor its
// length can change without new weights.
void AppendFeatures(const LabMatrix& lab, const RenditionFacts& facts, std::vector<float>& features) {
  const int32_t width = lab.fRows / 3, height = lab.fCols;
  const FloatMatrix luminance = Luminance(lab);
  FloatMatrix detail;
  DetailMap(lab, detail);

  // The regions in the order of the features, measured together: each sum is the one that RegionMoments and
  // MaskedMeanDetail make of that region, sample by sample in the same order, so the values are the same.
  constexpr std::array<int32_t, 6> kKinds{kWholePicture, kDarks, kMidtones, kLights, kHighlights, kDeepShadows};
  constexpr size_t kCount = kKinds.size();
  // Each pixel's six weights lie side by side, kept so that the second pass need not work them out
  // again.
  std::vector<float> weights(luminance.Size() * kCount);
  std::array<float, kCount> v{}, sumL{}, sumA{}, sumB{}, sumD{};
  for (int32_t y = 0, i = 0; y < height; ++y) {
    const uint16_t* const row = LabRow(lab, y);
    for (int32_t x = 0; x < width; ++x, ++i) {
      const float l = luminance.fData[i], d = detail.fData[i];
      const float a = Chroma(row[3 * x + 1], 65535.0f), b = Chroma(row[3 * x + 2], 65536.0f);
      const std::array<float, kRegionKinds> all = RegionWeights(l);
      float* const w = &weights[size_t(i) * kCount];
      for (size_t r = 0; r < kCount; ++r) {
        w[r] = all[kKinds[r]];
        v[r] += w[r];
        sumL[r] += w[r] * l;
        sumA[r] += w[r] * a;
        sumB[r] += w[r] * b;
        sumD[r] += d * w[r];
      }
    }
  }
  std::array<float, kCount> mean{}, scale{}, deviations{};
  for (size_t r = 0; r < kCount; ++r) {
    mean[r] = v[r] > 0 ? float(double(sumL[r]) / v[r]) : 0;
    // Even an uncovered region, with mean 0, gets a scale above zero, so the next pass can divide
    // without a test.
    const double shifted = double(mean[r]) + 0.01;
    scale[r] = float(shifted * shifted);
  }
  for (size_t i = 0; i < luminance.Size(); ++i) {
    const float* const w = &weights[i * kCount];
    for (size_t r = 0; r < kCount; ++r) {
      const float d = luminance.fData[i] - mean[r];
      deviations[r] += w[r] * d * d / scale[r];
    }
  }
  for (size_t r = 0; r < kCount; ++r) {
    const bool covered = v[r] > 0;
    const auto share = [&](float sum) { return covered ? float(double(sum) / v[r]) : 0.0f; };
    features.push_back(float(double(v[r]) / (double(width) * height)));
    features.push_back(mean[r]);
    features.push_back(covered && mean[r] != 0 ? std::sqrt(share(deviations[r])) : 0.0f);
    features.push_back(share(sumA[r]));
    features.push_back(share(sumB[r]));
    features.push_back(float(double(sumD[r]) / (v[r] == 0 ? 1.0 : double(v[r]))));
  }

  float low = 0, high = 1;
  SamplePercentiles(lab, low, high);
  features.push_back(low);
  features.push_back(high);
  const std::vector<float> distribution = CumulativeLuminance(lab, facts.fHistogramBins);
  features.insert(features.end(), distribution.begin(), distribution.end());
  features.push_back(float(facts.fExposureBias / 500.0));
  features.push_back(facts.fExifExposure / 5);
  features.push_back(facts.fSceneReferred ? 1.0f : 0.0f);
}

}  // namespace photo_ai
