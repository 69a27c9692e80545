#pragma once

// Writers of the sample codings of Canon's raw files, for tests.

#include <cstdint>
#include <span>
#include <vector>

namespace test {

/// Codes samples of up to 10 bits in blocks of 64, with the given pair of tables; a block runs on across rows of any
/// width, and samples that fill no whole block are left out.
std::vector<uint8_t> EncodeCanonCompressed(std::span<const uint16_t> samples, uint32_t rowWidth, uint32_t table);

/// The low two bits of each sample, four to a byte.
std::vector<uint8_t> CanonLowBits(std::span<const uint16_t> samples);

/// Packs a row of 10-bit samples, eight to ten bytes; `lowBitBytes` keeps their low bits in bytes 1 and 9 of a group,
/// else the group is a string of bits with the bytes of each pair swapped. The row's length must be a multiple of 8.
std::vector<uint8_t> PackCanon10(std::span<const uint16_t> row, bool lowBitBytes);

}  // namespace test
