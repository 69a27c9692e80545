/*
 * Holds the test images and the ways to fill them. Samples keeps its planes in one vector with a
 * margin round each, so that coordinates may run negative, and converts to the foundation's view
 * types, which point into that vector. Random, Flat and TableOf build common inputs on top, and
 * Visit is the loop that Set and many tests run on.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "foundation/image/plane_view.h"
#include "foundation/math/function_1d.h"
#include "foundation/math/table_1d.h"

namespace test {

using Color = std::array<float, 3>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// For levels from 0 to 65535: 0 becomes -32768 and 65535 becomes 32767.
constexpr int16_t Signed(int level) { return static_cast<int16_t>(level - 32768); }

/// Calls `body(y, x)` over an area.
template <typename Body>
void Visit(AreaSize size, Body body) {
  for (int y = 0; y < static_cast<int>(size.fRows); ++y) {
    for (int x = 0; x < static_cast<int>(size.fCols); ++x) body(y, x);
  }
}

/// Planes with a margin all round, and rows that start at every alignment. They convert to any view.
template <typename T>
class Samples {
 public:
  static constexpr int kMargin = 17;

  // An odd row step shifts the start of successive rows against the vector alignment: 38 columns
  // and two margins make 72, raised to 73. That extra column is part of All(), but Set does not
  // reach it.
  explicit Samples(AreaSize size, uint32_t planes = 1, T value = 0)
      : fSize(size),
        fRowStep((size.fCols + 2 * kMargin) | 1),
        fPlaneStep(fRowStep * (size.fRows + 2 * kMargin)),
        fData(fPlaneStep * planes, value) {}

  /// Fills the margin too.
  Samples& Randomize(double low, double high, unsigned seed = 1) {
    std::minstd_rand random(seed);
    // Integers are drawn up to high + 1 and floored, which gives the levels from low to high, both
    // included, an equal share. A plain cast would round negatives towards 0 and favour that
    // level.
    std::uniform_real_distribution<double> values(low, std::is_integral_v<T> ? high + 1 : high);
    for (T& sample : fData)
      sample = static_cast<T>(std::is_integral_v<T> ? std::floor(values(random)) : values(random));
    return *this;
  }

  /// Sets a plane and its margin to `valueAt(y, x)`.
  template <typename ValueAt>
  Samples& Set(ValueAt valueAt, size_t plane = 0) {
    Visit({fSize.fRows + 2 * kMargin, fSize.fCols + 2 * kMargin}, [&](int y, int x) {
      (*this)(y - kMargin, x - kMargin, plane) = static_cast<T>(valueAt(y - kMargin, x - kMargin));
    });
    return *this;
  }

  AreaSize Size() const { return fSize; }
  std::vector<T>& All() { return fData; }
  StackView<T> From(size_t plane) {
    return {&fData[plane * fPlaneStep + kMargin * fRowStep + kMargin], fRowStep, fPlaneStep};
  }
  PlaneView<T> operator[](size_t plane) { return From(plane)[0]; }
  T& operator()(int y, int x, size_t plane = 0) { return (*this)[plane](y, x); }

  template <size_t kRows>
  RowWindow<T, kRows> Window(int y = 0, size_t plane = 0) {
    return RowWindow<T, kRows>::Around((*this)[plane].At(y, 0));
  }

  template <size_t kPlanes, typename U = T>
  std::array<U*, kPlanes> Rows(int y = 0, size_t firstPlane = 0) {
    return static_cast<PlaneSet<U, kPlanes>>(From(firstPlane).At(y, 0)).fData;
  }

  template <size_t kPlanes = 3>
  std::array<T, kPlanes> Pixel(int y, int x) {
    return static_cast<PlaneSet<T, kPlanes>>(From(0)).Load(y, x);
  }

  // The constraint allows adding const, but not turning uint16_t samples into int16_t.
  template <typename U>
    requires std::is_convertible_v<T*, U*>
  operator PlaneView<U>() {
    return (*this)[0];
  }

  template <typename U>
    requires std::is_convertible_v<T*, U*>
  operator StackView<U>() {
    return From(0);
  }

  // The image must have at least kPlanes planes, or the later pointers fall outside its data.
  template <typename U, size_t kPlanes>
    requires std::is_convertible_v<T*, U*>
  operator PlaneSet<U, kPlanes>() {
    return From(0);
  }

 private:
  AreaSize fSize;
  // Declared before fPlaneStep and fData because the constructor computes those from it, in this
  // order.
  ptrdiff_t fRowStep;
  ptrdiff_t fPlaneStep;
  std::vector<T> fData;
};

/// Wide enough for a vector loop and its remainder.
constexpr AreaSize kPatch{6, 37};

template <typename T>
Samples<T> Random(uint32_t planes = 1, unsigned seed = 1, AreaSize size = kPatch) {
  using Limits = std::numeric_limits<T>;
  // Floats go from 0 to 1; for them Limits::min() would be the smallest positive normal value, not
  // the lowest.
  return Samples<T>(size, planes)
      .Randomize(Limits::is_integer ? Limits::min() : 0, Limits::is_integer ? Limits::max() : 1, seed);
}

/// A patch of one colour.
template <typename T, size_t kPlanes>
Samples<T> Flat(const std::array<T, kPlanes>& pixel) {
  Samples<T> samples(kPatch, kPlanes);
  for (size_t k = 0; k < kPlanes; ++k) samples.Set([&](int, int) { return pixel[k]; }, k);
  return samples;
}

template <typename Function>
dng_1d_table TableOf(Function function) {
  struct Adapter : dng_1d_function {
    explicit Adapter(Function wrapped) : fFunction(wrapped) {}
    double Evaluate(double x) const override { return fFunction(x); }
    Function fFunction;
  };
  return dng_1d_table(Adapter(function));
}

}  // namespace test
