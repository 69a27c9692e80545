/*
 * Plain C++ loops that fill, copy, convert, tile and shift three-dimensional areas of samples,
 * gathered in the table gAreaKernels. Counts and steps are ordered row, column, plane, and steps
 * are in samples, not bytes. Conversions pass a small function for one sample to MapArea, which
 * picks the loop that suits the layout: along the columns where these are adjacent, otherwise
 * along the planes of each pixel. Fills and shifts go through ForEachRun directly, while TileArea
 * has loops of its own.
 */
#include "foundation/image/area_kernels.h"

#include <algorithm>
#include <cstring>

#include "foundation/core/scalar.h"
#include "foundation/image/pixel_type.h"

namespace {

/// Calls `run(offsets...)` with the start of every innermost run, as a sample offset into each of the areas.
template <typename Run, typename... Samples>
void ForEachRun(const AreaCounts& counts, Run run, const SampleArea<Samples>&... areas) {
  // Walks the two outer dimensions only; counts[2] is left to `run`, which must cover the planes
  // itself.
  for (ptrdiff_t i = 0; i < static_cast<ptrdiff_t>(counts[0]); ++i)
    for (ptrdiff_t j = 0; j < static_cast<ptrdiff_t>(counts[1]); ++j)
      run((areas.fData + i * areas.fSteps[0] + j * areas.fSteps[1])...);
}

/// An innermost loop over the few planes of a pixel is unrolled, so that the loop over pixels carries the speed.
template <ptrdiff_t kPlanes, typename Src, typename Dst, typename Map>
void MapPixels(SampleArea<const Src> src, SampleArea<Dst> dst, const AreaCounts& counts, Map map) {
  // The __restrict pointers promise that the samples written are not also read through the source,
  // so the two areas must not overlap.
  const auto run = [&](const Src* __restrict from, Dst* __restrict to) {
    for (ptrdiff_t plane = 0; plane < kPlanes; ++plane) to[plane * dst.fSteps[2]] = map(from[plane * src.fSteps[2]]);
  };
  ForEachRun(counts, run, src, dst);
}

/// Rows of planes, as tiles and pipe buffers hold them: each plane's part of a row is a loop of its own.
template <typename Src, typename Dst, typename Map>
void MapPlaneRows(SampleArea<const Src> src, SampleArea<Dst> dst, const AreaCounts& counts, Map map) {
  const auto width = static_cast<ptrdiff_t>(counts[1]);
  for (ptrdiff_t row = 0; row < static_cast<ptrdiff_t>(counts[0]); ++row) {
    for (ptrdiff_t plane = 0; plane < static_cast<ptrdiff_t>(counts[2]); ++plane) {
      const Src* __restrict from = src.fData + row * src.fSteps[0] + plane * src.fSteps[2];
      Dst* __restrict to = dst.fData + row * dst.fSteps[0] + plane * dst.fSteps[2];
      // Indexes columns without a step, so both areas must have a column step of 1, which MapArea
      // checks before it calls this.
      for (ptrdiff_t col = 0; col < width; ++col) to[col] = map(from[col]);
    }
  }
}

template <typename Src, typename Dst, typename Map>
void MapArea(SampleArea<const Src> src, SampleArea<Dst> dst, const AreaCounts& counts, Map map) {
  // Tested first, so that planar rows get the long loop over columns even when they have 3 or 4
  // planes.
  if (src.fSteps[1] == 1 && dst.fSteps[1] == 1) return MapPlaneRows(src, dst, counts, map);
  const auto count = static_cast<ptrdiff_t>(counts[2]);
  const ptrdiff_t srcStep = src.fSteps[2];
  const ptrdiff_t dstStep = dst.fSteps[2];
  // MapPixels takes its plane count from the template argument and does not look at counts[2], so
  // the two must agree here.
  if (count == 3) return MapPixels<3>(src, dst, counts, map);
  if (count == 4) return MapPixels<4>(src, dst, counts, map);

  const auto adjacent = [=](const Src* __restrict from, Dst* __restrict to) {
    for (ptrdiff_t i = 0; i < count; ++i) to[i] = map(from[i]);
  };
  const auto strided = [=](const Src* __restrict from, Dst* __restrict to) {
    for (ptrdiff_t i = 0; i < count; ++i) to[i * dstStep] = map(from[i * srcStep]);
  };
  // With both steps known to be 1, the loop has no multiplied index and is easier for a compiler
  // to vectorize.
  if (srcStep == 1 && dstStep == 1) {
    ForEachRun(counts, adjacent, src, dst);
  } else {
    ForEachRun(counts, strided, src, dst);
  }
}

template <typename Sample>
void FillArea(SampleArea<Sample> dst, const AreaCounts& counts, Sample value) {
  const auto count = static_cast<ptrdiff_t>(counts[2]);
  const ptrdiff_t step = dst.fSteps[2];
  const auto run = [=](Sample* to) {
    if (step == 1) {
      std::fill_n(to, count, value);
    } else {
      for (ptrdiff_t i = 0; i < count; ++i) to[i * step] = value;
    }
  };
  ForEachRun(counts, run, dst);
}

// The flip is an exclusive or, which is its own inverse, so one kernel converts in both
// directions; the default of 0 leaves the value as it is.
template <typename Src, typename Dst, Dst kFlip = 0>
void ConvertArea(SampleArea<const Src> src, SampleArea<Dst> dst, const AreaCounts& counts) {
  MapArea(src, dst, counts, [](Src value) { return static_cast<Dst>(value ^ kFlip); });
}

// Undoes the flip before it scales, so the float follows the unsigned order of the samples. With a
// range of 255, sample 51 becomes about 0.2. The range must not be 0, as the scale is its
// reciprocal.
template <typename Src, Src kFlip = 0>
void NormalizeArea(SampleArea<const Src> src, SampleArea<float> dst, const AreaCounts& counts, uint32_t range) {
  const float scale = 1.0f / static_cast<float>(range);
  MapArea(src, dst, counts, [scale](Src value) { return static_cast<float>(value ^ kFlip) * scale; });
}

template <typename Dst, Dst kFlip = 0>
void QuantizeArea(SampleArea<const float> src, SampleArea<Dst> dst, const AreaCounts& counts, uint32_t range) {
  const auto scale = static_cast<float>(range);
  MapArea(src, dst, counts, [scale](float value) {
    // Clamping comes first, because converting a float that the integer cannot hold is undefined.
    // Adding 0.5 before the truncation rounds to nearest: 0.5 at a range of 255 gives 127.5, then
    // 128. The flip works on the finished integer.
    return static_cast<Dst>(static_cast<int32_t>(Clamp01(value) * scale + 0.5f) ^ kFlip);
  });
}

/// A float cannot hold the 32-bit range, so this one computes in double.
void QuantizeArea32(SampleArea<const float> src, SampleArea<uint32_t> dst, const AreaCounts& counts, uint32_t range) {
  // The range 4294967295 would round up to 4294967296 as a float, one more than a uint32_t holds.
  // In double, an input of 1 gives 4294967295.5, which truncates to the right maximum.
  const auto scale = static_cast<double>(range);
  MapArea(src, dst, counts, [scale](float value) { return static_cast<uint32_t>(Clamp01(value) * scale + 0.5); });
}

// Repeats a pattern of repeat.v rows and repeat.h columns over the area, starting at `phase`
// within it. The pattern is laid out with the steps of the destination. phase.v is wrapped below
// but phase.h is not, so phase.h must be from 0 to repeat.h - 1.
template <typename Sample>
void TileArea(const Sample* pattern, SampleArea<Sample> dst, const AreaCounts& counts, dng_point repeat,
              dng_point phase) {
  const auto [rowStep, colStep, planeStep] = dst.fSteps;
  for (ptrdiff_t row = 0; row < static_cast<ptrdiff_t>(counts[0]); ++row) {
    for (ptrdiff_t plane = 0; plane < static_cast<ptrdiff_t>(counts[2]); ++plane) {
      const Sample* from = pattern + ((phase.v + row) % repeat.v) * rowStep + plane * planeStep;
      Sample* to = dst.fData + row * rowStep + plane * planeStep;
      const auto cols = static_cast<ptrdiff_t>(counts[1]);
      // A pattern one column wide gives each row of a plane a single value.
      if (colStep == 1 && repeat.h == 1) {
        std::fill_n(to, cols, *from);
        continue;
      }
      // Only the first stretch starts inside the pattern. With repeat.h 5, phase.h 3 and 12
      // columns, it copies 2, 5 and 5 samples; the minimum cuts the last stretch where the row
      // ends sooner.
      if (colStep == 1) {
        // Whole stretches of the pattern's row at once.
        for (ptrdiff_t col = 0, patternCol = phase.h; col < cols; col += repeat.h - patternCol, patternCol = 0)
          std::copy_n(from + patternCol, std::min<ptrdiff_t>(repeat.h - patternCol, cols - col), to + col);
        continue;
      }
      ptrdiff_t patternCol = phase.h;
      for (ptrdiff_t col = 0; col < cols; ++col) {
        to[col * colStep] = from[patternCol * colStep];
        // Wraps by comparison, which spares a division for each pixel.
        if (++patternCol == repeat.h) patternCol = 0;
      }
    }
  }
}

// Works in place. The sample is widened to int before the shift, so a shift of 16 to 31 gives 0,
// and 32 or more is undefined. A shift of 4 takes 65535 to 4095.
void ShiftDown16(SampleArea<uint16_t> area, const AreaCounts& counts, uint32_t shift) {
  const auto count = static_cast<ptrdiff_t>(counts[2]);
  const ptrdiff_t step = area.fSteps[2];
  const auto run = [=](uint16_t* samples) {
    for (ptrdiff_t i = 0; i < count; ++i) samples[i * step] = static_cast<uint16_t>(samples[i * step] >> shift);
  };
  ForEachRun(counts, run, area);
}

}  // namespace

