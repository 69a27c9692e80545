/*
 * Makes Nikon raw files in memory, coded or packed in several ways, together with the samples that
 * a decoder should find in them. SceneMosaic gives a picture, the Huffman encoders or one of the
 * packing functions turn it into data, and MakeNEF wraps the data in a TIFF with a maker note. The
 * coding can be lossy, so the encoders decode as they go and return those samples, not the ones
 * they were given. The code lists are made once for each table and shared by all calls under a
 * lock. SamplesByLibRaw gives a second opinion on a finished file.
 */
#include "support/nef_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>

#include "raw/nikon/compressed.h"
#include "support/bit_writer.h"
#include "support/sensor_mosaics.h"
#include "support/temporary_folder.h"
#include "support/tiff_builder.h"

namespace test {
namespace {

/// A code, and the bits of a difference after it.
struct Word {
  uint32_t fBits = 0;
  uint32_t fLength = 0;
};

// A difference with all that is written for it: the code of its symbol, then the value bits that
// pick it out among the symbol's differences.
struct Choice {
  int32_t fDifference = 0;
  Word fCode;
  Word fValue;
};

/// Every difference that one symbol codes, as the Nikon format defines them.
void ForEachDifference(uint8_t symbol, auto&& visit) {
  // The low four bits are the length of the difference and the high four a shift, the number of
  // bits saved. Symbol 0x25 has length 5 and shift 2, so 3 bits follow its code and it stands for
  // 8 differences.
  const int32_t length = symbol & 15;
  const int32_t shift = symbol >> 4;
  // Length 0 is the difference 0, with no bits after the code.
  if (length == 0) return visit(0, Word{});
  const int32_t valueLength = shift == 0 ? length : length - shift;
  for (int32_t v = 0; v < (1 << valueLength); ++v) {
    int32_t d = 0;
    if (shift == 0) {
      // A leading 1 means a positive difference and a leading 0 a negative one. With length 3, the
      // bits 101 are 5, and 010 are 2 - 8 + 1 = -5.
      d = (v >> (length - 1)) != 0 ? v : v - (1 << length) + 1;
    } else {
      // Puts the value in the middle of the step that the missing bits leave open. With length 5
      // and shift 2, v = 5 gives 44 >> 1 = 22; v = 2 gives 20 >> 1 = 10, whose top bit is clear,
      // so 10 - 32 = -22.
      d = ((v * 2 + 1) << shift) >> 1;
      if ((d & (1 << (length - 1))) == 0) d -= 1 << length;
    }
    visit(d, Word{static_cast<uint32_t>(v), static_cast<uint32_t>(valueLength)});
  }
}

/// The codes of the differences that a table gives exactly.
class DifferenceCodes {
 public:
  // Collects the differences in a map, so that fChoices comes out sorted for the binary search in
  // For. If several symbols give the same difference, try_emplace keeps the first one visited.
  explicit DifferenceCodes(uint32_t table) {
    std::map<int32_t, Choice> exact;
    NikonCodeTable(table).ForEachCode([&](uint8_t symbol, uint32_t code, uint32_t length) {
      ForEachDifference(symbol, [&](int32_t d, Word value) { exact.try_emplace(d, Choice{d, {code, length}, value}); });
    });
    for (const auto& [difference, choice] : exact) {
      fExact[static_cast<size_t>(difference + kRange)] = static_cast<int32_t>(fChoices.size());
      fChoices.push_back(choice);
    }
  }

  /// The one nearest to `difference` within `lowest` to `highest`, towards 0 on a tie. Samples that left their range
  /// would be clamped, where a decoder that does not clamp would go on from the value outside it.
  const Choice& For(int32_t difference, int32_t lowest, int32_t highest) const {
    // An exact match is returned without a look at the limits. It lies within them as long as the
    // caller's sample lies in 0 to the maximum.
    if (const int32_t index = fExact[static_cast<size_t>(difference + kRange)]; index >= 0) return fChoices[index];
    const int32_t target = std::clamp(difference, lowest, highest);
    // The first choice not below the target. The search then goes outwards from it, at most 64
    // choices to each side, and passes over those outside the limits.
    const auto above = std::ranges::lower_bound(fChoices, target, {}, &Choice::fDifference);
    const Choice* best = nullptr;
    const auto consider = [&](const Choice& choice) {
      if (choice.fDifference < lowest || choice.fDifference > highest) return;
      const int32_t distance = std::abs(choice.fDifference - target);
      const int32_t bestDistance = best ? std::abs(best->fDifference - target) : INT32_MAX;
      if (distance < bestDistance ||
          (distance == bestDistance && std::abs(choice.fDifference) < std::abs(best->fDifference))) {
        best = &choice;
      }
    };
    for (auto it = above; it != fChoices.end() && it - above < 64; ++it) consider(*it);
    for (auto it = above; it != fChoices.begin() && above - it < 64;) consider(*--it);
    if (!best) std::abort();  // Every table codes 0.
    return *best;
  }

