#include "stages/retouch/search/interior.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "stages/retouch/search/signature.h"

namespace {

/// Enough to find a feature of a tenth of the spot's area, and few enough that two hundred places cost little.
constexpr size_t kMostInsidePoints = 1024;
/// A middle may be this many times as rough as the spot's outline, and rougher by the floor, in stops. Grain is as
/// rough inside as on the outline, and so is an edge that crosses both.
constexpr float kRoughnessRatio = 1.5f;
constexpr float kRoughnessFloor = 0.03f;
/// Grain shows more plainly: a place may be a quarter grainier than the spot's outline, and a little more.
constexpr float kGrainRatio = 1.25f;
constexpr float kGrainFloor = 0.005f;
/// In stops; 0.03 is about a fiftieth of the light. A middle that much lighter or darker than its outline, in any
/// plane, shows as a disc on smooth skin or sky. Amid texture, such as grass, the middle of any place strays from its
/// outline by more, and a disc of half the texture's own roughness does not show.
constexpr float kLargestShift = 0.03f;
constexpr float kShiftPerRoughness = 0.5f;
/// The shading fitted to an outline: a + b v + c h.
constexpr uint32_t kTerms = 3;

bool RowFirst(dng_point a, dng_point b) { return a.v != b.v ? a.v < b.v : a.h < b.h; }

/// The set pixels that are not on the outline, row by row, on a grid that keeps them few.
std::vector<dng_point> InsidePoints(const dng_pixel_buffer& mask, std::span<const dng_point> boundary) {
  const dng_rect area = mask.Area();
  size_t set = 0;
  for (int32_t row = area.t; row < area.b; ++row) {
    const uint8_t* here = mask.Pixel<uint8_t>(row, area.l);
    set += static_cast<size_t>(std::count_if(here, here + area.W(), [](uint8_t value) { return value != 0; }));
  }
  const auto step = std::max(1, static_cast<int32_t>(std::ceil(std::sqrt(double(set) / kMostInsidePoints))));
  std::vector<dng_point> inside;
  for (int32_t row = area.t + step / 2; row < area.b; row += step) {
    for (int32_t col = area.l + step / 2; col < area.r; col += step) {
      const dng_point point(row, col);
      if (*mask.Pixel<uint8_t>(row, col) && !std::ranges::binary_search(boundary, point, RowFirst)) {
        inside.push_back(point);
      }
    }
  }
  return inside;
}

/// Appends to the levels of each plane, `count` of them, the differences of each plane from the next: the colours,
/// which tell a pink edge against grey apart from uneven light, as the planes alone cannot.
std::vector<float> WithColors(std::vector<float> levels, size_t count) {
  const size_t planes = levels.size() / count;
  for (size_t plane = 0; plane + 1 < planes; ++plane) {
    for (size_t index = 0; index < count; ++index)
      levels.push_back(levels[plane * count + index] - levels[(plane + 1) * count + index]);
  }
  return levels;
}

/// The root mean square of the step from each sample to the next in its row, at the points, moved by `offset`, whose
/// next lies within `bounds`: beyond the picture the samples are black, and a step to black is no grain.
float Grain(std::span<const dng_point> points, dng_point offset, const dng_rect& bounds, std::span<const float> here,
            std::span<const float> next) {
  double squares = 0;
  size_t count = 0;
  for (size_t index = 0; index < points.size(); ++index) {
    if (points[index].h + offset.h + 1 >= bounds.r) continue;
    squares += Square(double(next[index]) - here[index]);
    ++count;
  }
  return count == 0 ? 0 : static_cast<float>(std::sqrt(squares / double(count)));
}

}  // namespace

bool zv_place_roughness::HoldsFeature(const zv_place_roughness& around) const {
  for (size_t plane = 0; plane < fInside.size(); ++plane) {
    const float largestShift = std::max(kLargestShift, kShiftPerRoughness * around.fOutline[plane]);
    if (!(std::abs(fShift[plane]) <= largestShift) ||
        !(fInside[plane] <= kRoughnessRatio * around.fOutline[plane] + kRoughnessFloor) ||
        !(fInsideGrain[plane] <= kGrainRatio * around.fOutlineGrain[plane] + kGrainFloor)) {
      return true;
    }
  }
  return false;
}

