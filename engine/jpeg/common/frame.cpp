/*
 * Works out how a picture divides into MCUs and blocks, sizes the block storage from that, and
 * inspects or shifts the planes of a caller's pixels. DeriveGeometry must run before a BlockStore
 * is made, which takes its size from mcuColumns and mcuRows.
 */
#include "jpeg/common/frame.h"

#include <algorithm>

namespace ZQJPEG::Impl {

void Frame::DeriveGeometry() {
  // A lone component is never interleaved, so its factors mean nothing.
  if (componentCount == 1) components[0].h = components[0].v = 1;

  // Needs at least one component, as an empty range has no maximum.
  maxH = std::ranges::max(Components(), {}, &Component::h).h;
  maxV = std::ranges::max(Components(), {}, &Component::v).v;
  mcuColumns = CeilDivide(width, maxH * kBlockSide);
  mcuRows = CeilDivide(height, maxV * kBlockSide);
  for (Component& component : components) {
    component.width = CeilDivide(width * component.h, maxH);
    component.height = CeilDivide(height * component.v, maxV);
  }
}

BlockStore::BlockStore(const Frame& frame, uint32_t mcuRows) {
  for (uint32_t c = 0; c < frame.componentCount; ++c) {
    Plane& plane = fPlanes[c];
    // Counts whole MCUs, so that padding blocks have a place too: width 17 with h and maxH 2 gives
    // 4 columns, though BlockColumns() is 3.
    plane.columns = frame.mcuColumns * frame.components[c].h;
    plane.rows = std::min(mcuRows, frame.mcuRows) * frame.components[c].v;
    plane.blocks.resize(size_t{plane.columns} * plane.rows);
    plane.counts.resize(plane.blocks.size());
  }
}

ZQJPEGImageContent Advanced(ZQJPEGImageContent content, uint32_t lines) {
  for (uint8_t*& plane : content.planes) {
    if (plane) plane += ptrdiff_t{content.rowStep} * lines;
  }
  return content;
}

bool HasPlanes(const ZQJPEGImageContent& content, uint32_t channelCount) {
  return std::count(content.planes, content.planes + channelCount, nullptr) == 0;
}

bool IsPacked(const ZQJPEGImageContent& content, uint32_t channelCount) {
  for (uint32_t k = 1; k < channelCount; ++k) {
    if (content.planes[k] != content.planes[0] + k) return false;
  }
  return content.columnStep == int32_t(channelCount);
}

}  // namespace ZQJPEG::Impl
