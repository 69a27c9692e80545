/*
 * Builds the example quantiser and Huffman tables as compile-time constants and hands out
 * references to them, so no call copies a table. The AC records are expanded from the symbols of
 * their short codes. IsValid tests the counts that ForEachCode relies on to stay within a record's
 * values.
 */
#include "jpeg/common/format.h"

#include <algorithm>
#include <initializer_list>
#include <numeric>

namespace ZQJPEG {
namespace {

// clang-format off
constexpr QuantValues kLuminanceQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,
    12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,
    14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,
    24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103, 99};

constexpr QuantValues kChrominanceQuant = {
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99};
// clang-format on

/// Both AC tables give 16 bits, in rising order, to all the symbols that have no shorter code.
constexpr HuffmanRecord MakeACRecord(std::array<uint8_t, kMaxCodeLength> counts,
                                     std::initializer_list<uint8_t> shortSymbols) {
  constexpr uint32_t kLargestSize = 10;
  HuffmanRecord record{.counts = counts};
  auto next = std::ranges::copy(shortSymbols, record.values.begin()).out;
  // The low four bits are the coefficient's size, the high four the run of zeros before it. Sizes
  // 1 to 10 with 16 runs give 160 symbols. 0x00 and 0xF0 have size 0 and are passed over, so
  // shortSymbols must list them.
  for (uint32_t symbol = 0; symbol < 256; ++symbol) {
    const uint32_t size = symbol % 16;
    if (size >= 1 && size <= kLargestSize && !std::ranges::count(shortSymbols, symbol)) *next++ = uint8_t(symbol);
  }
  return record;
}

constexpr HuffmanRecord kLuminanceDC = {{0, 1, 5, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
constexpr HuffmanRecord kChrominanceDC = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};

// The first 15 counts add up to the 37 symbols listed; the loop supplies the other 125.
constexpr HuffmanRecord kLuminanceAC = MakeACRecord(
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14,
     0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82});

constexpr HuffmanRecord kChrominanceAC =
    MakeACRecord({0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 119},
                 {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
                  0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33,
                  0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1});

}  // namespace

uint32_t HuffmanRecord::CodeCount() const { return std::accumulate(counts.begin(), counts.end(), 0u); }

bool HuffmanRecord::IsValid() const {
  uint32_t usedCodeSpace = 0;
  // Measures the code space in 16-bit codes, of which a code of length n takes 2^(16 - n).
  // kLuminanceDC reaches 511 after length 9, then doubles seven times to 65408, within 65536.
  for (const uint8_t count : counts) usedCodeSpace = usedCodeSpace * 2 + count;
  // The number of codes needs its own test: 255 codes each of lengths 15 and 16 take only 765
  // places, but overrun the 256 values.
  return usedCodeSpace <= 1u << kMaxCodeLength && CodeCount() <= values.size();
}

const QuantValues& StandardQuantValues(bool chrominance) { return chrominance ? kChrominanceQuant : kLuminanceQuant; }
const HuffmanRecord& StandardDCRecord(bool chrominance) { return chrominance ? kChrominanceDC : kLuminanceDC; }
const HuffmanRecord& StandardACRecord(bool chrominance) { return chrominance ? kChrominanceAC : kLuminanceAC; }

}  // namespace ZQJPEG
