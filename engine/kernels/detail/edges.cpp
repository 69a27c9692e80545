/*
 * Finds edges in a plane and smooths noise with little blurring across them. `EdgeCodes` grades
 * each sample, and further kernels clean, widen or measure such a map by looking at neighbours or
 * square rings. `EstimateDirection` labels the line along which a sample changes least,
 * `ModeFilterDirections16` settles stray labels, and `DirectionalSmooth` averages along the
 * labelled lines. `BlendWindowMean` instead averages a square window and mixes it in by class.
 * `ForEachBusyRun` lets the costlier kernels pass over runs with nothing to do.
 */
#include "kernels/detail/edges.h"

#include <limits>

#include "kernels/support/float4.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/range_weight.h"

#if KERNEL_LEVEL == 3
#include <immintrin.h>
#endif

namespace KERNEL_NAMESPACE {
namespace {

// The values double as reaches: in `ClearNearEdgeCodes16` a strong edge, 4, clears samples up to 3
// away and a weak one, 3, up to 2 away.
constexpr int16_t kWeakEdge = 3;
constexpr int16_t kStrongEdge = 4;

/// How far lines and windows reach from their centre.
constexpr Index kReach = 4;
// Label n stands for entry n - 1 of the table, as 0 means no line. `ModeFilterDirections16` packs
// labels into 5 bits, so they may not go beyond 31.
constexpr int16_t kDirections = 16;

/// One half of the line of each label; the other half lies opposite.
constexpr Offset kDenoiseDirections[kDirections][kReach] = {
    {{0, 1}, {0, 2}, {0, 3}, {0, 4}},     {{1, 0}, {2, 0}, {3, 0}, {4, 0}},  //
    {{-1, 1}, {-2, 2}, {-3, 3}, {-4, 4}}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}},  //
    {{-1, 1}, {-1, 2}, {-2, 3}, {-2, 4}}, {{1, 1}, {1, 2}, {2, 3}, {2, 4}},  //
    {{1, -1}, {2, -1}, {3, -2}, {4, -2}}, {{1, 1}, {2, 1}, {3, 2}, {4, 2}},  //
    {{0, 1}, {-1, 2}, {-1, 3}, {-1, 4}},  {{0, 1}, {1, 2}, {1, 3}, {1, 4}},  //
    {{-1, 1}, {-2, 2}, {-2, 3}, {-3, 4}}, {{1, 1}, {2, 2}, {2, 3}, {3, 4}},  //
    {{1, -1}, {2, -2}, {3, -2}, {4, -3}}, {{1, 1}, {2, 2}, {3, 2}, {4, 3}},  //
    {{1, 0}, {2, -1}, {3, -1}, {4, -1}},  {{1, 0}, {2, 1}, {3, 1}, {4, 1}}};

using HalfLine = std::array<Index, kReach>;

/// The lines as distances in memory.
std::array<HalfLine, kDirections> LinesFor(Index rowStep) {
  // The distances hold only for a plane with this row step. With a step of 100, the place {-2, 2}
  // of label 3 becomes -198.
  std::array<HalfLine, kDirections> lines;
  for (Index line = 0; line < kDirections; ++line) {
    for (Index k = 0; k < kReach; ++k)
      lines[line][k] = kDenoiseDirections[line][k].fRow * rowStep + kDenoiseDirections[line][k].fCol;
  }
  return lines;
}

uint16_t Distance(int16_t a, int16_t b) { return static_cast<uint16_t>(Max(a, b) - Min(a, b)); }
float Distance(float a, float b) { return std::abs(a - b); }

/// Eight of these add up within 16 bits.
int16_t Cost(int16_t a, int16_t b) { return Min(static_cast<int16_t>(Distance(a, b) / 8), int16_t{INT16_MAX / 8}); }
float Cost(float a, float b) { return Distance(a, b); }

// A distance above 32767 would turn negative as int16_t and slip under both thresholds, so it is
// capped first.
int16_t Saturated(uint16_t distance) { return static_cast<int16_t>(Min<uint16_t>(distance, INT16_MAX)); }
float Saturated(float distance) { return distance; }