 private:
  // Differences of 16-bit samples lie within -65535 to 65535, so each has a place in fExact once
  // kRange is added.
  static constexpr int32_t kRange = 1 << 16;
  std::vector<Choice> fChoices;                                   ///< By difference.
  std::vector<int32_t> fExact = std::vector(2 * kRange + 1, -1);  ///< By difference + kRange: its index, or -1.
};

/// A table's codes, made once: listing every difference of the 14-bit tables takes long in the checked builds, and a
/// table test codes hundreds of files.
const DifferenceCodes& CodesOf(uint32_t table) {
  // An entry is never replaced once it is made, so the references handed out stay valid after the
  // lock is released, and threads can read them together. A table number out of range makes at()
  // throw.
  static std::mutex lock;
  static std::array<std::unique_ptr<DifferenceCodes>, kNikonTableCount> made;
  const std::scoped_lock held(lock);
  std::unique_ptr<DifferenceCodes>& codes = made.at(table);
  if (!codes) codes = std::make_unique<DifferenceCodes>(table);
  return *codes;
}

}  // namespace

Mosaic SceneMosaic(uint32_t width, uint32_t height, uint16_t maximum, uint32_t seed) {
  // The seed alone decides the noise, so equal arguments give equal mosaics within one build. The
  // deviation is half a percent of the maximum, about 20 levels at 4095.
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, maximum / 200.0);
  Mosaic mosaic{width, height, std::vector<uint16_t>(size_t{width} * height)};
  for (uint32_t row = 0; row < height; ++row) {
    for (uint32_t column = 0; column < width; ++column) {
      const double x = (column + 0.5) / width;
      const double y = (row + 0.5) / height;
      // Each place of the 2 by 2 pattern has its own gain, so neighbours differ strongly while
      // samples two columns apart are close, as the coding's predictors expect.
      const double gain = (row & 1) == 0 ? ((column & 1) == 0 ? 0.6 : 1.0) : ((column & 1) == 0 ? 1.0 : 0.45);
      // A gradient, a ring and a hard edge, running into both ends of the range.
      double level = gain * (0.2 + 0.9 * x * y + 0.3 * std::sin(12 * std::hypot(x - 0.4, y - 0.6)));
      if (x > 0.8 && y < 0.3) level = 1.2;
      if (x < 0.1 && y > 0.8) level = -0.1;
      const double sample = std::round(level * maximum + noise(random));
      // The clamp has to come before the cast: the patches at 1.2 and -0.1 lie outside the range,
      // and such a double has no defined value as uint16_t.
      mosaic.fSamples[size_t{row} * width + column] = static_cast<uint16_t>(std::clamp<double>(sample, 0, maximum));
    }
  }
  return mosaic;
}

namespace {

/// Codes one row, from the vertical predictors of its parity and then from the samples two columns to the left, and
/// puts what a decoder makes of it in `decoded`.
void EncodeNikonRow(const Mosaic& mosaic, uint32_t row, const DifferenceCodes& codes, std::array<int32_t, 4>& vertical,
                    int32_t maximum, BitWriter& writer, uint16_t* decoded) {
  std::array<int32_t, 2> horizontal{};
  for (uint32_t column = 0; column < mosaic.fWidth; ++column) {
    // A reference, so that the update below carries over. In the first two columns it changes the
    // vertical predictor that the next row of the same parity starts from; further on, the last
    // sample of the same column parity.
    int32_t& predictor = column < 2 ? vertical[2 * (row & 1) + column] : horizontal[column & 1];
    // The limits keep the decoded sample within 0 to maximum: with predictor 4000 and maximum
    // 4095, the difference may be -4000 to 95.
    const Choice& choice = codes.For(mosaic.At(row, column) - predictor, -predictor, maximum - predictor);
    writer.Put(choice.fCode.fBits, choice.fCode.fLength);
    writer.Put(choice.fValue.fBits, choice.fValue.fLength);
    // Goes on from the decoded sample, not the original, just as a decoder does, so the error of
    // one inexact difference does not add up along the row.
    predictor = std::clamp(predictor + choice.fDifference, 0, maximum);
    if (column < 2) horizontal[column] = predictor;
    decoded[column] = static_cast<uint16_t>(predictor);
  }
}

}  // namespace

