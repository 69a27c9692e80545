#pragma once

// TIFF's general-purpose compressions. Each expander fills all of `output`, and raises kErrorBadFormat if the data is
// damaged or ends too soon. Each compressor returns the part of `output` that it used.

#include <cstddef>
#include <cstdint>
#include <span>

/// No byte of any of them can stand for more bytes than this.
inline constexpr uint64_t kMaxByteExpansion = 4096;

/// Raises kErrorUnsupportedCompression for the LZW of the first TIFF writers, whose codes have their bits the other
/// way, which the first bytes of their data show.
void RequireLZWOfTodaysBitOrder(std::span<const uint8_t> input);

/// Raises as RequireLZWOfTodaysBitOrder does.
void ExpandLZW(std::span<const uint8_t> input, std::span<uint8_t> output);
void Inflate(std::span<const uint8_t> input, std::span<uint8_t> output);
void ExpandPackBits(std::span<const uint8_t> input, std::span<uint8_t> output);

/// The room that the compressors need.
constexpr size_t MaxLZWSize(size_t inputSize) { return 2 * inputSize + 1024; }
constexpr size_t MaxDeflatedSize(size_t inputSize) { return inputSize + inputSize / 256 + 64; }

std::span<uint8_t> CompressLZW(std::span<const uint8_t> input, std::span<uint8_t> output);
/// A level outside 1 to 9 stands for zlib's default.
std::span<uint8_t> Deflate(std::span<const uint8_t> input, std::span<uint8_t> output, int32_t level);
