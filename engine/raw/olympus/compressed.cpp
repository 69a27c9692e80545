/*
 * Decodes a compressed strip into an image, sample by sample, from one continuous run of bits.
 * After the parameters and the header are checked, each sample's code length follows from the
 * sample two columns to its left, its coded difference is read, and a prediction from decoded
 * neighbours is added. The state of the two column parities and the last two rows feed later
 * samples, so rows must be decoded in order from the top, and one wrong bit spoils what follows.
 */
#include "raw/olympus/compressed.h"

#include <algorithm>
#include <bit>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/streams/bit_reader.h"
#include "raw/band_writer.h"

namespace {

constexpr int64_t kSampleLimit = 16384;
// A bias shift of this value turns the bias off instead of shifting it.
constexpr uint32_t kNoBias = 15;

// The limit of 15 on fLargestK keeps the escape's width, 15 - kBits, from wrapping below zero.
void RequireCoding(const OlympusCoding& c) {
  // Each is a shift or a count of bits; outside these a stream could not have been coded with them.
  const bool valid = c.fLowBits <= 14 && c.fThresholdBits <= 16 && c.fStart < kSampleLimit && c.fExtraBits <= 16 &&
                     c.fBiasShift <= 31 && c.fRunBits <= 31 && c.fSecondK <= 15 && c.fSecondOffset <= 32 &&
                     c.fFirstK <= 15 && c.fFirstOffset <= 32 && c.fLargestK <= 15 && c.fLargestZeros <= 32 &&
                     c.fMarkerBytes >= 1 && c.fMarkerBytes <= 8;
  RequireFormat(valid, "Bad Olympus coding parameters");
}

uint32_t BitLength(int64_t value) { return value <= 0 ? 0 : std::min<uint32_t>(std::bit_width(uint64_t(value)), 16); }

// What a sample leaves for the next one of its column parity: the magnitude before its sign, the
// run of small magnitudes, the shifted bias, and the value without its low bits.
struct Previous {
  int64_t fMagnitude = 0;
  uint32_t fRun = 0;
  int64_t fBias = 0;
  int64_t fValue = 0;
};

}  // namespace

OlympusCoding OlympusCoding::From(const std::array<uint16_t, 14>& v) {
  // The fields are filled by position, so their order in the struct must match that of the array.
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13]};
}

