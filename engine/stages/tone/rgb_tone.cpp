#include "stages/tone/rgb_tone.h"

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>

#include "foundation/host/area_task_runner.h"
#include "foundation/host/parallel_for.h"
#include "foundation/math/spline.h"
#include "foundation/math/table_1d.h"
#include "foundation/routines/reference_kernels.h"
#include "kernels/color/table.h"
#include "negative/engine_negative.h"
#include "render/pipe/pipe.h"
#include "render/stages/recent.h"
#include "render/stages/table.h"
#include "settings/adjust/adjust_params.h"
#include "stages/tone/curves.h"

namespace {

/// A curve sampled for floats and, when first asked for, for 16-bit levels; a subsampled one has its levels at once.
/// Any number of threads may share one.
class ToneTable {
 public:
  /// A render waits for the table, so what takes long is shared out among the threads.
  ToneTable(const dng_1d_function& curve, bool subsample) {
    if (!subsample) {
      fSamples.InitializeOnThreads(DefaultAllocator(), curve);
      return;
    }
    // Only the coarser screen passes subsample, and they take levels: a pass waited for the samples on one thread and
    // then for a second loop on all threads to expand them, which together took 70 to 100 us of a move.
    std::call_once(fExpanded,
                   [&] { fSamples.InitializeSubsampledOnThreads(DefaultAllocator(), curve, AllocateLevels()); });
  }

  const dng_1d_table& Samples() const { return fSamples; }

  LevelTable Levels() const {
    std::call_once(fExpanded, [this] { fSamples.Expand16OnThreads(AllocateLevels()); });
    return fLevels->Buffer<uint16_t>();
  }

 private:
  static constexpr size_t kLevels = UINT16_MAX + 1;

  std::span<uint16_t> AllocateLevels() const {
    fLevels = DefaultAllocator().Allocate(kLevels * sizeof(uint16_t));
    return {fLevels->Buffer<uint16_t>(), kLevels};
  }

  dng_1d_table fSamples;
  mutable std::once_flag fExpanded;
  mutable std::unique_ptr<dng_memory_block> fLevels;
};

/// While one slider moves, most curves stay as they were.
class RecentTables {
 public:
  std::shared_ptr<const ToneTable> Get(const dng_1d_function& curve, const zv_tone_table_options& options) {
    const std::shared_ptr<Slot> slot = SlotOf(options);
    // Sampled outside the lock, so that a render on another thread need not wait for it: the screen's final pass
    // samples its curve while the intermediate pass builds its pipe. A render that asks for the same curve meanwhile
    // waits for it rather than samples it again.
    std::call_once(slot->fSampled,
                   [&] { slot->fTable = std::make_shared<const ToneTable>(curve, options.fSubsample); });
    return slot->fTable;
  }

 private:
  static constexpr size_t kCapacity = 8;

  struct Slot {
    std::once_flag fSampled;
    std::shared_ptr<const ToneTable> fTable;
  };

  struct Entry {
    dng_fingerprint fKey;
    bool fSubsampled;
    std::shared_ptr<Slot> fSlot;
  };

  std::shared_ptr<Slot> SlotOf(const zv_tone_table_options& options) {
    const std::lock_guard lock(fMutex);
    const auto found = std::find_if(fEntries.begin(), fEntries.end(), [&](const Entry& entry) {
      return entry.fKey == options.fKey && entry.fSubsampled == options.fSubsample;
    });
    if (found != fEntries.end()) {
      std::rotate(fEntries.begin(), found, found + 1);
    } else {
      fEntries.push_front({options.fKey, options.fSubsample, std::make_shared<Slot>()});
      if (fEntries.size() > kCapacity) fEntries.pop_back();
    }
    return fEntries.front().fSlot;
  }

  std::mutex fMutex;
  std::deque<Entry> fEntries;  ///< The most recent first.
};

class zv_stage_rgb_tone final : public zv_pipe_stage {
 public:
  explicit zv_stage_rgb_tone(std::shared_ptr<const ToneTable> table)
      : zv_pipe_stage({.fPlanes = 3,
                       .fSupports16 = Samples16::kEither,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kUnitToUnit}),
        fTable(std::move(table)) {}

  void Prepare(const zv_stage_setup& setup) override {
    if (setup.fBufferType == BufferType::k16) fLevels = fTable->Levels();
  }

  // Either form, so that the pipe need not flip the samples of an unsigned picture on their way to it.
  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    if (buffer.IsSigned()) return gTableKernels.RGBTone16(buffer.Signed(area), SizeOf(area), fLevels);
    gTableKernels.RGBToneUnsigned16(buffer.Unsigned(area), SizeOf(area), fLevels);
  }

  // First after the cached samples, it reads them itself rather than a copy of them.
  bool Process16From(zv_pipe_worker&, const zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst,
                     const dng_rect& area) override {
    gTableKernels.RGBToneLevels16(LevelsOf(src, dst, area), SizeOf(area), fLevels);
    return true;
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const PlaneSet<float, 3> image = buffer.Samples(area);
    for (uint32_t row = 0; row < area.H(); ++row) {
      const RGBRows rows = image.At(row, 0).fData;
      gReferenceKernels.ToneCurveRGB({rows[0], rows[1], rows[2]}, rows, area.W(), fTable->Samples());
    }
  }

 private:
  std::shared_ptr<const ToneTable> fTable;
  LevelTable fLevels = nullptr;
};

