/*
 * Codes mosaics into the Olympus compressed bit stream and builds ORF files around raw data handed
 * over as bytes. EncodeRows does the sample coding for both encoders: one runs it over the whole
 * mosaic, the other over a band and two rows more, whose codes RepeatBand then carries down to the
 * height. A sample's code depends on state left by the last sample of the same column parity and
 * on samples two rows up, so rows are coded in order. MakeORF calls neither encoder; it lays out
 * the maker note, the data and the directories that point to them.
 */
#include "support/orf_files.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <vector>

#include "support/bit_writer.h"
#include "support/sensor_mosaics.h"

namespace test {

namespace {

// What the last sample of the same column parity leaves for the next one. fValue lacks the
// sample's low bits, as predictions do.
struct Previous {
  int64_t fMagnitude = 0;
  uint32_t fRun = 0;
  int64_t fBias = 0;
  int64_t fValue = 0;
};

/// Writes the start marker and codes the samples, noting where each row's codes begin and where the last ends.
void EncodeRows(const Mosaic& mosaic, const OlympusCoding& c, BitWriter& bits, std::vector<uint64_t>& rowStarts) {
  // fMarkerBytes counts the byte of 1 as well: 3 gives the bytes 0, 0, 1, and then come the 16
  // zero bits.
  for (uint32_t byte = 0; byte + 1 < c.fMarkerBytes; ++byte) bits.Put(0, 8);
  bits.Put(1, 8);
  bits.Put(0, 16);
  const uint32_t width = mosaic.fWidth;
  const int64_t threshold = int64_t{1} << c.fThresholdBits;
  // Needs no reset between rows, because the first two columns of a row ignore what it holds and
  // then overwrite it.
  std::array<Previous, 2> previous{};
  for (uint32_t y = 0; y < mosaic.fHeight; ++y) {
    rowStarts.push_back(bits.WrittenBits());
    for (uint32_t x = 0; x < width; ++x) {
      const bool rowStart = x < 2;
      const bool top = y < 2;
      Previous& back = previous[x & 1];
      const int64_t p = rowStart ? 0 : back.fMagnitude;
      // Grows while the last magnitudes stay within 2^fRunBits and falls to 0 after a larger one.
      // Once it reaches fRunLength, the second K and offset replace the first.
      const uint32_t run = rowStart || p > (int64_t{1} << c.fRunBits) ? 0 : back.fRun + 1;
      const bool first = run < c.fRunLength || rowStart;
      const int64_t length = p == 0 ? 0 : std::min<int64_t>(std::bit_width(uint64_t(p)), 16);
      // k is how many low bits of the magnitude are written as they are. It follows the size of
      // the last magnitude: with an offset of 3, a last magnitude of 20 is five bits long and adds
      // 5 - 3 + 1 = 3 to the base.
      int64_t k = rowStart ? c.fFirstK
                           : (first ? c.fFirstK : c.fSecondK) +
                                 std::max<int64_t>(0, length - (first ? c.fFirstOffset : c.fSecondOffset) + 1);
      k = std::min<int64_t>(k, c.fLargestK);

      const auto stored = [&](uint32_t row, uint32_t column) { return int64_t{mosaic.At(row, column) >> c.fLowBits}; };
      int64_t prediction = 0;
      const int64_t w = back.fValue;
      if (top && rowStart) {
        prediction = c.fStart;
      } else if (top) {
        prediction = w;
      } else if (rowStart) {
        prediction = stored(y - 2, x);
      } else {
        const int64_t n = stored(y - 2, x);
        const int64_t nw = stored(y - 2, x - 2);
        // With w = 100 and n = 120, an nw of 130 predicts 100 and an nw of 90 predicts 120. An nw
        // of 105 lies between them: a threshold of 8 is exceeded by its distance of 15 from n,
        // giving 100 + 120 - 105 = 115, while a threshold of 16 is not, giving the mean, 110.
        if (nw >= std::max(w, n)) {
          prediction = std::min(w, n);
        } else if (nw <= std::min(w, n)) {
          prediction = std::max(w, n);
        } else if (std::abs(nw - n) > threshold || std::abs(nw - w) > threshold) {
          prediction = n + w - nw;
        } else {
          prediction = (n + w) >> 1;
        }
      }
      const uint32_t sample = mosaic.At(y, x);
      const int64_t value = sample >> c.fLowBits;
      const uint32_t low = sample & ((1u << c.fLowBits) - 1);
      const int64_t d = value - prediction;
      const int64_t bias = rowStart ? 0 : back.fBias;
      int64_t extra = 0;
      int64_t s = d;
      int64_t newBias = 0;
      if (c.fExtraBits == 1) {
        // The split is exact for negative differences too, so d = 2 * (s + bias) + extra: for d =
        // -3 and no bias, extra is 1 and s is -2. Two extra bits work alike with 4 in place of 2.
        extra = d & 1;
        s = ((d - extra) >> 1) - bias;
        newBias = (d >> 1) + bias;
      } else if (c.fExtraBits >= 2) {
        extra = d & 3;
        s = ((d - extra) >> 2) - bias;
        newBias = 3 * (d >> 2) + bias;
      }
      const bool negative = s < 0;
      // The complement maps -1 to 0 and -2 to 1, so that with the sign bit no value has two codes.
      const int64_t magnitude = negative ? ~s : s;
      const int64_t high = magnitude >> k;
      bits.Put(negative ? 1 : 0, 1);
      bits.Put(static_cast<uint32_t>(extra), c.fExtraBits);
      bits.Put(low, c.fLowBits);
      // With k = 2 and fLargestZeros = 12, a magnitude of 45 has high = 11: eleven zeros, a 1,
      // then the low bits 01. A magnitude of 50 has high = 12 and takes the other branch: twelve
      // zeros, 12 in 13 bits, a 0, then the low bits 10.
      if (high < c.fLargestZeros) {
        bits.Put(0, static_cast<uint32_t>(high));
        bits.Put(1, 1);
      } else {
        if (high >= (int64_t{1} << (15 - k))) throw std::logic_error("difference too large for the coding");
        bits.Put(0, std::max(c.fLargestZeros, 1u));
        bits.Put(static_cast<uint32_t>(high), static_cast<uint32_t>(15 - k));
        bits.Put(0, 1);
      }
      bits.Put(static_cast<uint32_t>(magnitude & ((int64_t{1} << k) - 1)), static_cast<uint32_t>(k));
      back = {magnitude, run, c.fBiasShift == 15 ? 0 : newBias >> c.fBiasShift, value};
    }
  }
  rowStarts.push_back(bits.WrittenBits());
}

/// Zeros to the end of the byte, a whole zero byte if it has just ended, and bytes the decoder reads ahead.
Bytes Finished(BitWriter& bits) {
  bits.Put(0, 8 - bits.PendingBits());
  return bits.Finish(8);
}

}  // namespace

Bytes EncodeOlympusCompressed(const Mosaic& mosaic, const OlympusCoding& c) {
  BitWriter bits;
  std::vector<uint64_t> rowStarts;
  EncodeRows(mosaic, c, bits, rowStarts);
  return Finished(bits);
}

Bytes EncodeOlympusCompressedRepeating(const Mosaic& band, uint32_t height, const OlympusCoding& c) {
  // The band and two rows more: the codes of a row from the third on follow from its samples and those two rows up.
  constexpr uint32_t kLead = 2;
  // The two rows more are the band's first two again, now predicted from the band's last two
  // instead of from fStart and the left, which is how they are coded in each further copy.
  const Mosaic start = RepeatBand(band, std::min(height, band.fHeight + kLead));
  BitWriter first;
  CodedBand coded;
  EncodeRows(start, c, first, coded.fRowStarts);
  coded.fRowStarts.front() = 0;  // The first row carries the marker.
  coded.fCodes = first.Finish();
  coded.fLead = kLead;
  BitWriter bits;
  RepeatBand(coded, height, bits);
  return Finished(bits);
}

}  // namespace test

