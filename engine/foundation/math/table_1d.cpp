#include "foundation/math/table_1d.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/core/clones.h"
#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/host/area_task_runner.h"
#include "foundation/host/parallel_for.h"
#include "foundation/math/function_1d.h"

namespace {

/// Fills a table by halving its intervals until they are short and flat enough for straight lines.
class Subsampler {
 public:
  static constexpr uint32_t kMinSegments = 256;

  Subsampler(const dng_1d_function& function, float* samples, uint32_t count)
      : fFunction(function), fSamples(samples), fCount(count) {}

  void Run() {
    SampleEnds();
    FillBetween(0, fCount);
  }

  /// The first and the last sample, which decide how steep an interval may be before it is halved.
  void SampleEnds() {
    Sample(0);
    Sample(fCount);
    fMaxRise = std::max(std::abs(fSamples[fCount] - fSamples[0]), 1.0F) / kMinSegments;
  }

  /// The samples between piece `piece` of `pieces` and the next, once SampleEnds and SamplePieceEnds have run: what
  /// Run gives there, since every interval longer than a 256th is halved whatever its samples. Pieces write only
  /// between their ends, and may run at once; there must be fewer than 512.
  void SamplePieceEnds(uint32_t pieces) {
    for (uint32_t piece = 1; piece < pieces; ++piece) Sample(piece * (fCount / pieces));
  }
  void FillPiece(uint32_t piece, uint32_t pieces) {
    const uint32_t width = fCount / pieces;
    FillBetween(piece * width, (piece + 1) * width);
  }

 private:
  void Sample(uint32_t index) { fSamples[index] = fFunction.Evaluate(static_cast<double>(index) / fCount); }

  void FillBetween(uint32_t lower, uint32_t upper) {
    const uint32_t width = upper - lower;
    if (width < 2) return;
    if (width > fCount / kMinSegments || std::abs(fSamples[upper] - fSamples[lower]) > fMaxRise) {
      const uint32_t middle = lower + width / 2;
      Sample(middle);
      FillBetween(lower, middle);
      FillBetween(middle, upper);
      return;
    }
    double y = fSamples[lower];
    const double step = (fSamples[upper] - y) / width;
    for (uint32_t i = lower + 1; i < upper; ++i) fSamples[i] = y += step;
  }

