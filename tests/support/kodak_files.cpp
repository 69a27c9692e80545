/*
 * Codes 8-bit samples in bands of up to 32 rows, whose predictors never reach into another band.
 * For each band it enters the offset in the table, codes each sample's difference from its
 * predictor with one of two code tables, and fills up the last byte.
 */
#include "support/kodak_files.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <utility>

#include "raw/kodak/decoders.h"

namespace test {

std::vector<uint8_t> WriteKodakHuffman(const std::vector<uint16_t>& samples, int32_t width, size_t padding,
                                       uint32_t base) {
  const auto height = int32_t(samples.size() / size_t(width));
  const int32_t bands = (height + 31) / 32;
  std::array<std::array<std::pair<uint32_t, uint32_t>, 10>, 2> codes{};
  for (int odd = 0; odd < 2; ++odd) {
    KodakHuffmanTable(odd != 0).ForEachCode(
        [&](uint8_t symbol, uint32_t code, uint32_t length) { codes[odd][symbol] = {code, length}; });
  }
  // One entry more than there are bands, left at 0: 40 rows make two bands and three entries, so
  // the first band starts at byte 16.
  std::vector<uint8_t> file(4 + 4 * size_t((height + 63) / 32), 0);
  for (int32_t band = 0; band < bands; ++band) {
    const auto offset = base + uint32_t(file.size());
    for (int shift = 24, i = 0; shift >= 0; shift -= 8, ++i)
      file[4 + 4 * size_t(band) + size_t(i)] = uint8_t(offset >> shift);
    uint64_t bits = 0;
    uint32_t count = 0;
    const auto put = [&](uint32_t value, uint32_t length) {
      bits = bits << length | value;
      count += length;
      while (count >= 8) file.push_back(uint8_t(bits >> (count -= 8)));
    };
    const int32_t rows = std::min(32, height - 32 * band);
    const uint16_t* s = &samples[size_t(32 * band * width)];
    for (int64_t p = 0; p < int64_t{rows} * width; ++p) {
      const int64_t x = p % width;
      const bool odd = (p / width + x) % 2 != 0;
      // The parity alternates as on a chessboard. Even places average the samples above right and
      // above left, odd ones those two rows up and two columns left; where one is missing, the
      // other counts twice.
      const int64_t first = odd ? p - 2 * width : p - width + 1;
      const int64_t second = odd ? (x >= 2 ? p - 2 : -1) : (x >= 1 ? p - width - 1 : -1);
      int32_t predictor = 0;
      if (first < 0 && second < 0) {
        predictor = x >= 2 ? s[p - 2] : 0;
      } else {
        predictor = (s[first >= 0 ? first : second] + s[second >= 0 ? second : first]) >> 1;
      }
      // Differences wrap at 256: sample 250 with predictor 3 gives 247, which becomes -9. That
      // needs n = 4 bits, written as -9 - 1 + 16 = 6.
      int32_t d = (s[p] - predictor) & 0xFF;
      if (d >= 128) d -= 256;
      const uint32_t n = d == 0 ? 0 : uint32_t(std::bit_width(uint32_t(std::abs(d))));
      put(codes[odd][n].first, codes[odd][n].second);
      if (n != 0) put(d > 0 ? uint32_t(d) : uint32_t(d - 1 + (1 << n)), n);
    }
    if (count > 0) put(0, 8 - count);
    file.insert(file.end(), padding, 0);
  }
  return file;
}

}  // namespace test
