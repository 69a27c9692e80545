/*
 * Builds Panasonic raw data from mosaics and wraps it in an RW2 file. The two encoders of steps
 * pad each row to groups of fourteen, try four step sizes on every three samples and keep the one
 * with the least error. They predict from values as coded, not from the targets, so that errors do
 * not add up, and return those values as the decoded mosaic. The classic and the packed data fill
 * 16 KB blocks whose two parts are exchanged last, while EncodePanasonicBlocks leaves its
 * sixteen-byte groups in plain order.
 */
#include "support/rw2_files.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "support/sensor_mosaics.h"
#include "support/tiff_builder.h"

namespace test {

namespace {

constexpr uint32_t kBlockSize = 16384;
constexpr uint32_t kRotation = 8200;

/// Bytes as the camera writes the 16 KB blocks that a decoder reads: each block's first 8200 bytes come last.
Bytes Rotated(const Bytes& blocks) {
  Bytes file(blocks.size());
  // The size has to be a multiple of the block size, as a short last block would be read past its
  // end. The 8184 bytes from 8200 on move to each block's front.
  for (size_t start = 0; start < blocks.size(); start += kBlockSize) {
    std::copy(blocks.begin() + start + kRotation, blocks.begin() + start + kBlockSize, file.begin() + start);
    std::copy(blocks.begin() + start, blocks.begin() + start + kRotation,
              file.begin() + start + kBlockSize - kRotation);
  }
  return file;
}

/// The blocks as a decoder reads them, from the bytes as the camera writes them.
Bytes Unrotated(const Bytes& file) {
  Bytes blocks(file.size());
  for (size_t start = 0; start < file.size(); start += kBlockSize) {
    std::copy(file.begin() + start + kBlockSize - kRotation, file.begin() + start + kBlockSize, blocks.begin() + start);
    std::copy(file.begin() + start, file.begin() + start + kBlockSize - kRotation, blocks.begin() + start + kRotation);
  }
  return blocks;
}

/// Writes bit fields as the block reader takes them, counting down from each block's end.
class BlockBitWriter {
 public:
  void Put(uint32_t count, uint32_t value) {
    // Position 0 means that the block is full, or that none is begun. The test only works if
    // fields end exactly at a block's end, which groups of 128 bits do.
    if (fPosition == 0) fBlocks.resize(fBlocks.size() + kBlockSize + 2);
    fPosition = (fPosition - count) & (kBlockSize * 8 - 1);
    // The XOR reverses the order of the sixteen-byte groups but not the bytes inside one, so
    // groups run forwards while their bytes fill from the last. The first 8 bits give position
    // 131064, byte 16383, and land in byte 15.
    const size_t byte = fBlocks.size() - kBlockSize - 2 + ((fPosition >> 3) ^ 0x3FF0);
    const uint32_t word = value << (fPosition & 7);
    fBlocks[byte] |= static_cast<uint8_t>(word);
    // A field that starts inside a byte can reach into the next one. The spare bytes take this
    // write when that byte lies past the block's end.
    fBlocks[byte + 1] |= static_cast<uint8_t>(word >> 8);
  }

  Bytes Finish() const {
    Bytes blocks;
    for (size_t start = 0; start < fBlocks.size(); start += kBlockSize + 2) {
      blocks.insert(blocks.end(), fBlocks.begin() + start, fBlocks.begin() + start + kBlockSize);
    }
    return Rotated(blocks);
  }