// Codes the whole mosaic as one run of bits, with no alignment between rows. From fSplitRow on the
// codes come from the next table, while the vertical predictors carry on across the split; a split
// row of 0 means a single table.
CodedMosaic EncodeNikonHuffman(const Mosaic& mosaic, const NikonCoding& coding) {
  const int32_t maximum = (1 << coding.fBits) - 1;
  const DifferenceCodes& before = CodesOf(coding.fTable);
  const DifferenceCodes* after = coding.fSplitRow != 0 ? &CodesOf(coding.fTable + 1) : nullptr;

  BitWriter writer;
  // The decoded samples get their full size at once, as EncodeNikonRow writes each row through a
  // pointer.
  CodedMosaic coded{{}, {mosaic.fWidth, mosaic.fHeight, std::vector<uint16_t>(mosaic.fSamples.size())}};
  std::array<int32_t, 4> vertical;
  std::ranges::copy(coding.fPredictors, vertical.begin());
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    const DifferenceCodes& codes = after && row >= coding.fSplitRow ? *after : before;
    EncodeNikonRow(mosaic, row, codes, vertical, maximum, writer,
                   &coded.fDecoded.fSamples[size_t{row} * mosaic.fWidth]);
  }
  coded.fBytes = writer.Finish();
  return coded;
}

// Codes a tall picture at the cost of a small band, by coding the band once for each table and
// repeating its bits. That works only if a row's codes do not depend on the rows before it, which
// the check below makes certain.
CodedMosaic EncodeNikonHuffmanRepeating(const Mosaic& band, uint32_t height, const NikonCoding& coding) {
  const int32_t maximum = (1 << coding.fBits) - 1;
  std::array<int32_t, 4> predictors;
  std::ranges::copy(coding.fPredictors, predictors.begin());
  for (uint32_t row = 0; row < band.fHeight; ++row) {
    for (uint32_t column = 0; column < 2; ++column) {
      // With the first two samples of each row equal to the predictors, their differences are 0
      // and the vertical predictors never change. The height must be even because the predictors
      // go by row parity, which an odd band would swap at each repeat.
      if (band.At(row, column) != predictors[2 * (row & 1) + column] || band.fHeight % 2 != 0) {
        throw std::invalid_argument("The band's rows do not start at the predictors");
      }
    }
  }
  // The band's rows in the codes of the table before the split row and of the one after it.
  struct Coded {
    CodedBand fBand;
    Mosaic fDecoded;
  };
  std::array<Coded, 2> tables;
  // The second table is coded only where there is a split row.
  for (uint32_t table = 0; table < (coding.fSplitRow != 0 ? 2u : 1u); ++table) {
    Coded& coded = tables[table];
    BitWriter writer;
    std::array<int32_t, 4> vertical = predictors;
    coded.fDecoded = {band.fWidth, band.fHeight, std::vector<uint16_t>(band.fSamples.size())};
    for (uint32_t row = 0; row < band.fHeight; ++row) {
      // Positions are in bits, as rows do not end on whole bytes. One more is added after the
      // loop, for the end of the last row.
      coded.fBand.fRowStarts.push_back(writer.WrittenBits());
      EncodeNikonRow(band, row, CodesOf(coding.fTable + table), vertical, maximum, writer,
                     &coded.fDecoded.fSamples[size_t{row} * band.fWidth]);
    }
    coded.fBand.fRowStarts.push_back(writer.WrittenBits());
    coded.fBand.fCodes = writer.Finish();
  }
  // A split row beyond the height leaves the whole picture to the first table, and the second part
  // is skipped.
  const uint32_t split = coding.fSplitRow != 0 ? std::min(coding.fSplitRow, height) : height;
  BitWriter writer;
  RepeatBand(tables[0].fBand, split, writer);
  CodedMosaic repeated{{}, RepeatBand(tables[0].fDecoded, split)};
  if (split < height) {
    RepeatBand(tables[1].fBand, height, writer, split);
    const Mosaic after = RepeatBand(tables[1].fDecoded, height, split);
    // Joins the samples of both parts into one picture; its height has to be set anew, as the
    // first part ended at the split.
    repeated.fDecoded.fSamples.insert(repeated.fDecoded.fSamples.end(), after.fSamples.begin(), after.fSamples.end());
    repeated.fDecoded.fHeight = height;
  }
  repeated.fBytes = writer.Finish();
  return repeated;
}

}  // namespace test

