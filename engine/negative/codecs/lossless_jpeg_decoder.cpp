// Each row is decoded in two passes, differences and then prediction, so that the Huffman loop is the same for every
// layout and tests for nothing but rare codes.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <ranges>
#include <utility>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/memory.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/host/parallel_read.h"
#include "foundation/image/bands.h"
#include "foundation/streams/stream.h"
#include "jpeg/decode/huffman_reader.h"
#include "negative/codecs/byte_stuffing.h"
#include "negative/codecs/code_pieces.h"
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

  /// Unstuffs the bytes read, and leaves the stream at what they did not use.
  size_t Unstuff(uint8_t* bytes, size_t count, uint64_t start) {
    const UnstuffedBytes unstuffed = UnstuffBytes(bytes, count, fData.BytesLeft() != 0);
    fEndsInMarker = unstuffed.fEndsInMarker;
    if (unstuffed.fUsed < count) fData.SetReadPosition(start + unstuffed.fUsed);
    return unstuffed.fKept;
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

bool SameTable(const HuffmanRecord& a, const HuffmanRecord& b) { return a.counts == b.counts && a.values == b.values; }

/// The table of each component of a scan. Components often share a table, and then its room in the cache too.
struct ComponentTables {
  explicit ComponentTables(const LosslessJPEGHeader& header) {
    const auto& records = header.fTables;
    fTables.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      fOf[i] = i > 0 && SameTable(records[i], records[i - 1]) ? fOf[i - 1] : &fTables.emplace_back(records[i]);
    }
  }

  std::vector<DifferenceTable> fTables;
  std::array<const DifferenceTable*, kMaxComponents> fOf{};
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
        fOtherRow(header.SamplesPerRow()),
        fTables(header) {}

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
    for (size_t i = 0; i < kCycle; ++i) fCycle[i] = fTables.fOf[i % components];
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
    for (size_t i = 0; i < kCycle; ++i) fCycle[i] = fTables.fOf[i % groupSize < lumas ? 0 : i % groupSize - lumas + 1];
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
          symbol = FindSymbol(fTables.fOf[0]->fTable, bits.Peek());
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
  std::vector<uint16_t> fRow;
  std::vector<uint16_t> fOtherRow;  ///< The one above, or the second of a group.
  ComponentTables fTables;
  std::array<const DifferenceTable*, kCycle> fCycle{};
};

/// The tables of the components in turn, from the given one.
class CycleOfTables {
 public:
  CycleOfTables(std::span<const DifferenceTable* const> cycle, uint32_t phase) : fCycle(cycle), fPhase(phase) {}

  const DifferenceTable* Next() {
    const DifferenceTable* const table = fCycle[fPhase];
    fPhase = fPhase + 1 == fCycle.size() ? 0 : fPhase + 1;
    return table;
  }
  std::pair<const DifferenceTable*, const DifferenceTable*> NextTwo() {
    const DifferenceTable* const first = Next();
    return {first, Next()};
  }

 private:
  std::span<const DifferenceTable* const> fCycle;
  uint32_t fPhase;
};

/// One table, or two that take turns: two codes leave the same one due, so a walk that takes codes in pairs keeps no
/// count of them, and a thread's two walks have fewer values to keep in registers.
class AlternateTables {
 public:
  AlternateTables(std::span<const DifferenceTable* const> cycle, uint32_t phase)
      : fDue(cycle[phase % cycle.size()]), fOther(cycle[(phase + 1) % cycle.size()]) {}

  const DifferenceTable* Next() {
    std::swap(fDue, fOther);
    return fOther;
  }
  std::pair<const DifferenceTable*, const DifferenceTable*> NextTwo() const { return {fDue, fOther}; }

 private:
  const DifferenceTable* fDue;
  const DifferenceTable* fOther;
};

