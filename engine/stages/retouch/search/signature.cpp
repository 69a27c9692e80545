/*
 * Turns a spot's outline, laid at some offset, into log2 levels and scores how far two such sets
 * differ. The outline's points, kept in row order, are read through a stack of layers in which a
 * later layer overwrites an earlier one. For a heal, each plane's spread is noted and one
 * brightness common to the planes is taken off. Flags for unknown points must be in place before
 * that step, and both sides of a comparison must have been made with the same flags.
 */
#include "stages/retouch/search/signature.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/image/image.h"
#include "stages/retouch/outline_outliers.h"

namespace {

/// Overwrites the samples of the points that fall within the image, reading its memory in place.
template <typename Sample>
void Gather(const dng_image& image, const dng_rect& area, std::span<const dng_point> boundary, dng_point offset,
            std::span<float> samples) {
  const float scale = std::is_integral_v<Sample> ? 1 / static_cast<float>(image.PixelRange()) : 1;
  for (const dng_rect& part : dng_tile_iterator(image, area)) {
    const dng_const_tile_buffer tile(image, part);
    // Row order lets the search jump to the first point whose moved row reaches this tile. With an
    // offset of 10 rows, a tile that starts at row 256 begins with the points of row 246.
    auto point = std::ranges::lower_bound(boundary, part.t - offset.v, {}, &dng_point::v);
    for (; point != boundary.end() && point->v + offset.v < part.b; ++point) {
      const dng_point place = *point + offset;
      // Only rows have been matched so far; the column may belong to a neighbouring tile.
      if (!part.Contains(place)) continue;
      for (uint32_t plane = 0; plane < image.Planes(); ++plane) {
        samples[plane * boundary.size() + static_cast<size_t>(point - boundary.begin())] =
            *tile.Pixel<Sample>(place.v, place.h, plane) * scale;
      }
    }
  }
}

// The first and last points give the rows only because the points are sorted by row; the columns
// need a scan. Bottom and right are one past the last pixel: (3, 7) and (4, 5) give top 3, left 5,
// bottom 5, right 8.
dng_rect BoundsOf(std::span<const dng_point> boundary) {
  const auto [left, right] = std::ranges::minmax(boundary, {}, &dng_point::h);
  return {boundary.front().v, left.h, boundary.back().v + 1, right.h + 1};
}

bool Known(std::span<const uint8_t> unknown, size_t index) { return unknown.empty() || !unknown[index]; }

/// A heal makes up for brightness, so its signature tells only of colour and texture.
void RemoveBrightness(zv_boundary_signature& signature, size_t count) {
  // Flags must be 0 or 1, since just the ones are counted here, and at least one point must be
  // known, as the sums are divided by this number.
  const size_t known = count - static_cast<size_t>(std::ranges::count(signature.fUnknown, 1));
  double brightness = 0;
  for (uint32_t plane = 0; plane < signature.fPlanes; ++plane) {
    double sum = 0, squares = 0;
    const auto samples = std::span(signature.fSamples).subspan(plane * count, count);
    for (size_t index = 0; index < count; ++index) {
      if (!Known(signature.fUnknown, index)) continue;
      const double sample = samples[index];
      sum += sample;
      squares += sample * sample;
    }
    const double mean = sum / static_cast<double>(known);
    const double variance = squares / static_cast<double>(known) - Square(mean);
    // On flat ground, rounding can take the variance below 0.
    signature.fSpreads.push_back(static_cast<float>(std::sqrt(std::max(variance, 0.0))));
    // Means of -2, -3 and -4 stops make a brightness of -3 and leave 1, 0 and -1, so the colour,
    // which lies between the planes, survives.
    brightness += mean / signature.fPlanes;
  }
  for (float& sample : signature.fSamples) sample -= static_cast<float>(brightness);
}

}  // namespace