  const dng_1d_function& fFunction;
  float* fSamples;
  uint32_t fCount;
  float fMaxRise = 0;
};

/// Lanes of four doubles, the widest that the compiler keeps whole, with their comparisons, on AVX2.
constexpr int32_t kLanes = 4;
using Doubles [[gnu::vector_size(kLanes * sizeof(double))]] = double;

/// A bound that the compiler cannot see: against a constant it clamps with a comparison and a blend or a mask, where
/// against this it takes one maximum or minimum of the very same result.
double UnseenBound(double bound) {
#if defined(__SSE2__)
  __asm__("" : "+x"(bound));
#endif
  return bound;
}

/// The lowest and the highest level, as doubles.
struct LevelBounds {
  Doubles fLow = Doubles{} + UnseenBound(0);
  Doubles fHigh = Doubles{} + UnseenBound(UINT16_MAX);
};

/// Levels `first` to `end` - 1, which lie between the samples `low` and `high` from `index` on: eight at a time, each
/// with the very operations, in the same order, of a level on its own. The compiler left a loop of one level at a time
/// unvectorised; in vectors the levels of a table took 1.4 ns each, and eight a turn, with their positions counted on
/// and their bounds unseen, 0.6 ns.
[[gnu::always_inline]] inline void ExpandRun(double low, double high, int32_t index, double step, uint16_t* table16,
                                             int32_t first, int32_t end, const LevelBounds& bounds) {
  using Whole [[gnu::vector_size(kLanes * sizeof(int32_t))]] = int32_t;
  using Levels [[gnu::vector_size(kLanes * sizeof(uint16_t))]] = uint16_t;
  using Levels8 [[gnu::vector_size(2 * kLanes * sizeof(uint16_t))]] = uint16_t;
  constexpr double kHalf = 0.5;
  constexpr double kTop = UINT16_MAX;
  constexpr Doubles kLaneOffsets = {0, 1, 2, 3};
  const double rise = high - low;
  const auto levelsAt = [&](const Doubles& position) {
    const Doubles t = position * step - index;
    Doubles value = (low + t * rise) * kTop + kHalf;
    value = value > bounds.fLow ? value : bounds.fLow;
    value = value < bounds.fHigh ? value : bounds.fHigh;
    return __builtin_convertvector(value, Whole);
  };
  int32_t level = first;
  // Whole numbers, so the sums are exact.
  Doubles position = kLaneOffsets + static_cast<double>(level);
  for (; level + 2 * kLanes <= end; level += 2 * kLanes) {
    const Whole lower = levelsAt(position);
    const Whole upper = levelsAt(position + kLanes);
    position += 2 * kLanes;
    const Levels8 levels =
        __builtin_convertvector(__builtin_shufflevector(lower, upper, 0, 1, 2, 3, 4, 5, 6, 7), Levels8);
    std::memcpy(table16 + level, &levels, sizeof levels);
  }
  if (level + kLanes <= end) {
    const Levels levels = __builtin_convertvector(levelsAt(position), Levels);
    std::memcpy(table16 + level, &levels, sizeof levels);
    level += kLanes;
  }
  for (; level < end; ++level) {
    table16[level] = RoundTo<uint16_t>(Lerp<double>(low, high, level * step - index) * UINT16_MAX);
  }
}

/// The sample below a level of a table of `count` intervals.
int32_t SampleIndexOf(int32_t level, double step) { return static_cast<int32_t>(level * step); }

/// See `dng_1d_table::Expand16`. A run of levels at a time that lie between the same two samples: without a fetch
/// for each level, the loop takes several at once. Each level still has the position, and so the value, that it would
/// have on its own. `samples` begins with the sample `firstIndex`.
AVX2_CLONES
void ExpandLevels(const float* samples, int32_t firstIndex, uint32_t count, uint16_t* table16, int32_t firstLevel,
                  int32_t endLevel) {
  const double step = static_cast<double>(count) / UINT16_MAX;
  const auto indexOf = [step](int32_t level) { return SampleIndexOf(level, step); };
  const auto run = static_cast<int32_t>(std::ceil(1 / step));
  const LevelBounds bounds;
  for (int32_t first = firstLevel; first < endLevel;) {
    const int32_t index = indexOf(first);
    int32_t end = std::min(first + run, endLevel);
    while (end > first + 1 && indexOf(end - 1) != index) --end;
    while (end < endLevel && indexOf(end) == index) ++end;
    ExpandRun(samples[index - firstIndex], samples[index + 1 - firstIndex], index, step, table16, first, end, bounds);
    first = end;
  }
}

/// Samples `first` to `end` - 1 of a table of `count` intervals into `samples`, which begins with the sample `first`.
void SampleEvenly(const dng_1d_function& function, float* samples, uint32_t count, uint32_t first, uint32_t end) {
  const double step = 1.0 / count;
  for (uint32_t i = first; i < end; ++i) samples[i - first] = static_cast<float>(function.Evaluate(i * step));
}

/// The first level whose sample below lies at `index` or above.
int32_t FirstLevelFrom(uint32_t index, uint32_t count) {
  const double step = static_cast<double>(count) / UINT16_MAX;
  auto level = static_cast<int32_t>(uint64_t{index} * UINT16_MAX / count);
  while (level > 0 && SampleIndexOf(level - 1, step) >= static_cast<int32_t>(index)) --level;
  while (level <= UINT16_MAX && SampleIndexOf(level, step) < static_cast<int32_t>(index)) ++level;
  return level;
}

/// Enough that a piece is worth handing to another thread for the costly curves that are sampled on threads.
constexpr uint32_t kSamplesPerPiece = 512;

}  // namespace

dng_1d_table::dng_1d_table(uint32_t count) : fCount(count) {
  Require(count >= kMinTableSize, "A table has too few entries");
  Require(std::has_single_bit(count), "count must be power of 2");
}

float* dng_1d_table::Allocate(dng_memory_allocator& allocator) {
  fSamples = allocator.Allocate((size_t{fCount} + 2) * sizeof(float));
  return fSamples->Buffer<float>();
}

void dng_1d_table::Initialize(dng_memory_allocator& allocator, const dng_1d_function& function, bool subSample) {
  float* samples = Allocate(allocator);
  if (subSample) {
    Subsampler(function, samples, fCount).Run();
  } else {
    SampleEvenly(function, samples, fCount, 0, fCount + 1);
  }
  samples[fCount + 1] = samples[fCount];
}

