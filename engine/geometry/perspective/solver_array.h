#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace trla {

/// A dense block of d0 x d1 x d2 elements. The first index runs fastest: (i, j, k) lies at i + d0 * (j + d1 * k), so
/// a two-dimensional table (d2 = 1) is stored column by column.
template <class T>
class array {
 public:
  array() = default;
  array(uint64_t d0, uint64_t d1, uint64_t d2) { resize(d0, d1, d2); }
  array(const array& other) : fStorage(other.fStorage), fD0(other.fD0), fD1(other.fD1), fD2(other.fD2) {}
  array(array&&) noexcept = default;
  /// The target keeps its alias flag; an alias of other extents throws.
  array& operator=(const array& other) {
    if (this == &other) return *this;
    resize(other.fD0, other.fD1, other.fD2);
    fStorage = other.fStorage;
    return *this;
  }
  array& operator=(array&& other) noexcept = default;
  ~array() = default;

  /// Keeps the elements when the extents stay; otherwise every element becomes 0.
  void resize(uint64_t d0, uint64_t d1, uint64_t d2) {
    if (d0 == fD0 && d1 == fD1 && d2 == fD2) return;
    if (fAlias) throw std::runtime_error("array::resize(): Cannot resize alias array");
    fD0 = d0, fD1 = d1, fD2 = d2;
    fStorage.assign(d0 * d1 * d2, T{});
  }
  /// Also clears the elements when the extents were already these.
  void resize_and_clear(uint64_t d0, uint64_t d1, uint64_t d2) {
    resize(d0, d1, d2);
    fStorage.assign(fStorage.size(), T{});
  }

  T& operator()(uint64_t i, uint64_t j, uint64_t k = 0) { return fStorage[i + fD0 * (j + fD1 * k)]; }
  const T& operator()(uint64_t i, uint64_t j, uint64_t k = 0) const { return fStorage[i + fD0 * (j + fD1 * k)]; }
  T* data() { return fStorage.data(); }
  const T* data() const { return fStorage.data(); }
  uint64_t size() const { return fStorage.size(); }
  uint64_t d0() const { return fD0; }
  uint64_t d1() const { return fD1; }
  uint64_t d2() const { return fD2; }
  bool is_alias() const { return fAlias; }

 protected:
  /// For a view of storage that must not be reallocated; nothing in the solver makes one.
  void set_alias(bool alias) { fAlias = alias; }

 private:
  std::vector<T> fStorage;
  uint64_t fD0 = 0;
  uint64_t fD1 = 0;
  uint64_t fD2 = 0;
  bool fAlias = false;
};

}  // namespace trla
