#pragma once

// LibRaw, as an independent reader of the files that the tests write.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace test {

struct JudgedRaw {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  std::vector<uint16_t> fSamples;             ///< Of the whole sensor, row by row; empty when LibRaw refuses the file.
  std::array<float, 4> fCameraMultipliers{};  ///< The as-shot gains of red, green, blue and the second green.
};

JudgedRaw LibRawSamples(std::span<const uint8_t> file);

/// The colour that LibRaw gives each stored site of `rows` by `columns` from (`top`, `left`) on, row by row: 0 red,
/// 1 green, 2 blue. Empty when LibRaw refuses the file.
std::vector<uint8_t> LibRawColours(std::span<const uint8_t> file, uint32_t top, uint32_t left, uint32_t rows,
                                   uint32_t columns);

}  // namespace test
