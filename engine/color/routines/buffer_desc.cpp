/*
 * Finds pixels within a described buffer, checks that its memory is present and aligned, and names
 * the packed layout for a planar description. CheckPixelsPresent asks HuxLayoutOfDescription
 * first, so a channel count that does not fit the colour space is refused before it is used to
 * walk the planes.
 */
#include "color/routines/buffer_desc.h"

#include <algorithm>
#include <span>

#include "color/core/result.h"

HuxBufferDesc HuxBufferDesc::SubBuffer(uint32_t row, uint32_t col, uint32_t colsPerRow) const {
  // Rows have no gaps, so colsPerRow alone gives the step between them; size_t widens the product
  // before it is formed.
  if (!IsPlanar()) return Packed(fLayout, Pixels() + (size_t{row} * colsPerRow + col) * HuxBytesPerPixel(fLayout));

  HuxBufferDesc part = *this;
  for (HuxPlaneEntry& plane : part.fPlaneEntry) {
    // An absent plane stays null, so CheckPixelsPresent can still tell that it is missing.
    if (plane.fBase) plane.fBase = plane.Sample(row, col);
  }
  return part;
}

void HuxBufferDesc::CheckAlignment() const {
  if (!IsPlanar() || fSampleBytes < 2) return;
  // Nothing here has checked the channel count yet, so it is held to the size of the array.
  for (uint32_t plane = 0; plane < std::min(fChannelCount, kHuxMaxChannels); ++plane) {
    HuxRequire(reinterpret_cast<uintptr_t>(fPlaneEntry[plane].fBase) % fSampleBytes == 0, HuxResult::kMisaligned);
  }
}

void HuxBufferDesc::CheckPixelsPresent() const {
  if (!IsPlanar()) {
    HuxRequire(Pixels() || HuxBytesPerPixel(fLayout) == 0, HuxResult::kBadParameter);
    return;
  }
  // A description without a packed form is refused as such; one of no data takes no memory.
  if (HuxLayoutOfDescription(*this) == HuxLayout::kNull) return;
  // Three channels that share a word lie in the first plane alone.
  const bool isSharedWord = (fFlags & (kHuxPacked555 | kHuxPacked565 | kHuxPacked10)) != 0;
  const auto planes = std::span(fPlaneEntry).first(isSharedWord ? 1 : fChannelCount);
  HuxRequire(std::ranges::all_of(planes, [](const HuxPlaneEntry& plane) { return plane.fBase != nullptr; }),
             HuxResult::kBadParameter);
}

HuxLayout HuxLayoutOfDescription(const HuxBufferDesc& buffer) {
  if (!buffer.IsPlanar()) return buffer.fLayout;

  const uint32_t bytes = buffer.fSampleBytes;
  const bool isSampleSize = bytes == 1 || bytes == 2 || bytes == 4 || buffer.fSpace == HuxSpace::kNone;
  HuxRequire(isSampleSize && buffer.fChannelCount == ChannelsOfSpace(buffer.fSpace), HuxResult::kUnsupportedLayout);
  if (buffer.fSpace == HuxSpace::kNone) return HuxLayout::kNull;

  // Ten bits do not fit the 8-bit layouts, so such channels go to 16 bits. Lab with four-byte
  // samples counts as ten-bit even without the flag.
  const bool isTenBit =
      buffer.fSpace == HuxSpace::kLab || (buffer.fSpace == HuxSpace::kXYZ && buffer.fFlags & kHuxPacked10);
  const HuxLayout layout =
      LayoutOfSpace(buffer.fSpace, bytes == 4 && isTenBit ? HuxDepth::k16 : static_cast<HuxDepth>(bytes));
  HuxRequire(layout != HuxLayout::kPlanar, HuxResult::kUnsupportedLayout);
  return layout;
}
