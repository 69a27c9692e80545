#pragma once

#include <array>
#include <cstdint>

#include "jpeg/common/frame.h"
#include "jpeg/encode/huffman_table.h"

namespace ZQJPEG::Impl {

class JPEGOutputByteStream;

/// The Huffman tables of each component of a sequential scan.
struct ScanTables {
  std::array<JPEGHuffmanTable*, kMaxComponents> dc{};
  std::array<JPEGHuffmanTable*, kMaxComponents> ac{};
};

/// Counts the symbols of every `step`th MCU in a row of quantised blocks. A row is one restart interval.
void CountMcuRow(const Frame& frame, const BlockStore& store, uint32_t mcuRow, uint32_t step, const ScanTables& tables);

void EncodeMcuRow(const Frame& frame, const BlockStore& store, uint32_t mcuRow, const ScanTables& tables,
                  JPEGOutputByteStream& stream);

}  // namespace ZQJPEG::Impl
