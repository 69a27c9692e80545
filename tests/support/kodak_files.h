#pragma once

// Kodak's 8-bit Huffman coding, for tests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test {

/// A file of Kodak's Huffman coding of 8-bit `samples`: a header of four bytes, the band table and the bands. The
/// predictor is the coding's own; each band is padded with `padding` bytes. The table's offsets count from `base`,
/// where the file will start.
std::vector<uint8_t> WriteKodakHuffman(const std::vector<uint16_t>& samples, int32_t width, size_t padding = 2,
                                       uint32_t base = 0);

}  // namespace test
