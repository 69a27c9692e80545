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
#include "render/stages/table.h"
#include "settings/adjust/adjust_params.h"
#include "stages/tone/curves.h"

namespace {

/// A curve sampled for floats and, when first asked for, for 16-bit levels. Any number of threads may share one.
class ToneTable {
 public:
  /// A render waits for the table, so what takes long is shared out among the threads.
  ToneTable(const dng_1d_function& curve, bool subsample) {
    subsample ? fSamples.Initialize(DefaultAllocator(), curve, true)
              : fSamples.InitializeOnThreads(DefaultAllocator(), curve);
  }

  const dng_1d_table& Samples() const { return fSamples; }

  LevelTable Levels() const {
    std::call_once(fExpanded, [this] {
      constexpr size_t kLevels = UINT16_MAX + 1;
      fLevels = DefaultAllocator().Allocate(kLevels * sizeof(uint16_t));
      fSamples.Expand16OnThreads({fLevels->Buffer<uint16_t>(), kLevels});
    });
    return fLevels->Buffer<uint16_t>();
  }

 private:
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

class zv_stage_rgb_curve final : public zv_pipe_stage {
 public:
  explicit zv_stage_rgb_curve(std::array<std::shared_ptr<const ToneTable>, 3> tables)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kSigned}), fTables(std::move(tables)) {}

  // Here rather than on the first tile, where every other thread would wait for the levels. The planes' levels are
  // expanded side by side: each table shared out among the threads in turn is little work for what the sharing costs.
  void Prepare(const zv_stage_setup&) override {
    ParallelFor(EngineThreadCount(), nullptr, fPlanes,
                [&](uint32_t plane, uint32_t) { fLevels[plane] = fTables[plane]->Levels(); });
  }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      gTableKernels.MapAreaInPlace16(buffer.Signed(area)[plane], SizeOf(area), fLevels[plane]);
    }
  }

 private:
  std::array<std::shared_ptr<const ToneTable>, 3> fTables;
  std::array<LevelTable, 3> fLevels = {};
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
  const auto table = [&](const dng_1d_function& curve, uint32_t plane) {
    zv_tone_table_options options{.fSubsample = subsample};
    if (!key.IsNull()) {
      dng_md5_printer channelKey;
      channelKey.Process(key);
      channelKey.ProcessValues(plane);
      options.fKey = channelKey.Result();
    }
    return TableOf(curve, options);
  };
  // Side by side, as the levels are expanded.
  const std::array<const dng_1d_function*, 3> curves{&red, &green, &blue};
  std::array<std::shared_ptr<const ToneTable>, 3> tables;
  ParallelFor(EngineThreadCount(), nullptr, 3,
              [&](uint32_t plane, uint32_t) { tables[plane] = table(*curves[plane], plane); });
  pipe.Append<zv_stage_rgb_curve>(std::move(tables));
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
