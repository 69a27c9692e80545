// Each row is decoded in two passes, differences and then prediction, so that the Huffman loop is the same for every
// layout and tests for nothing but rare codes.

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"
#include "jpeg/decode/huffman_reader.h"
#include "negative/codecs/lossless_jpeg.h"
#include "negative/codecs/lossless_jpeg_header.h"
#include "negative/codecs/predictor.h"

namespace {

using namespace ZQJPEG;
using Impl::BitReader;
using Impl::HuffmanDecodeTable;
using Impl::HuffmanSymbol;
using Layout = LosslessJPEGHeader::Layout;
using Row = std::span<uint16_t>;

constexpr uint16_t kCategory16Difference = 0x8000;

/// The coded bytes between two markers, without their stuffing and followed by enough zeros for any one row. The
/// bytes pass through a window that moves on as the rows are decoded, so that a frame of any size is read in pieces
/// into the same memory.
class CodedSegment {
 public:
  CodedSegment(dng_stream& data, size_t samplesPerRow)
      : fData(data),
        fRowRoom(sizeof(uint32_t) * samplesPerRow),
        fLimit(std::min<uint64_t>(data.BytesLeft(), std::max(kWindow, 2 * fRowRoom))),
        fCapacity(fLimit + fRowRoom + kReadAhead),
        fBytes(fCapacity) {}

  /// Takes the bytes up to the next marker.
  void Load() {
    fSize = 0;
    fPosition = 0;
    fEndsInMarker = false;
    Fill();
  }

  /// Takes all the bytes as they are. Such data is read by words, and may end within its last one.
  void LoadUnstuffed() {
    fStuffed = false;
    fExcessBits = 32;
    Load();
  }

  void Restart(uint32_t interval) {
    RequireFormat(fEndsInMarker && ReadNextMarker(fData) == kMarkerRST0 + interval % kRestartCycle,
                  "Missing restart marker");
    Load();
  }

  BitReader BeginRow() {
    if (fSize - fPosition / 8 < fRowRoom + kReadAhead && !fEndsInMarker && fData.BytesLeft() != 0) Slide();
    // Only as far as this row can reach, since restarts may make segments much shorter than the buffer.
    const size_t reach = fPosition / 8 + fRowRoom + kReadAhead;
    if (reach > fZerosEnd) std::fill(fBytes.Buffer() + fZerosEnd, fBytes.Buffer() + reach, 0);
    fZerosEnd = std::max(fZerosEnd, reach);
    return BitReader({fBytes.Buffer(), fCapacity}, fPosition);
  }

  void EndRow(const BitReader& bits) {
    const size_t position = bits.BitPosition();
    RequireFormat(fEndsInMarker || position <= 8 * fSize + fExcessBits, "Lossless JPEG data ends too soon");
    if (position > 8 * fSize && !fEndsInMarker) fExcessBits -= position - 8 * fSize;
    fPosition = std::min(position, 8 * fSize);
  }

 private:
  static constexpr size_t kReadAhead = 32;
  static constexpr size_t kWindow = 256 << 10;

  /// Drops what has been decoded, and reads on.
  void Slide() {
    const size_t decoded = fPosition / 8;
    std::memmove(fBytes.Buffer(), fBytes.Buffer() + decoded, fSize - decoded);
    fSize -= decoded;
    fPosition -= 8 * decoded;
    Fill();
  }

  /// Reads up to the window's limit, a marker or the end of the data.
  void Fill() {
    while (!fEndsInMarker && fSize < fLimit && fData.BytesLeft() != 0) {
      const size_t count = std::min<uint64_t>(fLimit - fSize, fData.BytesLeft());
      const uint64_t start = fData.Position();
      uint8_t* const bytes = fBytes.Buffer() + fSize;
      fData.Get(bytes, count);
      if (!fStuffed) {
        fSize += count;
        continue;
      }
      const size_t kept = Unstuff(bytes, count, start);
      fSize += kept;
      // A 0xFF that ends the bytes read waits for the byte after it.
      if (fData.Position() < start + count) break;
    }
    fZerosEnd = fSize;
  }

