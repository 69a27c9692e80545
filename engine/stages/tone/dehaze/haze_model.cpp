/*
 * Estimates the colour of the haze and a per-pixel transmission from a three-plane picture.
 * ComputeDehazeModel reuses one float plane throughout: it holds the plain dark channel while the
 * airlight is picked from it, then the dark channel relative to that airlight, then the
 * transmission, which is refined in place. The airlight must therefore be known before the second
 * dark channel overwrites the first. The gray image serves both as the guide of the filters and as
 * the luminance that bounds the transmission.
 */
#include "stages/tone/dehaze/haze_model.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/simple_image.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/pipe/sample_loops.h"
#include "render/resample/resize.h"
#include "render/stages/gray.h"
#include "stages/detail/blur.h"
#include "stages/tone/dehaze/guided_filter.h"

namespace {

using Color = std::array<float, 3>;

// Luminance gives blue the rest, 0.114. MakeGrayImage has to use the same weights, since
// BoundByLuminance divides gray samples by the airlight's luminance.
constexpr float kRedWeight = 0.299f, kGreenWeight = 0.587f;
constexpr float kMinTransmission = 0.2f;
constexpr float kTiny = 0x1p-23f;

float Luminance(const Color& c) {
  return kRedWeight * c[0] + kGreenWeight * c[1] + (1 - kRedWeight - kGreenWeight) * c[2];
}

/// One float plane, in one piece of memory.
class FloatPlane : public dng_simple_image {
 public:
  FloatPlane(dng_host& host, const dng_rect& bounds)
      : dng_simple_image(bounds, 1, PixelType::kFloat, host.Allocator()) {}

  /// Completes the pipe and runs it.
  void Fill(dng_host& host, zv_pipe& pipe) {
    AppendStage_PutImage(pipe, *this);
    pipe.PrepareAndRun(host, Bounds(), BufferType::k32);
  }

  PlaneView<float> Samples(const dng_rect& area) { return Buffer().Stack<float>(area.t, area.l)[0]; }
  PlaneView<float> Samples() { return Samples(Bounds()); }
};

/// The smallest channel, each taken relative to that of a colour.
class zv_stage_dark_channel final : public zv_pipe_stage {
 public:
  explicit zv_stage_dark_channel(const Color& unit)
      : zv_pipe_stage({.fPlanes = 1, .fSupports32 = true}), fScales{1 / unit[0], 1 / unit[1], 1 / unit[2]} {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    // Red is taken by reference and doubles as the output; green and blue are just read.
    MapPixels<3>(buffer.Samples(area), SizeOf(area), [scales = fScales](float& r, float g, float b) {
      r = std::min(r * scales[0], std::min(g * scales[1], b * scales[2]));
    });
  }

