#include "raw/nikon/compressed.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "foundation/threads/fork_join.h"
#include "jpeg/decode/huffman_reader.h"
#include "negative/codecs/code_pieces.h"
#include "raw/band_writer.h"
#include "raw/kit/differences.h"

namespace {

using ZQJPEG::HuffmanRecord;
using ZQJPEG::Impl::HuffmanDecodeTable;
using ZQJPEG::Impl::HuffmanSymbol;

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
    return {CodedDifference(uint32_t(take(length)), uint32_t(length)), symbol.codeLength + uint32_t(length)};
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

/// Walks the codes of one table from any bit: where each difference begins, and its value. Beyond the end of the data
/// it reads zero bits, and Overrun tells afterwards whether it has.
class CodeWalker {
 public:
  CodeWalker(std::span<const uint8_t> bytes, uint64_t bitPosition, const HuffmanDecodeTable& table,
             const ShortDifferences& shortDifferences)
      : fBits(bytes, bitPosition), fTable(&table), fShort(&shortDifferences) {}

  /// False where no code matches. The differences come as the 16 bits that the image holds until the predictors
  /// are put back.
  bool Next(uint16_t& value) {
    fBits.Refill();
    return Take(value);
  }
  /// Two differences take at most 54 of the 56 bits that a refill makes ready.
  bool NextTwo(uint16_t& first, uint16_t& second) {
    fBits.Refill();
    return Take(first) && Take(second);
  }

  /// The same without the values, for finding the pieces.
  bool Next() {
    uint16_t value = 0;
    return Next(value);
  }
  bool NextTwo() {
    std::array<uint16_t, 2> values{};
    return NextTwo(values[0], values[1]);
  }

  uint64_t Position() const { return fBits.BitPosition(); }
  bool Overrun() const { return fBits.Overrun(); }

 private:
  bool Take(uint16_t& value) {
    const uint64_t bits = fBits.Peek();
    Difference found = fShort->Find(bits);
    if (found.length == 0) [[unlikely]] {
      found = DecodeDifference(bits, *fTable);
      if (found.length == 0) return false;
    }
    fBits.Skip(found.length);
    value = static_cast<uint16_t>(found.value);
    return true;
  }

  BitReader fBits;
  const HuffmanDecodeTable* fTable;
  const ShortDifferences* fShort;
};

/// Decodes data of one table on several threads: the pieces of the codes are decoded into the image as differences,
/// and the predictors are put back, down the first two columns in order, since each follows the one two rows above,
/// and then along every row, on all threads.
class PieceDecoder {
 public:
  PieceDecoder(dng_host& host, std::span<const uint8_t> bytes, uint64_t spanBytes, const HuffmanRecord& record,
               std::array<int32_t, 4> predictors, int32_t maximum, dng_image& image)
      : fHost(host),
        fBytes(bytes),
        fSpanBytes(spanBytes != 0 ? spanBytes : bytes.size()),
        fTable(record),
        fShort(fTable),
        fPredictors(predictors),
        fMax(maximum),
        fImage(image),
        fWidth(image.Width()),
        fSamples(uint64_t{image.Width()} * image.Height()) {}

  /// False, with the image in no particular state, where the data do not allow it: the caller decodes them in order.
  bool Decode() {
    if (fWidth == 0) return false;
    fPieces = FindCodePieces(fHost, fBytes.size(), fSpanBytes, fSamples, 1,
                             [&](uint64_t bit) { return CodeWalker(fBytes, bit, fTable, fShort); });
    if (fPieces.empty()) return false;
    const auto walk = [&](const CodePiece& piece) { return CodeWalker(fBytes, piece.fFirstBit, fTable, fShort); };
    // What the last piece reads beyond the data is not put.
    const auto put = [&](const uint16_t* values, uint64_t from, uint64_t to) { PutSamples(values, from, to); };
    if (!DecodeCodePieces(fHost, fPieces, fWidth, kBandRows, false, walk, put)) return false;
    PutBackPredictors();
    return true;
  }

 private:
  /// Samples `from` to `to`: the rest of a row, whole rows, and the start of a row, each where there are any.
  void PutSamples(const uint16_t* values, uint64_t from, uint64_t to) {
    const dng_rect& bounds = fImage.Bounds();
    const auto row = [&](uint64_t sample) { return bounds.t + static_cast<int32_t>(sample / fWidth); };
    const auto col = [&](uint64_t sample) { return bounds.l + static_cast<int32_t>(sample % fWidth); };
    // The samples of an area of whole rows, or of part of one, from the sample at its corner on.
    const auto put = [&](uint64_t first, int32_t bottom, int32_t right) {
      const dng_rect area(row(first), col(first), bottom, right);
      if (area.IsEmpty()) return;
      // Several rows are whole ones, which follow one another in the values as they do in the image.
      const dng_pixel_buffer pixels(area, 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar,
                                    const_cast<uint16_t*>(values + (first - from)));
      fImage.Put(pixels);
    };
    if (row(from) == row(to)) return put(from, row(from) + 1, col(to));
    uint64_t wholeRows = from;
    if (col(from) != bounds.l) {
      put(from, row(from) + 1, bounds.r);
      wholeRows = (from / fWidth + 1) * fWidth;
    }
    put(wholeRows, row(to), bounds.r);
    put(to / fWidth * fWidth, row(to) + 1, col(to));
  }

