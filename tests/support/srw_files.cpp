#include "support/srw_files.h"

#include <algorithm>
#include <array>
#include <bit>

#include "support/tiff_builder.h"

namespace test {

namespace {

/// Bits from the most significant on, into 32-bit little-endian words.
class WordBits {
 public:
  /// `count` is at most 32.
  void Put(uint32_t value, uint32_t count) {
    if (count == 0) return;
    const uint64_t bits = value & ((uint64_t{1} << count) - 1);
    const uint32_t room = 32 - fCount;
    if (count < room) {
      fWord = fWord << count | uint32_t(bits);
      fCount += count;
      return;
    }
    // The first `room` bits fill the word; the rest begin the next.
    fWord = uint32_t((uint64_t{fWord} << room) | (bits >> (count - room)));
    Flush();
    fCount = count - room;
    fWord = uint32_t(bits & ((uint64_t{1} << fCount) - 1));
  }
  void PutSigned(int32_t value, uint32_t count) { Put(uint32_t(value) & ((count == 32 ? 0 : 1u << count) - 1), count); }
  /// Fills with zeros to a multiple of `bytes`.
  void Pad(uint32_t bytes) {
    if (fCount != 0) Put(0, 32 - fCount);
    while (fBytes.size() % bytes != 0) Put(0, 32);
  }
  Bytes& Data() { return fBytes; }