zv_boundary_signature SampleLevels(std::span<const dng_image* const> layers, std::span<const dng_point> boundary,
                                   dng_point offset) {
  // Keeps the logarithm finite: black becomes log2(2^-12) = -12, and an infinite sample is held to
  // 120.
  constexpr float kLogOffset = 0x1p-12f;
  constexpr float kLargestSample = 0x1p120f;
  Require(!layers.empty() && !boundary.empty());
  const uint32_t planes = layers.front()->Planes();
  zv_boundary_signature signature{std::vector<float>(planes * boundary.size()), {}, planes, {}};

  const dng_rect bounds = BoundsOf(boundary) + offset;
  for (const dng_image* layer : layers) {
    const PixelType type = layer->GetPixelType();
    // Equal plane counts keep Gather's indices within the samples, and these two types are the
    // ones it is instantiated for below.
    Require(layer->Planes() == planes && (type == PixelType::kFloat || type == PixelType::kUint16));
    const dng_rect area = bounds & layer->Bounds();
    if (area.IsEmpty()) continue;
    (type == PixelType::kFloat ? Gather<float> : Gather<uint16_t>)(*layer, area, boundary, offset, signature.fSamples);
  }

  for (float& sample : signature.fSamples) sample = std::log2(Clamp(sample, 0, kLargestSample) + kLogOffset);
  return signature;
}

std::vector<dng_point> FindHardBoundary(const dng_pixel_buffer& mask) {
  const dng_rect area = mask.Area();
  const auto last = static_cast<int32_t>(area.W()) - 1;
  std::vector<dng_point> boundary;
  for (int32_t row = area.t; row < area.b; ++row) {
    // Clamping makes a pixel on the mask's edge its own neighbour, so that side never counts as
    // clear. A mask that is set throughout therefore has no outline.
    const uint8_t* above = mask.Pixel<uint8_t>(std::max(row - 1, area.t), area.l);
    const uint8_t* here = mask.Pixel<uint8_t>(row, area.l);
    const uint8_t* below = mask.Pixel<uint8_t>(std::min(row + 1, area.b - 1), area.l);
    for (int32_t col = 0; col <= last; ++col) {
      if (here[col] && !(above[col] && below[col] && here[std::max(col - 1, 0)] && here[std::min(col + 1, last)])) {
        boundary.emplace_back(row, area.l + col);
      }
    }
  }
  return boundary;
}

float zv_boundary_signature::Difference(const zv_boundary_signature& other) const {
  const size_t count = fSamples.size() / fPlanes;
  const auto known = static_cast<float>(count - static_cast<size_t>(std::ranges::count(fUnknown, 1)));
  float score = 0;
  for (uint32_t plane = 0; plane < fPlanes; ++plane) {
    // This scales the earlier planes too, so that the later ones mostly break ties.
    if (!fSpreads.empty()) score = (score + std::abs(fSpreads[plane] - other.fSpreads[plane])) * known;
    // With 100 known points, a spread that differs by 0.1 gives 10, and samples that differ by
    // 0.05 each add 5. The next plane then starts from 15 times 100.
    for (size_t index = 0; index < count; ++index) {
      const size_t k = plane * count + index;
      if (Known(fUnknown, index)) score += std::abs(fSamples[k] - other.fSamples[k]);
    }
  }
  return score;
}

zv_boundary_signature SampleBoundary(std::span<const dng_image* const> layers, std::span<const dng_point> boundary,
                                     dng_point offset, bool heal, std::span<const uint8_t> unknown) {
  zv_boundary_signature signature = SampleLevels(layers, boundary, offset);
  signature.fUnknown.assign(unknown.begin(), unknown.end());
  if (heal) RemoveBrightness(signature, boundary.size());
  return signature;
}

zv_boundary_signature SampleOwnBoundary(std::span<const dng_image* const> layers, std::span<const dng_point> boundary,
                                        bool heal) {
  zv_boundary_signature signature = SampleLevels(layers, boundary, {});
  std::vector<uint8_t> outliers = FindOutlineOutliers(signature.fSamples, signature.fPlanes);
  // Left empty when nothing stands out, which Known reads as all points known. It must be set
  // before the brightness is removed, or the outliers would pull the mean and the spreads.
  if (std::ranges::find(outliers, 1) != outliers.end()) signature.fUnknown = std::move(outliers);
  if (heal) RemoveBrightness(signature, boundary.size());
  return signature;
}