namespace test {
namespace {

constexpr uint32_t kCompressionNikon = 34713;
constexpr uint32_t kNoteHeaderSize = 10;  // "Nikon", a zero, the version 2.1.0 and a zero.
constexpr uint32_t kLossyBlockSize = 624;
constexpr uint32_t kLosslessBlockSize = 46;
constexpr uint32_t kSplitRowOffset = 562;
constexpr uint16_t kTagCurveBlock = 0x0096;
constexpr uint16_t kTagNoteVersion = 0x0001;
constexpr uint16_t kTagNEFCompression = 0x0093;

// Grows the block where needed and never shrinks it, so values can be put one after another into a
// short block. 0x1234 becomes 12 34 in big-endian order and 34 12 otherwise.
void PutUInt16(Bytes& bytes, size_t at, uint16_t value, bool bigEndian) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  bytes[at + (bigEndian ? 0 : 1)] = static_cast<uint8_t>(value >> 8);
  bytes[at + (bigEndian ? 1 : 0)] = static_cast<uint8_t>(value);
}

/// The version, the four predictors, then the curve.
Bytes CurveBlock(const NefOptions& options) {
  const bool big = options.fBigEndian;
  const bool points = options.fKind == NefKind::kLossyPoints;
  // The two version bytes tell the kinds apart: 0x44 0x20 for a curve of points, 0x44 0x10 for a
  // full table and 0x46 0x30 for lossless.
  Bytes block = {0x44, static_cast<uint8_t>(points ? 0x20 : 0x10)};
  if (options.fKind == NefKind::kLossless) block = {0x46, 0x30};
  for (size_t i = 0; i < 4; ++i) PutUInt16(block, 2 + 2 * i, options.fCoding.fPredictors[i], big);
  if (options.fKind != NefKind::kLossless) {
    // The predictors take bytes 2 to 9, so the count of the curve's entries is at 10 and the
    // entries start at 12.
    PutUInt16(block, 10, static_cast<uint16_t>(options.fCurve.size()), big);
    for (size_t i = 0; i < options.fCurve.size(); ++i) PutUInt16(block, 12 + 2 * i, options.fCurve[i], big);
  }
  if (points) {
    // The block gets its fixed size before the split row is put at byte 562. A curve of up to 275
    // entries ends there at the latest, as 12 + 2 * 275 = 562.
    block.resize(kLossyBlockSize);
    PutUInt16(block, kSplitRowOffset, static_cast<uint16_t>(options.fCoding.fSplitRow), big);
  }
  // Only the version and the predictors, 10 bytes, are filled in; the other 36 are zeros.
  if (options.fKind == NefKind::kLossless) block.resize(kLosslessBlockSize);
  return block;
}

bool HasCurveBlock(NefKind kind) {
  return kind == NefKind::kLossyTable || kind == NefKind::kLossless || kind == NefKind::kLossyPoints;
}

Bytes MakerNote(const NefOptions& options) {
  const bool big = options.fBigEndian;
  TiffDirectory note;
  note.SetBytes(kTagNoteVersion, kTypeUndefined, {'0', '2', '1', '0'});
  note.Set(kTagNEFCompression, kTypeShort, {options.fKind == NefKind::kLossless ? 3.0 : 1.0});
  if (HasCurveBlock(options.fKind)) note.SetBytes(kTagCurveBlock, kTypeUndefined, CurveBlock(options));
  // Runs after the standard tags are set, so a test can change, add or remove any of them.
  if (options.fNote) options.fNote(note);
  Bytes bytes = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0};
  const Bytes header = big ? Bytes{'M', 'M', 0, 42, 0, 0, 0, 8} : Bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
  bytes.insert(bytes.end(), header.begin(), header.end());
  // The note holds a small TIFF of its own behind its first 10 bytes. The directory follows the
  // 8-byte header, so it is encoded for offset 8, counted from that header and not from the start
  // of the file.
  const Bytes directory = note.Encode(8, big);
  bytes.insert(bytes.end(), directory.begin(), directory.end());
  return bytes;
}

