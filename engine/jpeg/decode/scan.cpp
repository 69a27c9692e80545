// The block decoders of T.81 annexes F and G.

#include "jpeg/decode/scan.h"

#include "jpeg/common/error.h"
#include "jpeg/common/vector.h"
#include "jpeg/decode/huffman_reader.h"

namespace ZQJPEG::Impl {
namespace {

constexpr uint32_t kLongestRun = 15;
/// Half of what a refill makes ready. A valid symbol takes at most 16 bits of code and 11 of value.
constexpr uint32_t kLongestPairedSymbol = 28;

/// Everything that a block decoder reads and changes, gathered so that it can live in registers.
struct BlockDecoder {
  const Scan& scan;
  BitReader bits;
  uint32_t endOfBandRun;

  /// Reads the DC symbol from the ready bits, without refilling.
  int16_t ReadyDC(const HuffmanDecodeTable& table, int16_t& predictor) {
    const HuffmanSymbol symbol = table.Decode(bits.Peek());
    Require(symbol.run == 0 && symbol.totalLength <= kLongestPairedSymbol, eZQJPEGErrorBadFormat);
    predictor = int16_t(predictor + symbol.Value(bits.Peek()));
    bits.Skip(symbol.totalLength);
    return predictor;
  }

  int16_t NextDC(const HuffmanDecodeTable& table, int16_t& predictor) {
    bits.Refill();
    return ReadyDC(table, predictor);
  }

  /// Returns how many coefficients, in zigzag order, may differ from 0.
  uint8_t Sequential(const Scan::Member& member, int16_t& predictor, Block& block) {
    for (uint32_t row = 0; row < kBlockSide; ++row) Store(&block[row * kBlockSide], Words{});
    // A refill makes enough bits ready for two symbols: the DC one and the first AC one, then the AC ones in pairs.
    bits.Refill();
    block[0] = ReadyDC(*member.dc, predictor);
    const HuffmanDecodeTable& table = *member.ac;
    uint32_t position = 1;
    const auto readyAC = [&] {
      const uint64_t next = bits.Peek();
      const HuffmanSymbol symbol = table.Decode(next);
      bits.Skip(symbol.totalLength);
      if (symbol.size == 0 && symbol.run != kLongestRun) return false;
      position += symbol.run;
      Require(position < kBlockSize && symbol.totalLength <= kLongestPairedSymbol, eZQJPEGErrorBadFormat);
      block[kZigzag[position]] = int16_t(symbol.Value(next));
      return ++position < kBlockSize;
    };
    if (readyAC()) {
      do {
        bits.Refill();
      } while (readyAC() && readyAC());
    }
    return uint8_t(position);
  }

  void DCFirst(const Scan::Member& member, int16_t& predictor, Block& block) {
    block = {};
    block[0] = int16_t(NextDC(*member.dc, predictor) << scan.pointTransform);
  }

  void DCRefine(Block& block) {
    bits.Refill();
    block[0] = int16_t(block[0] | bits.Take(1) << scan.pointTransform);
  }

  /// Reads the length of the run that an end-of-band symbol announces; the present block is the first of it.
  void StartEndOfBandRun(HuffmanSymbol symbol) { endOfBandRun = (1u << symbol.run) + bits.Take(symbol.run); }

  void ACFirst(const Scan::Member& member, Block& block) {
    for (uint32_t position = scan.firstPosition; endOfBandRun == 0 && position <= scan.lastPosition; ++position) {
      bits.Refill();
      const uint64_t next = bits.Peek();
      const HuffmanSymbol symbol = member.ac->Decode(next);
      bits.Skip(symbol.totalLength);
      if (symbol.size == 0 && symbol.run != kLongestRun) {
        StartEndOfBandRun(symbol);
        break;
      }
      position += symbol.run;
      Require(position <= scan.lastPosition, eZQJPEGErrorBadFormat);
      block[kZigzag[position]] = int16_t(symbol.Value(next) << scan.pointTransform);
    }
    if (endOfBandRun > 0) --endOfBandRun;
  }