  /// Removes the zero after each 0xFF in place, and stops before a marker, where it leaves the stream. Returns how
  /// many bytes are left.
  size_t Unstuff(uint8_t* bytes, size_t count, uint64_t start) {
    size_t in = 0;
    size_t out = 0;
    while (in < count) {
      const auto* prefix = static_cast<const uint8_t*>(std::memchr(bytes + in, kMarkerPrefix, count - in));
      const size_t plain = prefix ? prefix - (bytes + in) : count - in;
      if (out != in) std::memmove(bytes + out, bytes + in, plain);
      in += plain;
      out += plain;
      if (in == count) break;
      const bool last = in + 1 == count;
      if (last && fData.BytesLeft() != 0) {
        fData.SetReadPosition(start + in);
        break;
      }
      if (!last && bytes[in + 1] != 0) {
        fEndsInMarker = true;
        fData.SetReadPosition(start + in);
        break;
      }
      // A stuffed 0xFF, or one that ends the data, which is taken as it stands.
      bytes[out++] = kMarkerPrefix;
      in += last ? 1 : 2;
    }
    return out;
  }

  dng_stream& fData;  ///< Read up to the next byte that the window lacks.
  size_t fRowRoom;
  size_t fLimit;  ///< Of the bytes that the window holds; the zeros that a row may reach follow them.
  size_t fCapacity;
  dng_memory_data fBytes;
  size_t fSize = 0;
  size_t fZerosEnd = 0;
  size_t fPosition = 0;  ///< In bits.
  size_t fExcessBits = 0;
  bool fEndsInMarker = false;
  bool fStuffed = true;
};

/// A code that is in no table stands for a difference of 0.
HuffmanSymbol FindSymbol(const HuffmanDecodeTable& table, uint64_t bits) {
  HuffmanSymbol symbol = table.FindShort(bits);
  if (symbol.totalLength == 0) symbol = table.FindLong(bits);
  if (symbol.totalLength == 0) symbol = {.totalLength = kMaxCodeLength + 1, .codeLength = kMaxCodeLength + 1};
  // The table sees category 16 as a run of one.
  RequireFormat(symbol.run == 0 || (symbol.run == 1 && symbol.size == 0), "Bad difference category");
  return symbol;
}

/// Returns the difference in the low 16 bits, and the number of bits that it took in the high ones.
[[gnu::noinline]] uint32_t DecodeRareDifference(const HuffmanDecodeTable& table, uint64_t bits, bool bug16) {
  HuffmanSymbol symbol = FindSymbol(table, bits);
  if (symbol.run == 0) return symbol.totalLength << 16 | static_cast<uint16_t>(symbol.Value(bits));
  if (!bug16) return symbol.totalLength << 16 | kCategory16Difference;
  symbol.size = 16;
  return (symbol.codeLength + symbol.size) << 16 | static_cast<uint16_t>(symbol.Value(bits));
}

/// A table, and its codes of up to kBits bits found by those bits alone. The common codes of a lossless table are
/// short, and so small a lookup stays in the cache beside those of the other components; longer codes and category
/// 16 take the long way.
struct DifferenceTable {
  static constexpr uint32_t kBits = 9;

  explicit DifferenceTable(const HuffmanRecord& record) : fTable(record) {
    for (uint32_t prefix = 0; prefix < fShort.size(); ++prefix) {
      const HuffmanSymbol symbol = fTable.FindShort(uint64_t{prefix} << (64 - kBits));
      if (symbol.codeLength <= kBits && symbol.run == 0) fShort[prefix] = symbol;
    }
  }