/// The 16-bit levels of a curve for each of three planes.
class PlaneLevels {
 public:
  /// A render waits for all three, so their samples and levels are made in one loop on all threads, in pieces that
  /// each sample only what its own levels need. A subsampled curve is sampled whole, and its levels expanded after.
  PlaneLevels(const std::array<const dng_1d_function*, 3>& curves, bool subsample) {
    // A block each, as the tables of single curves have: with the three planes a block apart, a final pass's tiles
    // seemed a little slower.
    for (std::unique_ptr<dng_memory_block>& levels : fLevels) {
      levels = DefaultAllocator().Allocate(kLevels * sizeof(uint16_t));
    }
    if (!subsample) {
      ParallelFor(EngineThreadCount(), nullptr, 3 * kPieces, [&](uint32_t item, uint32_t) {
        ExpandFunction16(*curves[item / kPieces], Plane(item / kPieces), item % kPieces, kPieces);
      });
      return;
    }
    ParallelFor(EngineThreadCount(), nullptr, 3, [&](uint32_t plane, uint32_t) {
      dng_1d_table samples;
      samples.Initialize(DefaultAllocator(), *curves[plane], true);
      samples.Expand16OnThreads(Plane(plane));
    });
  }

  LevelTable operator[](uint32_t plane) const { return fLevels[plane]->Buffer<uint16_t>(); }

 private:
  static constexpr size_t kLevels = UINT16_MAX + 1;
  /// Some 4000 levels each, about as long to make as the loop takes to hand out.
  static constexpr uint32_t kPieces = 16;

  std::span<uint16_t> Plane(uint32_t plane) { return {fLevels[plane]->Buffer<uint16_t>(), kLevels}; }

  std::array<std::unique_ptr<dng_memory_block>, 3> fLevels;
};

class zv_stage_rgb_curve final : public zv_pipe_stage {
 public:
  explicit zv_stage_rgb_curve(std::shared_ptr<const PlaneLevels> levels)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kSigned}), fLevels(std::move(levels)) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      gTableKernels.MapAreaInPlace16(buffer.Signed(area)[plane], SizeOf(area), (*fLevels)[plane]);
    }
  }

 private:
  std::shared_ptr<const PlaneLevels> fLevels;
};

/// A point curve, which is drawn over sRGB values, as a function of linear ones.
class zv_rgb_curve_function final : public dng_1d_function {
 public:
  explicit zv_rgb_curve_function(const zv_tone_curve_channel& channel) { channel.ToSpline(fSpline); }

  double Evaluate(double x) const override { return DecodeSRGB(Clamp01(fSpline.Evaluate(EncodeSRGB(x)))); }

 private:
  dng_spline_solver fSpline;
};

/// The curves of the recent renders, shared by all stages that take a key.
RecentTables& Recent() {
  static auto& recent = *new RecentTables;  // Workers may outlive static objects.
  return recent;
}

std::shared_ptr<const ToneTable> TableOf(const dng_1d_function& curve, const zv_tone_table_options& options) {
  return options.fKey.IsNull() ? std::make_shared<const ToneTable>(curve, options.fSubsample)
                               : Recent().Get(curve, options);
}

}  // namespace

void AppendStage_RGBTone(zv_pipe& pipe, const dng_1d_function& curve, const zv_tone_table_options& options) {
  pipe.Append<zv_stage_rgb_tone>(TableOf(curve, options));
}

void AppendStage_InverseBaseTone(zv_pipe& pipe, const zv_negative& negative, uint32_t planes) {
  const dng_1d_function& base = negative.BaseToneFunction();
  if (base.IsIdentity() || planes > 3) return;
  if (planes < 3) return AppendStage_InverseFunction(pipe, base, planes);
  // All finished pictures have the same base curve.
  static const auto& table = *new auto(std::make_shared<const ToneTable>(dng_1d_inverse(base), false));
  pipe.Append<zv_stage_rgb_tone>(table);
}

void AppendStage_RGBCurveTables(zv_pipe& pipe, const dng_1d_function& red, const dng_1d_function& green,
                                const dng_1d_function& blue, bool subsample, const dng_fingerprint& key) {
  const auto make = [&] { return std::make_shared<const PlaneLevels>(std::array{&red, &green, &blue}, subsample); };
  if (key.IsNull()) {
    pipe.Append<zv_stage_rgb_curve>(make());
    return;
  }
  // The coarser and the final pass of a move share them, and so do moves of other sliders.
  static auto& recent = *new zv_recent_values<PlaneLevels, 4>;  // Workers may outlive static objects.
  dng_md5_printer levelsKey;
  levelsKey.Process(key);
  levelsKey.ProcessValues(subsample);
  pipe.Append<zv_stage_rgb_curve>(recent.Get(levelsKey.Result(), make));
}

void AppendStage_RGBCurve(zv_pipe& pipe, const zv_adjust_params& adjust, bool subsample) {
  const auto channel = [&](zv_tone_curve::Channel index) {
    const zv_tone_curve_channel& points = adjust.ActiveToneCurve().fChannels[index];
    return points.IsValid() ? points : zv_tone_curve_channel();
  };
  const auto red = channel(zv_tone_curve::kRed);
  const auto green = channel(zv_tone_curve::kGreen);
  const auto blue = channel(zv_tone_curve::kBlue);
  if (red.IsNull() && green.IsNull() && blue.IsNull()) return;
  AppendStage_RGBCurveTables(pipe, zv_rgb_curve_function(red), zv_rgb_curve_function(green),
                             zv_rgb_curve_function(blue), subsample);
}