 private:
  Bytes fBlocks;  ///< Each block with two spare bytes.
  uint32_t fPosition = 0;
};

/// The target of each of a row's groups, padded with the last sample of the same parity.
std::vector<int32_t> PaddedRow(const Mosaic& mosaic, uint32_t row, uint32_t groupWidth) {
  const uint32_t width = (mosaic.fWidth + groupWidth - 1) / groupWidth * groupWidth;
  std::vector<int32_t> targets(width);
  for (uint32_t column = 0; column < width; ++column) {
    // Steps of two keep the parity, so padding is predicted from its own colour. In a row of 20
    // samples padded to 28, column 27 takes sample 19. The row needs at least two samples.
    uint32_t source = column;
    while (source >= mosaic.fWidth) source -= 2;
    targets[column] = mosaic.At(row, source);
  }
  return targets;
}

// The range of a step is centred on the prediction, and x = 128 gives it back if nothing is
// masked. A prediction of 1000 with shift 2 starts from 1000 - 512 = 488, so x from 1 to 255
// reaches 492 to 1508. Below zero, or with shift 4, only the low bits of the prediction remain,
// and shift 4 then spans nearly all 12 bits, up to 15 + 4080 = 4095.
int32_t ClassicStep(int32_t pred, uint32_t shift, int32_t x) {
  if (x == 0) return pred;
  pred -= 0x80 << shift;
  if (pred < 0 || shift == 4) pred &= (1 << shift) - 1;
  return pred + (x << shift);
}

/// The field of 1..255 (or 0 where that keeps the value) whose result is nearest the target, the smallest of those
/// that are as near. From 1 up the results are evenly spaced, so the nearest lies on either side of the target.
template <typename Step>
std::pair<int32_t, int32_t> Nearest(int32_t target, int32_t first, Step&& step) {
  const int32_t lowest = step(1);
  const int32_t spacing = step(2) - lowest;
  const int32_t offset = target - lowest;
  // Division rounds towards zero, so negative offsets are written out to round down too. For
  // target 1003 and results 492, 496 and so on, the offset 511 gives 1 + 127 = 128, with result
  // 1000; the other candidate, 129, gives 1004 and wins.
  const int32_t below = 1 + (offset >= 0 ? offset / spacing : -((spacing - 1 - offset) / spacing));
  std::pair<int32_t, int32_t> best{0, std::numeric_limits<int32_t>::max()};
  int32_t bestError = std::numeric_limits<int32_t>::max();
  const auto consider = [&](int32_t x) {
    const int32_t value = step(x);
    if (std::abs(value - target) < bestError) {
      bestError = std::abs(value - target);
      best = {x, value};
    }
  };
  // The candidates go from the smallest up and only a smaller error replaces the best, so the
  // smallest field wins a tie.
  if (first == 0) consider(0);
  consider(std::clamp(below, 1, 255));
  consider(std::clamp(below + 1, 1, 255));
  return best;
}

}  // namespace

CodedMosaic EncodePanasonicClassic(const Mosaic& mosaic) {
  CodedMosaic coded{{}, {mosaic.fWidth, mosaic.fHeight, std::vector<uint16_t>(mosaic.fSamples.size())}};
  BlockBitWriter bits;
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    const auto targets = PaddedRow(mosaic, row, 14);
    for (size_t group = 0; group < targets.size(); group += 14) {
      const int32_t* t = &targets[group];
      std::array<int32_t, 14> decoded{};
      std::array<int32_t, 2> pred{};
      for (uint32_t j = 0; j < 2; ++j) {
        // The lower limit of 16 keeps the eight-bit field at 1 or more, so a sample of 0 is
        // decoded as 16. A value of 1003 is written as 62 and then 11.
        pred[j] = std::clamp(t[j], 16, 4095);
        bits.Put(8, static_cast<uint32_t>(pred[j]) >> 4);
        bits.Put(4, static_cast<uint32_t>(pred[j]) & 15);
        decoded[j] = pred[j];
      }
      // Four triples of 2 + 3 * 8 bits follow the 24 bits of the first two samples, which makes
      // 128 bits a group.
      for (uint32_t j = 2; j < 14; j += 3) {
        // The shift that codes the three samples best.
        uint32_t bestSelector = 0;
        int32_t bestError = std::numeric_limits<int32_t>::max();
        for (uint32_t selector = 0; selector < 4; ++selector) {
          // Selectors 0 to 3 give the shifts 0, 1, 2 and 4.
          const uint32_t shift = 4u >> (3 - selector);
          // Each trial works on a copy, because the first and third samples of a triple share a
          // parity and the third follows from the first as just coded.
          auto trial = pred;
          int32_t error = 0;
          for (uint32_t k = j; k < j + 3; ++k) {
            auto& p = trial[k & 1];
            const auto [x, value] = Nearest(t[k], 0, [&](int32_t x) { return ClassicStep(p, shift, x); });
            error += std::abs(value - t[k]);
            p = value;
          }
          if (error < bestError) {
            bestError = error;
            bestSelector = selector;
          }
        }
        const uint32_t shift = 4u >> (3 - bestSelector);
        bits.Put(2, bestSelector);
        // Codes the triple again with the chosen shift, this time moving the real predictions on
        // for the next triple.
        for (uint32_t k = j; k < j + 3; ++k) {
          auto& p = pred[k & 1];
          const auto [x, value] = Nearest(t[k], 0, [&](int32_t x) { return ClassicStep(p, shift, x); });
          bits.Put(8, static_cast<uint32_t>(x));
          p = value;
          decoded[k] = value;
        }
      }
      // The padding is coded but has no place in the decoded mosaic.
      for (uint32_t j = 0; j < 14 && group + j < mosaic.fWidth; ++j) {
        coded.fDecoded.fSamples[size_t{row} * mosaic.fWidth + group + j] = static_cast<uint16_t>(decoded[j]);
      }
    }
  }
  coded.fBytes = bits.Finish();
  return coded;
}

