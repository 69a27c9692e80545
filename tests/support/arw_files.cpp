/*
 * Builds Sony raw test data: encoders turn a mosaic into compressed, column-coded, packed or
 * enciphered bytes, and two builders wrap coded data in complete TIFF-based files. MakeARW picks a
 * coding by the raw file type and returns the file with the samples a decoder should get from it.
 * An offset must be known before a directory can name it, so data and inner directories are added
 * first and the first directory is finished last. The compressed coding loses detail, so its
 * encoder also works out the decoded samples, using inverse curves cached between calls.
 */
#include "support/arw_files.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <map>
#include <string_view>

#include "raw/sony/cipher.h"
#include "raw/sony/decoders.h"
#include "support/bit_writer.h"
#include "support/sensor_mosaics.h"
#include "support/tiff_builder.h"

namespace test {
namespace {

constexpr uint32_t kBlockValues = 16;
constexpr uint32_t kMaxValue = 2047;

/// The 11-bit value whose expansion is nearest to each 14-bit sample.
const std::vector<uint16_t>& InverseCurve(const SonyToneCurve& curve) {
  // The tests code many pictures through a few curves.
  static std::map<SonyToneCurve, std::vector<uint16_t>> inverses;
  // References handed out earlier stay valid as curves are added, since a std::map does not move
  // its elements.
  if (const auto known = inverses.find(curve); known != inverses.end()) return known->second;
  std::vector<int32_t> expanded(kMaxValue + 1);
  for (uint32_t v = 0; v <= kMaxValue; ++v) expanded[v] = static_cast<int32_t>(SonyCurveValue(v, curve));
  // One entry for each 14-bit sample, so callers have to clamp to 16383 before indexing.
  std::vector<uint16_t> inverse(16384);
  for (uint32_t sample = 0; sample < inverse.size(); ++sample) {
    uint32_t best = 0;
    int32_t nearest = std::abs(expanded[0] - int32_t(sample));
    for (uint32_t v = 1; v <= kMaxValue; ++v) {
      const int32_t distance = std::abs(expanded[v] - int32_t(sample));
      // The strict comparison keeps the lower value on a tie. With the flat curve, which doubles,
      // sample 5 is as near to 4 as to 6 and takes 2, not 3; samples above 4094 take 2047.
      if (distance < nearest) {
        best = v;
        nearest = distance;
      }
    }
    inverse[sample] = static_cast<uint16_t>(best);
  }
  return inverses.emplace(curve, std::move(inverse)).first->second;
}

/// Sixteen 11-bit values as a block, and what a decoder makes of it.
std::array<uint8_t, 16> EncodeBlock(std::array<uint16_t, 16>& values) {
  const auto largestAt = static_cast<uint32_t>(std::ranges::max_element(values) - values.begin());
  // The two positions must differ even when all values are equal, because exactly 14 others have
  // to remain for the 7-bit steps. Sixteen equal values give largestAt 0 and smallestAt 1.
  uint32_t smallestAt = largestAt == 0 ? 1 : 0;
  for (uint32_t p = 0; p < kBlockValues; ++p) {
    if (p != largestAt && values[p] < values[smallestAt]) smallestAt = p;
  }
  const uint32_t largest = values[largestAt];
  const uint32_t smallest = values[smallestAt];
  const uint32_t spread = largest - smallest;
  // The smallest shift that brings the spread into seven bits: a spread of 1000 takes shift 3, and
  // 1000 >> 3 is 125. The full spread of 2047 takes 4 and gives 127.
  const uint32_t shift = spread < 128 ? 0 : spread < 256 ? 1 : spread < 512 ? 2 : spread < 1024 ? 3 : 4;
  std::array<uint32_t, 4> words{};
  // Fields fill the words from the lowest bit up and may cross from one word to the next: the
  // first step, at bit 30, leaves two bits in word 0 and five in word 1. Bits are only ever set,
  // so fields must not overlap.
  const auto put = [&](uint32_t first, uint32_t count, uint32_t bits) {
    for (uint32_t i = 0; i < count; ++i) {
      if ((bits >> i & 1) != 0) words[(first + i) / 32] |= 1u << ((first + i) % 32);
    }
  };
  put(0, 11, largest);
  put(11, 11, smallest);
  put(22, 4, largestAt);
  put(26, 4, smallestAt);
  uint32_t k = 0;
  for (uint32_t p = 0; p < kBlockValues; ++p) {
    if (p == largestAt || p == smallestAt) continue;
    // The shift rounds down: at shift 3, a value 105 above the smallest becomes step 13 and comes
    // back as 104 above it.
    const uint32_t step = (values[p] - smallest) >> shift;
    // k counts only the values that are neither extreme, so the last step takes bits 121 to 127
    // and the block is exactly full.
    put(30 + 7 * k++, 7, step);
    // The caller's values are replaced by what the steps can restore, from which it derives the
    // decoded samples.
    values[p] = static_cast<uint16_t>(std::min((step << shift) + smallest, kMaxValue));
  }
  std::array<uint8_t, 16> bytes{};
  for (uint32_t i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(words[i / 4] >> (8 * (i % 4)));
  return bytes;
}

void Put16(Bytes& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// 0x1234 becomes 0x3412, so that Put16, which writes the low byte first, stores the sample high
// byte first.
uint32_t Swapped(uint16_t sample) { return uint32_t{sample} >> 8 | (uint32_t{sample} & 0xFF) << 8; }

// TiffDirectory takes its values as doubles, whatever their type in the file.
std::vector<double> Numbers(const auto& values) { return {values.begin(), values.end()}; }

}  // namespace

CodedMosaic EncodeSonyCompressed(const Mosaic& mosaic, const std::array<uint16_t, 8>& curve) {
  const std::vector<uint16_t>& inverse = InverseCurve(curve);
  // Rounded up, so a partial group is coded whole: a width of 40 gives two groups and 64 bytes a
  // row. Rows share no state, which is what lets MakeARW repeat them.
  const uint32_t groups = (mosaic.fWidth + 31) / 32;
  // The copy supplies the dimensions; its samples are all overwritten below.
  CodedMosaic coded{{}, mosaic};
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    for (uint32_t group = 0; group < groups; ++group) {
      // A group holds two blocks, first its 16 even columns and then its 16 odd ones, so a block
      // never mixes the two colors of a row.
      for (uint32_t parity = 0; parity < 2; ++parity) {
        std::array<uint16_t, 16> values{};
        for (uint32_t p = 0; p < kBlockValues; ++p) {
          const uint32_t column = group * 32 + 2 * p + parity;
          // Columns past the right edge are coded as 0. They count towards the block's spread, so
          // they can coarsen the steps of the real samples beside them.
          values[p] = column < mosaic.fWidth ? inverse[std::min<uint32_t>(mosaic.At(row, column), 16383)] : 0;
        }
        // This has to come before the decoded samples are stored, since it rounds the values in
        // place.
        const auto block = EncodeBlock(values);
        coded.fBytes.insert(coded.fBytes.end(), block.begin(), block.end());
        for (uint32_t p = 0; p < kBlockValues; ++p) {
          const uint32_t column = group * 32 + 2 * p + parity;
          if (column < mosaic.fWidth) {
            coded.fDecoded.fSamples[size_t{row} * mosaic.fWidth + column] =
                static_cast<uint16_t>(SonyCurveValue(values[p], curve));
          }
        }
      }
    }
  }
  return coded;
}

// One running prediction passes through the whole picture, from the end of a column into the next,
// so no part can be decoded or repeated alone. The width has to be a multiple of 40, as only whole
// strips are written.
Bytes EncodeSonyColumns(const Mosaic& mosaic, uint32_t leading) {
  BitWriter writer;
  uint32_t sum = 0;
  const auto code = [&](uint32_t sample) {
    const int32_t d = static_cast<int32_t>(sample) - static_cast<int32_t>(sum);
    sum = sample;
    if (d == 0) return writer.Put(0b011, 3);
    if (d == 1) return writer.Put(0b111, 3);
    if (d == -1) return writer.Put(0b110, 3);
    // The bit length of the difference picks the prefix: 10 for two bits, 010 for three, 001 for
    // four, and one more zero for each further bit.
    const auto n = static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(std::abs(d))));
    if (n == 2) {
      writer.Put(0b10, 2);
    } else if (n == 3) {
      writer.Put(0b010, 3);
    } else {
      writer.Put(1, n - 1);  // n - 2 zeros and a one
    }
    // A negative difference is stored with its top bit clear, which tells it from a positive one.
    // With n = 3, 5 is written as 101 and -5 as -5 + 7 = 2, or 010.
    writer.Put(static_cast<uint32_t>(d > 0 ? d : d + (1 << n) - 1), n);
  };
  for (uint32_t i = 0; i < leading; ++i) code(sum);
  const uint32_t strips = mosaic.fWidth / 40;
  for (uint32_t i = 0; i < strips; ++i) {
    for (uint32_t j = 0; j < 40; ++j) {
      // Columns run from the right edge to the left, without a break between strips.
      const uint32_t column = mosaic.fWidth - 1 - 40 * i - j;
      for (uint32_t parity = 0; parity < 2; ++parity) {
        // Even rows come before odd ones, so successive differences are between samples of the
        // same color.
        for (uint32_t row = parity; row < mosaic.fHeight; row += 2) code(mosaic.At(row, column));
        // Four values that no row takes; the cameras write them after the last run too, where decoders stop.
        for (uint32_t t = 0; t < 4; ++t) code(sum);
      }
    }
  }
  Bytes bytes = writer.Finish();
  bytes.insert(bytes.end(), 4, 0);
  return bytes;
}

