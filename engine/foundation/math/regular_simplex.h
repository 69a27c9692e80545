#pragma once

// A simplex search for detectors that score a handful of parameters. It starts from a regular simplex whose sides
// are all `edge` long, stops when the standard deviation of the costs falls below the tolerance (the simplex's size
// is not tested), contracts outside, towards the reflected point, whenever that point beats the worst vertex, and
// measures every vertex again after a shrink. The dimension is fixed and the search allocates nothing.
//
// MinimizeNelderMead (nelder_mead.h) is the general one: a starting simplex relative to the start point, a stop test
// on both the spread of the costs and the simplex's size, NaN ranked as +infinity, and a report of convergence. Pick
// this one where results must follow these rules exactly; that one elsewhere.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

template <size_t N>
struct RegularSimplexResult {
  std::array<double, N> point;
  double cost;
};

/// Minimises `cost` (a callable from `const std::array<double, N>&` to double) from `start`, for at most
/// `maxIterations` iterations, and returns the best vertex found with its cost.
template <size_t N, class Cost>
RegularSimplexResult<N> MinimizeRegularSimplex(const std::array<double, N>& start, double edge, double tolerance,
                                               int32_t maxIterations, Cost&& cost) {
  static_assert(N >= 1);
  using Vertex = std::array<double, N>;
  constexpr size_t kCount = N + 1;
  const double n = static_cast<double>(N);

  // A regular simplex with sides of `edge`: each vertex moves from the start by `u` along its own axis and by `v`
  // along all others.
  const double u = edge * (std::sqrt(n + 1) + (n - 1)) / (n * std::sqrt(2.0));
  const double v = edge * (std::sqrt(n + 1) - 1) / (n * std::sqrt(2.0));
  std::array<Vertex, kCount> vertices;
  std::array<double, kCount> costs;
  vertices[0] = start;
  for (size_t i = 1; i < kCount; ++i) {
    for (size_t k = 0; k < N; ++k) vertices[i][k] = vertices[0][k] + (k == i - 1 ? u : v);
  }
  for (size_t i = 0; i < kCount; ++i) costs[i] = cost(vertices[i]);

  // How far along from the centroid each move goes, as a multiple of the way to its vertex.
  constexpr double kReflect = -1, kExpand = 2, kContract = 0.5, kShrink = 0.5;
  const auto along = [](const Vertex& from, const Vertex& to, double t) {
    Vertex out;
    for (size_t k = 0; k < N; ++k) out[k] = from[k] + t * (to[k] - from[k]);
    return out;
  };
  for (int32_t iteration = 0; iteration < maxIterations; ++iteration) {
    size_t worst = 0, best = 0;
    for (size_t i = 1; i < kCount; ++i) {
      if (costs[i] > costs[worst]) worst = i;
      if (costs[i] < costs[best]) best = i;
    }
    size_t second = best;
    for (size_t i = 0; i < kCount; ++i) {
      if (costs[i] < costs[worst] && costs[i] > costs[second]) second = i;
    }

    double mean = 0, spread = 0;
    for (const double c : costs) mean += c / static_cast<double>(kCount);
    for (const double c : costs) spread += (c - mean) * (c - mean);
    if (std::sqrt(spread / n) < tolerance) break;

    Vertex centroid{};
    for (size_t i = 0; i < kCount; ++i) {
      if (i == worst) continue;
      for (size_t k = 0; k < N; ++k) centroid[k] += vertices[i][k] / n;
    }
    const Vertex reflected = along(centroid, vertices[worst], kReflect);
    const double reflectedCost = cost(reflected);
    if (reflectedCost < costs[best]) {
      const Vertex expanded = along(centroid, reflected, kExpand);
      const double expandedCost = cost(expanded);
      const bool expand = expandedCost < reflectedCost;
      vertices[worst] = expand ? expanded : reflected;
      costs[worst] = expand ? expandedCost : reflectedCost;
    } else if (reflectedCost < costs[second]) {
      vertices[worst] = reflected;
      costs[worst] = reflectedCost;
    } else {
      const Vertex contracted = reflectedCost < costs[worst] ? along(centroid, reflected, kContract)
                                                             : along(centroid, vertices[worst], kContract);
      const double contractedCost = cost(contracted);
      if (contractedCost < costs[worst]) {
        vertices[worst] = contracted;
        costs[worst] = contractedCost;
      } else {
        // Every vertex that moves is measured again, so that no cost is stale.
        for (size_t i = 0; i < kCount; ++i) {
          if (i == best) continue;
          vertices[i] = along(vertices[best], vertices[i], kShrink);
          costs[i] = cost(vertices[i]);
        }
      }
    }
  }

  size_t best = 0;
  for (size_t i = 1; i < kCount; ++i) {
    if (costs[i] < costs[best]) best = i;
  }
  return {vertices[best], costs[best]};
}