 private:
  void Flush() {
    for (uint32_t i = 0; i < 4; ++i) fBytes.push_back(uint8_t(fWord >> (8 * i)));
    fWord = 0;
    fCount = 0;
  }
  Bytes fBytes;
  uint32_t fWord = 0;
  uint32_t fCount = 0;
};

/// The bits of two's complement that hold every value.
uint32_t SignedBits(std::initializer_list<int32_t> values) {
  uint32_t bits = 0;
  for (const int32_t v : values) {
    while (v < -(1 << bits >> 1) || v >= (1 << bits >> 1) || (v != 0 && bits == 0)) ++bits;
  }
  return bits;
}

uint32_t Ceil(uint32_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

Bytes EncodeSamsungPacked12(const Mosaic& m) {
  Bytes out;
  for (uint32_t r = 0; r < m.fHeight; ++r) {
    uint32_t c = 0;
    for (; c + 1 < m.fWidth; c += 2) {
      const uint32_t a = m.At(r, c);
      const uint32_t b = m.At(r, c + 1);
      out.insert(out.end(), {uint8_t(a >> 4), uint8_t((a & 15) << 4 | b >> 8), uint8_t(b)});
    }
    if (c < m.fWidth) out.insert(out.end(), {uint8_t(m.At(r, c) >> 4), uint8_t((m.At(r, c) & 15) << 4)});
  }
  return out;
}

Bytes EncodeSamsungNXF1(const Mosaic& m) {
  struct Code {
    uint32_t fPrefix, fLength, fBits;
  };
  const std::array<Code, 12> codes = {{{0b11011, 5, 1},
                                       {0b1111, 4, 2},
                                       {0b1100, 4, 3},
                                       {0b000, 3, 4},
                                       {0b10, 2, 5},
                                       {0b01, 2, 6},
                                       {0b001, 3, 7},
                                       {0b1110, 4, 8},
                                       {0b1101010, 7, 9},
                                       {0b11010110, 8, 10},
                                       {0b110101110, 9, 11},
                                       {0b1101011110, 10, 12}}};
  Bytes out;
  uint32_t word = 0;
  uint32_t count = 0;
  // Up to 24 bits at a time: a prefix and its bits.
  const auto put = [&](uint32_t value, uint32_t bits) {
    word = word << bits | (value & ((1u << bits) - 1));
    count += bits;
    while (count >= 8) {
      count -= 8;
      out.push_back(uint8_t(word >> count));
    }
    word &= (1u << count) - 1;
  };
  for (uint32_t r = 0; r < m.fHeight; ++r) {
    for (uint32_t c = 0; c < m.fWidth; ++c) {
      int32_t prediction = 0;
      if (c >= 2) {
        prediction = m.At(r, c - 2);
      } else if (r >= 2) {
        prediction = m.At(r - 2, c);
      }
      const int32_t d = int32_t(m.At(r, c)) - prediction;
      if (d == 0) {
        put(0b110100, 6);
        continue;
      }
      const uint32_t magnitude = uint32_t(std::abs(d));
      const uint32_t bits = std::bit_width(magnitude);
      const Code& code = codes[bits - 1];
      put(code.fPrefix, code.fLength);
      put(d > 0 ? uint32_t(d) : uint32_t(d - 1 + (1 << bits)), bits);
    }
  }
  if (count != 0) put(0, 8 - count);
  return out;
}

Bytes EncodeSamsungRowOffsets(const Mosaic& m, std::vector<uint32_t>& offsets) {
  const uint32_t pitch = Ceil(m.fWidth, 16);
  // The decoder exchanges samples between the rows of each pair at the end, which undoes itself.
  std::vector<uint16_t> target(size_t{pitch} * m.fHeight);
  for (uint32_t r = 0; r < m.fHeight; ++r) {
    for (uint32_t c = 0; c < m.fWidth; ++c) target[size_t{r} * pitch + c] = m.At(r, c);
  }
  for (uint32_t r = 0; r + 1 < m.fHeight; r += 2) {
    for (uint32_t c = 0; c < pitch; c += 2)
      std::swap(target[size_t{r} * pitch + c + 1], target[size_t{r + 1} * pitch + c]);
  }
  // In slot order: the even columns of a block, then the odd ones.
  std::vector<uint16_t> slots(target.size());
  for (uint32_t r = 0; r < m.fHeight; ++r) {
    for (uint32_t b = 0; b < pitch; b += 16) {
      for (uint32_t k = 0; k < 8; ++k) {
        slots[size_t{r} * pitch + b + k] = target[size_t{r} * pitch + b + 2 * k];
        slots[size_t{r} * pitch + b + 8 + k] = target[size_t{r} * pitch + b + 2 * k + 1];
      }
    }
  }
  WordBits bits;
  bits.Put(22065, 16);
  bits.Put(0, 4);
  bits.Put(12, 4);
  bits.Put(m.fWidth, 16);
  bits.Put(m.fHeight, 16);
  bits.Put(0, 32);
  bits.Put(0, 32);
  bits.Put(0, 8);
  offsets.clear();
  for (uint32_t r = 0; r < m.fHeight; ++r) {
    bits.Pad(4);
    offsets.push_back(uint32_t(bits.Data().size()));
    const uint16_t* row = &slots[size_t{r} * pitch];
    const uint16_t* above = &slots[size_t{r > 0 ? r - 1 : 0} * pitch];
    const uint16_t* twoAbove = &slots[size_t{r > 1 ? r - 2 : 0} * pitch];
    int32_t even = 128;
    int32_t odd = 128;
    std::array<uint32_t, 4> lengths{};
    lengths.fill(r < 2 ? 7 : 4);
    for (uint32_t b = 0; b < pitch; b += 16) {
      const bool vertical = r >= 2 && (b / 16) % 2 == 1;
      std::array<int32_t, 16> d{};
      for (uint32_t i = 0; i < 16; ++i) {
        const int32_t base = vertical ? (i < 8 ? above[b + i] : twoAbove[b + i]) : (i < 8 ? even : odd);
        d[i] = int32_t(row[b + i]) - base;
      }
      bits.Put(vertical ? 1 : 0, 1);
      std::array<uint32_t, 4> wanted{};
      for (uint32_t g = 0; g < 4; ++g) wanted[g] = SignedBits({d[4 * g], d[4 * g + 1], d[4 * g + 2], d[4 * g + 3]});
      // The codes of all four groups, then the new lengths that they ask for.
      std::array<bool, 4> fresh{};
      for (uint32_t g = 0; g < 4; ++g) {
        // Keep, one more, one less or a new length, to cover every code.
        if (wanted[g] == lengths[g]) {
          bits.Put(0, 2);
        } else if (wanted[g] == lengths[g] + 1) {
          bits.Put(1, 2);
        } else if (wanted[g] + 1 == lengths[g]) {
          bits.Put(2, 2);
        } else {
          bits.Put(3, 2);
          fresh[g] = true;
        }
        lengths[g] = wanted[g];
      }
      for (uint32_t g = 0; g < 4; ++g) {
        if (fresh[g]) bits.Put(wanted[g], 4);
      }
      for (uint32_t i = 0; i < 16; ++i) {
        if (lengths[i / 4] != 0) bits.PutSigned(d[i], lengths[i / 4]);
      }
      even = row[b + 7];
      odd = row[b + 15];
    }
  }
  bits.Pad(4);
  return bits.Data();
}

Bytes EncodeSamsungMotion(const Mosaic& m, uint32_t depth, const MotionCoding& coding, Mosaic* decoded) {
  const int32_t maximum = (1 << depth) - 1;
  const uint32_t planeWidth = Ceil((m.fWidth + 1) / 2, 8);
  // What a decoder makes of the samples, from which the predictions come: the samples themselves while the
  // magnitude is 0.
  Mosaic out = m;
  // The planes: green of every row, and the other colour of the even rows (A) and of the odd rows (B). Layout 4
  // puts green first on the even rows.
  const auto at = [&](uint32_t row, uint32_t plane, int64_t column) -> int64_t {
    const int64_t c = 2 * column + (plane == 0 ? (row % 2 == 0 ? 0 : 1) : (row % 2 == 0 ? 1 : 0));
    return c >= 0 && c < m.fWidth ? int64_t{row} * m.fWidth + c : -1;
  };
  const auto target = [&](uint32_t row, uint32_t plane, int64_t column) -> int32_t {
    const int64_t i = at(row, plane, column);
    return i >= 0 ? m.fSamples[size_t(i)] : 0;
  };
  const auto made = [&](uint32_t row, uint32_t plane, int64_t column) -> int32_t {
    const int64_t i = at(row, plane, column);
    return i >= 0 ? out.fSamples[size_t(i)] : 0;
  };
  constexpr std::array<int32_t, 7> kOffsets = {-4, -2, -1, 0, 1, 2, 4};
  // LibRaw updates the magnitude every fourth block by steps of 2 whatever the header says, so the files say the same.
  constexpr uint32_t kBlocksPerUnit = 4;
  constexpr int32_t kStep = 2;
  WordBits bits;
  bits.Put(22067, 16);
  bits.Put(4, 4);
  bits.Put(depth - 1, 4);
  bits.Put(kBlocksPerUnit, 4);
  bits.Put(0, 4);
  bits.Put(m.fWidth, 16);
  bits.Put(m.fHeight, 16);
  bits.Put(0, 16);
  bits.Put(0, 4);
  bits.Put(coding.fOptions, 4);
  bits.Put(0, 16);
  bits.Put(kStep, 8);
  bits.Put(0, 2);
  const int32_t initial = 1000;
  bits.Put(initial, 14);
  for (uint32_t r = 0; r < m.fHeight; ++r) {
    bits.Pad(16);
    int32_t k = 0;
    for (uint32_t j = 0; j < planeWidth; j += 8) {
      const uint32_t block = j / 8;
      if ((coding.fOptions & 4) == 0 && block % kBlocksPerUnit == 0) {
        // New, larger, smaller and kept in turn; always kept without `fMagnitudes`.
        // A new one, then larger, smaller and kept; always kept without `fMagnitudes`.
        const uint32_t code = coding.fMagnitudes ? 3 - block / kBlocksPerUnit % 4 : 0;
        bits.Put(code, 2);
        if (code == 3) {
          k = int32_t(1 + r % 7);
          bits.Put(uint32_t(k), 12);
        }
        if (code == 2) k += kStep;
        if (code == 1) k -= kStep;
      }
      // From the third row on every vector in turn, but none that reaches past the row's end in its last block; only
      // 3 and 7 when the vectors are short.
      uint32_t n = 7;
      if (r >= 2) n = (coding.fOptions & 2) != 0 ? (block % 2 == 1 ? 3 : 7) : block % 8;
      if (r >= 2 && j + 8 == planeWidth && n < 7) n = std::min(n, 3u);
      if (r >= 2 && j == 0) n = coding.fFirstVector;
      if ((coding.fOptions & 2) != 0) {
        bits.Put(n == 3 ? 1 : 0, 1);
      } else {
        bits.Put(0, 1);
        bits.Put(n, 3);
      }
      // Each value as K + (2K + 1) d, the d nearest to the sample that stays in the range.
      std::array<std::array<int32_t, 8>, 2> d{};
      for (uint32_t p = 0; p < 2; ++p) {
        for (uint32_t i = 0; i < 8; ++i) {
          int32_t prediction = 0;
          if (n == 7) {
            prediction = j == 0 ? initial : made(r, p, int64_t(j) - 1);
          } else {
            const int32_t o = kOffsets[n];
            const int64_t column = int64_t(j) + i + (o >= 0 ? o / 2 : (o - 1) / 2);
            const auto source = [&](int64_t c) { return p == 0 ? made(r - 1, 0, c) : made(r - 2, 1, c); };
            prediction = o % 2 == 0 ? source(column) : (source(column) + source(column + 1) + 1) / 2;
          }
          const int32_t scale = 2 * k + 1;
          const int32_t wanted = target(r, p, j + i) - prediction - k;
          int32_t q = (wanted >= 0 ? wanted + scale / 2 : wanted - scale / 2) / scale;
          while (prediction + k + scale * q > maximum) --q;
          while (prediction + k + scale * q < 0) ++q;
          d[p][i] = q;
          const int64_t index = at(r, p, j + i);
          if (index >= 0) out.fSamples[size_t(index)] = uint16_t(prediction + k + scale * q);
        }
      }
      std::array<std::array<uint32_t, 2>, 2> lengths{};
      bool anything = false;
      for (uint32_t p = 0; p < 2; ++p) {
        for (uint32_t g = 0; g < 2; ++g) {
          const auto& v = d[p];
          lengths[p][g] = SignedBits({v[4 * g], v[4 * g + 1], v[4 * g + 2], v[4 * g + 3]});
          anything = anything || lengths[p][g] != 0;
        }
      }
      if ((coding.fOptions & 1) == 0) {
        bits.Put(anything ? 0 : 1, 1);
        if (!anything) continue;
      }
      for (uint32_t p = 0; p < 2; ++p) {
        for (uint32_t g = 0; g < 2; ++g) bits.Put(3, 2);
      }
      for (uint32_t p = 0; p < 2; ++p) {
        for (uint32_t g = 0; g < 2; ++g) bits.Put(lengths[p][g], 4);
      }
      for (uint32_t p = 0; p < 2; ++p) {
        for (uint32_t g = 0; g < 2; ++g) {
          for (uint32_t i = 0; i < 4; ++i) {
            if (lengths[p][g] != 0) bits.PutSigned(d[p][4 * g + i], lengths[p][g]);
          }
        }
      }
    }
  }
  bits.Pad(16);
  if (decoded) *decoded = std::move(out);
  return bits.Data();
}

Bytes MakeSRW(uint32_t width, uint32_t height, const Bytes& data, const SrwOptions& options) {
  TiffBuilder tiff;
  const uint32_t dataOffset = tiff.Add(data);
  // The private block of the raw directory: the row offsets, or a word of nothing where the coding needs none, since
  // LibRaw takes a compressed file without the block for no raw file.
  Bytes rowTable;
  for (const uint32_t offset : options.fRowOffsets) {
    for (uint32_t i = 0; i < 4; ++i) rowTable.push_back(uint8_t(offset >> (8 * i)));
  }
  if (rowTable.empty()) rowTable.resize(4);
  const uint32_t rowTableOffset = tiff.Add(rowTable);

  const auto crop = options.fSensorCrop == std::array<uint32_t, 4>{} ? std::array<uint32_t, 4>{0, 0, width, height}
                                                                     : options.fSensorCrop;
  TiffDirectory note;
  note.Set(0xA010, kTypeLong, {0, 0, 0, 0, double(crop[0]), double(crop[1]), double(crop[2]), double(crop[3])})
      .Set(0xA012, kTypeShort, {options.fRangeExpansion ? 1.0 : 0.0})
      .Set(0xA028, kTypeLong,
           {double(options.fBlacks[0]), double(options.fBlacks[1]), double(options.fBlacks[2]),
            double(options.fBlacks[3])})
      .Set(0xA021, kTypeLong, {4000, 2048, 2048, 3000});
  // The note's offsets count from its own start.
  const Bytes noteBytes = note.Encode(0, false);

  TiffDirectory exif;
  exif.Set(kTagISOSpeedRatings, kTypeShort, {double(options.fISO)})
      .Set(kTagPixelXDimension, kTypeLong, {double(options.fPixelSize[0])})
      .Set(kTagPixelYDimension, kTypeLong, {double(options.fPixelSize[1])})
      .SetBytes(kTagMakerNote, kTypeUndefined, noteBytes);
  const uint32_t exifOffset = tiff.Add(exif);

  TiffDirectory preview;
  preview.Set(kTagNewSubFileType, kTypeLong, {1})
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1});
  const uint32_t previewOffset = tiff.Add(preview);

