/*
 * Applies one-dimensional curves to samples through tables. Float samples are interpolated between
 * table entries; 16-bit samples are looked up in a list of 65536 levels expanded from the same
 * table. As pipes are often rebuilt with the same curves, two caches keep recent tables, found by
 * key, and recent levels, found by the table's contents. Prepare has to fetch the levels before a
 * stage can process 16-bit tiles.
 */
#include "render/stages/table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <typeinfo>
#include <utility>

#include "foundation/math/function_1d.h"
#include "kernels/color/table.h"
#include "render/pipe/pipe.h"
#include "render/stages/recent.h"

namespace {

zv_stage_traits TableTraits(uint32_t planes, TableRange range) {
  if (range == TableRange::kOverRange) return {.fPlanes = planes, .fSupports32 = true};
  return {
      .fPlanes = planes, .fSupports16 = Samples16::kEither, .fSupports32 = true, .fRangeMode = RangeMode::kUnitToUnit};
}

// Extends the curve past 1 with a slope of 1 and mirrors it below 0 about its value at 0. `inputs`
// is scratch space for at least as many floats as there are samples.
void InterpolateOverRange(const dng_1d_table& table, std::span<float> samples, float* __restrict inputs) {
  for (size_t i = 0; i < samples.size(); ++i) {
    inputs[i] = samples[i];
    // The table covers only 0..1, so it is given the magnitude, and the sign is taken from the
    // saved inputs afterwards.
    samples[i] = std::abs(samples[i]);
  }
  InterpolateRow(table, samples);
  const float origin = table.Table()[0];
  for (size_t i = 0; i < samples.size(); ++i) {
    // InterpolateRow has pinned the magnitude to 1, so the excess is added here: 1.5 gives the
    // curve at 1 plus 0.5. With an origin of 0.1, an input of -0.25 gives 0.2 less the curve at
    // 0.25.
    const float y = samples[i] + std::max(0.0f, std::abs(inputs[i]) - 1);
    samples[i] = inputs[i] < 0 ? 2 * origin - y : y;
  }
}

/// The planes from `first` on, in place, a row at a time.
void MapLevels(zv_pipe_buffer_16& buffer, const dng_rect& area, uint32_t first, uint32_t planes,
               const uint16_t* levels) {
  const uint32_t width = area.W();
  for (int32_t row = area.t; row < area.b; ++row) {
    for (uint32_t plane = first; plane < first + planes; ++plane) {
      if (buffer.IsSigned()) {
        auto* samples = buffer.Pixel<int16_t>(row, area.l, plane);
        gTableKernels.MapTableSigned16(samples, samples, width, levels);
      } else {
        auto* samples = buffer.Pixel<uint16_t>(row, area.l, plane);
        gTableKernels.MapTable16(samples, samples, width, levels);
      }
    }
  }
}

/// The 16-bit levels of recent tables. Pipes are built afresh for every move of a slider, mostly with the curves of
/// the move before, and expanding a table takes longer than finding it among a few.
class RecentLevels {
 public:
  std::shared_ptr<const std::vector<uint16_t>> Get(const dng_1d_table& table) {
    // Expanding reads the samples up to the one past the last, which repeats it.
    const std::span<const float> samples(table.Table(), size_t{table.Count()} + 2);
    // Compares bytes, not numbers. Tables that differ only in the sign of a zero count as
    // different, which costs an expansion but never gives wrong levels.
    const auto same = [&](const Entry& entry) {
      return entry.fSamples.size() == samples.size() &&
             std::memcmp(entry.fSamples.data(), samples.data(), samples.size_bytes()) == 0;
    };
    {
      const std::lock_guard lock(fMutex);
      if (const auto found = std::ranges::find_if(fEntries, same); found != fEntries.end()) {
        // Moves the entry found to the front and keeps the order of the rest, so that the one
        // dropped is the one unused for longest.
        std::rotate(fEntries.begin(), found, found + 1);
        return fEntries.front().fLevels;
      }
    }
    // Done without the lock, so that other threads can look up their tables meanwhile. Two threads
    // may expand the same table at once; the second entry then takes up a place, but both hold the
    // same levels.
    auto levels = std::make_shared<std::vector<uint16_t>>(UINT16_MAX + 1);
    table.Expand16OnThreads(*levels);
    const std::lock_guard lock(fMutex);
    fEntries.push_front({{samples.begin(), samples.end()}, levels});
    // Stages that use the dropped levels share ownership of them, so they stay valid.
    if (fEntries.size() > kCapacity) fEntries.pop_back();
    return levels;
  }

