/*
 * Converts RGB to RGB where samples may lie outside 0..1. One form samples the source into a grid
 * of floats whose nodes are spaced by knots; the other splits each row into runs and sends each
 * run to one of two transforms. The two builders at the end pick the form and what feeds it.
 */
#include <algorithm>

#include "color/optimized/forms.h"
#include "color/optimized/optimize.h"
#include "color/optimized/optimized_forms.h"
#include "color/optimized/sliced_grid.h"
#include "color/routines/routine_table.h"

namespace {

using Record = HuxOverRangeRecord;

// Knot k is the node at which the input is `kLowest` + k, and between knots the input rises
// linearly. Were two neighbouring knots 4 and 10, node 7 would lie half a unit above the lower
// one. The search stops two short of the end, so `above` can be read even for the last node.
float InputOfNode(uint32_t node) {
  const auto& knots = Record::kKnots;
  const auto position = static_cast<float>(node);
  const auto above = std::upper_bound(knots.begin(), knots.end() - 2, position), below = above - 1;
  return Record::kLowest + static_cast<float>(below - knots.begin()) + (position - *below) / (*above - *below);
}

class HuxOptimizedRGBtoRGBOverRange final : public HuxTransform {
 public:
  HuxOptimizedRGBtoRGBOverRange(HuxTransform& source, bool precise)
      : HuxTransform(source.Globals(), OptimizedTraits(source)),
        fRecord{{}, precise},
        fGrid(source.Globals(), Record::kPoints, kSliceNodes * sizeof(Record::Node)) {
    // `OptimizedTraits` gives 8-bit layouts, which could not carry values beyond 0..1.
    fSrcLayouts[0] = fDstLayouts[0] = HuxLayout::kRGBFloat;
    for (uint32_t red = 0; red < Record::kPoints; ++red) SampleSlice(source, red);
  }

 private:
  static constexpr uint32_t kSliceNodes = Record::kPoints * Record::kPoints;

  // Samples one red value at a time, so that only one slice is in memory. Blue varies fastest,
  // then green.
  void SampleSlice(HuxTransform& source, uint32_t red) {
    std::vector<HuxPixelFloat> pixels;
    pixels.reserve(kSliceNodes);
    for (uint32_t i = 0; i < kSliceNodes; ++i) {
      pixels.push_back({0, InputOfNode(red), InputOfNode(i / Record::kPoints), InputOfNode(i % Record::kPoints)});
    }
    const HuxBufferDesc buffer = HuxBufferDesc::Packed(HuxLayout::kRGBFloat, pixels.data());
    // Source and destination are the same buffer, so the results replace the inputs.
    source.Apply(buffer, buffer, 1, kSliceNodes, {});

    std::vector<Record::Node> nodes;
    nodes.reserve(pixels.size());
    // Sample 0 of a pixel is no colour and is dropped. The slice is then exactly the size that the
    // grid was given.
    for (const HuxPixelFloat& pixel : pixels) nodes.push_back({pixel[1], pixel[2], pixel[3]});
    fGrid.Write(red, {reinterpret_cast<const uint8_t*>(nodes.data()), nodes.size() * sizeof nodes[0]});
  }

  // The pointers in the record are valid only until `Purge` unmaps the slices.
  void Restore() override { fRecord.fSlices = fGrid.Load(); }
  void Purge() noexcept override { fGrid.Unload(); }

  void Convert(const void* src, void* dst, size_t count) const override {
    HuxRoutines().RowRGBtoRGBOverRange(src, dst, count, fRecord);
  }

  Record fRecord;
  HuxSlicedGrid fGrid;
};

/// Sends the pixels within 0..1 through an 8-bit form, and only the others through the full transform.
class HuxOptimizedSplit final : public HuxTransform {
 public:
  HuxOptimizedSplit(HuxTransformRef full, HuxTransformRef inRange, HuxLayout dstLayout)
      : HuxTransform(full->Globals(), OptimizedTraits(*full)),
        fFull(std::move(full)),
        fInRange(std::move(inRange)),
        fFullUse(*fFull),
        fInRangeUse(*fInRange) {
    fSrcLayouts[0] = HuxLayout::kRGBFloat;
    fDstLayouts[0] = dstLayout;
  }

 private:
  // Exactly 0 and 1 count as within.
  static bool IsOverRange(const HuxPixelFloat& pixel) {
    return std::any_of(pixel.begin() + 1, pixel.end(), [](float sample) { return sample < 0 || sample > 1; });
  }

  void Convert(const void* src, void* dst, size_t count) const override {
    const auto *run = static_cast<const HuxPixelFloat*>(src), *end = run + count;
    auto* results = static_cast<uint8_t*>(dst);
    const size_t resultBytes = HuxBytesPerPixel(fDstLayouts[0]);
    while (run != end) {
      const bool isOverRange = IsOverRange(*run);
      // `Apply` is given a 32-bit width, so a longer run is cut and goes on in the next round. A
      // run has at least one pixel, since the first matches itself.
      const auto* limit = run + std::min<size_t>(end - run, UINT32_MAX);
      const auto length = static_cast<uint32_t>(
          std::find_if(run, limit, [=](const auto& p) { return IsOverRange(p) != isOverRange; }) - run);
      const HuxTransform& transform = isOverRange ? *fFull : *fInRange;
      transform.Apply(HuxBufferDesc::Packed(HuxLayout::kRGBFloat, run), HuxBufferDesc::Packed(fDstLayouts[0], results),
                      1, length, {});
      run += length;
      results += length * resultBytes;
    }
  }

  HuxTransformRef fFull;
  HuxTransformRef fInRange;
  // Declared after the transforms, so that each use begins once its transform is held and ends
  // before it is released.
  HuxUse fFullUse;
  HuxUse fInRangeUse;
};

}  // namespace

HuxTransformRef MakeOverRangeForm(const HuxTransformRef& source, bool precise) {
  // Without an extractable record the full transform is itself sampled into the float grid.
  if (!source->ExtractRGBToRGBExtended()) return std::make_shared<HuxOptimizedRGBtoRGBOverRange>(*source, precise);
  return std::make_shared<HuxOptimizedSplit>(source, MakeTableForm(source, true), HuxLayout::kRGBFloat);
}

HuxTransformRef HuxMakeOverRangeConcat(const HuxTransformRef& first, const HuxTransformRef& second, bool precise) {
  // The 8-bit form is made from the optimised halves, not from the original ones.
  const HuxTransformRef full = ConcatTransforms(Optimize(first, precise), Optimize(second, precise));
  return std::make_shared<HuxOptimizedSplit>(full, MakeOptimized(full, precise), HuxLayout::kRGB8);
}