Bytes EncodeSonyPacked12(const Mosaic& mosaic) {
  Bytes bytes;
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    for (uint32_t column = 0; column < mosaic.fWidth; column += 2) {
      const uint32_t a = mosaic.At(row, column);
      const uint32_t b = column + 1 < mosaic.fWidth ? mosaic.At(row, column + 1) : 0;
      // Samples 0xABC and 0x123 become the bytes BC 3A 12. Bits above the twelfth are dropped, and
      // an odd last column is paired with 0.
      bytes.insert(bytes.end(), {uint8_t(a), uint8_t((a >> 8 & 15) | (b & 15) << 4), uint8_t(b >> 4)});
    }
  }
  return bytes;
}

Bytes EncodeSonyPrivate(uint32_t offset, const ArwOptions& options, const std::array<uint16_t, 4>& crop) {
  TiffDirectory enciphered;
  enciphered.Set(0x7310, kTypeShort, Numbers(options.fBlacks)).Set(0x74C3, kTypeShort, Numbers(crop));
  const auto& [red, green1, green2, blue] = options.fWhiteBalance;
  // The default balance 2400, 1024, 1024, 1800 is written here as 1024, 2400, 1800, 1024.
  if (options.fGreenFirstBalance) {
    enciphered.Set(0x7303, kTypeSShort, Numbers(std::array{green1, red, blue, green2}));
  } else {
    enciphered.Set(0x7313, kTypeSShort, Numbers(options.fWhiteBalance));
  }
  for (const auto& [code, values] : options.fPrivateEntries) enciphered.Set(code, kTypeSShort, values);

  // Three entries of one value each, and no values outside the directory.
  constexpr uint32_t kPrivateSize = 2 + 3 * 12 + 4;
  // The enciphered directory follows the plain one directly, 42 bytes on, and is encoded for that
  // place because offsets in a TIFF count from the start of the file.
  const uint32_t encipheredOffset = offset + kPrivateSize;
  Bytes block = enciphered.Encode(encipheredOffset, false);
  // The cipher works on 32-bit words, so 50 bytes are padded to 52. This precedes the enciphering
  // and the recorded length, which includes the padding.
  block.resize((block.size() + 3) / 4 * 4);
  SonyDecryptPad pad;
  SonyDecryptInit(pad, options.fKey);
  // The decoder's own routine also does the enciphering, which relies on a second pass with the
  // same key restoring the words.
  SonyDecryptWords(pad, block);

  TiffDirectory privateDirectory;
  // Multiplying by 1.0 makes a double of the integer, which the braces would otherwise reject as a
  // narrowing conversion.
  privateDirectory.Set(0x7200, kTypeLong, {1.0 * encipheredOffset})
      .Set(0x7201, kTypeLong, {1.0 * block.size()})
      .SetBytes(0x7221, kTypeUndefined,
                {uint8_t(options.fKey), uint8_t(options.fKey >> 8), uint8_t(options.fKey >> 16),
                 uint8_t(options.fKey >> 24)});
  Bytes bytes = privateDirectory.Encode(offset, false);
  bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

ArwFile MakeARW(const Mosaic& mosaic, const ArwOptions& options) {
  ArwFile file{{}, mosaic};
  Bytes data;
  uint32_t bits = 14;
  uint32_t compression = 1;
  // An empty strip takes the path of type 4, keeping 14 bits and compression 1, while tag 0x7000
  // still states the requested type.
  switch (options.fWithoutData ? 4 : options.fRawFileType) {
    case 4: break;
    case 0:
      for (const uint16_t sample : mosaic.fSamples) {
        options.fBigEndianData ? Put16(data, Swapped(sample)) : Put16(data, sample);
      }
      break;
    case 1:
      data = EncodeSonyPacked12(mosaic);
      bits = 12;
      compression = 32767;
      break;
    case 2: {
      CodedMosaic coded = EncodeSonyCompressed(mosaic, options.fCurve);
      data = std::move(coded.fBytes);
      file.fSamples = std::move(coded.fDecoded);
      bits = 8;
      compression = 32767;
      break;
    }
    default:
      data = EncodeSonyColumns(mosaic, 0);
      bits = 12;
      compression = 32767;
      break;
  }
  if (options.fRepeatToHeight > mosaic.fHeight) {
    // Only rows that are coded each on its own can repeat.
    if (options.fRawFileType > 2 || options.fWithoutData) std::abort();
    data = RepeatBand(BandOfRows(std::move(data), mosaic.fHeight), options.fRepeatToHeight);
    file.fSamples = RepeatBand(file.fSamples, options.fRepeatToHeight);
  }
  const uint32_t width = mosaic.fWidth;
  // Read after any repetition, so the directories describe the extended picture and not the
  // mosaic.
  const uint32_t height = file.fSamples.fHeight;

  TiffBuilder builder(false);
  const uint32_t dataOffset = builder.Add(data);

  std::array<uint16_t, 4> crop = options.fSensorCrop;
  // Right and bottom are exclusive, so the default crop's differences give the full size to the
  // EXIF below.
  if (crop == std::array<uint16_t, 4>{}) crop = {0, 0, uint16_t(width), uint16_t(height)};
  // The directory holds absolute offsets, so it is encoded for the place the builder will give it
  // next; nothing may be added in between.
  const uint32_t privateOffset = builder.Add(EncodeSonyPrivate(builder.NextOffset(), options, crop));

  TiffDirectory raw;
  raw.Set(kTagNewSubFileType, kTypeLong, {kSubFileMainImage})
      .Set(kTagImageWidth, kTypeLong, {1.0 * width})
      .Set(kTagImageLength, kTypeLong, {1.0 * height})
      .Set(kTagBitsPerSample, kTypeShort, {1.0 * bits})
      .Set(kTagCompression, kTypeShort, {1.0 * compression})
      .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricCFA})
      .Set(kTagStripOffsets, kTypeLong, {1.0 * dataOffset})
      .Set(kTagSamplesPerPixel, kTypeShort, {1.0 * options.fSamplesPerPixel})
      .Set(kTagRowsPerStrip, kTypeLong, {1.0 * height})
      .Set(kTagStripByteCounts, kTypeLong, {1.0 * data.size()})
      .Set(kTagCFARepeatPatternDim, kTypeShort, {2, 2})
      .Set(kTagCFAPattern, kTypeByte, {0, 1, 1, 2})
      .Set(0x7000, kTypeShort, {1.0 * options.fRawFileType})
      .Set(0x7010, kTypeShort, Numbers(std::span(options.fCurve).first(4)))
      .Set(0x7011, kTypeShort, Numbers(std::span(options.fCurve).last(4)));
  if (options.fKneesOnly) raw.Remove(0x7011);
  // The width alone decides: an origin given without a width is ignored.
  if (const auto& [left, top, cropWidth, cropHeight] = options.fDefaultCrop; cropWidth != 0) {
    raw.Set(kTagDefaultCropOrigin, kTypeShort, {1.0 * left, 1.0 * top})
        .Set(kTagDefaultCropSize, kTypeShort, {1.0 * cropWidth, 1.0 * cropHeight});
  }
  const uint32_t rawOffset = builder.Add(raw);

  TiffDirectory note;
  // Both entries fit in the four value bytes of a TIFF entry, so the note contains no offsets and
  // can be encoded for place 0.
  note.SetBytes(0xB000, kTypeByte, {options.fFormat, 0, 0, 0});
  if (options.fModelId != 0) note.Set(0xB001, kTypeShort, {1.0 * options.fModelId});
  TiffDirectory exif;
  exif.Set(kTagISOSpeedRatings, kTypeShort, {1.0 * options.fISO})
      .Set(kTagPixelXDimension, kTypeLong, {1.0 * (options.fPixelWidth ? options.fPixelWidth : crop[2] - crop[0])})
      .Set(kTagPixelYDimension, kTypeLong, {1.0 * (options.fPixelHeight ? options.fPixelHeight : crop[3] - crop[1])})
      .SetBytes(kTagMakerNote, kTypeUndefined, note.Encode(0, false));
  const uint32_t exifOffset = builder.Add(exif);

  TiffDirectory first;
  first.Set(kTagNewSubFileType, kTypeLong, {kSubFilePreview})
      .SetText(kTagMake, "SONY")
      .SetText(kTagModel, options.fModel)
      .Set(kTagOrientation, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, {1.0 * rawOffset})
      .Set(kTagExifIFD, kTypeLong, {1.0 * exifOffset})
      .SetBytes(kTagDNGPrivateData, kTypeByte,
                {uint8_t(privateOffset), uint8_t(privateOffset >> 8), uint8_t(privateOffset >> 16),
                 uint8_t(privateOffset >> 24)});
  file.fBytes = builder.Finish(first);
  return file;
}