 private:
  Color fScales;
};

void MakeDarkChannel(dng_host& host, const dng_image& source, uint32_t radius, const Color& unit, FloatPlane& result) {
  zv_pipe pipe("MakeDarkChannel");
  AppendStage_GetImage(pipe, source);
  pipe.Append<zv_stage_dark_channel>(unit);
  AppendStage_MinFilter(pipe, 1, radius);
  result.Fill(host, pipe);
}

void MakeGrayImage(dng_host& host, const dng_image& source, FloatPlane& result) {
  zv_pipe pipe("MakeGrayImage");
  AppendStage_GetImage(pipe, source);
  AppendStage_RGBGray(pipe, kRedWeight, kGreenWeight);
  result.Fill(host, pipe);
}

/// The places of the largest samples; among equals, the first.
std::vector<dng_point> HighestPlaces(PlaneView<const float> plane, dng_point size, size_t count) {
  struct Sample {
    // Reversed on purpose: std::priority_queue keeps its greatest element on top, which is thus
    // the lowest sample kept so far, the one to give way.
    float fValue;
    dng_point fPlace;
    bool operator<(const Sample& other) const { return fValue > other.fValue; }
  };
  std::priority_queue<Sample> lowestFirst;
  for (int32_t row = 0; row < size.v; ++row) {
    for (int32_t col = 0; col < size.h; ++col) {
      // The count must be at least 1; with 0, top() would be called on an empty heap.
      if (lowestFirst.size() == count) {
        if (!(plane(row, col) > lowestFirst.top().fValue)) continue;
        lowestFirst.pop();
      }
      lowestFirst.push({plane(row, col), {row, col}});
    }
  }
  std::vector<dng_point> places;
  for (; !lowestFirst.empty(); lowestFirst.pop()) places.push_back(lowestFirst.top().fPlace);
  return places;
}

/// A dim one among the colours of the haziest pixels, so that a white object is not taken for the haze.
Color CalculateAirlightFromPixels(const dng_image& source, FloatPlane& darkChannel) {
  // One pixel in a thousand, rounded up: 640 by 480 pixels give 308. A picture of fewer than 10
  // pixels just yields shorter lists, but it needs at least one pixel for the quartiles below.
  const size_t count = Clamp<size_t>(CeilDivide<uint64_t>(source.Bounds().PixelCount(), 1000), 10, 2000);
  std::array<std::vector<float>, 4> lists;  // The channels, and the luminance.
  for (const dng_point place : HighestPlaces(darkChannel.Samples(), source.Size(), count)) {
    Color color;
    // Places count from the plane's first sample, so the top left corner of the source is added to
    // get image coordinates.
    dng_pixel_buffer pixel(dng_rect(dng_point(1, 1)) + (source.Bounds().TL() + place), 0, 3, PixelType::kFloat,
                           PlanarConfiguration::kInterleaved, color.data());
    source.Get(pixel);
    for (size_t k = 0; k < 3; ++k) lists[k].push_back(color[k]);
    lists[3].push_back(Luminance(color));
  }
  // Of 308 values this takes the 77th smallest; of fewer than 8, the smallest. Sorting each list
  // by itself breaks the link between a pixel's channels, which is why the luminances have a list
  // of their own.
  const auto lowerQuartile = [&](size_t k) {
    std::ranges::sort(lists[k]);
    return lists[k][std::max<size_t>(lists[k].size() / 4, 1) - 1];
  };
  Color airlight{lowerQuartile(0), lowerQuartile(1), lowerQuartile(2)};
  // The three quartiles may stem from different pixels, so their mix is scaled to the quartile of
  // the luminances. This changes its brightness but not its hue.
  const float scale = (lowerQuartile(3) + kTiny) / (Luminance(airlight) + kTiny);
  // A black picture, or one of a single primary, would otherwise be divided by 0.
  constexpr float kDimmest = 0x1p-16f;
  for (float& channel : airlight) channel = std::max(channel * scale, kDimmest);
  return airlight;
}

Color CalculateConstantAirlight(dng_host& host, const dng_image& source, FloatPlane& darkChannel) {
  constexpr double kMaxPixels = 1 << 20;
  // The square root turns a ratio of areas into one of sides: 2048 by 2048 pixels give 0.5, hence
  // 1024 by 1024. Smaller pictures are used as they are.
  const double scale = std::sqrt(kMaxPixels / static_cast<double>(source.Bounds().PixelCount()));
  if (scale >= 1) return CalculateAirlightFromPixels(source, darkChannel);

  const auto reduced = [scale](uint32_t side) { return std::max(RoundTo<uint32_t>(side * scale), 1u); };
  const dng_rect area = dng_rect::OfSize(reduced(source.Height()), reduced(source.Width()));
  const auto smallSource = MakeImage(host, area, 3, source.GetPixelType());
  FloatPlane smallDarkChannel(host, area);
  ResampleImage(host, source, *smallSource);
  // Reduced to the same area as the source, so that a place found in one is the same place in the
  // other.
  ResampleImage(host, darkChannel, smallDarkChannel);
  return CalculateAirlightFromPixels(*smallSource, smallDarkChannel);
}

/// Raises the transmission to what each pixel's luminance allows: below it, the scene would be darker than black.
void BoundByLuminance(dng_host& host, FloatPlane& transmission, FloatPlane& gray, float airlightLuminance) {
  const auto bound = [perAirlight = 1 / airlightLuminance](float& t, float luminance) {
    constexpr float kDark = 0x1p-8f;
    const float y = luminance + kTiny;
    // The scene is airlight + (seen - airlight) / t, which reaches 0 at t = 1 - seen / airlight.
    // The small offset keeps it just above that: luminance 0.4 under an airlight of 0.8 gives
    // about 0.5005 instead of 0.5.
    const float least = 1 - (y - kDark / 10) * perAirlight;
    // Put into the same formula, this bound leaves the scene a luminance of y * kDark, which fades
    // to 0 along with y.
    const float leastWhenDark = (1 - y * perAirlight) / std::max(1 - y * perAirlight * kDark, kTiny);
    // The cap at 1 matters for the darkest pixels, where y is below kDark / 10 and `least` exceeds
    // 1.
    t = std::max(y < kDark ? leastWhenDark : least, std::min(std::max(t, least), 1.0f));
  };
  ParallelForRows(host, gray.Bounds(), [&](const dng_rect& band, uint32_t) {
    ForEachPixel(SizeOf(band), bound, transmission.Samples(band), gray.Samples(band));
  });
}

}  // namespace