// Only the extremes of the ring matter, since the largest difference from the centre is to one of
// them. For a centre of 100 and a ring from 40 to 130 the distances are 60 and 30, so a `high` of
// 50 gives a strong edge. A difference equal to a threshold does not exceed it.
template <typename T>
void EdgeCodes(PlaneView<const T> src, PlaneView<int16_t> codes, AreaSize size, T high, T low) {
  static constexpr Offset kRing[] = {{-3, 0}, {-2, -2}, {-2, 2}, {0, -3}, {0, 3}, {2, -2}, {2, 2}, {3, 0}};
  ForEachPixel(size, [=](Index y, Index x) {
    const T centre = src(y, x);
    T lowest = centre, highest = centre;
    Unrolled<std::size(kRing)>([&](Index k) {
      lowest = Min(src(y + kRing[k].fRow, x + kRing[k].fCol), lowest);
      highest = Max(src(y + kRing[k].fRow, x + kRing[k].fCol), highest);
    });
    const T largest = Saturated(Max(Distance(centre, lowest), Distance(centre, highest)));
    codes(y, x) = largest > high ? kStrongEdge : largest > low ? kWeakEdge : 0;
  });
}

// Walks the four sides together in 2 * `kDistance` steps. Each side stops one short of its far
// corner, which the next side starts with, so the 8 * `kDistance` samples are read once each and
// the centre not at all.
template <Index kDistance>
int16_t MaxOnRing(PlaneView<const int16_t> centre) {
  int16_t largest = INT16_MIN;
  Unrolled<2 * kDistance>([&](Index k) {
    const Index along = k - kDistance;
    largest = Max(largest, Max(centre(-kDistance, along), centre(along, kDistance)),
                  Max(centre(kDistance, -along), centre(-along, -kDistance)));
  });
  return largest;
}

template <typename Test>
int16_t CountNeighbours(PlaneView<const int16_t> centre, Test test) {
  int16_t count = 0;
  Unrolled<8>([&](Index k) { count += test(centre(kEightNeighbours[k].fRow, kEightNeighbours[k].fCol)); });
  return count;
}

constexpr Index kShortRun = 32;

/// Calls `body(y, x, count)` for runs of at most `kShortRun`, skipping those in which every code equals `idle`.
template <typename Body>
void ForEachBusyRun(PlaneView<const int16_t> codes, AreaSize size, int16_t idle, Body body) {
  for (Index y = 0; y < size.fRows; ++y) {
    for (Index left = 0; left < size.fCols; left += kShortRun) {
      const Index count = Min(size.fCols - left, kShortRun);
      // XOR leaves 0 just where a code equals `idle`, and OR gathers the rest, so one test at the
      // end decides for the whole run.
      int16_t busy = 0;
      ForEachColumn(count, [&](Index x) { busy |= codes(y, left + x) ^ idle; });
      if (busy) body(y, left, count);
    }
  }
}

#if KERNEL_LEVEL == 3
constexpr Index kLanes16 = 16;

/// Sixteen samples at a time, each keeping its lowest cost and its label in registers through all the lines. A distance
/// that saturates at the largest sample gives the cap of `Cost` once divided by 8, so the costs are the same. The last
/// sixteen of a row end at its end, and may do again some that the sixteen before did: they find the same labels.
/// Rows must be at least `kLanes16` long.
void EstimateDirectionRun(const int16_t* centre, const int16_t* mask, int16_t* labels, Index left, Index count,
                          Index cols, const std::array<HalfLine, kDirections>& lines) {
  const auto load = [](const int16_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); };
  for (Index start = left; start < left + count; start += kLanes16) {
    // Stepping back keeps the loads inside the row's own columns: with 40 columns, the start 32
    // becomes 24. Columns 24 to 31 may belong to a run that was skipped, but then their mask is 0
    // and they get the 0 they already hold.
    const Index x = Min(start, cols - kLanes16);
    const __m256i middle = load(centre + x);
    // A cost is at most 8 * 4095 = 32760, below this start, so label 1 always replaces the 0 in
    // `best`.
    __m256i lowest = _mm256_set1_epi16(INT16_MAX), best = _mm256_setzero_si256();
    for (int16_t label = 1; label <= kDirections; ++label) {
      const HalfLine& line = lines[label - 1];
      __m256i cost = _mm256_setzero_si256();
      Unrolled<2 * kReach>([&](Index k) {
        const __m256i other = load(centre + x + (k % 2 ? 1 : -1) * line[k / 2]);
        const __m256i distance = _mm256_max_epi16(_mm256_subs_epi16(middle, other), _mm256_subs_epi16(other, middle));
        cost = _mm256_add_epi16(cost, _mm256_srai_epi16(distance, 3));
      });
      // The strict comparison keeps the earlier label on a tie. It has to come before `lowest`
      // takes in the new cost.
      best = _mm256_blendv_epi8(best, _mm256_set1_epi16(label), _mm256_cmpgt_epi16(lowest, cost));
      lowest = _mm256_min_epi16(lowest, cost);
    }
    // All sixteen lanes are searched together, so samples outside the mask are set to 0 only here.
    const __m256i flat = _mm256_cmpeq_epi16(load(mask + x), _mm256_setzero_si256());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(labels + x), _mm256_andnot_si256(flat, best));
  }
}
#endif