// Initialized at compile time, so code that runs during static initialization can already call
// through it. It is not const, so entries can be replaced. MoveBytes is a memcpy, and its two
// regions must not overlap. The CopyPlanes entries are conversions from a type to itself with no
// flip, which also lets them copy between different layouts.
constinit AreaKernels gAreaKernels = {
    .ClearBytes = [](void* dst, size_t byteCount) { std::memset(dst, 0, byteCount); },
    .MoveBytes = [](const void* src, void* dst, size_t byteCount) { std::memcpy(dst, src, byteCount); },
    .FillArea8 = FillArea<uint8_t>,
    .FillArea16 = FillArea<uint16_t>,
    .FillArea32 = FillArea<uint32_t>,
    .CopyPlanes8 = ConvertArea<uint8_t, uint8_t>,
    .CopyPlanes16 = ConvertArea<uint16_t, uint16_t>,
    .CopyPlanes32 = ConvertArea<uint32_t, uint32_t>,
    .Widen8To16 = ConvertArea<uint8_t, uint16_t>,
    .Widen8ToSigned16 = ConvertArea<uint8_t, uint16_t, kSignBit16>,
    .Widen8To32 = ConvertArea<uint8_t, uint32_t>,
    .FlipSign16 = ConvertArea<uint16_t, uint16_t, kSignBit16>,
    .Widen16To32 = ConvertArea<uint16_t, uint32_t>,
    .Normalize8ToFloat = NormalizeArea<uint8_t>,
    .Normalize16ToFloat = NormalizeArea<uint16_t>,
    .NormalizeSigned16ToFloat = NormalizeArea<uint16_t, kSignBit16>,
    .Normalize32ToFloat = NormalizeArea<uint32_t>,
    .QuantizeFloatTo8 = QuantizeArea<uint8_t>,
    .QuantizeFloatTo16 = QuantizeArea<uint16_t>,
    .QuantizeFloatToSigned16 = QuantizeArea<uint16_t, kSignBit16>,
    .QuantizeFloatTo32 = QuantizeArea32,
    .TileArea8 = TileArea<uint8_t>,
    .TileArea16 = TileArea<uint16_t>,
    .TileArea32 = TileArea<uint32_t>,
    .ShiftDown16 = ShiftDown16,
};