  TiffDirectory raw;
  raw.Set(kTagNewSubFileType, kTypeLong, {0})
      .Set(kTagImageWidth, kTypeLong, {double(width)})
      .Set(kTagImageLength, kTypeLong, {double(height)})
      .Set(kTagBitsPerSample, kTypeShort, {double(options.fBits)})
      .Set(kTagCompression, kTypeShort, {double(options.fCompression)})
      .Set(kTagPhotometricInterpretation, kTypeShort, {32803})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {double(height)})
      .Set(kTagStripOffsets, kTypeLong, {double(dataOffset)})
      .Set(kTagStripByteCounts, kTypeLong, {double(data.size())})
      .Set(kTagCFARepeatPatternDim, kTypeShort, {2, 2})
      .Set(kTagCFAPattern, kTypeByte, {0, 1, 1, 2});
  raw.Set(0xA010, kTypeLong, {double(rowTableOffset)}).Set(0xA011, kTypeLong, {double(rowTable.size())});
  const uint32_t rawOffset = tiff.Add(raw);

  TiffDirectory ifd0;
  ifd0.SetText(kTagMake, "SAMSUNG")
      .SetText(kTagModel, options.fModel)
      .Set(kTagNewSubFileType, kTypeLong, {1})
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, {double(previewOffset), double(rawOffset)})
      .Set(kTagExifIFD, kTypeLong, {double(exifOffset)});
  (void)options.fLensID;
  return tiff.Finish(ifd0);
}

}  // namespace test