template <typename T>
void EstimateDirection(PlaneView<const T> src, PlaneView<const int16_t> mask, PlaneView<int16_t> labels,
                       AreaSize size) {
  using Label = std::conditional_t<std::is_integral_v<T>, int16_t, int32_t>;
  const auto lines = LinesFor(src.fRowStep);
  // Runs with an empty mask are skipped below, so their labels must be cleared first.
  ForEachPixel(size, [=](Index y, Index x) { labels(y, x) = 0; });
  ForEachBusyRun(mask, size, 0, [&](Index y, Index left, Index count) {
#if KERNEL_LEVEL == 3
    if constexpr (std::is_same_v<T, int16_t>) {
      // In a shorter row the stepped-back position would be negative, so it takes the general loop
      // below.
      if (size.fCols >= kLanes16)
        return EstimateDirectionRun(&src(y, 0), &mask(y, 0), &labels(y, 0), left, count, size.fCols, lines);
    }
#endif
    Run<T> lowest;
    Run<Label> best;
    ForEachColumn(count, [&](Index x) {
      lowest[x] = std::numeric_limits<T>::max();
      best[x] = 0;
    });
    for (Label label = 1; label <= kDirections; ++label) {
      const T* centre = &src(y, left);
      std::array<const T*, 2 * kReach> along;
      Unrolled<along.size()>([&](Index k) { along[k] = centre + (k % 2 ? 1 : -1) * lines[label - 1][k / 2]; });
      ForEachColumn(count, [=, &lowest, &best](Index x) {
        T cost = 0;
        Unrolled<2 * kReach>([&](Index k) { cost += Cost(centre[x], along[k][x]); });
        const Label previous = best[x];
        best[x] = cost < lowest[x] ? label : previous;
        lowest[x] = Min(cost, lowest[x]);
      });
    }
    ForEachColumn(count,
                  [&](Index x) { labels(y, left + x) = static_cast<int16_t>(best[x] * (mask(y, left + x) != 0)); });
  });
}

// Guards the look-up at `label` - 1: a label outside 1 to 16 counts as no line.
bool HasLine(int16_t label) { return label >= 1 && label <= kDirections; }

template <typename T>
T ToSample(float mean) {
  if constexpr (std::is_integral_v<T>) {
    return RoundTo<T>(mean);
  } else {
    return mean;
  }
}

#if KERNEL_LEVEL < 2
/// The range-weighted mean of the centre and the two halves of its line.
template <typename T>
float LineMean(const T* centre, const HalfLine& line, float coefficient) {
  const float middle = *centre;
  // Each lane gathers one place of both halves, and the centre enters the first lane alone, with
  // weight 1. The total weight is thus at least 1 and never divides by 0. With a coefficient of
  // -0.01, a difference of 10 weighs 0.8 cubed, or 0.512, and one of 30 weighs 0.
  Float4 sums{middle}, weights{1};
  for (const Index side : {-1, 1}) {
    const auto at = [&](Index k) -> float { return centre[side * line[k]]; };
    const Float4 samples{at(0), at(1), at(2), at(3)};
    const Float4 weight = RangeWeight(samples - middle, coefficient);
    sums += weight * samples;
    weights += weight;
  }
  return SumOfLanes(sums) / SumOfLanes(weights);
}
#else
/// The samples on the lines of a run, in rows of their own: one row for each place along the line, and the centres.
template <typename T>
struct LineSamples {
  static constexpr Index kCentres = 2 * kReach;
  std::array<std::array<T, kShortRun>, kCentres + 1> fRows;