zv_interior_probe::zv_interior_probe(const dng_pixel_buffer& mask, std::span<const dng_point> boundary)
    : fBoundary(boundary.begin(), boundary.end()), fInside(InsidePoints(mask, boundary)), fFit(kTerms, 1) {
  Require(!fBoundary.empty());
  const dng_rect area = mask.Area();
  fMiddle = {0.5 * (area.t + area.b), 0.5 * (area.l + area.r)};
  fScale = 1.0 / std::max<uint32_t>({area.W(), area.H(), 1});
  dng_matrix_nr design(static_cast<uint32_t>(fBoundary.size()), kTerms);
  for (uint32_t index = 0; index < fBoundary.size(); ++index) {
    design(index + 1, 1) = 1;
    design(index + 1, 2) = (fBoundary[index].v - fMiddle.v) * fScale;
    design(index + 1, 3) = (fBoundary[index].h - fMiddle.h) * fScale;
  }
  fFit = PseudoInverseNR(design);
}

zv_interior_probe::Fit zv_interior_probe::FitOutline(std::span<const float> onOutline) const {
  Fit fit{};
  static_assert(std::tuple_size_v<Fit> == kTerms);
  for (uint32_t term = 0; term < kTerms; ++term) {
    for (uint32_t index = 0; index < fBoundary.size(); ++index)
      fit[term] += fFit(term + 1, index + 1) * onOutline[index];
  }
  return fit;
}

zv_interior_probe::Residue zv_interior_probe::ResidueOf(const Fit& fit, std::span<const dng_point> points,
                                                        std::span<const float> samples) const {
  double sum = 0, squares = 0;
  for (size_t index = 0; index < points.size(); ++index) {
    const dng_point point = points[index];
    const double shading = fit[0] + fit[1] * (point.v - fMiddle.v) * fScale + fit[2] * (point.h - fMiddle.h) * fScale;
    const double left = samples[index] - shading;
    sum += left;
    squares += left * left;
  }
  const double count = std::max<double>(double(points.size()), 1);
  return {static_cast<float>(std::sqrt(squares / count)), static_cast<float>(sum / count)};
}

zv_place_roughness zv_interior_probe::Measure(std::span<const dng_image* const> layers, dng_point offset) const {
  const auto sample = [&](std::span<const dng_point> points, dng_point shift) {
    return points.empty() ? std::vector<float>()
                          : WithColors(SampleLevels(layers, points, offset + shift).fSamples, points.size());
  };
  constexpr dng_point kNextInRow(0, 1);
  const std::vector<float> outline = sample(fBoundary, {}), outlineNext = sample(fBoundary, kNextInRow);
  const std::vector<float> inside = sample(fInside, {}), insideNext = sample(fInside, kNextInRow);
  const auto planes = static_cast<uint32_t>(outline.size() / fBoundary.size());
  // The picture, which the other layers lie over.
  const dng_rect bounds = layers.front()->Bounds();

  zv_place_roughness roughness;
  for (uint32_t plane = 0; plane < planes; ++plane) {
    const auto ofPlane = [plane](const std::vector<float>& samples, size_t count) {
      return std::span(samples).subspan(plane * count, count);
    };
    const auto onOutline = ofPlane(outline, fBoundary.size());
    const auto onInside = ofPlane(inside, fInside.size());
    roughness.fOutlineGrain.push_back(
        Grain(fBoundary, offset, bounds, onOutline, ofPlane(outlineNext, fBoundary.size())));
    roughness.fInsideGrain.push_back(Grain(fInside, offset, bounds, onInside, ofPlane(insideNext, fInside.size())));
    const Fit fit = FitOutline(onOutline);
    roughness.fOutline.push_back(ResidueOf(fit, fBoundary, onOutline).fSpread);
    const Residue middle = ResidueOf(fit, fInside, onInside);
    roughness.fInside.push_back(middle.fSpread);
    roughness.fShift.push_back(middle.fShift);
  }
  return roughness;
}
