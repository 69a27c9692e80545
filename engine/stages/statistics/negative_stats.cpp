#include "stages/statistics/negative_stats.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "foundation/host/engine_host.h"
#include "foundation/host/range_task.h"
#include "foundation/threads/fork_join.h"
#include "negative/engine_negative.h"
#include "render/context/render.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/gray.h"
#include "render/stages/log2.h"
#include "render/stages/range.h"
#include "settings/params.h"
#include "stages/camera/conversions.h"
#include "stages/tone/rgb_tone.h"

namespace {

const dng_image& LevelImage(const zv_negative& negative, uint32_t level) {
  const dng_image* image = negative.LevelImage(level);
  Require(image, "bad source in zv_image_stats");
  return *image;
}

/// Begins a pipe with the level's camera colours, linear in the light of the scene.
void AppendSceneLight(zv_pipe& pipe, const zv_negative& negative, const dng_image& image) {
  double black = negative.Stage3BlackLevelNormalized();
  bool pin = negative.IsStage3Float();
  AppendStage_GetImage(pipe, image);
  AppendPendingStages(pipe, black, pin, image.Planes());
  AppendStage_InverseBaseTone(pipe, negative, image.Planes());
}

/// Ends the pipe with the logarithm, and runs it.
std::unique_ptr<dng_image> RunToLogImage(zv_host& host, zv_pipe& pipe, const zv_negative& negative,
                                         const dng_rect& area) {
  const uint32_t planes = pipe.LastStage()->fPlanes;
  auto image = host.Make_dng_image(area, planes, PixelType::kFloat);
  AppendStage_LinearToLog2(pipe, planes, negative.FlareForLog());
  AppendStage_PutImage(pipe, *image);
  pipe.PrepareAndRun(host, area, BufferType::k32);
  return image;
}

zv_color_image_stats BuildColorStats(zv_host& host, const zv_negative& negative) {
  const uint32_t level = negative.StatsLevel();
  zv_pipe pipe("zv_color_image_stats");
  AppendSceneLight(pipe, negative, LevelImage(negative, level));
  const auto image = RunToLogImage(host, pipe, negative, negative.LevelBounds(level));

  zv_color_image_stats stats;
  stats.fPlanes = image->Planes();
  const auto buildPlanes = [&](uint32_t, int32_t first, int32_t last, dng_abort_sniffer*) {
    for (int32_t plane = first; plane < last; ++plane) {
      stats.fStats.at(plane) = zv_image_stats::Build(*image, negative.FlareForLog(), {.fPlane = uint32_t(plane)});
    }
  };
  RunRangeParallel(host, {.end = int32_t(stats.fPlanes)}, "zv_color_image_stats::Build", buildPlanes);
  return stats;
}

/// Only what decides the light that reaches the exposure stage, so that other sliders leave the statistics alone.
zv_params ToneMapSettings(const zv_params& params) {
  zv_params reduced(DefaultsMode::kRendered);
  zv_adjust_params& adjust = reduced.fAdjust;
  const zv_adjust_params& source = params.fAdjust;
  adjust.fProcessVersion = source.fProcessVersion;
  adjust.fCameraProfile = source.fCameraProfile;
  adjust.fWhiteBalanceMode = source.fWhiteBalanceMode;
  adjust.fCustomWhite = source.fCustomWhite;
  adjust.fResolvedWhite = source.fResolvedWhite;

  using enum Setting;
  for (const Setting id : zv_setting_run{kRedHue, kBlueSaturation}) adjust[id] = source[id];
  if (source[kHighlights2012] != 0 || source[kShadows2012] != 0 || source[kClarity2012] > 0) {
    for (const Setting id : {kExposure2012, kHighlights2012, kShadows2012, kClarity2012, kToneMapStrength}) {
      adjust[id] = source[id];
    }
  }

  reduced.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  reduced.fView.SetRenderKind(RenderKind::kStatistics);
  reduced.fView.fStatisticsRender = true;
  return reduced;
}

/// Puts the logarithm of each pixel's grey, as the two stages would after the render's colours were put into an image
/// and read again.
class zv_stage_put_gray_log final : public zv_stage_put_image {
 public:
  zv_stage_put_gray_log(dng_image& image, double flare) : zv_stage_put_image(image) {
    zv_pipe stages("GrayLog");
    AppendStage_RGBToGray(stages);
    fGray = stages.TakeLastStage();
    AppendStage_LinearToLog2(stages, 1, flare);
    fLog = stages.TakeLastStage();
    fSupports16 = Samples16::kNone;
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    fGray->Process32InPlace(worker, buffer, area);
    fLog->Process32InPlace(worker, buffer, area);
    zv_stage_put_image::Process32InPlace(worker, buffer, area);
  }