  void Fetch(Index i, const T* centre, const HalfLine& line) {
    Unrolled<kReach>([&](Index k) {
      fRows[k][i] = centre[-line[k]];
      fRows[kReach + k][i] = centre[line[k]];
    });
    fRows[kCentres][i] = *centre;
  }

  /// The mean along each of the first `count` lines. Each column adds up as `LineMean` does, so that the results are
  /// the same.
  void Weigh(Index count, float coefficient, std::array<T, kShortRun>& means) const {
    ForEachColumn(count, [&](Index i) {
      const float middle = fRows[kCentres][i];
      std::array<float, kReach> sums, weights;
      Unrolled<kReach>([&](Index k) {
        const float before = fRows[k][i], after = fRows[kReach + k][i];
        const float weightBefore = RangeWeight(before - middle, coefficient);
        const float weightAfter = RangeWeight(after - middle, coefficient);
        // The centre counts once, in the first place.
        sums[k] = ((k == 0 ? middle : 0.0f) + weightBefore * before) + weightAfter * after;
        weights[k] = ((k == 0 ? 1.0f : 0.0f) + weightBefore) + weightAfter;
      });
      // Float addition depends on its order, so changing these brackets could make the results
      // differ from those of `LineMean`.
      means[i] = ToSample<T>(((sums[0] + sums[2]) + (sums[1] + sums[3])) /
                             ((weights[0] + weights[2]) + (weights[1] + weights[3])));
    });
  }
};

/// Fetches the samples on the lines first and weighs many lines at once. Where most samples have a line, all of them
/// are weighed and those without keep their value; elsewhere only those with a line are gathered.
template <typename T>
void SmoothAlongLines(const T* centre, const int16_t* labels, T* to, Index count,
                      const std::array<HalfLine, kDirections>& lines, float coefficient) {
  int32_t lined = 0;
  ForEachColumn(count, [&](Index x) { lined += HasLine(labels[x]); });
  if (lined == 0) return;
  LineSamples<T> samples;
  std::array<T, kShortRun> means;
  if (2 * lined >= count) {
    // A sample without a label borrows the first line just to have something valid to weigh; its
    // mean is dropped below.
    for (Index x = 0; x < count; ++x) samples.Fetch(x, centre + x, lines[HasLine(labels[x]) ? labels[x] - 1 : 0]);
    samples.Weigh(count, coefficient, means);
    ForEachColumn(count, [&](Index x) { to[x] = HasLine(labels[x]) ? means[x] : centre[x]; });
    return;
  }
  std::array<Index, kShortRun> places;
  // Every x is written, but `i` moves on only past labelled samples, so the next x overwrites the
  // others. Labels 0, 5, 0, 7 leave the places 1 and 3.
  for (Index x = 0, i = 0; x < count; ++x) {
    places[i] = x;
    i += HasLine(labels[x]);
  }
  for (Index i = 0; i < lined; ++i) samples.Fetch(i, centre + places[i], lines[labels[places[i]] - 1]);
  samples.Weigh(lined, coefficient, means);
  for (Index i = 0; i < lined; ++i) to[places[i]] = means[i];
}
#endif

template <typename T>
void DirectionalSmooth(PlaneView<const T> src, PlaneView<const int16_t> labels, PlaneView<T> dst, AreaSize size,
                       float coefficient) {
  const auto lines = LinesFor(src.fRowStep);
  // Settles the skipped runs and the samples without a line. The means below still read `src`, so
  // no smoothed value feeds into another.
  ForEachPixel(size, [=](Index y, Index x) { dst(y, x) = src(y, x); });
  ForEachBusyRun(labels, size, 0, [&](Index y, Index left, Index count) {
#if KERNEL_LEVEL >= 2
    SmoothAlongLines(&src(y, left), &labels(y, left), &dst(y, left), count, lines, coefficient);
#else
    for (Index x = left; x < left + count; ++x) {
      const int16_t label = labels(y, x);
      if (!HasLine(label)) continue;
      dst(y, x) = ToSample<T>(LineMean(&src(y, x), lines[label - 1], coefficient));
    }
#endif
  });
}

// 0 quarters give the mean and 4 give `old` exactly. With a mean of 100, an old value of 200 and 3
// quarters, the result is 100 + 75 = 175.
int16_t KeepQuarters(int16_t mean, int16_t old, int16_t quarters) {
  return static_cast<int16_t>(mean + RoundShift((old - mean) * quarters, 2));
}

