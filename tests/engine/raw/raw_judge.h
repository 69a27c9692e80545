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

}  // namespace test
