#pragma once

// A derivative-free simplex search (Nelder and Mead) with reflection 1, expansion 2, contraction 0.5 and shrink 0.5,
// a starting simplex relative to the start point, and a stop test on both the spread of the values and the size of
// the simplex. MinimizeRegularSimplex (regular_simplex.h) starts from a regular simplex of a given edge, stops on the
// spread of the costs alone and contracts towards a reflected point that beats the worst vertex: pick it where a
// detector's results rest on those rules, and this one elsewhere.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace nelder_mead_detail {

/// NaN ranks as +infinity, so that a cost which is not a number neither wins nor stalls a comparison.
inline double Ranked(double value) { return std::isnan(value) ? std::numeric_limits<double>::infinity() : value; }

struct Vertex {
  std::vector<double> point;
  double value;
};

/// Stable: a new vertex that ties others stays behind them.
inline void SortSimplex(std::vector<Vertex>& simplex) {
  for (size_t i = 1; i < simplex.size(); ++i) {
    for (size_t j = i; j > 0 && simplex[j].value < simplex[j - 1].value; --j) std::swap(simplex[j], simplex[j - 1]);
  }
}

}  // namespace nelder_mead_detail

/// Minimises `energy` (a callable from a span of doubles to a double; +infinity forbids a point) from `x`, which
/// receives the best point, as `value` receives its energy. True when the stop test was met, false when `maxIter`
/// iterations ran out.
template <class Energy>
bool MinimizeNelderMead(std::span<double> x, double& value, Energy&& energy, double tolX, double tolF,
                        int32_t maxIter) {
  using nelder_mead_detail::Ranked;
  using nelder_mead_detail::Vertex;
  const size_t n = x.size();
  const auto evaluate = [&](const std::vector<double>& point) {
    return Ranked(energy(std::span<const double>(point)));
  };

  std::vector<Vertex> simplex;
  simplex.reserve(n + 1);
  simplex.push_back({std::vector<double>(x.begin(), x.end()), 0});
  simplex[0].value = evaluate(simplex[0].point);
  for (size_t i = 1; i <= n; ++i) {
    std::vector<double> point(x.begin(), x.end());
    // A zero component has no scale of its own.
    constexpr double kZeroStep = 0.00025;
    constexpr double kRelativeStep = 0.05;
    point[i - 1] += point[i - 1] == 0 ? kZeroStep : kRelativeStep * point[i - 1];
    const double pointValue = evaluate(point);
    simplex.push_back({std::move(point), pointValue});
  }
  nelder_mead_detail::SortSimplex(simplex);

  const auto along = [&](double centroidWeight, const std::vector<double>& centroid, const std::vector<double>& worst) {
    std::vector<double> point(n);
    for (size_t j = 0; j < n; ++j) point[j] = centroidWeight * centroid[j] + (1 - centroidWeight) * worst[j];
    return point;
  };

  bool converged = false;
  std::vector<double> centroid(n);
  for (int32_t iteration = 0; iteration < maxIter; ++iteration) {
    double valueSpread = 0, size = 0;
    for (size_t i = 1; i <= n; ++i) {
      // Two infinite values have no spread; a simplex of them has not converged on anything.
      const double spread = std::abs(simplex[0].value - simplex[i].value);
      valueSpread = std::isnan(spread) ? std::numeric_limits<double>::infinity() : std::max(valueSpread, spread);
      for (size_t j = 0; j < n; ++j) size = std::max(size, std::abs(simplex[i].point[j] - simplex[0].point[j]));
    }
    if (valueSpread < tolF && size < tolX) {
      converged = true;
      break;
    }

    std::ranges::fill(centroid, 0.0);
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j) centroid[j] += simplex[i].point[j];
    }
    for (double& c : centroid) c /= static_cast<double>(n);

    Vertex& worst = simplex[n];
    const double best = simplex[0].value, second = simplex[n - 1].value;
    std::vector<double> reflected = along(2, centroid, worst.point);
    const double reflectedValue = evaluate(reflected);
    bool shrink = false;
    if (reflectedValue < best) {
      std::vector<double> expanded = along(3, centroid, worst.point);
      const double expandedValue = evaluate(expanded);
      if (expandedValue < reflectedValue) {
        worst = {std::move(expanded), expandedValue};
      } else {
        worst = {std::move(reflected), reflectedValue};
      }
    } else if (reflectedValue < second) {
      worst = {std::move(reflected), reflectedValue};
    } else if (reflectedValue < worst.value) {
      std::vector<double> outside = along(1.5, centroid, worst.point);
      const double outsideValue = evaluate(outside);
      if (outsideValue < reflectedValue) {
        worst = {std::move(outside), outsideValue};
      } else {
        shrink = true;
      }
    } else {
      std::vector<double> inside = along(0.5, centroid, worst.point);
      const double insideValue = evaluate(inside);
      if (insideValue < worst.value) {
        worst = {std::move(inside), insideValue};
      } else {
        shrink = true;
      }
    }
    if (shrink) {
      for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 0; j < n; ++j) {
          simplex[i].point[j] = simplex[0].point[j] + 0.5 * (simplex[i].point[j] - simplex[0].point[j]);
        }
        simplex[i].value = evaluate(simplex[i].point);
      }
    }
    nelder_mead_detail::SortSimplex(simplex);
  }

  std::ranges::copy(simplex[0].point, x.begin());
  value = simplex[0].value;
  return converged;
}