  HuffmanDecodeTable fTable;
  std::array<HuffmanSymbol, size_t{1} << kBits> fShort{};
};

/// Takes at most 25 of the ready bits, or else refills.
[[gnu::always_inline]] inline uint16_t DecodeDifference(BitReader& bits, const DifferenceTable& tables, bool bug16) {
  const HuffmanSymbol symbol = tables.fShort[bits.Peek() >> (64 - DifferenceTable::kBits)];
  if (symbol.totalLength == 0) [[unlikely]] {
    bits.Refill();
    const uint32_t packed = DecodeRareDifference(tables.fTable, bits.Peek(), bug16);
    bits.Skip(packed >> 16);
    bits.Refill();
    return static_cast<uint16_t>(packed);
  }
  const int32_t difference = symbol.Value(bits.Peek());
  bits.Skip(symbol.totalLength);
  return static_cast<uint16_t>(difference);
}

/// Ra is the sample to the left, Rb the one above and Rc the one above that (T.81 table H.1).
template <uint32_t kPredictor>
constexpr int32_t Prediction(int32_t ra, int32_t rb, int32_t rc) {
  switch (kPredictor) {
    case 1: return ra;
    case 2: return rb;
    case 3: return rc;
    case 4: return ra + rb - rc;
    case 5: return ra + ((rb - rc) >> 1);
    case 6: return rb + ((ra - rc) >> 1);
    case 7: return (ra + rb) >> 1;
    default: return 0;
  }
}

/// Turns the differences behind the first pixel into samples.
template <uint32_t kPredictor>
void PredictRow(Row row, Row above, size_t components) {
  if (kPredictor == 1) return AccumulateRow(row, components);
  for (size_t component = 0; component < components; ++component) {
    uint16_t left = row[component];
    for (size_t i = component + components; i < row.size(); i += components) {
      row[i] = left = static_cast<uint16_t>(row[i] + Prediction<kPredictor>(left, above[i], above[i - components]));
    }
  }
}

constexpr std::array kPredictRow = {PredictRow<0>, PredictRow<1>, PredictRow<2>, PredictRow<3>,
                                    PredictRow<4>, PredictRow<5>, PredictRow<6>, PredictRow<7>};

class lossless_jpeg_decoder {
 public:
  lossless_jpeg_decoder(const LosslessJPEGHeader& header, dng_stream& scan, dng_spooler& spooler, bool bug16)
      : fHeader(header),
        fSpooler(spooler),
        fBug16(bug16),
        fSegment(scan, header.SamplesPerRow()),
        fRow(header.SamplesPerRow()),
        fOtherRow(header.SamplesPerRow()) {
    // Components often share a table, and then its room in the cache too.
    const auto& records = header.fTables;
    fTables.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      const bool repeats =
          i > 0 && records[i].counts == records[i - 1].counts && records[i].values == records[i - 1].values;
      fTableOf[i] = repeats ? fTableOf[i - 1] : &fTables.emplace_back(records[i]);
    }
  }

  void Decode() {
    switch (fHeader.fLayout) {
      case Layout::kPlain: return DecodePlain();
      case Layout::kYCbCr422: return DecodeYCbCr(1);
      case Layout::kYCbCr420: return DecodeYCbCr(2);
      case Layout::kPairs: return DecodePairs();
    }
  }

 private:
  /// A whole number of the groups in which any layout repeats its tables.
  static constexpr size_t kCycle = 12;

  void DecodeDifferences(Row differences) {
    BitReader bits = fSegment.BeginRow();
    const bool bug16 = fBug16;
    size_t i = 0;
    for (; i + kCycle <= differences.size(); i += kCycle) {
      for (size_t phase = 0; phase < kCycle; phase += 2) {
        bits.Refill();
        differences[i + phase] = DecodeDifference(bits, *fCycle[phase], bug16);
        differences[i + phase + 1] = DecodeDifference(bits, *fCycle[phase + 1], bug16);
      }
    }
    for (; i < differences.size(); ++i) {
      bits.Refill();
      differences[i] = DecodeDifference(bits, *fCycle[i % kCycle], bug16);
    }
    fSegment.EndRow(bits);
  }

  void DecodePlain() {
    const uint32_t components = fHeader.Components();
    for (size_t i = 0; i < kCycle; ++i) fCycle[i] = fTableOf[i % components];
    const auto middle = static_cast<uint16_t>(1 << (fHeader.fPrecision - fHeader.fPointTransform - 1));
    const uint32_t restartRows = fHeader.fRestartInterval / fHeader.fWidth;

    fSegment.Load();
    for (uint32_t row = 0; row < fHeader.fHeight; ++row) {
      const bool restarts = row != 0 && restartRows != 0 && row % restartRows == 0;
      const bool hasRowAbove = row != 0 && !restarts;
      if (restarts) fSegment.Restart(row / restartRows - 1);

      DecodeDifferences(fRow);
      for (uint32_t i = 0; i < components; ++i) fRow[i] += hasRowAbove ? fOtherRow[i] : middle;
      kPredictRow[hasRowAbove ? fHeader.fPredictor : 1](fRow, fOtherRow, components);
      fSpooler.Spool(fRow);
      fRow.swap(fOtherRow);
    }
  }