float KeepQuarters(float mean, float old, int16_t quarters) {
  const float share = quarters * 0.25f;
  return share < 1 ? Lerp(mean, old, share) : old;
}

template <typename T>
void BlendWindowMean(PlaneView<const T> src, PlaneView<const int16_t> classes, PlaneView<T> dst, AreaSize size,
                     float coefficient) {
  constexpr int16_t kKeepAll = 4;
  ForEachBusyRun(classes, size, kKeepAll, [&](Index y, Index left, Index count) {
    Run<float> centres, row, sums, weights;
    ForEachColumn(count, [&](Index x) {
      centres[x] = src(y, left + x);
      sums[x] = weights[x] = 0;
    });
    for (Index dy = -kReach; dy <= kReach; ++dy) {
      // Starts 4 samples to the left, so that `row[x + dx]` for `dx` from 0 to 8 spans the window
      // around x. A full run fills 40 entries, which `Run` must have room for.
      ForEachColumn(count + 2 * kReach, [&](Index x) { row[x] = src(y + dy, left + x - kReach); });
      ForEachColumn(count, [&](Index x) {
        Unrolled<2 * kReach + 1>([&](Index dx) {
          const float weight = RangeWeight(row[x + dx] - centres[x], coefficient);
          sums[x] += weight * row[x + dx];
          weights[x] += weight;
        });
      });
    }
    ForEachColumn(count, [&, quarters = &classes(y, left), to = &dst(y, left)](Index x) {
      // Classes outside 0 to 4 keep nothing and take the mean: both 5 and -1 become 0. The weights
      // can't add up to 0, as the centre's difference from itself weighs 1.
      const int16_t kept = quarters[x] > kKeepAll ? 0 : Max<int16_t>(quarters[x], 0);
      to[x] = KeepQuarters(ToSample<T>(sums[x] / weights[x]), to[x], kept);
    });
  });
}

}  // namespace

void EdgeCodes16(PlaneView<const int16_t> src, PlaneView<int16_t> codes, AreaSize size, int16_t high, int16_t low) {
  EdgeCodes(src, codes, size, high, low);
}

void EdgeCodes32(PlaneView<const float> src, PlaneView<int16_t> codes, AreaSize size, float high, float low) {
  EdgeCodes(src, codes, size, high, low);
}

void CleanEdgeMask16(PlaneView<const int16_t> codes, PlaneView<int16_t> dst, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    const int16_t code = codes(y, x);
    const int16_t edges = CountNeighbours(codes.At(y, x), [](int16_t other) { return other > 0; });
    dst(y, x) = code != 0 ? (edges > 1 ? code : 0) : (edges > 3 ? kWeakEdge : 0);
  });
}

// The tests go from far to near, and a nearer empty ring overrides a farther one, so edges on ring
// 2 alone give 3. Ring 1 and the centre are not looked at: an edge there still allows 2.
void RingClearance16(PlaneView<const int16_t> codes, PlaneView<int16_t> dst, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    const auto centre = codes.At(y, x);
    int16_t clearance = MaxOnRing<4>(centre) <= 0 ? 4 : 1;
    clearance = MaxOnRing<3>(centre) <= 0 ? 3 : clearance;
    dst(y, x) = MaxOnRing<2>(centre) <= 0 ? 2 : clearance;
  });
}

void ClearNearEdgeCodes16(PlaneView<const int16_t> codes, PlaneView<int16_t> dst, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    const auto centre = codes.At(y, x);
    // A code of 2 clears just itself and its direct neighbours. The bitwise operators evaluate all
    // the rings, without short-circuit branches.
    const bool near =
        (Max(centre(0, 0), MaxOnRing<1>(centre)) > 1) | (MaxOnRing<2>(centre) > 2) | (MaxOnRing<3>(centre) > 3);
    const int16_t old = dst(y, x);
    dst(y, x) = near ? 0 : old;
  });
}

