#pragma once

// Arithmetic for sizes, counts and offsets. Operands may be of any integer type and are taken at their true value, so
// nothing is truncated or wrapped on the way in. The plain forms raise; the checked forms return nothing instead.

#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>

#include "foundation/core/errors.h"

template <std::integral Result = uint32_t>
constexpr std::optional<Result> SafeAddChecked(std::integral auto a, std::integral auto b) {
  Result sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

template <std::integral Result = uint32_t>
constexpr Result SafeAdd(std::integral auto a, std::integral auto b) {
  Result sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) ThrowOverflow("A size, count or offset is too large");
  return sum;
}

constexpr std::optional<int32_t> SafeInt32SubChecked(std::integral auto a, std::integral auto b) {
  int32_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return std::nullopt;
  return difference;
}

constexpr int32_t SafeInt32Sub(std::integral auto a, std::integral auto b) {
  const auto difference = SafeInt32SubChecked(a, b);
  if (!difference) ThrowOverflow("A size, count or offset is out of range");
  return *difference;
}

/// The product of two or more factors, each step checked.
template <std::unsigned_integral Result = uint32_t>
constexpr std::optional<Result> SafeUnsignedMultChecked(std::integral auto a, std::integral auto b,
                                                        std::integral auto... more) {
  Result product = 0;
  if (__builtin_mul_overflow(a, b, &product) || (... || __builtin_mul_overflow(product, more, &product))) {
    return std::nullopt;
  }
  return product;
}

template <std::unsigned_integral Result = uint32_t>
constexpr Result SafeUnsignedMult(std::integral auto a, std::integral auto b, std::integral auto... more) {
  const auto product = SafeUnsignedMultChecked<Result>(a, b, more...);
  if (!product) ThrowOverflow("A size, count or offset is too large");
  return *product;
}

constexpr uint64_t SafeUnsignedMult64(std::integral auto a, std::integral auto b, std::integral auto... more) {
  return SafeUnsignedMult<uint64_t>(a, b, more...);
}

constexpr uint32_t SafeCeilDivide(uint32_t a, uint32_t b) {
  Require(b != 0, "Division by zero");
  return a == 0 ? 0 : (a - 1) / b + 1;
}

/// Nothing when the multiple is 0 or the result does not fit.
constexpr std::optional<uint32_t> RoundUpUint32ToMultiple(uint32_t value, uint32_t multiple) {
  if (multiple == 0) return std::nullopt;
  return SafeUnsignedMultChecked(SafeCeilDivide(value, multiple), multiple);
}

/// The same value in another integer type; raises kErrorOverflow when it does not fit.
template <std::integral Result>
constexpr Result SafeCast(std::integral auto value) {
  if (!std::in_range<Result>(value)) ThrowOverflow("A size, count or offset is out of range");
  return static_cast<Result>(value);
}

constexpr uint32_t dng_safe_uint32(int32_t value) { return SafeCast<uint32_t>(value); }

constexpr std::optional<uint32_t> ConvertInt32ToUint32(int32_t value) {
  if (value < 0) return std::nullopt;
  return static_cast<uint32_t>(value);
}

/// Unlike SafeCast, treats a value that does not fit as kErrorProgram.
constexpr int32_t Set_uint32(uint32_t value) {
  Require(std::in_range<int32_t>(value), "A size or offset is too large");
  return static_cast<int32_t>(value);
}