/// Each row whole pairs, the last sample of an odd width with a zero beside it, padded to `rowBytes` if that is
/// more.
Bytes Packed12Of(const Mosaic& mosaic, size_t rowBytes = 0) {
  Bytes bytes;
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    const size_t start = bytes.size();
    for (uint32_t column = 0; column < mosaic.fWidth; column += 2) {
      const uint16_t first = mosaic.At(row, column);
      const uint16_t second = column + 1 < mosaic.fWidth ? mosaic.At(row, column + 1) : 0;
      // The low bits come first: 0xABC and 0x123 become BC 3A 12.
      bytes.push_back(static_cast<uint8_t>(first));
      bytes.push_back(static_cast<uint8_t>((first >> 8 & 0xF) | (second & 0xF) << 4));
      bytes.push_back(static_cast<uint8_t>(second >> 4));
    }
    if (bytes.size() - start < rowBytes) bytes.resize(start + rowBytes);
  }
  return bytes;
}

/// Five pairs of a row and a byte unused to each block, the last block of a row filled with zeros.
Bytes Blocks12Of(const Mosaic& mosaic) {
  Bytes bytes;
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    // A block is 10 samples in 15 bytes and the unused byte, 16 in all. A width of 12 takes two
    // blocks, or 32 bytes a row.
    for (uint32_t block = 0; block < (mosaic.fWidth + 9) / 10; ++block) {
      for (uint32_t column = block * 10; column < block * 10 + 10; column += 2) {
        const uint16_t first = column < mosaic.fWidth ? mosaic.At(row, column) : 0;
        const uint16_t second = column + 1 < mosaic.fWidth ? mosaic.At(row, column + 1) : 0;
        // Here the high bits come first: 0xABC and 0x123 become AB C1 23.
        bytes.insert(bytes.end(),
                     {static_cast<uint8_t>(first >> 4), static_cast<uint8_t>((first & 0xF) << 4 | second >> 8),
                      static_cast<uint8_t>(second)});
      }
      bytes.push_back(0);
    }
  }
  return bytes;
}

/// The bytes of a row of packed pairs, padded as the options say.
size_t Packed12RowBytes(uint32_t width, bool padded) {
  // A width of 5 makes three pairs, or 9 bytes; padding rounds that up to a multiple of 16, here
  // 16.
  const size_t bytes = (size_t{width} + 1) / 2 * 3;
  return padded ? (bytes + 15) / 16 * 16 : bytes;
}

/// TIFF's packing: each row whole bytes, high bits first; the even rows and then the odd ones, or row after row.
Bytes FieldsOf(const Mosaic& mosaic, bool interlaced = true) {
  Bytes bytes;
  // Five rows go out as 0, 2, 4, 1, 3 when interlaced. Otherwise the first pass takes every row
  // and the second is left out.
  for (const uint32_t parity : {0u, 1u}) {
    if (!interlaced && parity == 1) break;
    for (uint32_t row = parity; row < mosaic.fHeight; row += interlaced ? 2 : 1) {
      // A writer for each row makes the row end on a whole byte: three samples are 36 bits and
      // take 5 bytes.
      BitWriter writer;
      for (uint32_t column = 0; column < mosaic.fWidth; ++column) writer.Put(mosaic.At(row, column), 12);
      const Bytes packed = writer.Finish();
      bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
  }
  return bytes;
}

/// Eight samples to three 32-bit little-endian words, highest bits first, running on from row to row; zeros fill the
/// last group.
Bytes Words12Of(const Mosaic& mosaic) {
  BitWriter writer;
  for (const uint16_t sample : mosaic.fSamples) writer.Put(sample, 12);
  // 96 bits are one group of eight samples. Filling it up also makes the size a multiple of 4,
  // which the loop over the words below relies on.
  writer.PadTo(96);
  const Bytes packed = writer.Finish();
  Bytes bytes;
  // The writer gives each word with its highest byte first, so its four bytes are turned round for
  // little-endian order.
  for (size_t word = 0; word < packed.size(); word += 4)
    bytes.insert(bytes.end(), {packed[word + 3], packed[word + 2], packed[word + 1], packed[word]});
  return bytes;
}

Bytes WordsOf(const Mosaic& mosaic, bool bigEndian) {
  Bytes bytes;
  bytes.resize(2 * mosaic.fSamples.size());
  uint8_t* out = bytes.data();
  for (const uint16_t sample : mosaic.fSamples) {
    *out++ = static_cast<uint8_t>(bigEndian ? sample >> 8 : sample);
    *out++ = static_cast<uint8_t>(bigEndian ? sample : sample >> 8);
  }
  return bytes;
}

}  // namespace

