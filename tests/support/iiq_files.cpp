/*
 * Writes Phase One files byte by byte. MakeIIQ fills a maker block with raw data, row offsets and
 * calibration, noting in `located` where each part begins, and appends the block's directory once
 * all are in place; a small TIFF structure then goes around it. EncodePhaseOneRows makes the
 * compressed rows, choosing lengths with ShortestLength and writing them with PutLength. Offsets
 * in the maker block and in the calibration block count from the start of the block that holds
 * them.
 */
#include "support/iiq_files.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "support/bit_writer.h"
#include "support/tiff_builder.h"

namespace test {

namespace {

// The order is part of the coding, since PutLength writes a length as its index here. Length 14
// stands for samples written whole in 16 bits.
constexpr std::array<uint32_t, 10> kLengths = {8, 7, 6, 9, 11, 10, 5, 12, 14, 13};

/// The shortest length whose residuals hold every sample of the parity, from the predictor.
uint32_t ShortestLength(const uint16_t* samples, uint32_t parity, uint16_t predictor) {
  uint32_t best = 14;
  for (const uint32_t length : kLengths) {
    if (length == 14 || length >= best) continue;
    uint16_t p = predictor;
    bool fits = true;
    for (uint32_t i = parity; i < 8; i += 2) {
      // A length L holds steps from 1 - 2^(L-1) to 2^(L-1), so 5 bits reach from -15 to 16. A step
      // below that wraps in 16 bits to a large code and fails the test: -16 gives 65535.
      const int32_t code = int32_t(uint16_t(samples[i] - p - 1 + (1u << (length - 1))));
      fits = fits && code < (1 << length);
      p = samples[i];
    }
    if (fits) best = length;
  }
  return best;
}

/// `explicitly` writes the length even where it is the current one.
void PutLength(BitWriter& bits, uint32_t& current, uint32_t wanted, bool explicitly) {
  if (wanted == current && !explicitly) {
    bits.Put(1, 1);
    return;
  }
  // A single 1 keeps the length, so any other code begins with a 0. Length 9, at index 3, is 0011:
  // two zeros, the closing 1 and the index's low bit. Five zeros are the longest run and need no
  // closing 1.
  const uint32_t index = uint32_t(std::find(kLengths.begin(), kLengths.end(), wanted) - kLengths.begin());
  const uint32_t zeros = index / 2 + 1;
  bits.Put(0, zeros);
  if (zeros < 5) bits.Put(1, 1);
  bits.Put(index & 1, 1);
  current = wanted;
}

void PutU32(Bytes& out, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void SetU32(Bytes& out, size_t at, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

Bytes CalibrationBlock(const std::vector<IiqCalibrationEntry>& entries) {
  Bytes block = {'I', 'I', 'I', 'I', 1, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint32_t> positions;
  for (const auto& entry : entries) {
    positions.push_back(uint32_t(block.size()));
    block.insert(block.end(), entry.fData.begin(), entry.fData.end());
    while (block.size() % 4 != 0) block.push_back(0);
  }
  SetU32(block, 8, uint32_t(block.size()));
  PutU32(block, uint32_t(entries.size()));
  PutU32(block, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const Bytes& data = entries[i].fData;
    PutU32(block, entries[i].fTag);
    PutU32(block, uint32_t(data.size()));
    uint32_t value = positions[i];
    // Data of up to 4 bytes goes into the entry itself, lowest byte first, so {1, 2} becomes
    // 0x0201; longer data is given by its offset.
    if (data.size() <= 4) {
      value = 0;
      for (size_t b = 0; b < data.size(); ++b) value |= uint32_t(data[b]) << (8 * b);
    }
    PutU32(block, value);
  }
  return block;
}

}  // namespace

Bytes EncodePhaseOneRows(const Mosaic& mosaic, std::vector<uint32_t>& offsets) {
  Bytes out;
  offsets.clear();
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    offsets.push_back(uint32_t(out.size()));
    const uint16_t* samples = &mosaic.fSamples[size_t{row} * mosaic.fWidth];
    BitWriter bits;
    // Lengths and predictors start afresh in each row, which lets MakeIIQ repeat a row by giving
    // its offset again.
    std::array<uint32_t, 2> length = {14, 14};
    std::array<uint16_t, 2> predictor{};
    uint32_t column = 0;
    for (; column + 8 <= mosaic.fWidth; column += 8) {
      const uint16_t* group = samples + column;
      // The first group of a row names both lengths, as the backs write it: LibRaw keeps no starting length.
      for (uint32_t k = 0; k < 2; ++k) {
        PutLength(bits, length[k], ShortestLength(group, k, predictor[k]), column == 0);
      }
      for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t k = i & 1;
        if (length[k] == 14) {
          bits.Put(group[i], 16);
        } else {
          // From a predictor of 1000, a sample of 1003 in 5 bits is 3 - 1 + 16 = 18. The predictor
          // is the sample two columns back, or 0 at the start of the row.
          bits.Put(uint16_t(group[i] - predictor[k] - 1 + (1u << (length[k] - 1))), length[k]);
        }
        predictor[k] = group[i];
      }
    }
    for (; column < mosaic.fWidth; ++column) bits.Put(samples[column], 16);
    const Bytes words = bits.FinishLittleEndianWords();
    out.insert(out.end(), words.begin(), words.end());
  }
  return out;
}

Bytes MakeIIQ(const Mosaic& mosaic, const IiqOptions& options) {
  // The maker block, whose offsets count from its start at byte 8 of the file.
  Bytes block = {'I', 'I', 'I', 'I', 'C', 'w', 'a', 'R', 0, 0, 0, 0};
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> located;  // tag: offset, size
  const auto add = [&](uint32_t tag, const Bytes& data) {
    located[tag] = {uint32_t(block.size()), uint32_t(data.size())};
    block.insert(block.end(), data.begin(), data.end());
    while (block.size() % 4 != 0) block.push_back(0);
  };
  Bytes raw;
  if (options.fRawFormat == 0 || options.fRawFormat == 2) {
    const std::vector<uint16_t>& samples = mosaic.fSamples;
    raw.resize(2 * samples.size());
    const auto put = [&](size_t i, uint16_t v) {
      raw[2 * i] = uint8_t(v);
      raw[2 * i + 1] = uint8_t(v >> 8);
    };
    // Format 2's samples come in pairs, of which format 0 may end with half.
    for (size_t i = 0; i < samples.size(); i += 2) {
      if (i + 1 == samples.size()) {
        put(i, samples[i]);
        break;
      }
      uint16_t a = samples[i];
      uint16_t b = samples[i + 1];
      if (options.fRawFormat == 2) {
        // The scramble exchanges the bits outside the mask between the two, and is its own inverse but for the keys.
        constexpr uint16_t kMask = 0x1354;
        // For a = 0xFFFF and b = 0 the exchange gives 0x1354 and 0xECAB, which the default keys
        // turn into 0x0160 and 0x4766. The keys go on last, so a reader must take them off before
        // it exchanges back.
        const uint16_t x = uint16_t((a & kMask) | (b & ~kMask));
        const uint16_t y = uint16_t((b & kMask) | (a & ~kMask));
        a = uint16_t(x ^ options.fKey[0]);
        b = uint16_t(y ^ options.fKey[1]);
      }
      put(i, a);
      put(i + 1, b);
    }
    add(271, raw);
  } else {
    std::vector<uint32_t> offsets;
    add(271, EncodePhaseOneRows(mosaic, offsets));
    Bytes table;
    const uint32_t rows = std::max(options.fRows, mosaic.fHeight);
    for (uint32_t row = 0; row < rows; ++row) PutU32(table, offsets[row % mosaic.fHeight]);
    add(540, table);
  }
  // Always a block, if an empty one: LibRaw reads one whether or not the directory names it.
  add(272, CalibrationBlock(options.fCalibration));

  std::map<uint32_t, uint32_t> values = {{264, mosaic.fWidth},
                                         {265, std::max(options.fRows, mosaic.fHeight)},
                                         {270, options.fRawFormat},
                                         {261, options.fISO},
                                         {551, options.fBinned ? 1u : 0u},
                                         {274, uint32_t(options.fKey[0]) | uint32_t(options.fKey[1]) << 16}};
  // These come after the defaults and so replace them where the tags are the same.
  for (const auto& [tag, value] : options.fValues) values[tag] = value;
  // The directory follows the data, so its offset is known only now. An entry is four 32-bit
  // numbers, the third a size in bytes and the last a value or an offset.
  SetU32(block, 8, uint32_t(block.size()));
  PutU32(block, uint32_t(values.size() + located.size()));
  PutU32(block, 0);
  for (const auto& [tag, value] : values) {
    for (const uint32_t v : {tag, 4u, 4u, value}) PutU32(block, v);
  }
  for (const auto& [tag, place] : located) {
    for (const uint32_t v : {tag, 4u, place.second, place.first}) PutU32(block, v);
  }

  TiffBuilder tiff;
  // The block must be the first part added, to lie right after the 8-byte TIFF header: nothing in
  // ifd0 points to it.
  const uint32_t blockOffset = tiff.Add(block);
  TiffDirectory ifd0;
  ifd0.SetText(kTagMake, options.fMake)
      .SetText(kTagModel, options.fModel)
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1});
  TiffDirectory exif;
  exif.Set(kTagISOSpeedRatings, kTypeShort, {double(options.fISO)});
  const uint32_t exifOffset = tiff.Add(exif);
  ifd0.Set(kTagExifIFD, kTypeLong, {double(exifOffset)});
  (void)blockOffset;
  return tiff.Finish(ifd0);
}

}  // namespace test