zv_haze_model ComputeDehazeModel(dng_host& host, const dng_image& source) {
  Require(source.Planes() == 3, "Unexpected plane count for srcImage");
  const dng_rect bounds = source.Bounds();
  // Lengths are given for a picture of 768 by 768 pixels.
  const double scale = std::hypot(bounds.W(), bounds.H()) / std::hypot(768, 768);
  // The scale is the ratio of the diagonals. At 1536 by 1536 it is 2, so the radii are 18 / 2 = 9,
  // 150 and 10. Rounding comes before the division, and no radius falls below 1.
  const auto radiusOf = [scale](double length, uint32_t divisor = 1) {
    return std::max(RoundTo<uint32_t>(length * scale) / divisor, 1u);
  };
  const uint32_t patchRadius = radiusOf(9, 2), coarseRadius = radiusOf(75), fineRadius = radiusOf(5);

  const auto plane = std::make_shared<FloatPlane>(host, bounds);
  MakeDarkChannel(host, source, patchRadius, {1, 1, 1}, *plane);
  const Color airlight = CalculateConstantAirlight(host, source, *plane);

  MakeDarkChannel(host, source, patchRadius, airlight, *plane);
  ParallelForRows(host, bounds, [&](const dng_rect& band, uint32_t) {
    // If the scene itself has a dark channel of 0, what remains is the airlight's share, 1 - t. So
    // 0.3 becomes 0.7, while 0.95 is held at 0.2.
    MapSamples(plane->Samples(band), SizeOf(band), [](float dark) { return Clamp(1 - dark, kMinTransmission, 1); });
  });

  FloatPlane gray(host, bounds);
  MakeGrayImage(host, source, gray);
  // The minimum filter spreads dark values across edges in blocks; the wide window evens these out
  // and takes the edges back from the gray image.
  ApplyGuidedFilter(host, gray.Samples(), plane->Samples(), SizeOf(bounds), {coarseRadius, 0.01, kMinTransmission, 1});
  // Very narrow pictures stop at the coarse result: at 4000 by 4 pixels the fine radius is 18,
  // wider than the short side. Otherwise the fine pass smooths what the per-pixel bound has
  // changed, so the bound holds only roughly afterwards.
  if (fineRadius < std::min(bounds.W(), bounds.H())) {
    BoundByLuminance(host, *plane, gray, Luminance(airlight));
    ApplyGuidedFilter(host, gray.Samples(), plane->Samples(), SizeOf(bounds),
                      {fineRadius, 0.0001, kMinTransmission, 1});
  }
  return {airlight, plane};
}
