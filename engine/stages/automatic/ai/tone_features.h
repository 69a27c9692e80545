#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace photo_ai {

/// Dense and column-major.
template <typename T>
struct Matrix {
  int32_t fRows = 0;
  int32_t fCols = 0;
  std::vector<T> fData;

  Matrix() = default;
  Matrix(int32_t rows, int32_t cols, T fill = T()) : fRows(rows), fCols(cols), fData(size_t(rows) * cols, fill) {}
  void Resize(int32_t rows, int32_t cols, T fill = T()) { *this = Matrix(rows, cols, fill); }
  T& operator()(int32_t row, int32_t col) { return fData[size_t(col) * fRows + row]; }
  const T& operator()(int32_t row, int32_t col) const { return fData[size_t(col) * fRows + row]; }
  size_t Size() const { return fData.size(); }
};

/// Three rows a pixel (L, a and b of column x are rows 3x to 3x+2), one column a picture row.
using LabMatrix = Matrix<uint16_t>;
using FloatMatrix = Matrix<float>;

inline constexpr int32_t kFeatureCount = 61;

enum RegionKind : int32_t {
  kDeepShadows = 0,
  kHighlights = 1,
  kDarks = 2,
  kLights = 3,
  kMidtones = 4,
  kLuminanceWeighted = 5,
  kWholePicture = 6,
};
inline constexpr int32_t kRegionKinds = 7;

/// What the features of a rendition say beside its pixels.
struct RenditionFacts {
  int32_t fExposureBias = 0;
  float fExifExposure = 0;
  bool fSceneReferred = false;
  int32_t fHistogramBins = 20;
};

/// |7 x 7 box mean - magnitude| of each pixel, 0 within 3 pixels of the edge.
void DetailMap(const LabMatrix& lab, FloatMatrix& detail);
/// Mask-weighted mean of a detail map; an empty mask counts as a mask sum of 1.
float MaskedMeanDetail(const FloatMatrix& detail, const FloatMatrix& mask);
/// The mask of a region over L' (width x height).
FloatMatrix RegionMask(const FloatMatrix& luminance, int32_t kind);
/// Coverage, mean luminance, relative spread, mean a', mean b'; the sixth value (detail) is left to the caller.
std::vector<float> RegionMoments(const LabMatrix& lab, const FloatMatrix& luminance, const FloatMatrix& mask);
/// The 0.1% percentiles over every sample, L, a and b alike.
void SamplePercentiles(const LabMatrix& lab, float& low, float& high);
/// L' of each pixel, width x height.
FloatMatrix Luminance(const LabMatrix& lab);
/// The cumulative share of pixels in each of `bins` steps of L'.
std::vector<float> CumulativeLuminance(const LabMatrix& lab, int32_t bins);
/// Appends the features of a rendition: the six statistics of the whole picture, the darks, midtones, lights,
/// highlights and deep shadows, the two percentiles, the cumulative luminance and the facts. The regions are measured
/// in one pass, on the rendition's own detail map. It touches nothing shared, so renditions are measured at once.
void AppendFeatures(const LabMatrix& lab, const RenditionFacts& facts, std::vector<float>& features);

}  // namespace photo_ai