// Makes the data first, then the directories from the inside out. The samples returned are those
// the data decode to; rows that exist only through fClaimedHeight are not among them.
NefFile MakeNEF(const Mosaic& band, const NefOptions& options) {
  const bool compressed = HasCurveBlock(options.fKind);
  // Uncompressed rows are repeated as samples, coded ones as codes.
  Mosaic repeated;
  if (options.fRepeatToHeight > band.fHeight && !compressed) repeated = RepeatBand(band, options.fRepeatToHeight);
  // `repeated` keeps a width of 0 unless it was filled just above, which shows which of the two to
  // use.
  const Mosaic& mosaic = repeated.fWidth != 0 ? repeated : band;
  NefFile file{{}, mosaic};
  Bytes data;
  if (options.fKind == NefKind::kPacked12) {
    const size_t rowBytes = Packed12RowBytes(mosaic.fWidth, options.fPaddedRows);
    data = Packed12Of(mosaic, rowBytes);
    // A second picture follows directly, with its rows padded to the first one's row size.
    if (options.fSecond) {
      const Bytes second = Packed12Of(*options.fSecond, rowBytes);
      data.insert(data.end(), second.begin(), second.end());
    }
  } else if (options.fKind == NefKind::kFields || options.fKind == NefKind::kRows12) {
    data = FieldsOf(mosaic, options.fKind == NefKind::kFields);
  } else if (options.fKind == NefKind::kWords12) {
    data = Words12Of(mosaic);
  } else if (options.fKind == NefKind::kBlocks12) {
    data = Blocks12Of(mosaic);
  } else if (compressed) {
    CodedMosaic coded = options.fRepeatToHeight > mosaic.fHeight
                            ? EncodeNikonHuffmanRepeating(mosaic, options.fRepeatToHeight, options.fCoding)
                            : EncodeNikonHuffman(mosaic, options.fCoding);
    data = std::move(coded.fBytes);
    // Replaces the copy of the input, since a lossy table may not give every sample exactly.
    file.fSamples = std::move(coded.fDecoded);
  } else {
    data = WordsOf(mosaic, options.fBigEndian);
  }
  // The height that the directory will claim. Uncompressed data are filled with zeros up to it
  // below; coded data stay as they are, so a larger claim leaves them short of rows.
  const uint32_t height = std::max(file.fSamples.fHeight, options.fClaimedHeight);
  if (height > mosaic.fHeight && !compressed) {
    const size_t samples = size_t{mosaic.fWidth} * height;
    switch (options.fKind) {
      case NefKind::kPacked12: data.resize(Packed12RowBytes(mosaic.fWidth, options.fPaddedRows) * height); break;
      // Whole groups of eight samples in 12 bytes: a width of 10 and a height of 3 are 30 samples,
      // so four groups and 48 bytes.
      case NefKind::kWords12: data.resize((samples + 7) / 8 * 12); break;
      case NefKind::kBlocks12: data.resize(size_t{(mosaic.fWidth + 9) / 10} * 16 * height); break;
      case NefKind::kFields:
      case NefKind::kRows12: data.resize((size_t{mosaic.fWidth} * 12 + 7) / 8 * height); break;
      default: data.resize(2 * samples); break;
    }
  }

  // Each Add returns the offset that a later directory points to, so the order is data, raw
  // directory, Exif directory and then the first directory, which Finish takes.
  TiffBuilder builder(options.fBigEndian);
  const uint32_t dataOffset = builder.Add(data);
  TiffDirectory raw;
  raw.Set(kTagNewSubFileType, kTypeLong, {kSubFileMainImage})
      .Set(kTagImageWidth, kTypeLong, {1.0 * mosaic.fWidth})
      .Set(kTagImageLength, kTypeLong, {1.0 * height})
      .Set(kTagBitsPerSample, kTypeShort, {1.0 * options.fCoding.fBits})
      // Small raws say they are compressed, and are not.
      .Set(kTagCompression, kTypeShort,
           {compressed || options.fKind == NefKind::kPacked12 || options.fKind == NefKind::kBlocks12
                ? 1.0 * kCompressionNikon
                : 1.0})
      .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricCFA})
      .Set(kTagStripOffsets, kTypeLong, {1.0 * dataOffset})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {1.0 * height})
      .Set(kTagStripByteCounts, kTypeLong, {1.0 * data.size()})
      .Set(kTagCFARepeatPatternDim, kTypeShort, {2, 2})
      .Set(kTagCFAPattern, kTypeByte, {0, 1, 1, 2});
  // Comes last before the directory is added, so a test can override any of the tags above.
  if (options.fRaw) options.fRaw(raw);
  const uint32_t rawOffset = builder.Add(raw);

  TiffDirectory exif;
  exif.Set(kTagISOSpeedRatings, kTypeShort, {1.0 * options.fISO});
  exif.SetBytes(kTagMakerNote, kTypeUndefined, MakerNote(options));
  const uint32_t exifOffset = builder.Add(exif);

  TiffDirectory first;
  first.Set(kTagNewSubFileType, kTypeLong, {kSubFilePreview})
      .SetText(kTagMake, "NIKON CORPORATION")
      .SetText(kTagModel, options.fModel)
      .Set(kTagOrientation, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, {1.0 * rawOffset})
      .Set(kTagExifIFD, kTypeLong, {1.0 * exifOffset});
  file.fBytes = builder.Finish(first);
  if (HasCurveBlock(options.fKind)) {
    const Bytes block = CurveBlock(options);
    // Builds the same block again and looks for its bytes, as its place inside the encoded note is
    // not known here. The first match counts; if fNote has changed the block and nothing matches,
    // the offset is the file's size.
    const auto found = std::search(file.fBytes.begin(), file.fBytes.end(), block.begin(), block.end());
    file.fCurveBlockOffset = static_cast<uint64_t>(found - file.fBytes.begin());
    file.fCurveBlockSize = block.size();
  }
  return file;
}