void GrowEdgeCodes16(PlaneView<const int16_t> codes, PlaneView<int16_t> dst, AreaSize size, int16_t key) {
  ForEachPixel(size, [=](Index y, Index x) {
    const int16_t code = codes(y, x);
    const int16_t keys = CountNeighbours(codes.At(y, x), [=](int16_t other) { return other == key; });
    // Each call widens by one sample: key 4 surrounds strong edges with 3, and key 3 on that
    // result would add a border of 2. Codes other than 0 stay as they are.
    dst(y, x) = (code == 0) & (keys > 0) ? static_cast<int16_t>(key - 1) : code;
  });
}

void EstimateDirection16(PlaneView<const int16_t> src, PlaneView<const int16_t> mask, PlaneView<int16_t> labels,
                         AreaSize size) {
  EstimateDirection(src, mask, labels, size);
}

void EstimateDirection32(PlaneView<const float> src, PlaneView<const int16_t> mask, PlaneView<int16_t> labels,
                         AreaSize size) {
  EstimateDirection(src, mask, labels, size);
}

void ModeFilterDirections16(PlaneView<const int16_t> labels, PlaneView<int16_t> dst, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) {
    const auto votesFor = [=](int16_t label) {
      return CountNeighbours(labels.At(y, x), [=](int16_t other) { return other == label; });
    };
    // The votes lie above the label's complement, so that the largest rank belongs to the lowest of the winners.
    constexpr int kLabelBits = 5;
    constexpr int16_t kLabelMask = (1 << kLabelBits) - 1;
    // Stands for label 0 with no votes, which wins if no neighbour has a label.
    int16_t topRank = kLabelMask;
    Unrolled<8>([&](Index k) {
      const int16_t label = labels(y + kEightNeighbours[k].fRow, x + kEightNeighbours[k].fCol);
      // Label 3 with 4 votes ranks 128 + 28 = 156 and label 7 with as many ranks 152, so 3 wins
      // and is read back as 31 - 28.
      const auto rank = static_cast<int16_t>((votesFor(label) << kLabelBits) + kLabelMask - label);
      topRank = Max<int16_t>(topRank, label > 0 ? rank : 0);
    });
    const int16_t own = labels(y, x);
    const int16_t winner = kLabelMask - (topRank & kLabelMask);
    // A label with as many votes as the winner stays. Asking for at least one vote makes a label
    // without labelled neighbours give way to 0.
    dst(y, x) = (own != 0) & (votesFor(own) < Max<int16_t>(topRank >> kLabelBits, 1)) ? winner : own;
  });
}

void DirectionalSmooth16(PlaneView<const int16_t> src, PlaneView<const int16_t> labels, PlaneView<int16_t> dst,
                         AreaSize size, float coefficient) {
  DirectionalSmooth(src, labels, dst, size, coefficient);
}

void DirectionalSmooth32(PlaneView<const float> src, PlaneView<const int16_t> labels, PlaneView<float> dst,
                         AreaSize size, float coefficient) {
  DirectionalSmooth(src, labels, dst, size, coefficient);
}

void BlendWindowMean16(PlaneView<const int16_t> src, PlaneView<const int16_t> classes, PlaneView<int16_t> dst,
                       AreaSize size, float coefficient) {
  BlendWindowMean(src, classes, dst, size, coefficient);
}

void BlendWindowMean32(PlaneView<const float> src, PlaneView<const int16_t> classes, PlaneView<float> dst,
                       AreaSize size, float coefficient) {
  BlendWindowMean(src, classes, dst, size, coefficient);
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(EdgeKernels) {
  KERNEL_FORM(EdgeCodes16, kAVX, kAVX2);
  KERNEL_FORM(EdgeCodes32, kAVX, kAVX2);
  KERNEL_FORM(CleanEdgeMask16, kAVX2);
  KERNEL_FORM(RingClearance16, kAVX, kAVX2);
  KERNEL_FORM(ClearNearEdgeCodes16, kAVX2);
  KERNEL_FORM(GrowEdgeCodes16, kAVX, kAVX2);
  KERNEL_FORM(EstimateDirection16, kAVX2);
  KERNEL_FORM(EstimateDirection32, kAVX, kAVX2);
  KERNEL_FORM(ModeFilterDirections16, kAVX, kAVX2);
  KERNEL_FORM(DirectionalSmooth16, kAVX2);
  KERNEL_FORM(BlendWindowMean16, kAVX, kAVX2);
  KERNEL_FORM(BlendWindowMean32, kAVX, kAVX2);
  KERNEL_FORM(DirectionalSmooth32, kAVX, kAVX2);
}
