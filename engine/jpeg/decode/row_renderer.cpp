/*
 * Renders one MCU row at a time: it inverse-transforms the block rows it needs, interpolates each
 * component to full height and then full width, and passes the finished lines to the colour
 * conversion. Each component has its own buffers, sized once in the constructor, with two strips
 * that keep the latest even and odd block rows. Lines travel between the steps as pointers into
 * these buffers, so each is used before the next output line overwrites it.
 */
#include "jpeg/decode/row_renderer.h"

#include <algorithm>

#include "jpeg/common/vector.h"

namespace ZQJPEG::Impl {
namespace {

// Blend divides by this with a shift of 4, so the two belong together.
constexpr int32_t kWeightScale = 16;

/// The two samples of a subsampled component around an output sample, and the weight of the second in sixteenths.
struct Taps {
  uint32_t first;
  uint32_t second;
  int16_t weight;
};

/// Samples stand in the middle of the pixels they cover. Only the samples `lowest` to `highest` can be used.
Taps TapsFor(uint32_t index, uint32_t factor, uint32_t maxFactor, uint32_t lowest, uint32_t highest) {
  // The position in sixteenths of a subsampled sample, counted from the middle of sample 0. With
  // factor 1 of 2, index 1 gives 3 * 16 / 4 - 8 = 4.
  const auto centre = int32_t((2 * index + 1) * factor * kWeightScale / (2 * maxFactor)) - kWeightScale / 2;
  const auto place = uint32_t(std::clamp(centre, int32_t(lowest) * kWeightScale, int32_t(highest) * kWeightScale));
  // Beyond a ratio of 2 the transition stays two pixels wide, or colour would bleed visibly across edges.
  const auto steepness = int32_t(std::max(maxFactor, 2 * factor));
  // For a ratio of 2 this leaves the weight at place % 16. For a ratio of 4 it doubles the slope:
  // pixels 2 to 5 get weights 0, 4, 12 and 16, so only two of them are mixed.
  const int32_t offCentre = (int32_t(place % kWeightScale) - kWeightScale / 2) * steepness / int32_t(2 * factor);
  const auto weight = int16_t(std::clamp(kWeightScale / 2 + offCentre, 0, kWeightScale));
  // At the highest sample both taps are the same one, so nothing beyond it is read.
  return {place / kWeightScale, std::min(place / kWeightScale + 1, highest), weight};
}

int16_t Blend(int16_t first, int16_t second, int16_t weight) {
  // Samples of up to 1024 times 16 still fit in 16 bits. Blending 100 and 200 with weight 4 gives
  // 2008 >> 4 = 125.
  return int16_t(int16_t(first * (kWeightScale - weight) + second * weight + kWeightScale / 2) >> 4);
}

void BlendLines(const int16_t* first, const int16_t* second, int16_t weight, uint32_t count, int16_t* __restrict out) {
  for (uint32_t i = 0; i < count; ++i) out[i] = Blend(first[i], second[i], weight);
}

// Gives the weights of TapsFor for a ratio of 2 without computing taps for each pixel. The
// outermost samples have no neighbour and are copied. It needs at least one sample and writes
// twice `count`.
void DoubleLine(const int16_t* samples, uint32_t count, int16_t* __restrict out) {
  constexpr int16_t kQuarter = kWeightScale / 4;
  out[0] = samples[0];
  for (size_t i = 0; i + 1 < count; ++i) {
    out[2 * i + 1] = Blend(samples[i], samples[i + 1], kQuarter);
    out[2 * i + 2] = Blend(samples[i + 1], samples[i], kQuarter);
  }
  out[2 * count - 1] = samples[count - 1];
}

}  // namespace

// The plan is kept by reference and must outlive the renderer.
RowRenderer::RowRenderer(const RenderPlan& plan) : fPlan(plan) {
  for (uint32_t c = 0; c < plan.frame.componentCount; ++c) {
    const Component& component = plan.frame.components[c];
    Plane& plane = fPlanes[c];
    plane.width = plan.Scaled(component.width);
    plane.height = plan.Scaled(component.height);
    // Counts whole blocks, since the transform writes full blocks even where they reach past
    // `width`.
    plane.rowStep = component.BlockColumns() * plan.blockSide;
    for (Strip& strip : plane.strips) strip.samples.resize(size_t{plane.rowStep} * plan.blockSide);
    plane.blended.resize(plane.width);
    plane.stretched.resize(size_t{plane.width} * plan.frame.maxH);
  }
}

void RowRenderer::InverseTransformBlocks(const BlockStore& store, uint32_t component, uint32_t blockRow) {
  Plane& plane = fPlanes[component];
  int16_t* samples = plane.strips[blockRow % 2].samples.data();
  const Block* blocks = store.Row(component, blockRow);
  const uint8_t* counts = store.Counts(component, blockRow);
  const DecoderQuantTable& table = fPlan.tables[component];
  const uint32_t blockCount = fPlan.frame.components[component].BlockColumns();
  for (uint32_t x = 0; x < blockCount; ++x) {
    // At an eighth of the size a block is a single sample, so its mean replaces the transform.
    if (fPlan.blockSide == 1) {
      samples[x] = MeanSample(blocks[x], table);
    } else {
      fPlan.transform(samples + x * kBlockSide, blocks[x], plane.rowStep, table, counts[x]);
    }
  }
}

const int16_t* RowRenderer::SampleLine(const BlockStore& store, uint32_t component, uint32_t line) {
  Plane& plane = fPlanes[component];
  const uint32_t blockRow = line / fPlan.blockSide;
  Strip& strip = plane.strips[blockRow % 2];
  // A block row is transformed once and then reused, so later changes to its blocks in the store
  // go unnoticed while the strip holds it.
  if (strip.blockRow != blockRow) {
    InverseTransformBlocks(store, component, blockRow);
    strip.blockRow = blockRow;
  }
  return &strip.samples[size_t{line % fPlan.blockSide} * plane.rowStep];
}

const int16_t* RowRenderer::VerticallyUpsampled(const BlockStore& store, uint32_t component, uint32_t line,
                                                McuRange readable) {
  Plane& plane = fPlanes[component];
  const uint32_t v = fPlan.frame.components[component].v;
  const uint32_t linesPerMcu = v * fPlan.blockSide;
  const Taps taps = TapsFor(line, v, fPlan.frame.maxV, readable.first * linesPerMcu,
                            std::min(readable.end * linesPerMcu, plane.height) - 1);
  const int16_t* first = SampleLine(store, component, taps.first);
  // Components at full height always end here, as their taps have weight 0.
  if (taps.weight == 0) return first;
  // `first` stays valid: the next line is in the same block row or the neighbouring one, which
  // uses the other strip.
  const int16_t* second = SampleLine(store, component, taps.second);
  Widest<BlendLines>::Run(first, second, taps.weight, plane.width, plane.blended.data());
  return plane.blended.data();
}

const int16_t* RowRenderer::HorizontallyUpsampled(uint32_t component, const int16_t* samples) {
  Plane& plane = fPlanes[component];
  const uint32_t h = fPlan.frame.components[component].h;
  const uint32_t maxH = fPlan.frame.maxH;
  // A component at full width is passed on without a copy.
  if (h == maxH) return samples;
  if (2 * h == maxH) {
    Widest<DoubleLine>::Run(samples, plane.width, plane.stretched.data());
  } else {
    for (uint32_t x = 0; x < fPlan.Scaled(fPlan.frame.width); ++x) {
      const Taps taps = TapsFor(x, h, maxH, 0, plane.width - 1);
      plane.stretched[x] = Blend(samples[taps.first], samples[taps.second], taps.weight);
    }
  }
  return plane.stretched.data();
}

void RowRenderer::Render(const BlockStore& store, uint32_t mcuRow, McuRange readable,
                         const ZQJPEGImageContent& target) {
  const uint32_t firstLine = mcuRow * fPlan.McuHeight();
  // The last MCU row may be cut short: with 20 lines and MCUs of 16, row 1 writes 4.
  const uint32_t endLine = std::min(firstLine + fPlan.McuHeight(), fPlan.Scaled(fPlan.frame.height));
  for (uint32_t line = firstLine; line < endLine; ++line) {
    // Entries past the component count stay null, which ConvertLine accepts.
    SampleLines lines{};
    for (uint32_t c = 0; c < fPlan.frame.componentCount; ++c) {
      lines[c] = HorizontallyUpsampled(c, VerticallyUpsampled(store, c, line, readable));
    }
    fPlan.conversion.ConvertLine(lines, fPlan.Scaled(fPlan.frame.width), Advanced(target, line - firstLine));
  }
}

}  // namespace ZQJPEG::Impl
