/*
 * Codes mosaics as Pentax raw data, by Huffman codes, as 16-bit words or as packed 12-bit samples,
 * and builds PEF files around them. MakePEF adds the data of each frame to the builder first, then
 * the EXIF directory with the maker note, then the directories of the further frames, and finishes
 * with the first frame's, because each directory needs the offsets of what it names. The same code
 * lengths go through CanonicalCodes for the samples, for the table in the maker note and for
 * PentaxDescription, so the three agree.
 */
#include "support/pef_files.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>

#include "support/bit_writer.h"
#include "support/sensor_mosaics.h"
#include "support/tiff_builder.h"

namespace test {
namespace {

constexpr uint32_t kCompressionPentax = 65535;
constexpr uint32_t kTagPentaxHuffman = 0x0220;
constexpr uint32_t kTagPentaxBlackLevels = 0x0200;
constexpr uint32_t kTagPentaxWhiteBalance = 0x0201;
constexpr uint32_t kTagPentaxCropArea = 0x023E;
constexpr uint32_t kTagPentaxDynamicRange = 0x0069;
constexpr uint32_t kTagPentaxWhiteLevel = 0x007E;
constexpr uint32_t kTagPentaxPixelShift = 0x0243;

/// The built-in table: counts of codes of each length, then the symbols in their order.
constexpr std::array<uint8_t, 16> kBuiltInCounts = {0, 2, 3, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0};
// A symbol is the bit length of a difference. The counts add up to these 13 symbols, 0 to 12, so
// the table reaches differences of up to 4095 either way.
constexpr std::array<uint8_t, 13> kBuiltInSymbols = {3, 4, 2, 5, 1, 6, 0, 7, 8, 9, 10, 11, 12};

// The code stands in the low fLength bits of fBits; a length of 0 means that the symbol has no
// code.
struct Code {
  uint32_t fBits = 0;
  uint32_t fLength = 0;
};

/// Canonical codes for symbols of the given lengths, shortest first, in the order of the symbols.
std::vector<Code> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  // Five lengths of 3 take the codes 000 to 100; the next code, 101, is then doubled, so that two
  // lengths of 4 take 1010 and 1011, and a length of 5 takes 11000. Doubling after each length
  // keeps a shorter code from being the start of a longer one.
  std::vector<Code> codes(lengths.size());
  uint32_t code = 0;
  for (uint32_t length = 1; length <= 16; ++length) {
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] == length) codes[symbol] = {code++, length};
    }
    code <<= 1;
  }
  return codes;
}

// Indexed by symbol like the result of CanonicalCodes, but the codes are dealt out in the order of
// kBuiltInSymbols: 3 and 4 get 00 and 01, then 2, 5 and 1 get 100, 101 and 110.
std::vector<Code> BuiltInCodes() {
  std::vector<Code> codes(kBuiltInSymbols.size());
  uint32_t code = 0;
  size_t next = 0;
  for (uint32_t length = 1; length <= 16; ++length) {
    for (uint32_t i = 0; i < kBuiltInCounts[length - 1]; ++i) codes[kBuiltInSymbols[next++]] = {code++, length};
    code <<= 1;
  }
  return codes;
}

/// The kind, six header values, the codes left-aligned in 12 bits, then their lengths.
Bytes Description(const PentaxCodes& codes, bool bigEndian) {
  Bytes bytes;
  const auto put16 = [&](uint32_t value) {
    const auto high = static_cast<uint8_t>(value >> 8);
    const auto low = static_cast<uint8_t>(value);
    bytes.insert(bytes.end(), bigEndian ? std::initializer_list<uint8_t>{high, low} : std::initializer_list{low, high});
  };
  put16(codes.fKind);
  for (const uint32_t header : {uint32_t{codes.fFirstPredictor}, 1u, 0u, 0u, 0u, 0u}) put16(header);
  const std::vector<Code> canonical = CanonicalCodes(codes.fLengths);
  // The four-bit code 1010 becomes 0xA00. No length may exceed 12, or the shift count would wrap.
  for (const Code& code : canonical) put16(code.fBits << (12 - code.fLength));
  for (const Code& code : canonical) bytes.push_back(static_cast<uint8_t>(code.fLength));
  return bytes;
}