CodedMosaic EncodePanasonicClassicRepeating(const Mosaic& band, uint32_t height) {
  // Every group takes sixteen bytes, the block reader's next sixteen.
  constexpr size_t kGroupBytes = 16;
  const CodedMosaic coded = EncodePanasonicClassic(band);
  // Rows can only be repeated in the order that the decoder reads, since they move to other places
  // in the blocks. Cutting off the last block's filling leaves whole rows: a width of 20 takes two
  // groups, so 32 bytes a row.
  Bytes blocks = Unrotated(coded.fBytes);
  blocks.resize(size_t{(band.fWidth + 13) / 14} * kGroupBytes * band.fHeight);
  CodedMosaic repeated{RepeatBand(BandOfRows(std::move(blocks), band.fHeight), height),
                       RepeatBand(coded.fDecoded, height)};
  // The repeated rows seldom end with a block, and Rotated needs whole ones.
  repeated.fBytes.resize((repeated.fBytes.size() + kBlockSize - 1) / kBlockSize * kBlockSize);
  repeated.fBytes = Rotated(repeated.fBytes);
  return repeated;
}

CodedMosaic EncodePanasonicBlocks(const Mosaic& mosaic) {
  CodedMosaic coded{{}, {mosaic.fWidth, mosaic.fHeight, std::vector<uint16_t>(mosaic.fSamples.size())}};
  struct Coding {
    int32_t fBase;
    int32_t fModulus;
    uint32_t fShift;
  };
  static constexpr std::array<Coding, 4> kCodings = {{{0x80, 1, 0}, {0x100, 2, 1}, {0x200, 4, 2}, {0x800, 16, 4}}};
  const auto step = [](int32_t previous, uint32_t selector, int32_t field) {
    const Coding& coding = kCodings[selector];
    int32_t c = previous - coding.fBase;
    // The remainder of a negative number is negative in C++, hence the second one. With selector
    // 2, a previous value of 101 gives -411, then -3, then 1. Selector 3 takes the remainder
    // whatever the sign.
    if (c < 0 || selector == 3) c = ((c % coding.fModulus) + coding.fModulus) % coding.fModulus;
    return c + (field << coding.fShift);
  };
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    const auto targets = PaddedRow(mosaic, row, 14);
    for (size_t group = 0; group < targets.size(); group += 14) {
      // The camera adds 15 to every stored value.
      std::array<int32_t, 14> t{};
      // The targets are raised here and the 15 is taken off again for the decoded samples, so all
      // coding in between works on stored values. The first two are limited to 16..4095, which a
      // decoder turns into 1..4080.
      for (uint32_t j = 0; j < 14; ++j) t[j] = targets[group + j] + 15;
      unsigned __int128 block = 0;
      uint32_t position = 0;
      const auto put = [&](uint32_t count, uint32_t value) {
        // Fields fill the number from its top bit down, and its bytes are written lowest first, so
        // the first field ends up in byte 15, as in the classic blocks.
        block |= static_cast<unsigned __int128>(value) << (128 - position - count);
        position += count;
      };
      std::array<int32_t, 14> value{};
      for (uint32_t j = 0; j < 2; ++j) {
        value[j] = std::clamp(t[j], 16, 4095);
        put(12, static_cast<uint32_t>(value[j]));
      }
      for (uint32_t g = 0; g < 4; ++g) {
        const uint32_t first = 2 + 3 * g;
        uint32_t bestSelector = 0;
        int32_t bestError = std::numeric_limits<int32_t>::max();
        for (uint32_t selector = 0; selector < 4; ++selector) {
          auto trial = value;
          int32_t error = 0;
          for (uint32_t k = first; k < first + 3; ++k) {
            // The search starts at 1 because field 0 does not keep the value in this coding's
            // step.
            const auto [field, v] = Nearest(t[k], 1, [&](int32_t f) { return step(trial[k - 2], selector, f); });
            error += std::abs(v - t[k]);
            trial[k] = v;
          }
          if (error < bestError) {
            bestError = error;
            bestSelector = selector;
          }
        }
        put(2, bestSelector);
        for (uint32_t k = first; k < first + 3; ++k) {
          const auto [field, v] = Nearest(t[k], 1, [&](int32_t f) { return step(value[k - 2], bestSelector, f); });
          put(8, static_cast<uint32_t>(field));
          value[k] = v;
        }
      }
      for (uint32_t byte = 0; byte < 16; ++byte) coded.fBytes.push_back(static_cast<uint8_t>(block >> (8 * byte)));
      for (uint32_t j = 0; j < 14 && group + j < mosaic.fWidth; ++j) {
        // Stored values can be as low as 1, and without the limit those below 15 would wrap round
        // in 16 bits.
        coded.fDecoded.fSamples[size_t{row} * mosaic.fWidth + group + j] =
            static_cast<uint16_t>(std::max(value[j] - 15, 0));
      }
    }
  }
  return coded;
}

