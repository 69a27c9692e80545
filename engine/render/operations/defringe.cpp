/*
 * Fills marked pixels with the colour of a near unmarked one, by passing colours from neighbour to
 * neighbour. MakeDefringeMap turns alpha into a map of distances, 0 at solid pixels and 65535 at
 * those to fill. Defringe then runs DefringePass along the rows and again along the columns. Both
 * passes update the same map, so the second continues from the distances of the first, and a map
 * serves for one call only because it no longer holds the marks afterwards.
 */
#include "render/operations/defringe.h"

#include <algorithm>

#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/simple_image.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

namespace {

// The aim for one band, in pixels: rows 4000 wide are taken 262144 / 4000 = 65 at a time, and a
// line longer than the whole budget still makes a band of one.
constexpr uint32_t kBandPixels = 512 * 512;

class zv_stage_ThresholdInvert final : public zv_pipe_stage {
 public:
  explicit zv_stage_ThresholdInvert(float threshold)
      : zv_pipe_stage({.fPlanes = 1, .fSupports16 = Samples16::kUnsigned, .fSupports32 = true}),
        fThreshold(threshold) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // A sample equal to the level counts as transparent, so a threshold of 0 marks exactly the
    // samples that are 0.
    MapSamples(buffer.Unsigned(area)[0], SizeOf(area),
               [level = RoundTo<uint16_t>(fThreshold)](uint16_t x) { return x > level ? 0 : UINT16_MAX; });
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    MapSamples(buffer.Samples(area)[0], SizeOf(area),
               [level = fThreshold](float x) { return x > level ? 0.0f : 1.0f; });
  }

 private:
  float fThreshold;
};

enum class Direction { kAcross, kDown };

/// Carries colours both ways along the rows or the columns of two planar buffers over the same area.
template <typename Sample>
void Spread(dng_pixel_buffer& pixels, dng_pixel_buffer& map, Direction direction) {
  auto* const samples = static_cast<Sample*>(pixels.fData);
  auto* const distances = static_cast<uint16_t*>(map.fData);
  const auto offer = [=, planes = ptrdiff_t{pixels.fPlanes}, planeStep = pixels.fPlaneStep](ptrdiff_t from,
                                                                                            ptrdiff_t to) {
    // The sum is taken as an int, so an unreached 65535 offers 65536 and is refused rather than
    // wrapping to 0. Refusing equal distances keeps the colour that came first.
    if (distances[from] + 1 >= distances[to]) return;
    distances[to] = distances[from] + 1;
    for (ptrdiff_t plane = 0; plane < planes; ++plane)
      samples[to + plane * planeStep] = samples[from + plane * planeStep];
  };
  const auto sweep = [&](ptrdiff_t begin, ptrdiff_t end, ptrdiff_t step) {
    // Two sweeps reach the nearer side: distances 0, 65535, 65535, 65535, 0 become 0, 1, 2, 3, 0
    // going forward and 0, 1, 2, 1, 0 coming back.
    for (ptrdiff_t at = begin + step; at < end; ++at) offer(at - step, at);
    for (ptrdiff_t at = end - step - 1; at >= begin; --at) offer(at + step, at);
  };

  // The map's steps also index the pixels, which works because both buffers are allocated for the
  // same band. Going down, a step of one row lets a single sweep serve all columns side by side.
  const ptrdiff_t width = map.fRowStep;
  const ptrdiff_t count = map.fPlaneStep;
  if (direction == Direction::kDown) return sweep(0, count, width);
  for (ptrdiff_t start = 0; start < count; start += width) sweep(start, start + width, 1);
}

/// Works on bands of whole rows or whole columns, so that no band needs anything of another.
void DefringePass(dng_host& host, const dng_image& src, dng_image& dst, dng_image& map, Direction direction) {
  const dng_rect& bounds = map.Bounds();
  const auto lines = [](uint32_t length) { return static_cast<int32_t>(std::max(kBandPixels / length, 1u)); };
  const dng_point bandSize = direction == Direction::kAcross ? dng_point(lines(bounds.W()), bounds.Size().h)
                                                             : dng_point(bounds.Size().v, lines(bounds.H()));
  ParallelForTiles(host, bounds, dng_rect(bandSize) + bounds.TL(), [&](const dng_rect& band, uint32_t) {
    dng_pixel_buffer pixels;
    dng_pixel_buffer distances;
    const auto pixelMemory = AllocatePixelBuffer(pixels, host.Allocator(), dst, band);
    const auto distanceMemory = AllocatePixelBuffer(distances, host.Allocator(), map, band);
    src.Get(pixels);
    map.Get(distances);
    // Samples are only copied, never computed with, so their size is enough to choose the type,
    // and floats travel as 32-bit integers.
    switch (pixels.PixelSize()) {
      case 1: Spread<uint8_t>(pixels, distances, direction); break;
      case 2: Spread<uint16_t>(pixels, distances, direction); break;
      default: Spread<uint32_t>(pixels, distances, direction); break;
    }
    dst.Put(pixels);
    map.Put(distances);
  });
}

}  // namespace

std::unique_ptr<dng_image> MakeDefringeMap(dng_host& host, const dng_image& alpha, float threshold) {
  auto map = host.Make_dng_image(alpha.Bounds(), 1, PixelType::kUint16);
  zv_pipe pipe("MakeDefringeMap");
  AppendStage_GetImage(pipe, alpha, 1);
  pipe.Append<zv_stage_ThresholdInvert>(threshold);
  // Dither would disturb the exact 0 and 65535 that Spread relies on.
  AppendStage_PutImage(pipe, *map, Dither::kOff);
  pipe.PrepareAndRun(host, alpha.Bounds(), PipeBufferType(alpha));
  return map;
}

void Defringe(dng_host& host, const dng_image& src, dng_image& dst, dng_image& map) {
  Require(map.GetPixelType() == PixelType::kUint16 && src.Bounds().Contains(map.Bounds()), "Unsuitable defringe map");
  DefringePass(host, src, dst, map, Direction::kAcross);
  // Reads dst, which holds the colours carried along the rows. With a lone solid pixel at row 0,
  // column 0, the pixel at row 2, column 3 is reached through row 0, at distance 3 + 2 = 5.
  DefringePass(host, dst, dst, map, Direction::kDown);
}

void DefringeImage(dng_host& host, const dng_image& src, dng_image& dst, const dng_image& alpha) {
  Defringe(host, src, dst, *MakeDefringeMap(host, alpha, 0));
}