Bytes WordsOf(const Mosaic& mosaic, bool bigEndian) {
  Bytes bytes(mosaic.fSamples.size() * 2);
  for (size_t i = 0; i < mosaic.fSamples.size(); ++i) {
    const uint16_t sample = mosaic.fSamples[i];
    bytes[2 * i + (bigEndian ? 0 : 1)] = static_cast<uint8_t>(sample >> 8);
    bytes[2 * i + (bigEndian ? 1 : 0)] = static_cast<uint8_t>(sample);
  }
  return bytes;
}

/// Each row begins a group of three bytes; a row of odd width ends in half a group.
Bytes Packed12Of(const Mosaic& mosaic) {
  Bytes bytes(size_t{mosaic.fHeight} * (mosaic.fWidth + 1) / 2 * 3);
  uint8_t* out = bytes.data();
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    const uint16_t* samples = mosaic.fSamples.data() + size_t{row} * mosaic.fWidth;
    for (uint32_t column = 0; column < mosaic.fWidth; column += 2, out += 3) {
      const uint32_t a = samples[column];
      // An odd last column is paired with a 0, which leaves the upper half of the group empty.
      const uint32_t b = column + 1 < mosaic.fWidth ? samples[column + 1] : 0;
      // The samples 0xABC and 0x123 give the bytes BC, 3A, 12. Samples must fit in 12 bits, or the
      // first one's upper bits would run into the second's.
      out[0] = uint8_t(a);
      out[1] = uint8_t((a >> 8) | (b & 15) << 4);
      out[2] = uint8_t(b >> 4);
    }
  }
  return bytes;
}

}  // namespace

PentaxCodes CameraCodes(uint32_t kind) {
  PentaxCodes codes{.fKind = kind, .fFirstPredictor = 0};
  // The index of a length is the bit length of the difference it codes: kind 3 reaches 14 bits,
  // differences of up to 16383, and the other kinds 12 bits, up to 4095.
  if (kind == 3) {
    codes.fLengths = {3, 3, 3, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 11};
  } else {
    codes.fLengths = {3, 3, 3, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10};
  }
  return codes;
}

zv_pentax_values::Huffman PentaxDescription(const std::optional<PentaxCodes>& codes) {
  zv_pentax_values::Huffman huffman;
  if (!codes) return huffman;
  huffman.fKind = codes->fKind;
  // The same two leading header values that Description writes, so that a description parsed from
  // a file can be compared with this one.
  huffman.fHeader = {codes->fFirstPredictor, 1};
  huffman.fCount = static_cast<uint32_t>(codes->fLengths.size());
  // Left-aligned in 12 bits, as the entry holds them.
  const std::vector<Code> canonical = CanonicalCodes(codes->fLengths);
  for (size_t j = 0; j < canonical.size(); ++j) {
    huffman.fCodes[j] = static_cast<uint16_t>(canonical[j].fBits << (12 - canonical[j].fLength));
    huffman.fLengths[j] = static_cast<uint8_t>(canonical[j].fLength);
  }
  return huffman;
}

namespace {

/// Codes the rows, noting where each begins.
void EncodePentaxRows(const Mosaic& mosaic, const std::optional<PentaxCodes>& codes, BitWriter& writer,
                      std::vector<uint64_t>& starts) {
  const std::vector<Code> table = codes ? CanonicalCodes(codes->fLengths) : BuiltInCodes();
  const int32_t first = codes ? codes->fFirstPredictor : 0;
  // One predictor for each position in the 2x2 cell, which holds the last sample that started a
  // row of that parity. In the first two rows it is still the first predictor.
  std::array<int32_t, 4> vertical = {first, first, first, first};
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    starts.push_back(writer.WrittenBits());
    // Starting at zero has no effect on the codes: columns 0 and 1 fill both entries before column
    // 2 reads one.
    std::array<int32_t, 2> horizontal{};
    for (uint32_t column = 0; column < mosaic.fWidth; ++column) {
      // A reference, so that the assignment after coding updates whichever predictor was used.
      int32_t& predictor = column < 2 ? vertical[2 * (row & 1) + column] : horizontal[column & 1];
      const int32_t sample = mosaic.At(row, column);
      const int32_t difference = sample - predictor;
      const auto length = static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(std::abs(difference))));
      if (length >= table.size()) std::abort();  // The samples must fit the table.
      writer.Put(table[length].fBits, table[length].fLength);
      if (length != 0) {
        // A negative difference is stored so that its top bit is 0, which tells it from a positive
        // one of the same length: 5 is 101, and -5 is -5 + 8 - 1 = 2, or 010. A difference of 0
        // has no bits after its code.
        const int32_t value = difference > 0 ? difference : difference + (1 << length) - 1;
        writer.Put(static_cast<uint32_t>(value), length);
      }
      predictor = sample;
      if (column < 2) horizontal[column] = sample;
    }
  }
  // One entry more than there are rows, so that the last row's codes have an end too.
  starts.push_back(writer.WrittenBits());
}

}  // namespace