Bytes EncodePanasonicPacked(const Mosaic& mosaic, uint32_t bits) {
  // Ten samples of 12 bits take 120 of the 128 bits and nine of 14 bits take 126; the rest stay
  // zero at the top.
  const uint32_t perChunk = bits == 12 ? 10 : 9;
  Bytes blocks;
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    const auto targets = PaddedRow(mosaic, row, perChunk);
    for (size_t chunk = 0; chunk < targets.size(); chunk += perChunk) {
      unsigned __int128 value = 0;
      for (uint32_t k = 0; k < perChunk; ++k) {
        // The first sample takes the lowest bits. Bits above the given depth are dropped, so only
        // samples that fit come back exactly.
        value |= static_cast<unsigned __int128>(targets[chunk + k] & ((1 << bits) - 1)) << (bits * k);
      }
      for (uint32_t byte = 0; byte < 16; ++byte) blocks.push_back(static_cast<uint8_t>(value >> (8 * byte)));
    }
  }
  blocks.resize((blocks.size() + kBlockSize - 1) / kBlockSize * kBlockSize);
  return Rotated(blocks);
}

Bytes MakeRW2(uint32_t width, uint32_t height, const Bytes& data, const Rw2Options& options) {
  TiffBuilder builder(false, kMagicPanasonic);
  // The data are added before the directory is filled, as its entries need their offset.
  const uint32_t offset = builder.Add(data);
  TiffDirectory first;
  first.SetBytes(0x0001, kTypeUndefined, {'0', '3', '1', '0'})
      .Set(0x0002, kTypeShort, {double(width)})
      .Set(0x0003, kTypeShort, {double(height)})
      .Set(0x0008, kTypeShort, {1})
      .Set(0x0009, kTypeShort, {double(options.fCFAPattern)})
      .Set(0x000A, kTypeShort, {double(options.fBits)})
      .Set(0x000B, kTypeShort, {34316})
      .Set(0x0017, kTypeShort, {double(options.fISO)})
      .Set(0x001C, kTypeShort, {double(options.fBlacks[0])})
      .Set(0x001D, kTypeShort, {double(options.fBlacks[1])})
      .Set(0x001E, kTypeShort, {double(options.fBlacks[2])})
      .Set(0x0024, kTypeShort, {500})
      .Set(0x0025, kTypeShort, {256})
      .Set(0x0026, kTypeShort, {450})
      .Set(0x002D, kTypeShort, {double(options.fRawFormat)})
      .SetText(kTagMake, options.fMake)
      .SetText(kTagModel, options.fModel)
      .Set(kTagOrientation, kTypeShort, {1})
      .Set(kTagStripOffsets, kTypeLong, {double(offset)})
      .Set(kTagRowsPerStrip, kTypeShort, {double(height)})
      .Set(kTagStripByteCounts, kTypeLong, {double(data.size())});
  if (options.fRawDataOffset) first.Set(0x0118, kTypeLong, {double(offset)});
  if (!options.fPreview.empty()) first.SetBytes(0x002E, kTypeUndefined, options.fPreview);
  // One edge other than 0 is enough to write all four tags, 0x0004 to 0x0007, zeros included.
  if (options.fBorder != std::array<uint32_t, 4>{}) {
    for (uint32_t edge = 0; edge < 4; ++edge) first.Set(0x0004 + edge, kTypeShort, {double(options.fBorder[edge])});
  }
  if (options.fCrop != std::array<uint32_t, 4>{}) {
    for (uint32_t edge = 0; edge < 4; ++edge) first.Set(0x002F + edge, kTypeShort, {double(options.fCrop[edge])});
  }
  return builder.Finish(first);
}

}  // namespace test