/// Walks the differences from any bit, the components' tables in turn from the given one. `Turns` says which table is
/// due: a cycle of any length, or the two tables of `AlternateTables`.
template <class Turns>
class DifferenceWalker {
 public:
  DifferenceWalker(std::span<const uint8_t> bytes, uint64_t bitPosition, Turns turns, bool bug16)
      : fBits(bytes, bitPosition), fTurns(turns), fBug16(bug16) {}

  /// Every code stands for a difference, so these never fail.
  bool NextTwo(uint16_t& first, uint16_t& second) {
    fBits.Refill();
    const auto [firstTable, secondTable] = fTurns.NextTwo();
    first = DecodeDifference(fBits, *firstTable, fBug16);
    second = DecodeDifference(fBits, *secondTable, fBug16);
    return true;
  }
  bool Next(uint16_t& difference) {
    fBits.Refill();
    difference = DecodeDifference(fBits, *fTurns.Next(), fBug16);
    return true;
  }
  /// The same without the values, for finding the pieces.
  bool NextTwo() {
    std::array<uint16_t, 2> unused{};
    return NextTwo(unused[0], unused[1]);
  }
  bool Next() {
    uint16_t unused = 0;
    return Next(unused);
  }

  uint64_t Position() const { return fBits.BitPosition(); }
  bool Overrun() const { return fBits.Overrun(); }

 private:
  BitReader fBits;
  Turns fTurns;
  bool fBug16;
};

/// Decodes a plain frame without restarts, predicted from the left, on several threads. The search for the pieces of
/// its codes keeps their differences, and the pieces that it did not walk to their ends are decoded beside the first
/// rows. The samples are then put a band of rows at a time: the first pixels of the rows follow in order, since each
/// follows the one above, and the rest along every row, so that the differences never pass through the frame.
class PieceDecoder {
 public:
  PieceDecoder(dng_host& host, const LosslessJPEGHeader& header, std::span<const uint8_t> bytes, bool zerosFollow,
               bool bug16, dng_lossless_frame& frame)
      : fHost(host),
        fHeader(header),
        fBytes(bytes),
        fZerosFollow(zerosFollow),
        fBug16(bug16),
        fFrame(frame),
        fTables(header),
        fComponents(header.Components()),
        fRowSamples(header.SamplesPerRow()),
        fFirstPixels(size_t{header.fHeight} * fComponents) {
    // The tables repeat with the shortest period that divides the components.
    const auto& records = header.fTables;
    uint32_t period = 1;
    while (fComponents % period != 0 || !std::ranges::all_of(std::views::iota(period, fComponents), [&](uint32_t i) {
             return SameTable(records[i], records[i % period]);
           })) {
      ++period;
    }
    for (uint32_t i = 0; i < period; ++i) fCycle[i] = fTables.fOf[i];
    fPeriod = period;
  }

  bool Decode() { return fPeriod <= 2 ? DecodeWith<AlternateTables>() : DecodeWith<CycleOfTables>(); }

 private:
  /// Rows of the frame that a thread puts at a time.
  static constexpr auto kRowsPerBand = static_cast<uint32_t>(kBandRows);

  /// The differences of a run of codes, from the `fFrom`th code of the frame on.
  struct Run {
    uint64_t fFrom = 0;
    const uint16_t* fValues = nullptr;
  };