Bytes EncodePentaxHuffman(const Mosaic& mosaic, const std::optional<PentaxCodes>& codes) {
  BitWriter writer;
  std::vector<uint64_t> starts;
  EncodePentaxRows(mosaic, codes, writer, starts);
  // The decoder reads a little ahead of the last code.
  return writer.Finish(8);
}

Bytes EncodePentaxHuffmanRepeating(const Mosaic& band, uint32_t height, const std::optional<PentaxCodes>& codes) {
  const int32_t first = codes ? codes->fFirstPredictor : 0;
  for (uint32_t row = 0; row < band.fHeight; ++row) {
    // If each row starts with two samples equal to the first predictor, the vertical predictors
    // never change and a row's codes do not depend on the rows above, so copies can follow one
    // another. An even height keeps the row parity, and with it the colour pattern, the same in
    // each copy.
    if (band.At(row, 0) != first || band.At(row, 1) != first || band.fHeight % 2 != 0) {
      throw std::invalid_argument("The band's rows do not start at the first predictor");
    }
  }
  BitWriter coded;
  CodedBand rows;
  EncodePentaxRows(band, codes, coded, rows.fRowStarts);
  // Finished without the bytes to read ahead, which belong only after the last repeated row.
  rows.fCodes = coded.Finish();
  BitWriter writer;
  RepeatBand(rows, height, writer);
  return writer.Finish(8);
}

