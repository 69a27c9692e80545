#pragma once

// How the raw coders write a signed number in a given count of bits.

#include <cstdint>

/// The difference that `length` bits hold as lossless JPEG codes it: with the top bit set the value stands for
/// itself, otherwise for itself less 2^length - 1, so that 0 codes 1 - 2^length. No bits code 0. `length` is 0 to 31.
constexpr int32_t CodedDifference(uint32_t value, uint32_t length) {
  if (length == 0) return 0;
  if ((value >> (length - 1)) != 0) return static_cast<int32_t>(value);
  return static_cast<int32_t>(int64_t{value} + 1 - (int64_t{1} << length));
}

/// The two's complement number that the low `length` bits of `value` hold, 0 to 32 of them.
constexpr int32_t TwosComplement(uint32_t value, uint32_t length) {
  if (length == 0) return 0;
  return static_cast<int32_t>(value << (32 - length)) >> (32 - length);
}
