/*
 * Builds grids of 16-bit colours and replaces each colour by what a transform makes of it.
 */
#include "color/transforms/sampling.h"

#include "color/core/result.h"
#include "color/transforms/transform.h"

std::vector<uint16_t> UniformNodes(uint32_t points) {
  std::vector<uint16_t> nodes;
  nodes.reserve(points);
  for (uint32_t node = 0; node < points; ++node) nodes.push_back(UniformNode(node, points));
  return nodes;
}

HuxColors16 GridColors(std::span<const std::vector<uint16_t>> axes) {
  HuxColors16 colors(1);
  // Each axis multiplies the colours so far by its values, and the last axis varies fastest: axes
  // of 2 and 3 values give 6 colours, the first three sharing the first value. No axes give one
  // colour, and an empty axis gives none.
  for (size_t axis = 0; axis < axes.size(); ++axis) {
    HuxColors16 finer;
    finer.reserve(colors.size() * axes[axis].size());
    for (const HuxColor16& color : colors) {
      for (const uint16_t value : axes[axis]) finer.emplace_back(color)[axis] = value;
    }
    colors = std::move(finer);
  }
  return colors;
}

HuxColors16 SampleTransform(HuxTransform& transform, HuxColors16 colors) {
  const HuxLayoutInfo& src = InfoOfLayout(LayoutOfSpace(transform.SrcSpace(), HuxDepth::k16));
  const HuxLayoutInfo& dst = InfoOfLayout(LayoutOfSpace(transform.DstSpace(), HuxDepth::k16));
  HuxRequire(src.fChannels <= 4 && dst.fChannels <= 4, HuxResult::kUnsupportedLayout);
  std::vector<uint16_t> inputs(colors.size() * src.fSlots), results(colors.size() * dst.fSlots);
  for (size_t i = 0; i < colors.size(); ++i)
    std::copy_n(colors[i].begin(), src.fChannels, &inputs[i * src.fSlots + src.fPadding]);

  // Stays in scope past Apply, so the use covers the whole conversion.
  const HuxUse use(transform);
  transform.Apply(HuxBufferDesc::Packed(src.fLayout, inputs.data()), HuxBufferDesc::Packed(dst.fLayout, results.data()),
                  1, colors.size(), {});
  for (size_t i = 0; i < colors.size(); ++i) {
    // Clears channels that the destination lacks: after a conversion from four channels to three,
    // the fourth is 0 and not the old input.
    colors[i] = {};
    std::copy_n(&results[i * dst.fSlots + dst.fPadding], dst.fChannels, colors[i].begin());
  }
  return colors;
}