 private:
  std::unique_ptr<zv_pipe_stage> fGray;
  std::unique_ptr<zv_pipe_stage> fLog;
};

/// A screen pass waits for these, with its helpers awake, at every move of the white balance. Their pixels cost several
/// times an ordinary pipe's: on one thread the render took half a millisecond to a millisecond, shared out in areas of
/// 4096 pixels about half of that.
constexpr uint32_t kPostToneMapCostPerPixel = 16;

zv_image_stats BuildPostToneMapStats(zv_host& host, const zv_negative& negative, const zv_params& reduced) {
  const uint32_t level = negative.StatsLevel();
  const dng_rect area(negative.LevelBounds(level).Size());
  const auto logarithms = host.Make_dng_image(area, 1, PixelType::kFloat);
  zv_stage_put_gray_log sink(*logarithms, negative.FlareForLog());
  zv_render render(negative, sink);
  zv_render_request request = WholeRenderRequest(negative, reduced, area.Size(), area, level, BufferType::k32);
  request.fCostPerPixel = kPostToneMapCostPerPixel;
  render.BuildRenderPipe(host, reduced, request);
  render.Run(host, area);
  return zv_image_stats::Build(*logarithms, negative.FlareForLog(), {.fFastOnly = true});
}

struct SummaryEntry : zv_once_entry<zv_image_stats> {};
struct ColorStatsEntry : zv_once_entry<zv_color_image_stats> {};
/// Whether both of the above have been made.
struct SummariesEntry : zv_once_entry<bool> {};
/// The statistics of one set of settings, computed by the first that asks for them while the others wait.
struct PostToneMapStats {
  std::mutex fMutex;
  std::optional<zv_image_stats> fStats;
  std::atomic<bool> fReady = false;  ///< Set once fStats holds them.
};

/// The statistics of the last few sets of settings, newest first. The trials of an analysis ask for several at
/// once, from several threads: each set is computed while those of the others are.
struct PostToneMapEntry {
  static constexpr size_t kKept = 8;
  std::deque<std::pair<zv_adjust_params, std::shared_ptr<PostToneMapStats>>> fKept;
};

}  // namespace

std::unique_ptr<dng_image> BuildGrayLogImage(zv_host& host, const zv_negative& negative, uint32_t level) {
  const dng_image& source = LevelImage(negative, level);
  zv_pipe pipe("BuildGrayLogImage");
  AppendSceneLight(pipe, negative, source);
  if (source.Planes() > 1) AppendStage_CameraToGray(host, pipe, negative);
  return RunToLogImage(host, pipe, negative, negative.LevelBounds(level));
}

zv_image_stats BuildGrayLogStats(zv_host& host, const zv_negative& negative, uint32_t level,
                                 const zv_image_stats_options& options) {
  return zv_image_stats::Build(*BuildGrayLogImage(host, negative, level), negative.FlareForLog(), options);
}

zv_image_stats GetStatsSummary(zv_host& host, const zv_negative& negative) {
  return negative.RenderCaches().Once<SummaryEntry>(
      [&] { return BuildGrayLogStats(host, negative, negative.StatsLevel()); });
}

zv_color_image_stats GetColorStats(zv_host& host, const zv_negative& negative) {
  return negative.RenderCaches().Once<ColorStatsEntry>([&] { return BuildColorStats(host, negative); });
}

void PrepareStatsSummaries(zv_host& host, const zv_negative& negative) {
  // Each runs mostly on one thread, since the level is small and sorting its values is serial.
  negative.RenderCaches().Once<SummariesEntry>([&] {
    ForkJoin(
        2,
        [&](uint32_t share, dng_abort_sniffer*) {
          if (share == 0) {
            GetStatsSummary(host, negative);
          } else {
            GetColorStats(host, negative);
          }
        },
        host.Sniffer());
    return true;
  });
}

namespace {

zv_image_stats MeasurePostToneMap(zv_host& host, const zv_negative& negative, const zv_params& reduced,
                                  bool keepCachedEntries) {
  const std::shared_ptr<PostToneMapStats> stats =
      negative.RenderCaches().Run<PostToneMapEntry>([&](PostToneMapEntry& entry) {
        auto& kept = entry.fKept;
        const auto same = std::ranges::find(kept, reduced.fAdjust, &decltype(entry.fKept)::value_type::first);
        if (same != kept.end()) return same->second;
        if (keepCachedEntries) {
          const auto ready = std::ranges::find_if(kept, [](const auto& each) { return each.second->fReady.load(); });
          if (ready != kept.end()) return ready->second;
        }
        kept.emplace_front(reduced.fAdjust, std::make_shared<PostToneMapStats>());
        if (kept.size() > PostToneMapEntry::kKept) kept.pop_back();
        return kept.front().second;
      });
  // A failure leaves nothing behind, and the next request tries again.
  const std::lock_guard lock(stats->fMutex);
  if (!stats->fStats) {
    stats->fStats = BuildPostToneMapStats(host, negative, reduced);
    stats->fReady = true;
  }
  return *stats->fStats;
}

}  // namespace

zv_image_stats GetImageStatsPostToneMap(zv_host& host, const zv_negative& negative, const zv_params& params) {
  return MeasurePostToneMap(host, negative, ToneMapSettings(params), params.fView.fKeepCachedEntries);
}

zv_deferred_stats DeferImageStatsPostToneMap(zv_host& host, const zv_negative& negative, const zv_params& params) {
  return zv_deferred_stats(
      [&host, &negative, reduced = ToneMapSettings(params), keep = params.fView.fKeepCachedEntries] {
        return MeasurePostToneMap(host, negative, reduced, keep);
      });
}