  /// Passes `zeros` coefficients that are still 0, giving one more bit to each of the others on the way. Returns the
  /// position of the next zero, or the one after the band.
  uint32_t CorrectUntilZero(Block& block, uint32_t position, uint32_t zeros) {
    const int32_t step = 1 << scan.pointTransform;
    for (; position <= scan.lastPosition; ++position) {
      int16_t& coefficient = block[kZigzag[position]];
      if (coefficient != 0) {
        bits.Refill();
        coefficient = int16_t(coefficient + int32_t(bits.Take(1)) * (coefficient > 0 ? step : -step));
      } else if (zeros-- == 0) {
        break;
      }
    }
    return position;
  }

  void ACRefine(const Scan::Member& member, Block& block) {
    uint32_t position = scan.firstPosition;
    for (; endOfBandRun == 0 && position <= scan.lastPosition; ++position) {
      bits.Refill();
      const uint64_t next = bits.Peek();
      const HuffmanSymbol symbol = member.ac->Decode(next);
      bits.Skip(symbol.totalLength);
      if (symbol.size == 0 && symbol.run != kLongestRun) {
        StartEndOfBandRun(symbol);
        break;
      }
      position = CorrectUntilZero(block, position, symbol.run);
      if (symbol.size == 0) continue;
      Require(symbol.size == 1 && position <= scan.lastPosition, eZQJPEGErrorBadFormat);
      block[kZigzag[position]] = int16_t(symbol.Value(next) << scan.pointTransform);
    }
    if (endOfBandRun > 0) {
      CorrectUntilZero(block, position, kBlockSize);
      --endOfBandRun;
    }
  }

  template <Scan::Kind kKind>
  void Decode(const Scan::Member& member, int16_t& predictor, Block& block, uint8_t& count) {
    if constexpr (kKind == Scan::Kind::kSequential) {
      count = Sequential(member, predictor, block);
    } else if constexpr (kKind == Scan::Kind::kDCFirst) {
      DCFirst(member, predictor, block);
      count = kBlockSize;
    } else if constexpr (kKind == Scan::Kind::kDCRefine) {
      DCRefine(block);
    } else if constexpr (kKind == Scan::Kind::kACFirst) {
      ACFirst(member, block);
    } else {
      ACRefine(member, block);
    }
  }
};

/// One of the blocks of an MCU, followed along a row.
struct BlockCursor {
  const Scan::Member* member;
  Block* blocks;
  uint8_t* counts;
};

template <Scan::Kind kKind>
uint32_t DecodeMcusOfKind(const Scan& scan, std::span<const uint8_t> data, size_t lastStart, IntervalState& state,
                          BlockStore& store, uint32_t mcuRow, McuRange columns) {
  std::array<BlockCursor, kMaxBlocksInMcu> cursors;
  size_t cursorCount = 0;
  for (const Scan::Member& member : std::span(scan.members).first(scan.memberCount)) {
    for (uint32_t y = mcuRow * member.v; y < (mcuRow + 1) * member.v; ++y) {
      for (uint32_t x = 0; x < member.h; ++x) {
        cursors[cursorCount++] = {&member, store.Row(member.component, y) + x, store.Counts(member.component, y) + x};
      }
    }
  }

  BlockDecoder decoder{scan, BitReader(data, state.bitPosition), state.endOfBandRun};
  uint32_t column = columns.first;
  for (; column < columns.end && decoder.bits.BitPosition() <= lastStart; ++column) {
    for (const auto& [member, blocks, counts] : std::span(cursors).first(cursorCount)) {
      const uint32_t x = column * member->h;
      decoder.Decode<kKind>(*member, state.predictors[member->component], blocks[x], counts[x]);
    }
  }
  state.bitPosition = decoder.bits.BitPosition();
  state.endOfBandRun = decoder.endOfBandRun;
  return column;
}

}  // namespace

uint32_t DecodeMcus(const Scan& scan, std::span<const uint8_t> data, size_t lastStart, IntervalState& state,
                    BlockStore& store, uint32_t mcuRow, McuRange columns) {
  using enum Scan::Kind;
  constexpr std::array kDecoders = {Widest<DecodeMcusOfKind<kSequential>>::Run, DecodeMcusOfKind<kDCFirst>,
                                    DecodeMcusOfKind<kDCRefine>, Widest<DecodeMcusOfKind<kACFirst>>::Run,
                                    Widest<DecodeMcusOfKind<kACRefine>>::Run};
  return kDecoders[size_t(scan.kind)](scan, data, lastStart, state, store, mcuRow, columns);
}

}  // namespace ZQJPEG::Impl
