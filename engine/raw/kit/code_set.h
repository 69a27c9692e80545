#pragma once

// Sets of camera codes, for the tables that give one row to several models and the lists that pick models.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "foundation/core/errors.h"
#include "raw/camera_data/camera_codes.h"

namespace camera {

class CodeSet {
 public:
  constexpr CodeSet(std::initializer_list<uint32_t> codes) {
    for (const uint32_t code : codes) Add(code);
  }

  /// Every code from `first` to `last`.
  static constexpr CodeSet Span(uint32_t first, uint32_t last) {
    CodeSet set{};
    for (uint32_t code = first; code <= last; ++code) set.Add(code);
    return set;
  }

  constexpr CodeSet operator|(const CodeSet& other) const {
    CodeSet set = *this;
    for (size_t i = 0; i < fBits.size(); ++i) set.fBits[i] |= other.fBits[i];
    return set;
  }

  constexpr bool Has(uint32_t code) const { return code < kCodesEnd && (fBits[code / 64] >> (code % 64) & 1) != 0; }

 private:
  constexpr void Add(uint32_t code) {
    // Not constant where a code is out of range, so that a table with one does not compile.
    if (code >= kCodesEnd || code == kNoCameraCode) ThrowProgramError("Not a camera code");
    fBits[code / 64] |= uint64_t{1} << (code % 64);
  }

  std::array<uint64_t, (kCodesEnd + 63) / 64> fBits{};
};

/// The first row of a table whose `fCodes` hold `code`, or null.
template <typename Row, size_t N>
constexpr const Row* FindRow(const std::array<Row, N>& rows, uint32_t code) {
  for (const Row& row : rows) {
    if (row.fCodes.Has(code)) return &row;
  }
  return nullptr;
}

/// Whether a value, such as a camera code, is one of a few.
template <typename T>
constexpr bool IsOneOf(T value, std::initializer_list<std::type_identity_t<T>> values) {
  return std::ranges::find(values, value) != values.end();
}

}  // namespace camera
