/*
 * Turns classifiers into lists of scored windows. Scan moves a model over the integral image once
 * per scale and keeps in a map, for each anchor, the best score with its scale and label;
 * ExtractCandidates and SortByScore then make a list of it, best first. The face, eye and blob
 * searches differ in the model and in how the range of scales is chosen. A scan changes what it is
 * given: it leaves the model at the last scale and replaces the map.
 */
#include "stages/eyes/window_scan.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"

namespace RE {
namespace {

enum MapChannel : int32_t { kScore, kScale, kLabel, kMapChannels };

/// Runs `score(anchor)`, which gives (score, label), over every anchor whose window lies inside the image.
template <typename Model, typename Score>
void Scan(const DetectorParams& params, const IntegralImage& integral, std::span<const float> scales, Model& model,
          ImageFloat& map, Score score) {
  const int32_t width = integral.Width(), height = integral.Height();
  // A fresh map drops the results of an earlier scan. Its cells start at 0, so scores of 0 or less
  // are not recorded.
  map = ImageFloat(params, width, height, kMapChannels);
  if (map.IsEmpty()) return;
  for (const float scale : scales) {
    model.SetScale(scale, integral);
    const WindowBounds bounds = model.Bounds();
    // The anchors step with the scale, so large windows cost no more than small ones.
    const int32_t step = std::max(1, FloorTo<int32_t>(scale));
    // The bounds are offsets from the anchor. With top -12, bottom 12 and a height of 100, the
    // rows lie within 12 to 87; a window too large for the image gives an empty range, and the
    // scale is skipped.
    const int32_t firstRow = std::max(0, -bounds.top), endRow = height - std::max(0, bounds.bottom);
    const int32_t firstCol = std::max(0, -bounds.left), endCol = width - std::max(0, bounds.right);
    for (int32_t y = firstRow; y < endRow; y += step) {
      if ((y - firstRow) % 100 == 0) params.checkAbort();
      for (int32_t x = firstCol; x < endCol; x += step) {
        const auto [value, label] = score(integral.Pixel(x, y));
        float* cell = map.Pixel(x, y);
        // The three channels change together, so the scale and label belong to the score kept.
        if (value > cell[kScore]) {
          cell[kScore] = value;
          cell[kScale] = scale;
          cell[kLabel] = label;
        }
      }
    }
    params.checkAbort();
  }
}

struct Scored {
  float score;
  float label;
};

}  // namespace

std::vector<float> ScaleLadder(double lo, double hi, double step) {
  // The count is the whole number of steps between the ends, with lo taking the first: 1 to 2 by
  // 1.15 gives 4.96, hence four scales, 1, 1.15, 1.3225 and 1.520875. The step has to exceed 1, as
  // its logarithm is the divisor. A hi at or below lo gives just lo.
  const float steps = std::log(static_cast<float>(hi / lo)) / std::log(static_cast<float>(step));
  const int32_t count = std::max(1, TruncateTo<int32_t>(steps));
  std::vector<float> scales(static_cast<size_t>(count));
  float scale = static_cast<float>(lo);
  for (float& s : scales) {
    s = scale;
    scale *= static_cast<float>(step);
  }
  return scales;
}

void EvaluateFaceCascade(const DetectorParams& params, const IntegralImage& integral, std::span<const float> scales,
                         CascadeModel& model, ImageFloat& map) {
  Scan(params, integral, scales, model, map, [&](const int64_t* anchor) { return Scored{model.Score(anchor), 0}; });
}

void EvaluateEyeCascades(const DetectorParams& params, const IntegralImage& integral, std::span<const float> scales,
                         EyeModel& model, ImageFloat& map) {
  Scan(params, integral, scales, model, map, [&](const int64_t* anchor) {
    const EyeModel::Result result = model.Score(anchor);
    return Scored{result.score, result.label};
  });
}

void EvaluateBlobModel(const DetectorParams& params, const IntegralImage& integral, std::span<const float> scales,
                       BlobModel& model, ImageFloat& map) {
  Scan(params, integral, scales, model, map, [&](const int64_t* anchor) { return Scored{model.Score(anchor), 0}; });
}

std::vector<Candidate> ExtractCandidates(const ImageFloat& map, float threshold) {
  std::vector<Candidate> candidates;
  for (int32_t y = 0; y < map.Height(); ++y) {
    for (int32_t x = 0; x < map.Width(); ++x) {
      const float* cell = map.Pixel(x, y);
      // Cells the scan stepped over still hold 0, so the threshold has to be above 0 to keep them
      // out.
      if (cell[kScore] >= threshold) candidates.push_back({x, y, cell[kScore], cell[kScale], cell[kLabel]});
    }
  }
  return candidates;
}

void SortByScore(std::vector<Candidate>& candidates) {
  // The order of equal scores is unspecified, as this sort is not stable.
  std::ranges::sort(candidates, std::ranges::greater(), &Candidate::score);
}

std::vector<Candidate> ScanEyeModel(const DetectorParams& params, const IntegralImage& integral, EyeModel& model,
                                    double lo, double hi, double step, ImageFloat& map, float threshold) {
  EvaluateEyeCascades(params, integral, ScaleLadder(lo, hi, step), model, map);
  std::vector<Candidate> candidates = ExtractCandidates(map, threshold);
  SortByScore(candidates);
  return candidates;
}

std::vector<Candidate> ScanBlobModel(const DetectorParams& params, const IntegralImage& integral, BlobModel& model,
                                     double lo, double hi, double step, ImageFloat& map, float threshold) {
  EvaluateBlobModel(params, integral, ScaleLadder(lo, hi, step), model, map);
  std::vector<Candidate> candidates = ExtractCandidates(map, threshold);
  SortByScore(candidates);
  return candidates;
}

std::vector<Candidate> FindFaceCandidates(const DetectorParams& params, const Image8& rgb, double smallestSide,
                                          double largestSide, double step, float threshold) {
  const IntegralImage integral = BuildIntegralImage(params, rgb);
  CascadeModel model = MakeFaceModel();
  // Pixel sides become scales of the trained window: a side of 48 for a model trained at 24 would
  // be 2. Scales below 1 are raised to 1, and hi is kept from falling below lo.
  const double lo = std::max(1.0, smallestSide / model.TrainedSide());
  const double hi = std::max(lo, largestSide / model.TrainedSide());
  ImageFloat map;
  EvaluateFaceCascade(params, integral, ScaleLadder(lo, hi, step), model, map);
  std::vector<Candidate> candidates = ExtractCandidates(map, threshold);
  SortByScore(candidates);
  return candidates;
}

std::optional<Detection> FindEyeWindowNear(const DetectorParams& params, const IntegralImage& integral, int32_t x,
                                           int32_t y, double scale, EyeModel& model, ImageFloat& map, float threshold) {
  constexpr double kSpread = 1.520875;  // 1.15^3: three steps of the ladder on either side
  const double lo = std::max(1.0, scale / kSpread), hi = kSpread * scale;
  const int32_t side = model.TrainedSide();

  // A box a little larger than the largest window, clipped to the image.
  const double box = hi * side * 1.1;
  const int32_t left = FloorTo<int32_t>(x - box / 2 + 0.5), top = FloorTo<int32_t>(y - box / 2 + 0.5);
  const int32_t length = FloorTo<int32_t>(box + 0.5);
  // The box is clipped at its ends, not moved. With side 20, scale 2 and x = 10 it is 67 wide and
  // starts at -23; u becomes 0, the last column 43 and the width 44.
  const int32_t u = Clamp(left, 0, integral.Width() - 1), v = Clamp(top, 0, integral.Height() - 1);
  const int32_t width = Clamp(left + length - 1, 0, integral.Width() - 1) - u + 1;
  const int32_t height = Clamp(top + length - 1, 0, integral.Height() - 1) - v + 1;
  if (side * lo > width || side * lo > height) return std::nullopt;

  const std::vector<Candidate> candidates =
      ScanEyeModel(params, integral.View(u, v, width, height), model, lo, hi, 1.15, map, threshold);
  if (candidates.empty()) return std::nullopt;
  const Candidate& best = candidates.front();
  const float windowSide = float(side) * best.scale;
  // Candidates are counted from the corner of the view, so u and v bring the anchor back to the
  // whole image.
  return Detection{u + best.x, v + best.y, windowSide, windowSide, best.label, best.score};
}

}  // namespace RE
