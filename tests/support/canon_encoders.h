#pragma once

// Writers of the sample codings of Canon's raw files, for tests.

#include <cstdint>
#include <span>
#include <vector>

namespace test {

/// Codes samples of up to 10 bits in blocks of 64, with the given pair of tables. The row width must be even.
std::vector<uint8_t> EncodeCanonCompressed(std::span<const uint16_t> samples, uint32_t rowWidth, uint32_t table);

/// The low two bits of each sample, four to a byte.
std::vector<uint8_t> CanonLowBits(std::span<const uint16_t> samples);

}  // namespace test