  template <class Turns>
  bool DecodeWith() {
    using Walker = DifferenceWalker<Turns>;
    const uint64_t samples = uint64_t{fRowSamples} * fHeader.fHeight;
    fPieces = FindCodePieces(fHost, fBytes.size(), fBytes.size(), samples, fPeriod,
                             [&](uint64_t bit) { return Walker(fBytes, bit, Turns(Cycle(), 0), fBug16); });
    if (fPieces.empty()) return false;
    const auto walk = [&](const CodePiece& piece) {
      return Walker(fBytes, piece.fFirstBit, Turns(Cycle(), static_cast<uint32_t>(piece.fFirstCode % fPeriod)), fBug16);
    };

    // The rows before the first piece that is yet to be decoded are put while it is.
    std::vector<uint32_t> undecoded;
    uint64_t known = samples;
    fRuns.resize(fPieces.size());
    fDecoded.resize(fPieces.size());
    for (uint32_t index = 0; index < fPieces.size(); ++index) {
      const CodePiece& piece = fPieces[index];
      fRuns[index].fFrom = piece.fFirstCode;
      if (const uint16_t* const values = piece.fValues.Data()) {
        fRuns[index].fValues = values + piece.fFirstValue;
      } else {
        undecoded.push_back(index);
        known = std::min(known, piece.fFirstCode);
      }
    }
    const auto readyRows = static_cast<uint32_t>(known / fRowSamples);
    const uint32_t readyBands = readyRows / kRowsPerBand;
    const uint32_t bandCount = (fHeader.fHeight + kRowsPerBand - 1) / kRowsPerBand;
    const auto pending = static_cast<uint32_t>(undecoded.size());

    std::vector<std::unique_ptr<dng_memory_block>> bands(std::max(fHost.PerformAreaTaskThreads(), 1u));
    const auto putBand = [&](uint32_t band, uint32_t thread) {
      if (!bands[thread]) bands[thread] = fHost.Allocate(SafeUnsignedMult64(sizeof(uint16_t), BandSamples()));
      PutBand(band, bands[thread]->Buffer<uint16_t>());
    };
    FindFirstPixels(0, readyRows);
    std::atomic<bool> whole = true;
    // A piece to decode takes longer than a band to put, so it begins first.
    ParallelFor(fHost, pending + readyBands, [&](uint32_t item, uint32_t thread) {
      if (item >= pending) return putBand(item - pending, thread);
      if (!DecodePiece(undecoded[item], walk)) whole = false;
    });
    if (!whole) return false;
    FindFirstPixels(readyRows, fHeader.fHeight);
    if (readyBands < bandCount) {
      ParallelFor(fHost, bandCount - readyBands,
                  [&](uint32_t item, uint32_t thread) { putBand(readyBands + item, thread); });
    }
    return true;
  }

  std::span<const DifferenceTable* const> Cycle() const { return {fCycle.data(), fPeriod}; }
  uint64_t BandSamples() const { return uint64_t{fRowSamples} * kRowsPerBand; }

  /// Decodes a piece whole. False where no code matches, or where it reads beyond the data and no zero bits follow
  /// them.
  template <class MakeWalker>
  bool DecodePiece(uint32_t index, const MakeWalker& walk) {
    const CodePiece& piece = fPieces[index];
    const uint64_t count = piece.fCodeCount;
    std::unique_ptr<dng_memory_block> block = fHost.Allocate(SafeUnsignedMult64(sizeof(uint16_t), count));
    uint16_t* const values = block->Buffer<uint16_t>();
    auto walker = walk(piece);
    bool decoded = true;
    uint64_t at = 0;
    for (; decoded && at + 1 < count; at += 2) decoded = walker.NextTwo(values[at], values[at + 1]);
    if (decoded && at < count) decoded = walker.Next(values[at]);
    // Only the last piece can run out.
    if (!decoded || (walker.Overrun() && !fZerosFollow)) return false;
    fRuns[index].fValues = values;
    fDecoded[index] = std::move(block);
    return true;
  }

  /// The differences from the `from`th code on.
  void CopyDifferences(uint64_t from, std::span<uint16_t> to) const {
    auto run = std::ranges::upper_bound(fRuns, from, {}, &Run::fFrom) - 1;
    for (uint64_t done = 0; done < to.size(); ++run) {
      const uint64_t end = run + 1 == fRuns.end() ? from + to.size() : run[1].fFrom;
      const uint64_t count = std::min<uint64_t>(end - (from + done), to.size() - done);
      std::copy_n(run->fValues + (from + done - run->fFrom), count, to.begin() + static_cast<ptrdiff_t>(done));
      done += count;
    }
  }