Bytes MakePEF(const PefOptions& options) {
  const bool big = options.fBigEndian;
  TiffBuilder builder(big);
  std::vector<uint32_t> offsets;
  std::vector<size_t> sizes;
  for (const Mosaic& frame : options.fFrames) {
    Bytes data;
    switch (options.fData) {
      case PefData::kHuffman:
        data = options.fRepeatToHeight > frame.fHeight
                   ? EncodePentaxHuffmanRepeating(frame, options.fRepeatToHeight, options.fCodes)
                   : EncodePentaxHuffman(frame, options.fCodes);
        break;
      // The bodies that claim PackBits store their words plain.
      case PefData::kUncompressed:
      case PefData::kPackBits: data = WordsOf(frame, big); break;
      case PefData::kPacked12: data = Packed12Of(frame); break;
    }
    offsets.push_back(builder.Add(data));
    sizes.push_back(data.size());
  }
  // The rows of a frame, repeated where the options say.
  const auto rowsOf = [&](const Mosaic& frame) {
    return options.fData == PefData::kHuffman ? std::max(frame.fHeight, options.fRepeatToHeight) : frame.fHeight;
  };
  const auto frameDirectory = [&](size_t index) {
    const Mosaic& mosaic = options.fFrames[index];
    TiffDirectory ifd;
    const uint32_t compression = options.fData == PefData::kHuffman    ? kCompressionPentax
                                 : options.fData == PefData::kPackBits ? 32773u
                                                                       : 1u;
    // The claimed size replaces only these two entries. The rows per strip and the byte count go
    // on describing the data really stored, so a test can make them disagree.
    ifd.Set(kTagImageWidth, kTypeLong, {1.0 * (options.fClaimedWidth != 0 ? options.fClaimedWidth : mosaic.fWidth)})
        .Set(kTagImageLength, kTypeLong,
             {1.0 * (options.fClaimedHeight != 0 ? options.fClaimedHeight : rowsOf(mosaic))})
        .Set(kTagBitsPerSample, kTypeShort,
             {options.fData == PefData::kHuffman || options.fData == PefData::kPacked12 ? 12.0 : 16.0})
        .Set(kTagCompression, kTypeShort, {1.0 * compression})
        .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricCFA})
        .Set(kTagSamplesPerPixel, kTypeShort, {1})
        .Set(kTagRowsPerStrip, kTypeLong, {1.0 * rowsOf(mosaic)})
        .Set(kTagStripOffsets, kTypeLong, {1.0 * offsets[index]})
        .Set(kTagStripByteCounts, kTypeLong, {1.0 * sizes[index]})
        .Set(kTagCFARepeatPatternDim, kTypeShort, {2, 2})
        .SetBytes(kTagCFAPattern, kTypeByte, {0, 1, 1, 2});
    return ifd;
  };

  // The crop and the sizes in the note follow the first frame, so there must be at least one.
  const Mosaic& mosaic = options.fFrames.front();
  TiffDirectory note;
  const auto [top, left, bottom, right] = options.fCrop;
  // A right or bottom of 0 stands for two short of the far edge: a frame 100 wide with left = 4
  // and right = 0 gets a width of 98 - 4 = 94.
  const double width = (right != 0 ? right : mosaic.fWidth - 2.0) - left;
  const double height = (bottom != 0 ? bottom : rowsOf(mosaic) - 2.0) - top;
  // The crop, the range expansion and the pixel-shift record as the K-3 II writes them: bytes of no type, the first
  // two the 16-bit numbers of the file's byte order, the others flags in their first byte.
  constexpr size_t kPixelShiftBytes = 140;
  std::vector<uint8_t> pixelShift(kPixelShiftBytes);
  // Only a file of exactly four frames is flagged as pixel shift.
  pixelShift[0] = options.fFrames.size() == 4 ? 1 : 0;
  // The entry holds left, top, width, height, whereas fCrop is in the order top, left, bottom,
  // right.
  note.SetUntyped(kTagPentaxCropArea, kTypeShort, {1.0 * left, 1.0 * top, width, height})
      .Set(kTagPentaxBlackLevels, kTypeShort,
           {1.0 * options.fBlacks[0], 1.0 * options.fBlacks[1], 1.0 * options.fBlacks[2], 1.0 * options.fBlacks[3]})
      .Set(kTagPentaxWhiteBalance, kTypeShort, {16000, 8000, 8000, 12000})
      .SetBytes(kTagPentaxDynamicRange, kTypeUndefined, {uint8_t(options.fDynamicRange ? 1 : 0), 2, 0, 0})
      .Set(kTagPentaxWhiteLevel, kTypeShort, {1.0 * options.fWhite})
      .SetBytes(kTagPentaxPixelShift, kTypeUndefined, pixelShift);
  // Left out when the samples were coded with the built-in table.
  if (options.fCodes) note.SetBytes(kTagPentaxHuffman, kTypeUndefined, Description(*options.fCodes, big));
  Bytes noteBytes = {'P', 'E', 'N', 'T', 'A', 'X', ' ', 0, uint8_t(big ? 'M' : 'I'), uint8_t(big ? 'M' : 'I')};
  // Offsets in the note count from its own start, so the directory is encoded for the place right
  // after the ten bytes of the header.
  const Bytes directory = note.Encode(static_cast<uint32_t>(noteBytes.size()), big);
  noteBytes.insert(noteBytes.end(), directory.begin(), directory.end());
  TiffDirectory exif;
  exif.Set(kTagISOSpeedRatings, kTypeShort, {1.0 * options.fISO}).SetBytes(kTagMakerNote, kTypeUndefined, noteBytes);
  const uint32_t exifOffset = builder.Add(exif);

  std::vector<double> subs;
  // These directories are added before the first one is finished, as its sub-directory entry lists
  // their offsets.
  for (size_t f = 1; f < options.fFrames.size(); ++f) subs.push_back(builder.Add(frameDirectory(f)));
  TiffDirectory first = frameDirectory(0);
  first.SetText(kTagMake, options.fMake)
      .SetText(kTagModel, options.fModel)
      .Set(kTagOrientation, kTypeShort, {1})
      .Set(kTagExifIFD, kTypeLong, {1.0 * exifOffset});
  if (!subs.empty()) first.Set(kTagSubIFDs, kTypeLong, subs);
  return builder.Finish(first);
}

}  // namespace test
