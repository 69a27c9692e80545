#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Views of samples that somebody else owns. A view points at the first sample of an area; the samples of a row are
// adjacent, and steps count samples, not bytes. Negative positions reach into the margin around the area.

/// The size of the area that goes with one or more views.
struct AreaSize {
  uint32_t fRows = 0;
  uint32_t fCols = 0;
};

/// One plane. The default view is null, which stands for an absent plane where a routine allows that.
template <typename T>
struct PlaneView {
  T* fData = nullptr;
  ptrdiff_t fRowStep = 0;

  T* Row(ptrdiff_t row) const { return fData + row * fRowStep; }
  T& operator()(ptrdiff_t row, ptrdiff_t col) const { return Row(row)[col]; }

  /// The same plane, starting at another sample.
  PlaneView At(ptrdiff_t row, ptrdiff_t col) const { return {Row(row) + col, fRowStep}; }

  /// The same samples as another type of the same size, such as the other signedness.
  template <typename U>
    requires(sizeof(U) == sizeof(T))
  PlaneView<U> As() const {
    return {reinterpret_cast<U*>(fData), fRowStep};
  }

  explicit operator bool() const { return fData != nullptr; }
  operator PlaneView<const T>() const
    requires(!std::is_const_v<T>)
  {
    return {fData, fRowStep};
  }
};

/// A fixed number of planes that lie anywhere but share a row step: `{{red, green, blue}, rowStep}`.
template <typename T, size_t kPlanes>
struct PlaneSet {
  using Pixel = std::array<std::remove_const_t<T>, kPlanes>;

  std::array<T*, kPlanes> fData{};
  ptrdiff_t fRowStep = 0;

  PlaneView<T> operator[](size_t plane) const { return {fData[plane], fRowStep}; }

  Pixel Load(ptrdiff_t row, ptrdiff_t col) const {
    Pixel pixel;
    for (size_t k = 0; k < kPlanes; ++k) pixel[k] = (*this)[k](row, col);
    return pixel;
  }

  void Store(ptrdiff_t row, ptrdiff_t col, const Pixel& pixel) const {
    for (size_t k = 0; k < kPlanes; ++k) (*this)[k](row, col) = pixel[k];
  }

  PlaneSet At(ptrdiff_t row, ptrdiff_t col) const {
    PlaneSet moved = *this;
    for (T*& data : moved.fData) data += row * fRowStep + col;
    return moved;
  }

  operator PlaneSet<const T, kPlanes>() const
    requires(!std::is_const_v<T>)
  {
    PlaneSet<const T, kPlanes> set{.fRowStep = fRowStep};
    for (size_t k = 0; k < kPlanes; ++k) set.fData[k] = fData[k];
    return set;
  }
};

/// Evenly spaced planes, as a buffer holds them. Converts to a `PlaneSet` of its first planes.
template <typename T>
struct StackView {
  T* fData = nullptr;
  ptrdiff_t fRowStep = 0;
  ptrdiff_t fPlaneStep = 0;

  PlaneView<T> operator[](size_t plane) const { return {fData + static_cast<ptrdiff_t>(plane) * fPlaneStep, fRowStep}; }

  StackView At(ptrdiff_t row, ptrdiff_t col, ptrdiff_t plane = 0) const {
    return {fData + row * fRowStep + col + plane * fPlaneStep, fRowStep, fPlaneStep};
  }

  template <typename U>
    requires(sizeof(U) == sizeof(T))
  StackView<U> As() const {
    return {reinterpret_cast<U*>(fData), fRowStep, fPlaneStep};
  }

  operator StackView<const T>() const
    requires(!std::is_const_v<T>)
  {
    return {fData, fRowStep, fPlaneStep};
  }

  template <typename U, size_t kPlanes>
    requires std::is_convertible_v<T*, U*>
  operator PlaneSet<U, kPlanes>() const {
    PlaneSet<U, kPlanes> set{.fRowStep = fRowStep};
    for (size_t k = 0; k < kPlanes; ++k) set.fData[k] = (*this)[k].fData;
    return set;
  }
};

/// An odd number of rows around a centre row, top to bottom, as a rolling set of row buffers holds them.
template <typename T, size_t kRows>
struct RowWindow {
  static constexpr ptrdiff_t kReach = kRows / 2;

  std::array<const T*, kRows> fRows{};

  /// The rows around the first row of a plane.
  static RowWindow Around(PlaneView<const T> plane) {
    RowWindow window;
    for (size_t k = 0; k < kRows; ++k) window.fRows[k] = plane.Row(static_cast<ptrdiff_t>(k) - kReach);
    return window;
  }

  /// Row 0 is the centre row.
  const T* Row(ptrdiff_t row) const { return fRows[kReach + row]; }
  T operator()(ptrdiff_t row, ptrdiff_t col) const { return Row(row)[col]; }
};
