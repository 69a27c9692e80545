#include "raw/nikon/compressed.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "foundation/threads/fork_join.h"
#include "jpeg/decode/huffman_reader.h"
#include "raw/band_writer.h"

namespace {

using ZQJPEG::HuffmanRecord;
using ZQJPEG::Impl::HuffmanDecodeTable;
using ZQJPEG::Impl::HuffmanSymbol;

constexpr int32_t kBandHeight = 16;
/// The rows below the crop that a camera may leave out at the end of its data.
constexpr int32_t kMissableRowsBelowCrop = 4;
/// At most 11 code bits and 16 value bits a sample.
constexpr uint64_t kMostBytesPerSample = 4;

constexpr HuffmanRecord MakeRecord(std::array<uint8_t, 16> counts, std::array<uint8_t, 16> symbols) {
  HuffmanRecord record{.counts = counts};
  std::copy(symbols.begin(), symbols.end(), record.values.begin());
  return record;
}

constexpr std::array<HuffmanRecord, kNikonTableCount> kTables = {
    MakeRecord({0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0}, {5, 4, 3, 6, 2, 7, 1, 0, 8, 9, 11, 10, 12, 0, 0, 0}),
    MakeRecord({0, 1, 5, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0},
               {0x39, 0x5a, 0x38, 0x27, 0x16, 5, 4, 3, 2, 1, 0, 11, 12, 12, 0, 0}),
    MakeRecord({0, 1, 4, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {5, 4, 6, 3, 7, 2, 8, 1, 9, 0, 10, 11, 12, 0, 0, 0}),
    MakeRecord({0, 1, 4, 3, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0}, {5, 6, 4, 7, 8, 3, 9, 2, 1, 0, 10, 11, 12, 13, 14, 0}),
    MakeRecord({0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0},
               {8, 0x5c, 0x4b, 0x3a, 0x29, 7, 6, 5, 4, 3, 2, 1, 0, 13, 14, 0}),
    MakeRecord({0, 1, 4, 2, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}, {7, 6, 8, 5, 9, 4, 10, 3, 11, 12, 2, 0, 1, 13, 14, 0}),
};

/// The coded bytes from the data offset to the end of the stream, or as many as the picture can need.
class CodedBytes {
 public:
  CodedBytes(dng_stream& stream, uint64_t offset, uint64_t mostNeeded) {
    RequireFormat(offset <= stream.Length(), "Nikon raw data outside the file");
    dng_sub_stream view = stream.SubStream(offset, std::min(stream.Length() - offset, mostNeeded));
    // Of a stream in memory, the bytes stay where they are, and outlive the view.
    fBytes = view.AllBytes(fStorage);
  }

  std::span<const uint8_t> Bytes() const { return fBytes; }

 private:
  std::vector<uint8_t> fStorage;
  std::span<const uint8_t> fBytes;
};

/// A difference and the bits that its code and value take; 0 bits where no code matches.
struct Difference {
  int32_t value = 0;
  uint32_t length = 0;
};

/// The difference at the top of `bits`, of which it takes at most 27: codes are at most 11 bits long, and values at
/// most 16. A symbol's low nibble is the length of the difference; a shift in its high nibble means that fewer bits
/// give its high part, and its low bits are the middle of their range.
Difference DecodeDifference(uint64_t bits, const HuffmanDecodeTable& table) {
  HuffmanSymbol symbol = table.FindShort(bits);
  if (symbol.totalLength == 0) [[unlikely]] {
    symbol = table.FindLong(bits);
    // The tables are complete, so every code matches; a broken one would mean a difference of 0.
    if (symbol.totalLength == 0) return {};
  }
  const uint64_t valueBits = bits << symbol.codeLength;
  const auto take = [&](uint32_t count) { return static_cast<int32_t>(valueBits >> 1 >> (63 - count)); };

  const int32_t length = symbol.size;
  const int32_t shift = symbol.run;
  if (length == 0) return {0, symbol.codeLength};
  if (shift == 0 || shift > length) {
    const int32_t value = take(length);
    return {(value >> (length - 1)) != 0 ? value : value - (1 << length) + 1, symbol.codeLength + uint32_t(length)};
  }
  const int32_t value = ((take(length - shift) * 2 + 1) << shift) >> 1;
  return {(value & (1 << (length - 1))) != 0 ? value : value - (1 << length),
          symbol.codeLength + uint32_t(length - shift)};
}

/// The differences whose code and value fit in the first kBits bits, found by those bits alone; the rest have a
/// length of 0 and take the long way. Most differences of a photograph are short, and the decoder's time is the
/// chain from one difference's length to the next one's bits.
class ShortDifferences {
 public:
  static constexpr uint32_t kBits = 12;

  explicit ShortDifferences(const HuffmanDecodeTable& table) {
    for (uint32_t prefix = 0; prefix < fEntries.size(); ++prefix) {
      const Difference found = DecodeDifference(uint64_t{prefix} << (64 - kBits), table);
      if (found.length == 0 || found.length > kBits) continue;
      fEntries[prefix] = {static_cast<int16_t>(found.value), static_cast<uint8_t>(found.length)};
    }
  }

  Difference Find(uint64_t bits) const {
    const Entry entry = fEntries[bits >> (64 - kBits)];
    return {entry.value, entry.length};
  }

 private:
  struct Entry {
    int16_t value = 0;
    uint8_t length = 0;
  };
  std::array<Entry, size_t{1} << kBits> fEntries{};
};

class RowDecoder {
 public:
  RowDecoder(const NikonCodedData& data, std::span<const uint8_t> bytes, std::array<int32_t, 4> predictors)
      : fData(data), fBits(bytes), fVertical(predictors), fMax((1 << data.fBits) - 1) {
    SetTable(data.fTableIndex);
  }

  /// Whether the data held the whole row. What they did not hold is left 0.
  bool Decode(int32_t row, uint16_t* samples, uint32_t width) {
    if (fData.fSplitRow != 0 && static_cast<uint32_t>(row) == fData.fSplitRow) SetTable(fData.fTableIndex + 1);
    if (fExhausted) {
      std::fill_n(samples, width, 0);
      return false;
    }
    const BitReader start = fBits;
    const std::array<int32_t, 4> vertical = fVertical;
    if (DecodeRow<false>(row, samples, width)) return true;
    // The data end within the row: decode it again, up to where they end.
    fBits = start;
    fVertical = vertical;
    std::fill_n(samples, width, 0);
    DecodeRow<true>(row, samples, width);
    fExhausted = true;
    return false;
  }

 private:
  int32_t NextDifference() {
    const uint64_t bits = fBits.Peek();
    Difference found = fShort->Find(bits);
    if (found.length == 0) [[unlikely]]
      found = DecodeDifference(bits, *fTable);
    fBits.Skip(found.length);
    return found.value;
  }

  /// Unchecked, it reads the bit reader's zeros beyond the end of the data, and says afterwards whether it did.
  template <bool kChecked>
  bool DecodeRow(int32_t row, uint16_t* samples, uint32_t width) {
    // The first two samples of a row follow those above them of the same colour, the others those to their left.
    int32_t* const vertical = &fVertical[2 * (row & 1)];
    std::array<int32_t, 2> horizontal{};
    const auto next = [&](int32_t& predictor, uint32_t column) {
      const int32_t difference = NextDifference();
      if (kChecked && fBits.Overrun()) return false;
      predictor = std::clamp(predictor + difference, 0, fMax);
      samples[column] = static_cast<uint16_t>(predictor);
      return true;
    };
    // Two samples take at most 54 of the 56 bits that a refill makes ready.
    fBits.Refill();
    for (uint32_t column = 0; column < std::min(width, 2u); ++column) {
      if (!next(vertical[column], column)) return false;
      horizontal[column] = vertical[column];
    }
    int32_t even = horizontal[0];
    int32_t odd = horizontal[1];
    uint32_t column = 2;
    for (; column + 1 < width; column += 2) {
      fBits.Refill();
      if (!next(even, column) || !next(odd, column + 1)) return false;
    }
    if (column < width) {
      fBits.Refill();
      if (!next(even, column)) return false;
    }
    return !fBits.Overrun();
  }

  void SetTable(uint32_t index) {
    RequireFormat(index < kNikonTableCount, "Bad Nikon code table");
    fTable.emplace(kTables[index]);
    fShort.emplace(*fTable);
  }

  const NikonCodedData& fData;
  BitReader fBits;
  std::optional<HuffmanDecodeTable> fTable;
  std::optional<ShortDifferences> fShort;
  std::array<int32_t, 4> fVertical;
  int32_t fMax;
  bool fExhausted = false;
};

std::array<int32_t, 4> ReadPredictors(dng_stream& stream, uint64_t offset, uint32_t bits) {
  std::array<int32_t, 4> predictors{};
  dng_sub_stream view = stream.SubStream(offset, sizeof(uint16_t) * predictors.size());
  for (int32_t& predictor : predictors) predictor = std::min<int32_t>(view.Get_uint16(), (1 << bits) - 1);
  return predictors;
}

}  // namespace

const HuffmanRecord& NikonCodeTable(uint32_t index) {
  Require(index < kNikonTableCount, "Bad Nikon code table");
  return kTables[index];
}

void ReadNikonCompressed(dng_host& host, dng_stream& stream, const NikonCodedData& data, dng_image& image) {
  RequireFormat(data.fTableIndex < kNikonTableCount && (data.fSplitRow == 0 || data.fTableIndex + 1 < kNikonTableCount),
                "Bad Nikon code table");
  RequireFormat(data.fBits >= 1 && data.fBits <= 16, "Bad Nikon sample size");
  const uint32_t width = image.Width();
  const std::array<int32_t, 4> predictors = ReadPredictors(stream, data.fPredictorOffset, data.fBits);
  const CodedBytes bytes(stream, data.fDataOffset, uint64_t{width} * image.Height() * kMostBytesPerSample);
  RowDecoder decoder(data, bytes.Bytes(), predictors);

  const dng_rect& bounds = image.Bounds();
  BandWriter writer(host, image, uint64_t{kBandHeight} * width);
  // The decoding is one chain of codes; a second share puts what it has decoded.
  ForkJoin(
      2,
      [&](uint32_t share, dng_abort_sniffer* sniffer) {
        if (share == 1) return writer.PutAll(sniffer);
        const BandWriter::FinishOnExit finish(writer);
        for (const dng_rect& band : dng_tile_iterator(dng_point(kBandHeight, bounds.W()), bounds)) {
          dng_abort_sniffer::SniffForAbort(sniffer);
          BandWriter::Band taken = writer.Take(band);
          for (int32_t row = band.t; row < band.b; ++row) {
            const bool whole = decoder.Decode(row - bounds.t, taken.fPixels.Pixel<uint16_t>(row, band.l), width);
            if (!whole && row - bounds.t < data.fLastCropRow + kMissableRowsBelowCrop) {
              ThrowDngError(kErrorEndOfFile, "Nikon raw data end too soon");
            }
          }
          writer.Give(taken);
        }
      },
      host.Sniffer());
}
