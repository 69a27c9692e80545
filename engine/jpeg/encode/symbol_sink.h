// The block coders run twice with exact statistics: into a counter, then into a writer.

#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>

#include "jpeg/common/error.h"
#include "jpeg/encode/huffman_table.h"
#include "jpeg/encode/output_stream.h"

namespace ZQJPEG::Impl {

/// A value as T.81 codes it: a size, which goes into the symbol, and that many extra bits.
struct SizedValue {
  uint32_t size = 0;
  uint32_t bits = 0;

  static SizedValue Of(int32_t value) {
    const auto size = uint32_t(std::bit_width(uint32_t(std::abs(value))));
    return {size, uint32_t(value + (value >> 31)) & ((1u << size) - 1)};
  }
};

struct SymbolCounter {
  void Put(JPEGHuffmanTable& table, uint32_t symbol, SizedValue = {}) { table.Count(symbol); }
  void PutBits(uint32_t, uint32_t) {}
};

struct SymbolWriter {
  BitWriter bits;

  void Put(const JPEGHuffmanTable& table, uint32_t symbol, SizedValue extra = {}) {
    const JPEGHuffmanTable::Code code = table.CodeOf(symbol);
    Require(code.length != 0, eZQJPEGErrorInvalidArgument);  // Only a caller's table can lack a symbol.
    bits.Put(uint32_t{code.bits} << extra.size | extra.bits, code.length + extra.size);
  }
  void PutBits(uint32_t value, uint32_t count) { bits.Put(value, count); }
};

inline void PutDC(auto& sink, auto& table, int16_t value, int16_t& predictor) {
  const SizedValue difference = SizedValue::Of(int16_t(value - predictor));
  predictor = value;
  sink.Put(table, difference.size, difference);
}

/// A coefficient other than 0, after `run` zeros.
inline void PutAC(auto& sink, auto& table, uint32_t run, int32_t value) {
  for (; run >= 16; run -= 16) sink.Put(table, kSymbolZeroRun);
  const SizedValue sized = SizedValue::Of(value);
  sink.Put(table, run * 16 + sized.size, sized);
}

}  // namespace ZQJPEG::Impl