  /// The first pixel of the first row follows the middle of the range, and every other one the pixel above it.
  void FindFirstPixels(uint32_t top, uint32_t bottom) {
    const auto middle = static_cast<uint16_t>(1 << (fHeader.fPrecision - fHeader.fPointTransform - 1));
    for (uint32_t row = top; row < bottom; ++row) {
      const std::span<uint16_t> pixel(&fFirstPixels[size_t{row} * fComponents], fComponents);
      CopyDifferences(uint64_t{row} * fRowSamples, pixel);
      for (uint32_t i = 0; i < fComponents; ++i) {
        pixel[i] =
            static_cast<uint16_t>(pixel[i] + (row == 0 ? middle : fFirstPixels[size_t{row - 1} * fComponents + i]));
      }
    }
  }

  void PutBand(uint32_t band, uint16_t* buffer) {
    const uint32_t top = band * kRowsPerBand;
    const uint32_t rows = std::min(kRowsPerBand, fHeader.fHeight - top);
    const std::span<uint16_t> samples(buffer, size_t{rows} * fRowSamples);
    CopyDifferences(uint64_t{top} * fRowSamples, samples);
    for (uint32_t row = 0; row < rows; ++row) {
      const std::span<uint16_t> line = samples.subspan(size_t{row} * fRowSamples, fRowSamples);
      std::copy_n(&fFirstPixels[size_t{top + row} * fComponents], fComponents, line.begin());
      AccumulateRow(line, fComponents);
    }
    fFrame.Put(uint64_t{top} * fRowSamples, samples);
  }

  dng_host& fHost;
  const LosslessJPEGHeader& fHeader;
  std::span<const uint8_t> fBytes;
  bool fZerosFollow;
  bool fBug16;
  dng_lossless_frame& fFrame;
  ComponentTables fTables;
  std::array<const DifferenceTable*, kMaxComponents> fCycle{};
  uint32_t fPeriod = 1;
  uint32_t fComponents;
  uint32_t fRowSamples;
  std::vector<CodePiece> fPieces;
  std::vector<Run> fRuns;  ///< One a piece.
  /// The values of the pieces that the search did not keep.
  std::vector<std::unique_ptr<dng_memory_block>> fDecoded;
  /// The samples of the first pixel of each row.
  std::vector<uint16_t> fFirstPixels;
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

bool LosslessJPEGDecodeInPieces(dng_host& host, dng_stream& data, dng_lossless_frame& frame,
                                const dng_lossless_options& options) {
  if (host.PerformAreaTaskThreads() < 2 || data.BytesLeft() < 2 * host.MinCodePieceBytes()) return false;
  const uint64_t byteCount = data.BytesLeft();
  const auto header = LosslessJPEGHeader::Read(data);
  const uint64_t decodedSize = uint64_t{header.fHeight} * header.SamplesPerRow() * sizeof(uint16_t);
  // What the decoder in order refuses, or decodes otherwise.
  if (decodedSize < options.fMinDecodedSize || decodedSize > options.fMaxDecodedSize ||
      decodedSize > kMaxLosslessJPEGExpansion * byteCount || header.fLayout != Layout::kPlain ||
      header.fRestartInterval != 0 || header.fPredictor != 1 || decodedSize == 0) {
    return false;
  }
  const auto count = SafeCast<size_t>(data.BytesLeft());
  const std::unique_ptr<dng_memory_block> block = ReadOnThreads(host, data, data.Position(), count);
  const UnstuffedBytes unstuffed =
      UnstuffBytesOnThreads(host, block->Buffer<uint8_t>(), count, SafeCast<size_t>(4 * host.MinCodePieceBytes()));
  try {
    return PieceDecoder(host, header, {block->Buffer<uint8_t>(), unstuffed.fKept}, unstuffed.fEndsInMarker,
                        options.fBug16, frame)
        .Decode();
  } catch (const dng_exception& exception) {
    // Damaged codes: the decoder in order says what is wrong.
    if (exception.ErrorCode() == kErrorBadFormat) return false;
    throw;
  }
}
