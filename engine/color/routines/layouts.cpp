/*
 * Keeps one table that describes the packed layouts, and answers from it what a pixel's size,
 * alignment and base are. The table is built and sorted at the first lookup and only read
 * afterwards, so a reference to an entry stays valid. `LayoutOfSpace` goes the other way, from a
 * colour space and a depth to a layout, without consulting the table.
 */
#include "color/routines/layouts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "color/core/result.h"

namespace {

using enum HuxLayout;
using enum HuxDepth;

// A base of kPlanar stands for the layout itself. The table has no entry for kPlanar, so it cannot
// be meant as a real base.
constexpr HuxLayoutInfo Tight(HuxLayout layout, HuxDepth depth, uint8_t channels, HuxLayout base = kPlanar) {
  return {layout, depth, channels, 0, channels, base == kPlanar ? layout : base};
}

constexpr HuxLayoutInfo Padded(HuxLayout layout, HuxDepth depth, HuxLayout base = kPlanar) {
  return {layout, depth, 3, 1, 4, base == kPlanar ? layout : base};
}

// No padding is counted, so the spare fourth sample of a three-channel record comes last. One
// channel takes 4 bytes, more take 8.
constexpr HuxLayoutInfo Record(HuxLayout layout, uint8_t channels, HuxLayout base) {
  return {layout, k16, channels, 0, static_cast<uint8_t>(channels == 1 ? 2 : 4), base};
}

std::vector<HuxLayoutInfo> MakeLayouts() {
  std::vector<HuxLayoutInfo> layouts = {
      Tight(kNull, k8, 0),
      Tight(kGray8, k8, 1),
      Tight(kGray8Inverted, k8, 1, kGray8),
      Tight(kGray16, k16, 1),
      Tight(kGrayFloat, kFloat, 1),
      Padded(kRGB8, k8),
      Padded(kRGB16, k16),
      Padded(kRGBFull16, k16, kRGB16),
      Padded(kRGBFloat, kFloat),
      Padded(kLab8, k8),
      Padded(kLab16, k16),
      Padded(kXYZ16, k16),
      Padded(kXYZFloat, kFloat),
      Padded(kThree8, k8),
      Padded(kThree16, k16),
      Tight(kRGB8Tight, k8, 3, kRGB8),
      Tight(kLab8Tight, k8, 3, kLab8),
      Tight(kThree8Tight, k8, 3, kThree8),
      Tight(kCMYK8, k8, 4),
      Tight(kInk8, k8, 4, kCMYK8),
      Tight(kCMYK16, k16, 4),
      Tight(kFour8, k8, 4),
      Tight(kFour16, k16, 4),
      Record(kGrayRecord, 1, kGray16),
      Record(kRGBRecord, 3, kRGB16),
      Record(kInkRecord, 4, kCMYK16),
      Record(kLabRecord, 3, kLab16),
      Record(kLegacyLabRecord, 3, kLab16),
      Record(kXYZRecord, 3, kXYZ16),
      Record(kThreeRecord, 3, kThree16),
      Record(kFourRecord, 4, kFour16),
  };
  for (uint8_t channels = 2; channels <= kHuxMaxChannels; ++channels) {
    const HuxLayout bytes = ChannelSetLayout(channels, k8);
    layouts.push_back(Tight(bytes, k8, channels, channels == 3 ? kThree8 : bytes));
    layouts.push_back(Tight(ChannelSetLayout(channels, k16), k16, channels));
    // The slots are rounded up to a power of two: 5 channels take 8 bytes, 9 take 16.
    if (channels > 4) layouts.push_back({RecordLayout(channels), k8, channels, 0, std::bit_ceil(channels), bytes});
  }
  // `InfoOfLayout` searches by halves and needs this order.
  std::ranges::sort(layouts, {}, &HuxLayoutInfo::fLayout);
  return layouts;
}

/// By depth: 8-bit, 16-bit, float.
std::array<HuxLayout, 3> LayoutsOfSpace(HuxSpace space) {
  // Entries left out are value-initialised to 0, which is kPlanar: Lab has no float layout.
  switch (space) {
    case HuxSpace::kNone: return {kNull, kNull, kNull};
    case HuxSpace::kGray: return {kGray8, kGray16, kGrayFloat};
    case HuxSpace::kRGB: return {kRGB8, kRGB16, kRGBFloat};
    case HuxSpace::kLab: return {kLab8, kLab16};
    case HuxSpace::kXYZ: return {kXYZ16, kXYZ16, kXYZFloat};
    case HuxSpace::kCMYK: return {kCMYK8, kCMYK16};
    default: break;
  }
  switch (const uint32_t channels = ChannelsOfSpace(space)) {
    case 0: return {};
    case 3: return {kThree8, kThree16};
    case 4: return {kFour8, kFour16};
    default: return {ChannelSetLayout(channels, k8), ChannelSetLayout(channels, k16)};
  }
}

}  // namespace

const HuxLayoutInfo& InfoOfLayout(HuxLayout layout) {
  // Made once even when threads race to get here, and never destroyed, so lookups still work
  // during exit.
  static const auto& kLayouts = *new auto(MakeLayouts());
  const auto info = std::ranges::lower_bound(kLayouts, layout, {}, &HuxLayoutInfo::fLayout);
  HuxRequire(info != kLayouts.end() && info->fLayout == layout, HuxResult::kUnsupportedLayout);
  return *info;
}

bool IsAlignedForLayout(const void* pixels, HuxLayout layout) {
  // Only the sample size counts: kRGB16 needs an even address, although its pixel is 8 bytes.
  return reinterpret_cast<uintptr_t>(pixels) % static_cast<uint32_t>(InfoOfLayout(layout).fDepth) == 0;
}

HuxLayout LayoutOfSpace(HuxSpace space, HuxDepth depth) {
  // Depths of 1, 2 and 4 bytes halve to the indices 0, 1 and 2.
  return LayoutsOfSpace(space)[static_cast<size_t>(depth) / 2];
}