  void PutBackPredictors() {
    const dng_rect& bounds = fImage.Bounds();
    // The first two columns, in order down the picture.
    const dng_rect firstColumns(bounds.t, bounds.l, bounds.b, bounds.l + static_cast<int32_t>(std::min(fWidth, 2u)));
    std::vector<uint16_t> columns(firstColumns.PixelCount());
    dng_pixel_buffer starts(firstColumns, 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, columns.data());
    fImage.Get(starts);
    std::array<int32_t, 4> vertical = fPredictors;
    for (int32_t row = firstColumns.t; row < firstColumns.b; ++row) {
      for (int32_t col = firstColumns.l; col < firstColumns.r; ++col) {
        int32_t& predictor = vertical[2 * ((row - bounds.t) & 1) + (col - bounds.l)];
        uint16_t& sample = *starts.Pixel<uint16_t>(row, col);
        predictor = std::clamp(predictor + int32_t{static_cast<int16_t>(sample)}, 0, fMax);
        sample = static_cast<uint16_t>(predictor);
      }
    }
    fImage.Put(starts);
    if (fWidth <= 2) return;
    // Then each row from its first two samples, where the samples lie: a row of the image's tiles at a time, its
    // tiles from left to right.
    const dng_rect tile = fImage.RepeatingTile();
    ParallelForTiles(fHost, bounds, {tile.t, bounds.l, tile.b, bounds.r}, [&](const dng_rect& band, uint32_t) {
      std::vector<std::array<int32_t, 2>> predictors(band.H());
      for (const dng_rect& part : dng_tile_iterator(fImage, band)) {
        dng_dirty_tile_buffer pixels(fImage, part);
        const ptrdiff_t step = pixels.ColStep();
        for (int32_t row = part.t; row < part.b; ++row) {
          uint16_t* const line = pixels.Pixel<uint16_t>(row, part.l);
          const auto sample = [&](int32_t col) -> uint16_t& { return line[(col - part.l) * step]; };
          const auto next = [&](int32_t& predictor, int32_t col) {
            predictor = std::clamp(predictor + int32_t{static_cast<int16_t>(sample(col))}, 0, fMax);
            sample(col) = static_cast<uint16_t>(predictor);
          };
          // Even and odd columns of the picture.
          auto [even, odd] = predictors[row - band.t];
          int32_t col = part.l;
          for (; col < part.r && col < bounds.l + 2; ++col) (col == bounds.l ? even : odd) = sample(col);
          if (col < part.r && (col - bounds.l) % 2 == 1) next(odd, col++);
          for (; col + 1 < part.r; col += 2) {
            next(even, col);
            next(odd, col + 1);
          }
          if (col < part.r) next(even, col);
          predictors[row - band.t] = {even, odd};
        }
      }
    });
  }

  dng_host& fHost;
  std::span<const uint8_t> fBytes;
  uint64_t fSpanBytes;
  HuffmanDecodeTable fTable;
  ShortDifferences fShort;
  std::array<int32_t, 4> fPredictors;
  int32_t fMax;
  dng_image& fImage;
  uint32_t fWidth;
  uint64_t fSamples;
  std::vector<CodePiece> fPieces;
};

/// The starting values, each within the samples' range.
std::array<int32_t, 4> Predictors(const NikonCodedData& data) {
  std::array<int32_t, 4> predictors{};
  for (size_t i = 0; i < predictors.size(); ++i)
    predictors[i] = std::min<int32_t>(data.fPredictors[i], (1 << data.fBits) - 1);
  return predictors;
}

}  // namespace

const HuffmanRecord& NikonCodeTable(uint32_t index) {
  Require(index < kNikonTableCount, "Bad Nikon code table");
  return kTables[index];
}

std::array<uint16_t, 4> ReadNikonPredictors(dng_stream& stream, uint64_t offset) {
  std::array<uint16_t, 4> predictors{};
  dng_sub_stream view = stream.SubStream(offset, sizeof(uint16_t) * predictors.size());
  for (uint16_t& predictor : predictors) predictor = view.Get_uint16();
  return predictors;
}

uint64_t NikonMostCodedBytes(const dng_image& image) {
  return uint64_t{image.Width()} * image.Height() * kMostBytesPerSample;
}

void ReadNikonCompressed(dng_host& host, std::span<const uint8_t> codes, const NikonCodedData& data, dng_image& image) {
  RequireFormat(data.fTableIndex < kNikonTableCount && (data.fSplitRow == 0 || data.fTableIndex + 1 < kNikonTableCount),
                "Bad Nikon code table");
  RequireFormat(data.fBits >= 1 && data.fBits <= 16, "Bad Nikon sample size");
  const uint32_t width = image.Width();
  const std::array<int32_t, 4> predictors = Predictors(data);
  // One table throughout lets the data be cut into pieces; a fault that the pieces meet is left to the decoder below.
  if (data.fSplitRow == 0 || data.fSplitRow >= image.Height()) {
    PieceDecoder pieces(host, codes, data.fByteCount, kTables[data.fTableIndex], predictors, (1 << data.fBits) - 1,
                        image);
    if (pieces.Decode()) return;
  }
  RowDecoder decoder(data, codes, predictors);

  const dng_rect& bounds = image.Bounds();
  BandWriter writer(host, image, uint64_t{kBandRows} * width);
  // The decoding is one chain of codes; a second share puts what it has decoded.
  ForkJoin(
      2,
      [&](uint32_t share, dng_abort_sniffer* sniffer) {
        if (share == 1) return writer.PutAll(sniffer);
        const BandWriter::FinishOnExit finish(writer);
        writer.DecodeRows(sniffer, bounds, [&](int32_t row, std::span<uint16_t> samples) {
          const bool whole = decoder.Decode(row - bounds.t, samples.data(), width);
          if (!whole && row - bounds.t < data.fLastCropRow + kMissableRowsBelowCrop) {
            ThrowDngError(kErrorEndOfFile, "Nikon raw data end too soon");
          }
        });
      },
      host.Sniffer());
}
