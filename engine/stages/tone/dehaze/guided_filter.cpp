/*
 * Smooths a plane in place while keeping the edges of a guide image. A first pass of box means
 * fits, around each pixel, a line that predicts the plane from the guide; a second averages those
 * lines and evaluates them at the pixel's own guide value. Both passes use `ForEachBoxMean`, which
 * works on bands of rows in parallel.
 */
#include "stages/tone/dehaze/guided_filter.h"

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/core/safe_arithmetic.h"
#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"

namespace {

template <size_t kCount>
struct Sums : std::array<double, kCount> {
  void Add(const Sums& other, double weight) {
    for (size_t k = 0; k < kCount; ++k) (*this)[k] += other[k] * weight;
  }
};

/// Hands `store(y, x, means)` the means of `termsAt(y, x)` over the square around each pixel. The sums run along, so
/// the cost hardly grows with the radius. The bands do not depend on the threads, and so neither does the rounding.
template <typename TermsAt, typename Store>
void ForEachBoxMean(dng_host& host, AreaSize size, int32_t radius, TermsAt termsAt, Store store) {
  using Terms = decltype(termsAt(0, 0));
  constexpr int32_t kMaxBands = 16;
  const auto rows = static_cast<int32_t>(size.fRows), cols = static_cast<int32_t>(size.fCols);
  // Each band first sums about twice the radius in rows, so very short bands would mostly repeat
  // work. With 100 rows and a radius of 40, bands have 20 rows rather than 7.
  const int32_t bandRows = std::max(CeilDivide(rows, kMaxBands), radius / 2);
  const double share = 1 / Square(2.0 * radius + 1);

  ParallelFor(host, static_cast<uint32_t>(CeilDivide(rows, bandRows)), [=](uint32_t band, uint32_t) {
    std::vector<Terms> columns(size.fCols);
    const auto addRow = [&](int32_t y, double weight) {
      const int32_t row = Clamp(y, 0, rows - 1);
      for (int32_t x = 0; x < cols; ++x) columns[x].Add(termsAt(row, x), weight);
    };
    const auto column = [&](int32_t x) { return columns[Clamp(x, 0, cols - 1)]; };

    const int32_t top = static_cast<int32_t>(band) * bandRows;
    const int32_t first = std::max(top - radius, 0), last = std::min(top + radius - 1, rows - 1);
    for (int32_t y = first; y <= last; ++y) addRow(y, 1);
    // Rows beyond an edge count as copies of the edge row, added here by weight. At the top with a
    // radius of 3, row 0 gets 3 more, standing for rows -3 to -1.
    addRow(first, first - (top - radius));
    addRow(last, top + radius - 1 - last);

    for (int32_t y = top; y < std::min(top + bandRows, rows); ++y) {
      addRow(y + radius, 1);
      Terms means{};
      for (int32_t x = -radius; x < radius; ++x) means.Add(column(x), share);
      for (int32_t x = 0; x < cols; ++x) {
        means.Add(column(x + radius), share);
        store(y, x, means);
        means.Add(column(x - radius), -share);
      }
      // Clamps as the additions did, so each edge copy that was added is taken out again.
      addRow(y - radius, -1);
    }
  });
}

struct Line {
  float fSlope;
  float fOffset;
};

}  // namespace

void ApplyGuidedFilter(dng_host& host, PlaneView<const float> guide, PlaneView<float> plane, AreaSize size,
                       const zv_guided_filter& filter) {
  // The starting window of `ForEachBoxMean` would be empty with a radius of 0.
  Require(filter.fRadius > 0, "Invalid radius for the guided filter");
  const auto radius = SafeCast<int32_t>(filter.fRadius);
  // The lines need their own buffer: the first pass still reads plane values around pixels it has
  // finished, also from other bands.
  const auto memory = host.Allocate(SafeUnsignedMult(sizeof(Line), size_t{size.fRows}, size_t{size.fCols}));
  const PlaneView<Line> lines{memory->Buffer<Line>(), size.fCols};

  const auto moments = [=](int32_t y, int32_t x) {
    const double g = guide(y, x), p = plane(y, x);
    return Sums<4>{{g, p, g * p, g * g}};
  };
  ForEachBoxMean(host, size, radius, moments, [=, epsilon = filter.fEpsilon](int32_t y, int32_t x, Sums<4> mean) {
    // Covariance over variance. Where the guide is flat both are 0, and a positive epsilon makes
    // the slope 0, leaving the plain mean of the plane.
    const double slope = (mean[2] - mean[0] * mean[1]) / (mean[3] - Square(mean[0]) + epsilon);
    lines(y, x) = {static_cast<float>(slope), static_cast<float>(mean[1] - slope * mean[0])};
  });

  const auto line = [=](int32_t y, int32_t x) { return Sums<2>{{lines(y, x).fSlope, lines(y, x).fOffset}}; };
  ForEachBoxMean(host, size, radius, line, [=](int32_t y, int32_t x, Sums<2> mean) {
    plane(y, x) = Clamp(static_cast<float>(mean[0] * guide(y, x) + mean[1]), filter.fMin, filter.fMax);
  });
}