void dng_1d_table::InitializeSubsampledOnThreads(dng_memory_allocator& allocator, const dng_1d_function& function,
                                                 std::span<uint16_t> table16) {
  Require(table16.empty() || table16.size() == UINT16_MAX + 1);
  float* samples = Allocate(allocator);
  // Each piece holds eight of the intervals that are always sampled, and more where the curve is steep.
  constexpr uint32_t pieces = Subsampler::kMinSegments / 8;
  Subsampler subsampler(function, samples, fCount);
  subsampler.SampleEnds();
  subsampler.SamplePieceEnds(pieces);
  samples[fCount + 1] = samples[fCount];
  ParallelFor(EngineThreadCount(), nullptr, pieces, [&](uint32_t piece, uint32_t) {
    subsampler.FillPiece(piece, pieces);
    if (table16.empty()) return;
    // The levels below the piece's samples, which its own end and those within it lie between.
    const uint32_t first = piece * (fCount / pieces);
    const int32_t endLevel = piece + 1 == pieces ? UINT16_MAX + 1 : FirstLevelFrom(first + fCount / pieces, fCount);
    ExpandLevels(samples, 0, fCount, table16.data(), FirstLevelFrom(first, fCount), endLevel);
  });
}

void dng_1d_table::InitializeOnThreads(dng_memory_allocator& allocator, const dng_1d_function& function) {
  float* samples = Allocate(allocator);
  const uint32_t pieces = std::max(1u, fCount / kSamplesPerPiece);
  ParallelFor(EngineThreadCount(), nullptr, pieces, [&](uint32_t piece, uint32_t) {
    const uint32_t end = piece + 1 == pieces ? fCount + 1 : (piece + 1) * kSamplesPerPiece;
    SampleEvenly(function, samples + piece * kSamplesPerPiece, fCount, piece * kSamplesPerPiece, end);
  });
  samples[fCount + 1] = samples[fCount];
}

void dng_1d_table::InitializeFromSamples(dng_memory_allocator& allocator, std::span<const float> samples) {
  Require(samples.size() == size_t{fCount} + 1);
  float* const to = Allocate(allocator);
  std::copy(samples.begin(), samples.end(), to);
  to[fCount + 1] = to[fCount];
}

void dng_1d_table::Expand16(std::span<uint16_t> table16) const {
  Require(fSamples && table16.size() == UINT16_MAX + 1);
  ExpandLevels(Table(), 0, fCount, table16.data(), 0, UINT16_MAX + 1);
}

void dng_1d_table::Expand16OnThreads(std::span<uint16_t> table16) const {
  constexpr int32_t kLevelsPerPiece = 4096;
  Require(fSamples && table16.size() == UINT16_MAX + 1);
  ParallelFor(EngineThreadCount(), nullptr, (UINT16_MAX + 1) / kLevelsPerPiece, [&](uint32_t piece, uint32_t) {
    const auto first = static_cast<int32_t>(piece) * kLevelsPerPiece;
    ExpandLevels(Table(), 0, fCount, table16.data(), first, first + kLevelsPerPiece);
  });
}

void ExpandFunction16(const dng_1d_function& function, std::span<uint16_t> table16, uint32_t piece, uint32_t pieces,
                      uint32_t count) {
  Require(table16.size() == UINT16_MAX + 1 && count >= dng_1d_table::kMinTableSize && std::has_single_bit(count) &&
          pieces > 0 && count % pieces == 0 && piece < pieces);
  // The samples from the piece's first to the next piece's first, which its last levels lie below, and the last
  // sample repeated as the table keeps it.
  const uint32_t first = piece * (count / pieces);
  const uint32_t last = first + count / pieces;
  std::vector<float> samples(last - first + 2);
  SampleEvenly(function, samples.data(), count, first, last + 1);
  samples.back() = samples[last - first];
  const int32_t endLevel = piece + 1 == pieces ? UINT16_MAX + 1 : FirstLevelFrom(last, count);
  ExpandLevels(samples.data(), static_cast<int32_t>(first), count, table16.data(), FirstLevelFrom(first, count),
               endLevel);
}