 private:
  static constexpr size_t kCapacity = 8;

  struct Entry {
    std::vector<float> fSamples;
    std::shared_ptr<const std::vector<uint16_t>> fLevels;
  };

  std::mutex fMutex;
  std::deque<Entry> fEntries;  ///< The most recent first.
};

/// Sampled curves by their keys, on all threads, since the render that asks waits for them.
using RecentTables = zv_recent_values<dng_1d_table, 16>;

std::shared_ptr<const std::vector<uint16_t>> RecentLevels16(const dng_1d_table& table) {
  static auto& recent = *new RecentLevels;  // Workers may outlive static objects.
  return recent.Get(table);
}

/// Levels given as they are.
class zv_stage_levels16 final : public zv_pipe_stage {
 public:
  zv_stage_levels16(std::shared_ptr<const std::vector<uint16_t>> levels, uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes, .fSupports16 = Samples16::kEither}), fLevels(std::move(levels)) {
    // The lookup has no bounds check of its own here, so the list must cover all 16-bit values.
    Require(fLevels && fLevels->size() == UINT16_MAX + 1, "Expected a level for every 16-bit level");
  }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    MapLevels(buffer, area, 0, fPlanes, fLevels->data());
  }

 private:
  std::shared_ptr<const std::vector<uint16_t>> fLevels;
};

}  // namespace

// The key must stand for everything that shapes the curve: if it is found, the curve is not looked
// at. The table is shared with other callers and therefore const.
std::shared_ptr<const dng_1d_table> RecentTable(const dng_fingerprint& key, const dng_1d_function& curve) {
  static auto& recent = *new RecentTables;  // Workers may outlive static objects.
  return recent.Get(key, [&] {
    auto sampled = std::make_shared<dng_1d_table>();
    sampled->InitializeOnThreads(DefaultAllocator(), curve);
    return sampled;
  });
}

// Interpolates linearly in place, pinning the inputs to 0..1. In a table of 4 steps, 0.3 lies at
// position 1.2, which gives 0.8 of entry 1 and 0.2 of entry 2.
void InterpolateRow(const dng_1d_table& table, std::span<float> samples) {
  // Only the fetches are scalar when they have a loop to themselves.
  constexpr size_t kRun = 64;
  const float* const entries = table.Table();
  const auto steps = static_cast<float>(table.Count());
  for (size_t start = 0; start < samples.size(); start += kRun) {
    const size_t count = std::min(kRun, samples.size() - start);
    float* const run = &samples[start];
    int32_t indices[kRun];
    float pairs[kRun][2];
    for (size_t i = 0; i < count; ++i) {
      const float position = Clamp01(run[i]) * steps;
      // An input of 1 gives the index Count(), so the pair fetched below includes the entry after
      // it. The table has to hold Count() + 2 entries.
      indices[i] = static_cast<int32_t>(position);
      // The samples now hold the fractions, which the last loop reads before it writes the results
      // over them.
      run[i] = position - static_cast<float>(indices[i]);
    }
    // Copies both neighbours in one go.
    for (size_t i = 0; i < count; ++i) std::memcpy(pairs[i], entries + indices[i], sizeof pairs[i]);
    for (size_t i = 0; i < count; ++i) run[i] = (1 - run[i]) * pairs[i][0] + run[i] * pairs[i][1];
  }
}

zv_stage_1d_table::zv_stage_1d_table(const dng_1d_function& function, uint32_t planes, TableRange range,
                                     std::optional<uint32_t> onlyPlane)
    : zv_stage_1d_table(std::make_shared<const dng_1d_table>(function), planes, range, onlyPlane) {}

