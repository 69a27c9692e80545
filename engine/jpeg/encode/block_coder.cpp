// Sequential blocks, as T.81 annex F.1.2 codes them.

#include "jpeg/encode/block_coder.h"

#include <bit>

#include "jpeg/common/vector.h"
#include "jpeg/encode/symbol_sink.h"

namespace ZQJPEG::Impl {
namespace {

/// For each row of a block and each set of its columns, the zigzag positions as bits.
constexpr auto kZigzagBits = [] {
  // Zigzag positions 2 and 4 are the first two columns of row 1, so bits[1][0b11] is 1 << 2 | 1 <<
  // 4, or 20.
  std::array<std::array<uint64_t, 256>, kBlockSide> bits{};
  for (uint32_t position = 0; position < kBlockSize; ++position) {
    for (uint32_t columns = 0; columns < 256; ++columns) {
      const uint64_t isSet = columns >> (kZigzag[position] % kBlockSide) & 1;
      bits[kZigzag[position] / kBlockSide][columns] |= isSet << position;
    }
  }
  return bits;
}();

/// Bit k tells whether the coefficient at zigzag position k is not 0, which spares the coder a branch for each.
uint64_t NonZeroPositions(const Block& block) {
  uint64_t positions = 0;
  for (uint32_t row = 0; row < kBlockSide; ++row) {
    // Each row contributes its own positions, so eight lookups joined by OR cover the block.
    positions |= kZigzagBits[row][NonZeroLanes(Load<Words>(&block[row * kBlockSide]))];
  }
  return positions;
}

// Codes the DC coefficient against the predictor, then the AC coefficients that are not 0. The
// sink decides whether symbols are counted or written, so both passes derive them by the same
// steps.
void CodeBlock(const Block& block, int16_t& predictor, JPEGHuffmanTable& dc, JPEGHuffmanTable& ac, auto& sink) {
  PutDC(sink, dc, block[0], predictor);
  uint32_t previous = 0;
  // Bit 0 is the DC coefficient, already coded. Clearing the lowest set bit each time visits the
  // rest in ascending zigzag order.
  for (uint64_t positions = NonZeroPositions(block) & ~uint64_t{1}; positions != 0; positions &= positions - 1) {
    const auto position = uint32_t(std::countr_zero(positions));
    // The run is the number of zeros skipped: after position 1, a coefficient at position 5 has a
    // run of 3.
    PutAC(sink, ac, position - previous - 1, block[kZigzag[position]]);
    previous = position;
  }
  // A coefficient in the last position ends the block by itself. A block without AC coefficients
  // leaves previous at 0 and so gets the symbol.
  if (previous != kBlockSize - 1) sink.Put(ac, kSymbolEndOfBlock);
}

void CountRow(const Frame& frame, const BlockStore& store, uint32_t mcuRow, uint32_t step, const ScanTables& tables) {
  // Predictors start at 0 as they do in EncodeRow, since a row is one restart interval.
  std::array<int16_t, kMaxComponents> predictors{};
  SymbolCounter counter;
  ForEachBlock(frame, store, mcuRow, {0, frame.mcuColumns}, step, [&](const Block& block, uint32_t c) {
    CodeBlock(block, predictors[c], *tables.dc[c], *tables.ac[c], counter);
  });
}

void EncodeRow(const Frame& frame, const BlockStore& store, uint32_t mcuRow, const ScanTables& tables,
               JPEGOutputByteStream& stream) {
  std::array<int16_t, kMaxComponents> predictors{};
  ForEachBlock(frame, store, mcuRow, {0, frame.mcuColumns}, 1, [&](const Block& block, uint32_t c) {
    BitWriter& bits = stream.Reserve();
    SymbolWriter writer{bits};
    CodeBlock(block, predictors[c], *tables.dc[c], *tables.ac[c], writer);
    // Hands the writer's state back to the stream, so that the next block continues where this one
    // ended.
    bits = writer.bits;
  });
}

}  // namespace

void CountMcuRow(const Frame& frame, const BlockStore& store, uint32_t mcuRow, uint32_t step,
                 const ScanTables& tables) {
  Widest<CountRow>::Run(frame, store, mcuRow, step, tables);
}

// Takes no state from the row before, because the predictors live only as long as the call.
void EncodeMcuRow(const Frame& frame, const BlockStore& store, uint32_t mcuRow, const ScanTables& tables,
                  JPEGOutputByteStream& stream) {
  Widest<EncodeRow>::Run(frame, store, mcuRow, tables, stream);
}

}  // namespace ZQJPEG::Impl
