#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

/// A set of Canon camera codes, for the tables that give one row to several models.
class CanonCodeSet {
 public:
  static constexpr uint32_t kLimit = 128;

  constexpr CanonCodeSet(std::initializer_list<uint32_t> codes) {
    for (const uint32_t code : codes) Add(code);
  }

  /// Every code from `first` to `last`.
  static constexpr CanonCodeSet Span(uint32_t first, uint32_t last) {
    CanonCodeSet set{};
    for (uint32_t code = first; code <= last; ++code) set.Add(code);
    return set;
  }

  constexpr CanonCodeSet operator|(const CanonCodeSet& other) const {
    CanonCodeSet set = *this;
    for (size_t i = 0; i < fBits.size(); ++i) set.fBits[i] |= other.fBits[i];
    return set;
  }

  constexpr bool Has(uint32_t code) const { return code < kLimit && (fBits[code / 64] >> (code % 64) & 1) != 0; }

 private:
  constexpr void Add(uint32_t code) { fBits[code / 64] |= uint64_t{1} << (code % 64); }

  std::array<uint64_t, kLimit / 64> fBits{};
};

/// The first row of a table whose codes hold `code`, or null.
template <typename Row, size_t N>
const Row* FindCanonRow(const std::array<Row, N>& rows, uint32_t code) {
  for (const Row& row : rows) {
    if (row.fCodes.Has(code)) return &row;
  }
  return nullptr;
}