// Has LibRaw's unprocessed_raw read the file and parses the picture that it writes beside it. An
// empty mosaic means that the program failed or wrote none.
Mosaic SamplesByLibRaw(const Bytes& file) {
  const TemporaryFolder folder;
  WriteFile(folder.Path() / "raw.nef", file);
  const auto result = RunCommand({"unprocessed_raw", "-q", folder.Path() / "raw.nef"});
  // It may write no picture for a file that it does not take for a raw, and still succeed.
  if (result.status != 0 || !std::filesystem::exists(folder.Path() / "raw.nef.pgm")) return {};
  const Bytes pgm = ReadFile(folder.Path() / "raw.nef.pgm");
  // "P5", width, height and the largest value, each followed by one white-space byte, then big-endian samples.
  Mosaic mosaic;
  size_t at = 2;
  std::array<uint32_t, 3> numbers{};
  // The third number, the largest value, is read only to get past it.
  for (uint32_t& number : numbers) {
    while (at < pgm.size() && std::isspace(pgm[at])) ++at;
    while (at < pgm.size() && std::isdigit(pgm[at])) number = number * 10 + (pgm[at++] - '0');
  }
  // Skips exactly one byte, as a sample that follows may itself look like white space.
  ++at;
  mosaic.fWidth = numbers[0];
  mosaic.fHeight = numbers[1];
  for (; at + 1 < pgm.size(); at += 2) mosaic.fSamples.push_back(static_cast<uint16_t>(pgm[at] << 8 | pgm[at + 1]));
  return mosaic;
}

}  // namespace test
