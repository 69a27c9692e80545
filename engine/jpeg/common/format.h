// What ITU-T T.81 and the conventions around it fix.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace ZQJPEG {

/// The byte that follows 0xFF.
enum Marker : uint8_t {
  kMarkerTEM = 0x01,
  kMarkerSOF0 = 0xC0,  ///< Baseline.
  kMarkerSOF1 = 0xC1,  ///< Extended sequential.
  kMarkerSOF2 = 0xC2,  ///< Progressive.
  kMarkerSOF3 = 0xC3,  ///< Lossless.
  kMarkerDHT = 0xC4,
  kMarkerJPG = 0xC8,  ///< Reserved for extensions.
  kMarkerDAC = 0xCC,  ///< Arithmetic coding conditions.
  kMarkerSOF15 = 0xCF,
  kMarkerRST0 = 0xD0,
  kMarkerRST7 = 0xD7,
  kMarkerSOI = 0xD8,
  kMarkerEOI = 0xD9,
  kMarkerSOS = 0xDA,
  kMarkerDQT = 0xDB,
  kMarkerDRI = 0xDD,
  kMarkerDHP = 0xDE,
  kMarkerAPP0 = 0xE0,
  kMarkerAPP1 = 0xE1,
  kMarkerAPP2 = 0xE2,
  kMarkerAPP13 = 0xED,
  kMarkerAPP14 = 0xEE,
  kMarkerAPP15 = 0xEF,
  kMarkerCOM = 0xFE,
  kMarkerPrefix = 0xFF,
};

/// Opens the APP14 segment that names the colour transform (ITU-T T.872).
inline constexpr std::string_view kColorTransformIdentifier = "Adobe";
inline constexpr size_t kColorTransformOffset = 11;
enum class ColorTransform : uint8_t { kNone = 0, kYCbCr = 1, kYCCK = 2 };

inline constexpr uint32_t kMaxComponents = 4;
inline constexpr uint32_t kMaxSamplingFactor = 4;
inline constexpr uint32_t kMaxBlocksInMcu = 10;
inline constexpr uint32_t kTableSlots = 4;
inline constexpr uint32_t kBlockSide = 8;
inline constexpr uint32_t kBlockSize = 64;
inline constexpr uint32_t kMaxCodeLength = 16;
inline constexpr uint32_t kRestartCycle = 8;
inline constexpr size_t kLongestPayload = 65532;  ///< Of a metadata segment that we write.

inline constexpr uint8_t kSymbolEndOfBlock = 0x00;
inline constexpr uint8_t kSymbolZeroRun = 0xF0;  ///< Sixteen zeros.

/// The place in a block, row by row, of each zigzag position.
inline constexpr std::array<uint8_t, kBlockSize> kZigzag = [] {
  std::array<uint8_t, kBlockSize> places{};
  size_t position = 0;
  for (int diagonal = 0; diagonal < 15; ++diagonal) {
    for (int step = 0; step <= diagonal; ++step) {
      const int row = diagonal % 2 ? step : diagonal - step;
      const int column = diagonal - row;
      if (row < 8 && column < 8) places[position++] = uint8_t(row * 8 + column);
    }
  }
  return places;
}();

/// The factor that the scaled transform of Arai, Agui and Nakajima leaves on the coefficient at `place`.
constexpr double TransformScale(uint32_t place) {
  constexpr double kFactors[] = {1.0, 1.387039845, 1.306562965, 1.175875602, 1.0, 0.785694958, 0.5411951, 0.275899379};
  return kFactors[place / kBlockSide] * kFactors[place % kBlockSide];
}

/// Quantiser values, row by row.
using QuantValues = std::array<uint16_t, kBlockSize>;

/// A Huffman table as a DHT segment holds it.
struct HuffmanRecord {
  std::array<uint8_t, kMaxCodeLength> counts{};  ///< How many codes have the lengths 1 to 16.
  std::array<uint8_t, 256> values{};             ///< The symbols, in the order of their codes.

  uint32_t CodeCount() const;
  /// Whether there are at most 256 codes, and room for them all.
  bool IsValid() const;

  /// Calls visit(symbol, code, length) for each code of a valid table (annex C).
  void ForEachCode(auto&& visit) const {
    uint32_t index = 0;
    uint32_t code = 0;
    for (uint32_t length = 1; length <= kMaxCodeLength; ++length, code <<= 1) {
      for (uint32_t i = 0; i < counts[length - 1]; ++i) visit(values[index++], code++, length);
    }
  }
};

/// The example tables of annex K.
const QuantValues& StandardQuantValues(bool chrominance);
const HuffmanRecord& StandardDCRecord(bool chrominance);
const HuffmanRecord& StandardACRecord(bool chrominance);

}  // namespace ZQJPEG
