/*
 * Reads and decodes two codings of raw samples, one in chunks with 4-bit difference lengths and
 * one in Huffman coded bands, and smooths black offsets. The reading functions check the file's
 * offsets and cut out the bytes; the decoders take those bytes with an image of the same size and
 * fill it through PutRows. The callbacks keep a chunk counter, a bit reader or decoded rows from
 * one call to the next, so they need the rows one at a time, in order from the top.
 */
#include "raw/kodak/decoders.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/bit_reader.h"
#include "foundation/streams/stream.h"
#include "jpeg/decode/huffman_reader.h"
#include "raw/band_writer.h"
#include "raw/kit/bit_readers.h"
#include "raw/kit/differences.h"
#include "raw/vendor_reader.h"

namespace {

using ZQJPEG::HuffmanRecord;
using ZQJPEG::Impl::HuffmanDecodeTable;
using ZQJPEG::Impl::HuffmanSymbol;

// The top bit of a table entry marks a packed chunk and the low 27 bits give its end: 0x80000180
// is a packed chunk that ends at byte 384. The bits between are ignored.
constexpr uint32_t kUncompressed = 0x80000000u;
constexpr uint32_t kChunkEnd = 0x07FFFFFFu;

/// The chunk ends, `count` of them, each checked to lie within the stream; the first chunk starts at `data`.
std::vector<uint32_t> ReadChunkTable(dng_stream& stream, uint64_t table, uint64_t data, uint64_t count) {
  // Checked before the vector is made, so that the file's size bounds the allocation and the plain
  // `count * 4` below cannot wrap.
  RequireRoom(stream, table, SafeUnsignedMult64(count, 4));
  RequireRoom(stream, data, 0);
  dng_sub_stream view = stream.SubStream(table, count * 4);
  std::vector<uint32_t> entries(count);
  for (uint32_t& entry : entries) {
    entry = view.Get_uint32();
    RequireRoom(stream, data, entry & kChunkEnd);
  }
  return entries;
}

/// A mosaic's chunks are 256 samples of a row, YCbCr's 128 columns of a pair of rows.
uint64_t ChunkCount(const dng_image& image, bool ycbcr) {
  // Halving the height drops an odd last row, which has no chunk: 300 by 101 pixels give 3 * 50 =
  // 150 chunks.
  if (ycbcr) return SafeUnsignedMult64(SafeCeilDivide(image.Width(), 128u), image.Height() / 2);
  return SafeUnsignedMult64(SafeCeilDivide(image.Width(), 256u), image.Height());
}

/// The bytes of chunk `entry` and of those after it: a chunk begins where the one before ended, and what codes its
/// samples may run on into the next.
std::span<const uint8_t> Chunk(const KodakChunks& chunks, size_t entry) {
  // The start lies within the bytes, since they reach to the furthest end in the table.
  const uint32_t start = entry == 0 ? 0 : chunks.fEnds[entry - 1] & kChunkEnd;
  return chunks.fBytes.Bytes().subspan(start);
}

[[noreturn]] void ChunkEndsTooSoon() { ThrowDngError(kErrorEndOfFile, "Kodak chunks end too soon"); }

/// The 4-bit lengths of a chunk's `count` values, low nibble first; gives the bits that follow them and their padding.
LowFirstWordBitReader ReadLengths(std::span<const uint8_t> chunk, uint32_t count, std::span<uint8_t> lengths) {
  const size_t bytes = (size_t{count} + 1) / 2;
  if (bytes > chunk.size()) ChunkEndsTooSoon();
  for (uint32_t k = 0; k < count; k += 2) {
    const uint8_t byte = chunk[k / 2];
    lengths[k] = byte & 0xF;
    // With an odd count the last high nibble belongs to no value, and `lengths` may have no room
    // for it.
    if (k + 1 < count) lengths[k + 1] = byte >> 4;
  }
  const uint32_t rest = count % 4;
  const size_t padded = bytes + (rest == 0 ? 0 : rest == 3 ? 2 : 1);
  if (padded > chunk.size()) ChunkEndsTooSoon();
  return LowFirstWordBitReader(chunk.subspan(padded));
}

/// The difference that the next `length` bits code.
int32_t Difference(LowFirstWordBitReader& bits, uint32_t length) { return CodedDifference(bits.Get(length), length); }

// Even and odd columns, which are of different colours in a mosaic row, have a running sum each,
// and both start at 0 in every chunk. With length 3, the bits 101 add 5 and the bits 010 add 2 - 7
// = -5. Only the stored sample is cut to 12 bits, so a sum of -1 is written as 4095 while the sum
// itself stays -1.
void DecodeCodedChunk(std::span<const uint8_t> chunk, std::span<uint16_t> out) {
  std::array<uint8_t, 256> lengths{};
  const auto count = static_cast<uint32_t>(out.size());
  LowFirstWordBitReader bits = ReadLengths(chunk, count, lengths);
  std::array<int32_t, 2> pred{};
  for (uint32_t k = 0; k < count; ++k) {
    pred[k & 1] += Difference(bits, lengths[k]);
    out[k] = static_cast<uint16_t>(pred[k & 1] & 0xFFF);
  }
  // Asked once a chunk, not for each sample. The reader's bytes go on to the furthest end in the
  // table, so running past this chunk's own end is no error.
  if (bits.Overrun()) ChunkEndsTooSoon();
}

/// Eight 12-bit samples in every twelve bytes; what does not fill a group stays 0.
void DecodePackedChunk(std::span<const uint8_t> chunk, std::span<uint16_t> out) {
  if (out.size() / 8 * 12 > chunk.size()) ChunkEndsTooSoon();
  for (size_t group = 0; group + 8 <= out.size(); group += 8) {
    const auto b = chunk.subspan(group / 8 * 12, 12);
    std::array<uint32_t, 6> w{};
    // The twelve bytes are six big-endian words. The low 12 bits of each are samples 2 to 7; the
    // top nibbles of words 0, 2 and 4 make sample 0, and those of words 1, 3 and 5 sample 1. Words
    // 0xA123, 0xB456 and 0xC789 in the even places give sample 0 as 0xABC and sample 2 as 0x123.
    for (size_t i = 0; i < w.size(); ++i) w[i] = uint32_t{b[2 * i]} << 8 | b[2 * i + 1];
    const auto s = out.subspan(group, 8);
    s[0] = static_cast<uint16_t>(((w[0] >> 4) & 0xF00) | ((w[2] >> 8) & 0xF0) | (w[4] >> 12));
    s[1] = static_cast<uint16_t>(((w[1] >> 4) & 0xF00) | ((w[3] >> 8) & 0xF0) | (w[5] >> 12));
    for (int i = 0; i < 6; ++i) s[2 + i] = static_cast<uint16_t>(w[i] & 0xFFF);
  }
}

// The symbols are the difference lengths 0 to 9 in rising order, so the counts of codes by length
// must add up to 10.
constexpr HuffmanRecord MakeRecord(std::array<uint8_t, 16> counts) {
  HuffmanRecord record{.counts = counts};
  for (uint8_t symbol = 0; symbol < 10; ++symbol) record.values[symbol] = symbol;
  return record;
}

// Entry i counts the codes of i + 1 bits. The second table has the longest, two of 8 bits, so a
// sample takes at most 8 + 9 = 17 bits.
constexpr std::array<HuffmanRecord, 2> kHuffmanTables = {
    MakeRecord({0, 1, 5, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
    MakeRecord({0, 3, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}),
};

constexpr int32_t kHuffmanBand = 32;
/// A code of at most 8 bits and a difference of at most 9.
constexpr uint64_t kMostHuffmanBytesPerSample = 3;

/// The mean of the two neighbours of the sample's colour that the band holds, at `p` of a band `width` wide.
int32_t HuffmanPredictor(const std::vector<uint8_t>& band, int64_t p, int64_t x, int64_t width) {
  // Away from the edges, an odd position takes the samples two rows up and two columns left, an
  // even one the two diagonal ones in the row above. In a band 100 wide, p = 205 (row 2, column 5)
  // uses 5 and 203, and p = 206 uses 107 and 105.
  const bool odd = (p / width + x) % 2 != 0;  // a band starts on an even row
  const int64_t first = odd ? p - 2 * width : p - width + 1;
  // -1 marks a neighbour that is missing at the left edge, where the plain index would land at the
  // end of an earlier row.
  const int64_t second = odd ? (x >= 2 ? p - 2 : -1) : (x >= 1 ? p - width - 1 : -1);
  // With neither neighbour, as at even positions of the top row, the sample two to the left
  // serves, or 0 where there is none.
  if (first < 0 && second < 0) return x >= 2 ? band[size_t(p - 2)] : 0;
  // A missing neighbour is replaced by the other, so that the mean is that one's value.
  const int32_t a = band[size_t(first >= 0 ? first : second)];
  const int32_t b = band[size_t(second >= 0 ? second : first)];
  return (a + b) >> 1;
}

}  // namespace

KodakChunks ReadKodakChunks(dng_host& host, dng_stream& stream, uint64_t table, uint64_t data, const dng_image& image,
                            bool ycbcr) {
  std::vector<uint32_t> ends = ReadChunkTable(stream, table, data, ChunkCount(image, ycbcr));
  uint32_t last = 0;
  // The ends need not rise from entry to entry, so the furthest is searched for rather than taken
  // from the last one.
  for (const uint32_t end : ends) last = std::max(last, end & kChunkEnd);
  return {std::move(ends), BlockBytes(host, stream, data, last)};
}

const HuffmanRecord& KodakHuffmanTable(bool odd) { return kHuffmanTables[odd ? 1 : 0]; }

std::vector<BlockBytes> ReadKodakHuffmanBands(dng_host& host, dng_stream& stream, uint64_t data,
                                              const dng_image& image) {
  const dng_rect bounds = image.Bounds();
  const uint64_t count = (uint64_t{bounds.H()} + kHuffmanBand - 1) / kHuffmanBand;
  RequireRoom(stream, data, (count + 1) * 4);
  dng_sub_stream table = stream.SubStream(data, count * 4);
  // The band table is big-endian whatever the byte order of the file.
  table.SetBigEndian(true);
  std::vector<BlockBytes> bands;
  for (uint64_t index = 0; index < count; ++index) {
    const uint32_t offset = table.Get_uint32();
    // Band offsets count from the start of the stream, not from `data`.
    RequireFormat(offset < stream.Length(), "Kodak band outside the file");
    // The last band may be shorter: 100 rows make four bands, the last of 4 rows.
    const int32_t rows = std::min<int32_t>(kHuffmanBand, bounds.b - bounds.t - int32_t(index * kHuffmanBand));
    // The table gives no lengths, so this is an upper bound; it may run into the next band, and
    // BlockBytes cuts it at the end of the stream.
    bands.emplace_back(host, stream, offset, uint64_t{bounds.W()} * uint64_t(rows) * kMostHuffmanBytesPerSample);
  }
  return bands;
}

void DecodeKodakHuffman(dng_host& host, std::span<const BlockBytes> bandBytes, dng_image& image) {
  const dng_rect bounds = image.Bounds();
  const uint32_t width = bounds.W();
  const uint64_t bands = (uint64_t{bounds.H()} + kHuffmanBand - 1) / kHuffmanBand;
  // Keeps `bandBytes[index]` below in range.
  Require(bandBytes.size() == bands, "The bands of another image");
  const HuffmanDecodeTable even(kHuffmanTables[0]);
  const HuffmanDecodeTable odd(kHuffmanTables[1]);
  // The data are coded in bands of their own, whose predictions reach no row of another.
  std::vector<uint8_t> band(SafeUnsignedMult<size_t>(width, kHuffmanBand));
  std::optional<BitReader> bits;
  PutRows(host, image, {.fArea = bounds}, [&](int32_t row, std::span<uint16_t> samples) {
    const int32_t inBand = (row - bounds.t) % kHuffmanBand;
    const size_t index = size_t(row - bounds.t) / kHuffmanBand;
    // The codes run on from row to row within a band, so the reader is kept between calls and
    // replaced only at a band's first row.
    if (inBand == 0) bits.emplace(bandBytes[index].Bytes());
    const int64_t first = int64_t{width} * inBand;
    for (int64_t p = first; p < first + width; ++p) {
      const int64_t x = p % width;
      const int32_t predictor = HuffmanPredictor(band, p, x, width);
      // This one refill has to serve both the code and the difference after it.
      bits->Refill();
      // The table goes by the same parity of row and column as the predictor, counted within the
      // band.
      const HuffmanSymbol symbol = ((p / width + x) % 2 != 0 ? odd : even).Decode(bits->Peek());
      bits->Skip(symbol.codeLength);
      const uint32_t length = symbol.size;
      // The sum wraps to 8 bits: a predictor of 250 and a difference of 9 give 3. It is stored at
      // once because later samples are predicted from it.
      band[size_t(p)] = static_cast<uint8_t>(predictor + CodedDifference(bits->Take(length), length));
    }
    // The image's last row also ends a band, so that a short one is checked too.
    const bool bandEnds = inBand + 1 == kHuffmanBand || row + 1 == bounds.b;
    if (bandEnds && bits->Overrun()) ThrowDngError(kErrorEndOfFile, "Kodak Huffman data end too soon");
    std::ranges::copy(std::span(band).subspan(size_t(first), width), samples.begin());
  });
}

void DecodeKodakCompressed65000(dng_host& host, const KodakChunks& chunks, dng_image& image) {
  dng_sniffer_task_scope task(host.Sniffer(), "KodakCompressed65000");
  const dng_rect bounds = image.Bounds();
  const uint32_t width = bounds.W();
  // `entry` rises by one for each chunk of each row, so this count keeps `ends[entry]` in range.
  Require(chunks.fEnds.size() == ChunkCount(image, false), "A chunk table of another image");
  const std::span<const uint32_t> ends = chunks.fEnds;
  size_t entry = 0;
  PutRows(host, image, {.fArea = bounds}, [&](int32_t, std::span<uint16_t> row) {
    // A packed chunk writes whole groups of 8 only; the samples left over at the end of a row keep
    // this 0.
    std::ranges::fill(row, uint16_t{0});
    for (uint32_t start = 0; start < width; start += 256, ++entry) {
      // A row 600 wide has chunks of 256, 256 and 88 samples.
      const auto out = row.subspan(start, std::min(256u, width - start));
      if ((ends[entry] & kUncompressed) != 0) {
        DecodePackedChunk(Chunk(chunks, entry), out);
      } else {
        DecodeCodedChunk(Chunk(chunks, entry), out);
      }
    }
  });
}

void DecodeKodakYCbCr65000(dng_host& host, const KodakChunks& chunks, dng_image& image) {
  dng_sniffer_task_scope task(host.Sniffer(), "KodakYCbCr65000");
  const dng_rect bounds = image.Bounds();
  const uint32_t width = bounds.W();
  const uint32_t pairs = bounds.H() / 2;
  Require(chunks.fEnds.size() == ChunkCount(image, true), "A chunk table of another image");
  const std::span<const uint32_t> ends = chunks.fEnds;
  // The data code rows in pairs: two rows of three interleaved planes, of which each is put in its turn; an odd last
  // row is put as it stands, 0.
  std::vector<uint16_t> rows(SafeUnsignedMult<size_t>(width, 6));
  // Each block of two by two pixels codes four lumas and two colour differences, thus 3 values a
  // column and 3 * 128 = 384 a chunk.
  std::array<uint8_t, 384> lengths{};
  size_t entry = 0;
  const auto decodePair = [&] {
    // An odd last column belongs to no block and keeps this 0, instead of the samples of the pair
    // before.
    std::ranges::fill(rows, uint16_t{0});
    for (uint32_t start = 0; start < width; start += 128, ++entry) {
      RequireFormat((ends[entry] & kUncompressed) == 0, "An uncompressed chunk in YCbCr data");
      const uint32_t columns = std::min(128u, width - start);
      LowFirstWordBitReader bits = ReadLengths(Chunk(chunks, entry), 3 * columns, lengths);
      // Each of the two rows has its own running luma, which goes on from block to block; these
      // and the colour sums start again at 0 in every chunk.
      std::array<int32_t, 2> y{};
      int32_t sb = 0;
      int32_t sr = 0;
      size_t k = 0;
      for (uint32_t col = start; col + 2 <= start + columns; col += 2, k += 6) {
        std::array<int32_t, 4> luma{};
        for (int line = 0; line < 2; ++line) {
          y[line] += Difference(bits, lengths[k + 2 * line]);
          luma[2 * line] = y[line];
          y[line] += Difference(bits, lengths[k + 2 * line + 1]);
          luma[2 * line + 1] = y[line];
        }
        sb += Difference(bits, lengths[k + 4]);
        sr += Difference(bits, lengths[k + 5]);
        // The block's four pixels share the colour differences. For a luma of 1000, sb = 40 and sr
        // = -20, e is 22 >> 2 = 5, which gives green 995, red 975 and blue 1035.
        const int32_t e = (sb + sr + 2) >> 2;
        for (int i = 0; i < 4; ++i) {
          uint16_t* pixel = &rows[(size_t(i / 2) * width + col + i % 2) * 3];
          const int32_t g = luma[i] - e;
          pixel[0] = static_cast<uint16_t>(std::clamp(g + sr, 0, 4095));
          pixel[1] = static_cast<uint16_t>(std::clamp(g, 0, 4095));
          pixel[2] = static_cast<uint16_t>(std::clamp(g + sb, 0, 4095));
        }
      }
      if (bits.Overrun()) ChunkEndsTooSoon();
    }
  };
  const size_t rowSamples = size_t{width} * 3;
  PutRows(host, image, {.fArea = bounds, .fPlanes = 3}, [&](int32_t row, std::span<uint16_t> samples) {
    const auto inImage = uint32_t(row - bounds.t);
    // True only for the last row of an odd height, as row 100 of 101. No chunk codes it, so
    // decoding a pair here would read beyond the table.
    if (inImage / 2 == pairs) {
      std::ranges::fill(samples, uint16_t{0});
      return;
    }
    // An even row decodes the pair, and the odd row after it copies the second half of what that
    // call left in `rows`.
    if (inImage % 2 == 0) decodePair();
    std::ranges::copy(std::span(rows).subspan(inImage % 2 * rowSamples, rowSamples), samples.begin());
  });
}

void SmoothKodakBlacks(dng_host& host, std::span<double> values) {
  constexpr int64_t kHalf = 32;
  const auto count = static_cast<int64_t>(values.size());
  // Reflection reads up to 32 values inward from either end, so at least 33 are needed.
  if (count <= kHalf) return;
  const auto out = host.Allocate(SafeUnsignedMult<size_t>(values.size(), sizeof(double)));
  std::span<double> smoothed(reinterpret_cast<double*>(out->Buffer()), values.size());
  for (int pass = 0; pass < 3; ++pass) {
    // Beyond an end, the value mirrors both position and level about the end value: with 10 and 12
    // first, at(-1) is 2 * 10 - 12 = 8.
    const auto at = [&](int64_t i) {
      if (i < 0) return 2 * values[0] - values[size_t(-i)];
      if (i >= count) return 2 * values[size_t(count - 1)] - values[size_t(2 * (count - 1) - i)];
      return values[size_t(i)];
    };
    double sum = 0;
    for (int64_t i = -kHalf; i <= kHalf; ++i) sum += at(i);
    for (int64_t i = 0; i < count; ++i) {
      smoothed[size_t(i)] = sum / double(2 * kHalf + 1);
      // The window slides by adding the value that enters and taking off the one that leaves. The
      // last step is left out because with 33 values it would read index -1.
      if (i + 1 < count) sum += at(i + kHalf + 1) - at(i - kHalf);
    }
    // Copied back only after the whole pass, since the sliding sum still reads the values from
    // before it.
    std::ranges::copy(smoothed, values.begin());
  }
}
