#pragma once

#include <array>
#include <cstddef>

/// An array with one item for each value of an enumeration that counts from zero.
template <class Enum, class T, size_t kCount>
struct zv_enum_array : std::array<T, kCount> {
  constexpr T& operator[](Enum id) { return this->data()[static_cast<size_t>(id)]; }
  constexpr const T& operator[](Enum id) const { return this->data()[static_cast<size_t>(id)]; }

  bool operator==(const zv_enum_array&) const = default;
};

/// The values of an enumeration from `fFirst` to `fLast`, both included, for use in loops.
template <class Enum>
struct zv_enum_run {
  struct iterator {
    size_t fIndex;

    constexpr Enum operator*() const { return static_cast<Enum>(fIndex); }
    constexpr void operator++() { ++fIndex; }
    bool operator==(const iterator&) const = default;
  };

  Enum fFirst;
  Enum fLast;

  constexpr bool Contains(Enum id) const { return id >= fFirst && id <= fLast; }
  constexpr iterator begin() const { return {static_cast<size_t>(fFirst)}; }
  constexpr iterator end() const { return {static_cast<size_t>(fLast) + 1}; }
};