  /// Each group holds the luminance of two columns of one or two rows, and then their common Cb and Cr.
  void DecodeYCbCr(size_t rowsPerGroup) {
    const size_t lumas = 2 * rowsPerGroup;
    const size_t groupSize = lumas + 2;
    for (size_t i = 0; i < kCycle; ++i) fCycle[i] = fTableOf[i % groupSize < lumas ? 0 : i % groupSize - lumas + 1];
    std::vector<uint16_t> differences(fHeader.fWidth / 2 * groupSize);
    const Row rows[] = {fRow, fOtherRow};
    std::fill_n(fRow.begin(), 3, 0x4000);

    fSegment.Load();
    for (size_t row = 0; row < fHeader.fHeight; row += rowsPerGroup) {
      DecodeDifferences(differences);
      std::array pixel = {fRow[0], fRow[1], fRow[2]};
      for (size_t col = 0; col < fHeader.fWidth; col += 2) {
        const uint16_t* const group = &differences[col / 2 * groupSize];
        pixel[1] += group[lumas];
        pixel[2] += group[lumas + 1];
        for (size_t i = 0; i < lumas; ++i) {
          pixel[0] += group[i];
          std::ranges::copy(pixel, &rows[i / 2][3 * (col + i % 2)]);
        }
      }
      for (size_t i = 0; i < rowsPerGroup; ++i) fSpooler.Spool(rows[i]);
    }
  }

  void DecodePairs() {
    fSegment.LoadUnstuffed();
    for (uint32_t row = 0; row < fHeader.fHeight; ++row) {
      BitReader bits = fSegment.BeginRow();
      for (size_t i = 0; i < fRow.size(); i += 2) {
        std::array<HuffmanSymbol, 2> symbols;
        bits.Refill();
        for (HuffmanSymbol& symbol : symbols) {
          symbol = FindSymbol(fTableOf[0]->fTable, bits.Peek());
          bits.Skip(std::exchange(symbol.codeLength, 0));
        }
        bits.Refill();
        for (size_t k = 0; k < symbols.size(); ++k) {
          fRow[i + k] =
              symbols[k].run != 0 ? kCategory16Difference : static_cast<uint16_t>(symbols[k].Value(bits.Peek()));
          bits.Skip(symbols[k].size);
        }
      }
      fSegment.EndRow(bits);
      fRow[0] += 0x8000;
      fRow[1] += 0x8000;
      AccumulateRow(fRow, 2);
      fSpooler.Spool(fRow);
    }
  }

  const LosslessJPEGHeader& fHeader;
  dng_spooler& fSpooler;
  bool fBug16;
  CodedSegment fSegment;
  std::vector<DifferenceTable> fTables;
  std::array<const DifferenceTable*, kMaxComponents> fTableOf{};
  std::array<const DifferenceTable*, kCycle> fCycle{};
  std::vector<uint16_t> fRow;
  std::vector<uint16_t> fOtherRow;  ///< The one above, or the second of a group.
};

}  // namespace

void LosslessJPEGDecode(dng_stream& data, dng_spooler& spooler, const dng_lossless_options& options) {
  const uint64_t byteCount = data.BytesLeft();
  const auto header = LosslessJPEGHeader::Read(data);
  const uint64_t decodedSize = uint64_t{header.fHeight} * header.SamplesPerRow() * sizeof(uint16_t);
  RequireFormat(decodedSize >= options.fMinDecodedSize && decodedSize <= options.fMaxDecodedSize,
                "A lossless JPEG frame has the wrong size");
  RequireFormat(decodedSize <= kMaxLosslessJPEGExpansion * byteCount, "Lossless JPEG data ends too soon");
  lossless_jpeg_decoder(header, data, spooler, options.fBug16).Decode();
}

void LosslessJPEGDecode(std::span<const uint8_t> data, dng_spooler& spooler, const dng_lossless_options& options) {
  dng_stream stream(data);
  LosslessJPEGDecode(stream, spooler, options);
}
