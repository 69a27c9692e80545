#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "foundation/core/scalar.h"
#include "jpeg/common/format.h"
#include "jpeg/common/memory.h"

namespace ZQJPEG::Impl {

/// 8 x 8 samples or coefficients, row by row.
struct alignas(16) Block : std::array<int16_t, kBlockSize> {};

struct Component {
  uint8_t id = 0;
  uint8_t h = 1;  ///< Blocks across one MCU.
  uint8_t v = 1;  ///< Blocks down one MCU.
  uint8_t quantTable = 0;
  uint32_t width = 0;  ///< In samples, without the padding to whole blocks.
  uint32_t height = 0;

  uint32_t BlockColumns() const { return CeilDivide(width, kBlockSide); }
  uint32_t BlockRows() const { return CeilDivide(height, kBlockSide); }
};

/// How a picture divides into components, MCUs and blocks.
struct Frame {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t componentCount = 0;
  std::array<Component, kMaxComponents> components;

  uint32_t maxH = 1;
  uint32_t maxV = 1;
  uint32_t mcuColumns = 0;
  uint32_t mcuRows = 0;

  /// Works out the rest from the size and the sampling factors.
  void DeriveGeometry();

  std::span<const Component> Components() const { return {components.data(), componentCount}; }
  uint32_t McuHeight() const { return maxV * kBlockSide; }
};

/// The blocks of some consecutive MCU rows; a row takes the place of the one `mcuRows` above it.
class BlockStore {
 public:
  /// The blocks start unset.
  BlockStore(const Frame& frame, uint32_t mcuRows);

  Block* Row(uint32_t component, uint32_t blockRow) {
    return &fPlanes[component].blocks[fPlanes[component].Offset(blockRow)];
  }
  const Block* Row(uint32_t component, uint32_t blockRow) const {
    return &fPlanes[component].blocks[fPlanes[component].Offset(blockRow)];
  }

  /// For each block, how many coefficients in zigzag order may differ from 0. Only decoding keeps these.
  uint8_t* Counts(uint32_t component, uint32_t blockRow) {
    return &fPlanes[component].counts[fPlanes[component].Offset(blockRow)];
  }
  const uint8_t* Counts(uint32_t component, uint32_t blockRow) const {
    return &fPlanes[component].counts[fPlanes[component].Offset(blockRow)];
  }

 private:
  struct Plane {
    uint32_t columns = 0;
    uint32_t rows = 0;
    Buffer<Block> blocks;
    Buffer<uint8_t> counts;

    size_t Offset(uint32_t blockRow) const { return size_t{blockRow % rows} * columns; }
  };

  std::array<Plane, kMaxComponents> fPlanes;
};

/// A half-open range of MCU rows or columns.
struct McuRange {
  uint32_t first = 0;
  uint32_t end = 0;
};

/// Calls visit(block, component) for the blocks of every `step`th MCU of a row, in the order of an interleaved scan.
void ForEachBlock(const Frame& frame, auto& store, uint32_t mcuRow, McuRange columns, uint32_t step, auto&& visit) {
  decltype(store.Row(0, 0)) rows[kMaxComponents][kMaxSamplingFactor];
  for (uint32_t c = 0; c < frame.componentCount; ++c) {
    const uint32_t v = frame.components[c].v;
    for (uint32_t y = 0; y < v; ++y) rows[c][y] = store.Row(c, mcuRow * v + y);
  }
  for (uint32_t column = columns.first; column < columns.end; column += step) {
    for (uint32_t c = 0; c < frame.componentCount; ++c) {
      const Component& component = frame.components[c];
      for (uint32_t y = 0; y < component.v; ++y) {
        for (uint32_t x = 0; x < component.h; ++x) visit(rows[c][y][column * component.h + x], c);
      }
    }
  }
}

/// The same pixels, seen from `lines` further down.
ZQJPEGImageContent Advanced(ZQJPEGImageContent content, uint32_t lines);

/// Whether the first `channelCount` planes are set.
bool HasPlanes(const ZQJPEGImageContent& content, uint32_t channelCount);

/// Whether each pixel is exactly `channelCount` adjacent bytes, in the order of the planes.
bool IsPacked(const ZQJPEGImageContent& content, uint32_t channelCount);

}  // namespace ZQJPEG::Impl