namespace test {

Bytes MakeORF(const OrfOptions& options) {
  // The note's offsets count from its start: its header, then its first directory and the others after it.
  const Bytes header = {'O', 'L', 'Y', 'M', 'P', 'U', 'S', 0, 'I', 'I', 3, 0};
  // An entry count, 12 bytes an entry and the link to a next directory. The size is needed before
  // the entries are, since their offsets lie beyond it: with two directories it is 30, and the
  // first of them starts at 12 + 30 = 42.
  const auto firstSize = static_cast<uint32_t>(2 + 12 * options.fDirectories.size() + 4);
  TiffDirectory first;
  Bytes others;
  for (const auto& [tag, directory] : options.fDirectories) {
    const auto offset = static_cast<uint32_t>(header.size() + firstSize + others.size());
    first.Set(tag, kTypeIFD, {double(offset)});
    const Bytes encoded = directory.Encode(offset, false);
    others.insert(others.end(), encoded.begin(), encoded.end());
  }
  Bytes note = header;
  const Bytes encoded = first.Encode(static_cast<uint32_t>(header.size()), false);
  note.insert(note.end(), encoded.begin(), encoded.end());
  note.insert(note.end(), others.begin(), others.end());

  TiffBuilder builder(false, kMagicOlympusA);
  const bool holdsData = !options.fData.empty();
  const uint32_t dataOffset = holdsData ? builder.Add(options.fData) : 8;
  // Without data the directory still claims a full strip, 32,220,160 bytes for the default size,
  // though the file holds no such bytes.
  const double byteCount = holdsData ? double(options.fData.size()) : 2.0 * options.fWidth * options.fHeight;
  TiffDirectory exif;
  exif.SetBytes(kTagMakerNote, kTypeUndefined, note);
  const uint32_t exifOffset = builder.Add(exif);
  TiffDirectory raw;
  raw.SetText(kTagMake, "OLYMPUS IMAGING CORP.")
      .SetText(kTagModel, options.fModel)
      .Set(kTagImageWidth, kTypeLong, {double(options.fWidth)})
      .Set(kTagImageLength, kTypeLong, {double(options.fHeight)})
      .Set(kTagBitsPerSample, kTypeShort, {double(options.fBits)})
      .Set(kTagCompression, kTypeShort, {1})
      .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricCFA})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {double(options.fHeight)})
      .Set(kTagStripOffsets, kTypeLong, {double(dataOffset)})
      .Set(kTagStripByteCounts, kTypeLong, {byteCount})
      .Set(kTagExifIFD, kTypeLong, {double(exifOffset)});
  return builder.Finish(raw);
}

}  // namespace test