// Two samples make one cipher word and nothing is padded here, so the mosaic needs an even number
// of samples.
Bytes EncipherSonyWords(const Mosaic& mosaic, uint32_t key) {
  Bytes bytes;
  for (const uint16_t sample : mosaic.fSamples) Put16(bytes, Swapped(sample));
  SonyDecryptPad pad;
  SonyDecryptInit(pad, key);
  SonyDecryptWords(pad, bytes);
  return bytes;
}

Bytes MakeARW1(const Mosaic& mosaic, std::array<uint16_t, 4> whiteBalance) {
  TiffBuilder builder(false);
  // Minolta's blocks are big-endian: the picture's dimensions with the version "21870002", then the balance.
  Bytes minolta;
  const auto text = [&](std::string_view bytes) {
    for (const char c : bytes) minolta.push_back(static_cast<uint8_t>(c));
  };
  const auto put32 = [&](uint32_t value) {
    for (const uint32_t shift : {24u, 16u, 8u, 0u}) minolta.push_back(static_cast<uint8_t>(value >> shift));
  };
  const auto put16 = [&](uint32_t value) {
    minolta.push_back(static_cast<uint8_t>(value >> 8));
    minolta.push_back(static_cast<uint8_t>(value));
  };
  // The length is given because the tag starts with a zero byte, at which a plain literal would
  // end.
  text(std::string_view("\0MRM", 4));
  // Holds the place of the length, which is filled in once the blocks are complete.
  put32(0);
  text(std::string_view("\0PRD", 4));
  // Eight bytes of version, four 16-bit dimensions and two 32-bit words make 24.
  put32(24);
  text("21870002");
  put16(mosaic.fHeight);
  put16(mosaic.fWidth);
  put16(mosaic.fHeight);
  put16(mosaic.fWidth);
  put32(0x0C0C5900);
  put32(1);
  text(std::string_view("\0WBG", 4));
  put32(12);
  put32(0);
  for (const uint16_t gain : whiteBalance) put16(gain);
  // Counts the blocks without the first tag and length: 60 bytes in all give 52. It must be taken
  // before the coded data is appended, as it also tells where that data starts.
  const auto length = static_cast<uint32_t>(minolta.size() - 8);
  for (uint32_t i = 0; i < 4; ++i) minolta[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  // The leading zero differences take three bits each, 978 whole bytes, so the first column starts
  // on a byte boundary.
  const Bytes data = EncodeSonyColumns(mosaic, 2608);
  minolta.insert(minolta.end(), data.begin(), data.end());
  const uint32_t minoltaOffset = builder.Add(minolta);

  TiffDirectory first;
  first.Set(kTagNewSubFileType, kTypeLong, {kSubFilePreview})
      .SetText(kTagMake, "SONY")
      .SetText(kTagModel, "DSLR-A100")
      .Set(kTagOrientation, kTypeShort, {1})
      .SetBytes(kTagDNGPrivateData, kTypeByte,
                {uint8_t(minoltaOffset), uint8_t(minoltaOffset >> 8), uint8_t(minoltaOffset >> 16),
                 uint8_t(minoltaOffset >> 24)});
  return builder.Finish(first);
}

}  // namespace test
