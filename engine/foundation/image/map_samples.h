/*
 * Applies a function to each sample of an area by describing both buffers as three nested loops,
 * letting OptimizeOrder rearrange them together, and running the result. `Sample` must be the type
 * that both buffers hold.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/image/loop_order.h"
#include "foundation/image/pixel_buffer.h"

/// Stores `map(sample)` for every sample of an area, in whichever order suits the memory. The buffers may be the same.
template <typename Sample, typename Map>
void MapSamples(const dng_pixel_buffer& src, dng_pixel_buffer& dst, const dng_rect& area, uint32_t plane,
                uint32_t planes, Map map) {
  // OptimizeOrder accepts no count of 0.
  if (area.IsEmpty() || planes == 0) return;
  SampleArea<const Sample> from{src.Pixel<Sample>(area.t, area.l, plane), {src.fRowStep, src.fColStep, src.fPlaneStep}};
  SampleArea<Sample> to{dst.Pixel<Sample>(area.t, area.l, plane), {dst.fRowStep, dst.fColStep, dst.fPlaneStep}};
  AreaCounts counts = {area.H(), area.W(), planes};
  OptimizeOrder(from, to, counts);

  const ptrdiff_t outer = counts[0], middle = counts[1], inner = counts[2];
  const ptrdiff_t inStep = from.fSteps[2], outStep = to.fSteps[2];
  for (ptrdiff_t i = 0; i < outer; ++i) {
    for (ptrdiff_t j = 0; j < middle; ++j) {
      const Sample* in = from.fData + i * from.fSteps[0] + j * from.fSteps[1];
      Sample* out = to.fData + i * to.fSteps[0] + j * to.fSteps[1];
      // Adjacent samples get a loop of their own, with constant steps of 1, which a compiler can
      // vectorize more easily.
      if (inStep == 1 && outStep == 1) {
        for (ptrdiff_t k = 0; k < inner; ++k) out[k] = map(in[k]);
      } else {
        for (ptrdiff_t k = 0; k < inner; ++k) out[k * outStep] = map(in[k * inStep]);
      }
    }
  }
}
