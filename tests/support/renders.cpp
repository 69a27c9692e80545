/*
 * Renders negatives into 16-bit pixels that tests can compare. Settings start from the negative's
 * own defaults, and a single function runs the whole render; the colour and tiling checks are
 * built on it.
 */
#include "support/renders.h"

#include "foundation/host/engine_host.h"
#include "foundation/streams/file_stream.h"
#include "ingest/read_negative.h"
#include "render/cache/result_cache.h"
#include "render/context/render.h"
#include "render/pipe/image_stages.h"
#include "support/stages.h"

namespace test {

zv_params SettingsFor(const zv_negative& negative, SettingValues values) {
  zv_params params;
  negative.MakeDefaultParams(params);
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kSRGB);
  params.fOutputDepth = 16;
  // Applied last, so the given values win over the defaults; of two values for the same id, the
  // later one counts.
  for (const auto& [id, value] : values) params[id] = value;
  return params;
}

Pixels Render(const zv_negative& negative, zv_params params, const RenderOptions& options) {
  zv_host host;
  host.SetThreadCount(options.threads);
  // Comes before the size and the planes are worked out, so that these and the render use the same
  // prepared params, which are this function's own copy.
  negative.PrepareForRender(host, params);
  const dng_rect bounds(options.size.value_or(negative.ComputeScaledSize(params)));
  const auto image = host.Make_dng_image(bounds, RenderedPlanes(negative, params), PixelType::kUint16);
  zv_stage_put_image sink(*image, Dither::kOff);
  RenderToStage(host, sink, negative, params, bounds.Size(), bounds, options.level, options.bufferType);
  return Pixels(*image);
}

std::array<float, 3> RenderColor(std::array<float, 3> color, SettingValues values,
                                 const TestNegativeOptions& negativeOptions) {
  const auto negative = MakeTestNegative({16, 16}, [&](int32_t, int32_t) { return color; }, negativeOptions);
  zv_params params = SettingsFor(*negative, values);
  // Replaces the sRGB that `SettingsFor` chose, so the result is linear. The picture is one flat
  // colour, and the pixel is read at its middle, away from the edges.
  params.fOutputSpace.SetBuiltIn(ColorSpaceCode::kProPhotoLinear);
  const Pixels pixels = Render(*negative, params);
  return {pixels(8, 8, 0), pixels(8, 8, 1), pixels(8, 8, 2)};
}

bool RendersAlikeForAnyTiling(const zv_negative& negative, const zv_params& params, RenderOptions options) {
  const auto render = [&](uint32_t threads, const zv_pipe_options& tiling) {
    const ScopedPipeOptions scope(tiling);
    // Without clearing both caches, the second render could be answered from the first, and the
    // comparison would prove nothing.
    negative.RenderCaches().Clear();
    PurgeStageResultCache();
    options.threads = threads;
    return Render(negative, params, options);
  };
  // One thread with large buffers against eight threads with small blocks of uneven sides; the
  // pixels must match exactly.
  return render(1, {.fBufferKilobytes = 4096}) == render(8, {.fBlockSize = {19, 37}, .fBufferMultiplier = 0});
}

// The host and the stream end with this call, so the negative must not need the file afterwards.
std::unique_ptr<zv_negative> OpenNegative(const std::string& path) {
  zv_host host;
  dng_file_stream stream(path);
  return ReadNegative(host, stream);
}

}  // namespace test