void DecodeOlympusCompressed(dng_host& host, std::span<const uint8_t> strip, const OlympusCoding& coding,
                             dng_image& image) {
  RequireCoding(coding);
  const uint32_t width = image.Width();
  BitReader bits(strip);
  const auto requireWithin = [&] {
    if (bits.Overrun()) ThrowDngError(kErrorEndOfFile, "Olympus data end too soon");
  };
  // The start marker and the row number, each only once the bits are known to be there.
  const auto header = [&](uint32_t count) {
    const uint32_t value = bits.Get(count);
    requireWithin();
    return value;
  };
  // A marker of three bytes reads 0, 0, 1.
  for (uint32_t byte = 0; byte + 1 < coding.fMarkerBytes; ++byte) {
    RequireFormat(header(8) == 0, "Bad Olympus start marker");
  }
  RequireFormat(header(8) == 1, "Bad Olympus start marker");
  RequireFormat(header(16) == 0, "Bad Olympus row number");

  // The predictions look two rows up: the last two rows stay at hand, each in the place of its row's parity.
  std::vector<uint16_t> lastRows(SafeUnsignedMult(2, width));
  const int64_t threshold = int64_t{1} << coding.fThresholdBits;
  const int64_t runLimit = int64_t{1} << coding.fRunBits;
  std::array<Previous, 2> previous{};
  PutRows(host, image, {.fArea = image.Bounds()}, [&](int32_t rowIndex, std::span<uint16_t> row) {
    const auto y = static_cast<uint32_t>(rowIndex);
    const std::span<uint16_t> kept = std::span(lastRows).subspan(size_t{y % 2} * width, width);
    for (uint32_t x = 0; x < width; ++x) {
      const bool rowStart = x < 2;
      const bool top = y < 2;
      Previous& back = previous[x & 1];
      const int64_t p = rowStart ? 0 : back.fMagnitude;
      // A magnitude above runLimit ends the run; once the run reaches fRunLength, the second pair
      // of parameters takes over.
      const uint32_t run = rowStart || p > runLimit ? 0 : back.fRun + 1;
      const bool first = run < coding.fRunLength || rowStart;
      const uint32_t base = first ? coding.fFirstK : coding.fSecondK;
      const uint32_t offset = first ? coding.fFirstOffset : coding.fSecondOffset;
      // Larger neighbours get more plain bits: with base 2, offset 3 and p = 100, whose bit length
      // is 7, k is 2 + 5 = 7, before the cap below.
      int64_t k = rowStart ? coding.fFirstK : base + std::max<int64_t>(0, int64_t{BitLength(p)} - offset + 1);
      k = std::min<int64_t>(k, coding.fLargestK);
      const auto kBits = static_cast<uint32_t>(k);

      const uint32_t sign = bits.Get(1);
      const int64_t extra = bits.Get(coding.fExtraBits);
      const uint32_t low = bits.Get(coding.fLowBits);
      // Leading zeros give the high part, up to an escape after the largest count.
      uint32_t high = 0;
      while (bits.Get(1) == 0) {
        // This count also ends the loop when the data have run out.
        if (++high >= coding.fLargestZeros) {
          high = bits.Get(15 - kBits);
          bits.Get(1);
          break;
        }
      }
      const int64_t magnitude = int64_t{high} << kBits | bits.Get(kBits);
      // The complement makes a set sign with magnitude 0 mean -1, so zero has just one code.
      const int64_t s = sign != 0 ? ~magnitude : magnitude;
      requireWithin();

      const int64_t bias = rowStart ? 0 : back.fBias;
      int64_t d = s;
      int64_t newBias = 0;
      if (coding.fExtraBits == 1) {
        // With s = 3, bias = 1 and extra = 1, d is 9 and newBias 5, which a shift of 1 stores as
        // 2.
        d = extra + 2 * (s + bias);
        newBias = (d >> 1) + bias;
      } else if (coding.fExtraBits >= 2) {
        d = extra + 4 * (s + bias);
        newBias = 3 * (d >> 2) + bias;
      }

      int64_t prediction = 0;
      const int64_t w = back.fValue;
      // The stored sample two rows up, as a value.
      const auto above = [&](uint32_t column) { return int64_t{kept[column] >> coding.fLowBits}; };
      if (top && rowStart) {
        prediction = coding.fStart;
      } else if (top) {
        prediction = w;
      } else if (rowStart) {
        prediction = above(x);
      } else {
        const int64_t n = above(x);
        const int64_t nw = above(x - 2);
        // When nw lies outside the range of w and n, the neighbour farther from it is taken.
        // Inside, a step above the threshold follows the gradient, and otherwise the mean serves:
        // w = 100, n = 200, nw = 120 with threshold 32 gives 180.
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
      const int64_t value = prediction + d;
      // Checked before the shift, since this value also predicts later samples; with two low bits,
      // 4096 passes here but fails below as 16384.
      RequireFormat(value >= 0 && value < kSampleLimit, "Olympus sample out of range");
      const int64_t stored = (value << coding.fLowBits) + low;
      RequireFormat(stored < kSampleLimit, "Olympus sample out of range");
      row[x] = static_cast<uint16_t>(stored);
      back = {magnitude, run, coding.fBiasShift == kNoBias ? 0 : newBias >> coding.fBiasShift, value};
    }
    // Copied only once the row is complete, because until then kept still holds the row two above.
    std::ranges::copy(row, kept.begin());
  });
}