// With `onlyPlane`, one plane is mapped and the others pass unchanged, though the stage still
// counts them all as its planes.
zv_stage_1d_table::zv_stage_1d_table(std::shared_ptr<const dng_1d_table> table, uint32_t planes, TableRange range,
                                     std::optional<uint32_t> onlyPlane)
    : zv_pipe_stage(TableTraits(planes, range)),
      fTable(std::move(table)),
      fFirstPlane(onlyPlane.value_or(0)),
      fMappedPlanes(onlyPlane ? 1 : planes),
      fRange(range) {
  Require(fFirstPlane < planes, "Bad plane");
}

// Process16InPlace uses these levels without a check, so this must come first. Float pipes never
// pay for the expansion.
void zv_stage_1d_table::Prepare(const zv_stage_setup& setup) {
  if (setup.fBufferType == BufferType::k16 && !fTable16) fTable16 = RecentLevels16(*fTable);
}

// Gives the levels if they alone describe the stage, that is, one unit-range map on all planes,
// and otherwise null.
std::shared_ptr<const std::vector<uint16_t>> zv_stage_1d_table::PlainLevels16() const {
  // A stage derived from this one applies the curve in a way of its own.
  if (typeid(*this) != typeid(zv_stage_1d_table) || fRange != TableRange::kUnit || fMappedPlanes != fPlanes) {
    return nullptr;
  }
  // Works before Prepare too, by asking the cache; the result is not kept, as the method is const.
  return fTable16 ? fTable16 : RecentLevels16(*fTable);
}

void zv_stage_1d_table::Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) {
  MapLevels(buffer, area, fFirstPlane, fMappedPlanes, fTable16->data());
}

void zv_stage_1d_table::Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) {
  const size_t width = area.W();
  // One row of scratch serves all rows and planes in turn. The null pointer also marks the unit
  // range in the loop below.
  float* const inputs = fRange == TableRange::kOverRange ? worker.Scratch<float>(width).data() : nullptr;
  for (int32_t row = area.t; row < area.b; ++row) {
    for (uint32_t plane = fFirstPlane; plane < fFirstPlane + fMappedPlanes; ++plane) {
      const std::span samples(buffer.Pixel<float>(row, area.l, plane), width);
      if (inputs) {
        InterpolateOverRange(*fTable, samples, inputs);
      } else {
        InterpolateRow(*fTable, samples);
      }
    }
  }
}

void AppendStage_Levels16(zv_pipe& pipe, std::shared_ptr<const std::vector<uint16_t>> levels, uint32_t planes) {
  pipe.Append<zv_stage_levels16>(std::move(levels), planes);
}

// Samples the function anew on each call; only the expansion to levels may come from the cache.
std::shared_ptr<const std::vector<uint16_t>> FunctionLevels16(const dng_1d_function& function) {
  return RecentLevels16(dng_1d_table(function));
}

void AppendStage_1dFunction(zv_pipe& pipe, const dng_1d_function& function, uint32_t planes, TableRange range) {
  // With an identity, the pinning that a unit-range stage would bring is left out too.
  if (!function.IsIdentity()) pipe.Append<zv_stage_1d_table>(function, planes, range);
}

// Does not look for an identity, so a stage is appended for whatever table is given.
void AppendStage_1dTable(zv_pipe& pipe, std::shared_ptr<const dng_1d_table> table, uint32_t planes, TableRange range) {
  pipe.Append<zv_stage_1d_table>(std::move(table), planes, range);
}

void AppendStage_InverseFunction(zv_pipe& pipe, const dng_1d_function& function, uint32_t planes, TableRange range) {
  // The inverse is a temporary, which is enough because the stage keeps a table made from it and
  // not the function.
  AppendStage_1dFunction(pipe, dng_1d_inverse(function), planes, range);
}

void AppendStage_1dTablePlane(zv_pipe& pipe, const dng_1d_function& function, uint32_t planes, uint32_t plane,
                              TableRange range) {
  // Appended even for an identity, unlike with AppendStage_1dFunction.
  pipe.Append<zv_stage_1d_table>(function, planes, range, plane);
}
