#include "stages/noise/denoise.h"

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "render/cache/cache_stage.h"
#include "render/cache/key.h"
#include "render/cache/result_cache.h"
#include "render/context/render_context.h"
#include "render/pipe/options.h"
#include "render/pipe/pipe.h"
#include "render/stages/functions.h"
#include "render/stages/matrix.h"
#include "render/stages/repeat_edges.h"
#include "settings/params.h"
#include "stages/camera/camera_to_rgb.h"
#include "stages/masks/local_stage.h"
#include "stages/noise/color_filter.h"
#include "stages/noise/denoise_params.h"
#include "stages/noise/flat_noise.h"
#include "stages/noise/luminance_filter.h"
#include "stages/noise/noise_pyramid.h"

namespace {

template <typename T>
constexpr T kMidScale = ForSamples<T>(int16_t{0}, 0.5f);

int16_t NoiseDifference(int16_t after, int16_t before) { return SaturateTo<int16_t>(after - before); }
float NoiseDifference(float after, float before) { return Clamp01(after - before + 0.5f); }

constexpr size_t kLevels = 4;

/// What a tile's noise filters find whatever their amounts: the coarser levels of the luminance pyramid; at each level
/// the edge codes and the plane smoothed along the edges, before the coarser level and the smoothing are mixed in; and
/// what the colour filter finds. The next render of a drag of the noise sliders reads them in place of filtering its
/// tile again.
template <typename T>
class zv_noise_groundwork : dng_uncopyable {
 public:
  /// Where the planes lie; those of an empty area are left out.
  struct Areas {
    std::array<dng_rect, kLevels> fPyramid;   ///< The first is the tile's own.
    std::array<dng_rect, kLevels> fFiltered;  ///< Of the luminance filter.
    dng_rect fHalfChroma;
    dng_rect fDetail;
  };

  explicit zv_noise_groundwork(const Areas& areas) {
    size_t bytes = 0;
    uint8_t* base = nullptr;
    const auto carve = [&]<typename U>(zv_tile_plane<U>& plane, const dng_rect& area) {
      if (area.IsEmpty()) return;
      const uint32_t rowStep = RoundUpToMultiple(area.W(), kRowMultiple);
      if (base) plane = {area, {reinterpret_cast<U*>(base + bytes), ptrdiff_t{rowStep}}};
      bytes += size_t{rowStep} * area.H() * sizeof(U);
    };
    // Once to measure, once to place.
    for (int pass = 0; pass < 2; ++pass) {
      bytes = 0;
      for (size_t level = 1; level < kLevels; ++level) carve(fCoarser[level], areas.fPyramid[level]);
      for (size_t level = 0; level < kLevels; ++level) {
        carve(fEdges[level], areas.fFiltered[level]);
        carve(fSmoothed[level], areas.fFiltered[level]);
      }
      for (size_t k = 0; k < 2; ++k) {
        carve(fColor.fHalf[k], areas.fHalfChroma);
        carve(fColor.fDetail[k], areas.fDetail);
      }
      if (pass == 0) {
        fStorage = EngineAllocator().Allocate(std::max<size_t>(bytes, 1));
        base = fStorage->Buffer();
      }
    }
  }

  uint64_t Bytes() const { return fStorage->LogicalSize(); }

  /// The levels of the pyramid, of which the finest is the tile's luminance.
  std::array<zv_tile_plane<T>, kLevels> PyramidOf(zv_pipe_buffer& tile) const {
    std::array<zv_tile_plane<T>, kLevels> pyramid = fCoarser;
    pyramid[0] = {tile, 0};
    return pyramid;
  }

  std::array<zv_tile_plane<int16_t>, kLevels> fEdges;
  std::array<zv_tile_plane<T>, kLevels> fSmoothed;
  zv_color_noise_filter::Groundwork<T> fColor;

 private:
  /// So that each row starts as the kernels' vector loops like, as in a worker's scratch.
  static constexpr uint32_t kRowMultiple = 16;

  std::array<zv_tile_plane<T>, kLevels> fCoarser;  ///< The first is empty.
  std::unique_ptr<dng_memory_block> fStorage;
};

/// Works on Y, Cr and Cb with flattened noise.
class zv_stage_denoise final : public zv_stage_local_correction {
 public:
  /// With `inputKey`, which must identify the pixels that the stage is given, it keeps what its tiles' filters find
  /// whatever their amounts.
  zv_stage_denoise(const zv_render_pipe_context& context, const zv_denoise_params& params,
                   const std::optional<dng_fingerprint>& inputKey)
      : zv_stage_local_correction(context, {.fPlanes = 3, .fSupports16 = Samples16::kSigned, .fSupports32 = true},
                                  {LocalValue::kLuminanceNoise}),
        fInputKey(params.fReduceLuminance || params.fReduceColor ? inputKey : std::nullopt),
        fReduceLuminance(params.fReduceLuminance),
        fGrayPreview(params.fGrayPreview),
        fNoisePreview(context.fParams.fView.fNoisePreview) {
    if (params.fReduceColor && !fGrayPreview) fColor.emplace(params);
    for (size_t level = 0; level < kLevels; ++level) {
      fLuminance[level] = {params.fLumStrongEdge[level], params.fLumWeakEdge[level], params.fLumRangeCoef[level],
                           params.fLumSmoothing[level], params.fFastLuminance};
    }
  }

  dng_rect SrcArea(const dng_rect& dstArea) const override { return PlanFor(dstArea)[0].fRead; }

  dng_rect DirtyArea(const dng_rect& srcArea) const override {
    constexpr int32_t kCoarsestStep = 1 << (kLevels - 1);
    const dng_rect read = SrcArea({0, 0, kCoarsestStep, kCoarsestStep});
    return srcArea.Padded(std::max(kCoarsestStep - read.t, read.b));
  }

  void Prepare(const zv_stage_setup& setup) override {
    if (fColor) fColor->Prepare(setup.fBufferType);
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    ProcessTile<int16_t>(worker, buffer, area);
  }
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    ProcessTile<float>(worker, buffer, area);
  }

 private:
  /// What a tile needs of one level, in that level's coordinates. Both are empty where it needs nothing.
  struct LevelAreas {
    dng_rect fFiltered;
    dng_rect fRead;
  };
  using Plan = std::array<LevelAreas, kLevels>;

  template <typename T>
  using Pyramid = std::array<zv_tile_plane<T>, kLevels>;
  template <typename T>
  using Groundwork = zv_noise_groundwork<T>;

  Plan PlanFor(const dng_rect& area) const {
    Plan plan{LevelAreas{area, area}};
    for (size_t level = 0; fReduceLuminance && level < kLevels; ++level) {
      if (level > 0) plan[level].fFiltered = CoarseAreaFor(plan[level - 1].fFiltered);
      plan[level].fRead = plan[level].fFiltered.Padded(fLuminance[level].Margin());
    }
    if (fColor) plan[1].fRead = plan[1].fRead | fColor->HalfSizeAreaFor(area);
    for (size_t level = kLevels - 1; level > 0; --level) {
      if (plan[level].fRead.NotEmpty()) plan[level - 1].fRead = plan[level - 1].fRead | FineAreaFor(plan[level].fRead);
    }
    return plan;
  }

  template <typename T>
  static Pyramid<T> BuildPyramid(zv_pipe_worker& worker, zv_pipe_buffer& tile, const Plan& plan) {
    Pyramid<T> pyramid{zv_tile_plane<T>(tile, 0)};
    for (size_t level = 1; level < kLevels && plan[level].fRead.NotEmpty(); ++level) {
      const dng_rect& read = plan[level].fRead;
      pyramid[level] = {worker, read};
      PyramidDown(worker, pyramid[level - 1], pyramid[level](read), read);
    }
    return pyramid;
  }

  /// What the tile keeps whatever the smoothing, found again unless it was kept by a render before.
  template <typename T>
  std::shared_ptr<const Groundwork<T>> FindGroundwork(zv_pipe_worker& worker, zv_pipe_buffer& tile,
                                                      const dng_rect& area, const Plan& plan) const {
    static const uint32_t kKind = AssignCacheKindID();
    typename Groundwork<T>::Areas areas;
    if (fColor) {
      areas.fHalfChroma = fColor->HalfSizeAreaFor(area);
      if (fColor->DetailRank() != 0) areas.fDetail = area;
    }
    dng_md5_printer printer;
    printer.Process(CacheKey(kKind, *fInputKey, area, std::is_integral_v<T>, areas.fHalfChroma, areas.fDetail,
                             fColor ? fColor->DetailRank() : 0));
    for (size_t level = 0; level < kLevels; ++level) {
      const zv_luminance_filter_params& params = fLuminance[level];
      areas.fPyramid[level] = plan[level].fRead;
      if (fReduceLuminance) areas.fFiltered[level] = plan[level].fFiltered;
      printer.Process(CacheKey(areas.fPyramid[level], areas.fFiltered[level], params.fStrongEdge, params.fWeakEdge,
                               params.fRangeCoef, params.fFast));
    }
    const dng_fingerprint key = printer.Result();
    zv_stage_result_cache& cache = zv_stage_result_cache::Get();
    if (auto kept = std::static_pointer_cast<const Groundwork<T>>(cache.FindValue(key))) return kept;

    auto found = std::make_shared<Groundwork<T>>(areas);
    const Pyramid<T> pyramid = found->PyramidOf(tile);
    for (size_t level = 1; level < kLevels && areas.fPyramid[level].NotEmpty(); ++level) {
      PyramidDown(worker, pyramid[level - 1], pyramid[level](areas.fPyramid[level]), areas.fPyramid[level]);
    }
    if (fColor) fColor->FindGroundwork(worker, tile, area, found->fColor);
    for (size_t level = 0; fReduceLuminance && level < kLevels; ++level) {
      const zv_pipe_scratch_mark mark(worker);
      const dng_rect& filtered = plan[level].fFiltered;
      const zv_tile_plane<int16_t> edges = SmoothAlongEdges(worker, pyramid[level], found->fSmoothed[level], filtered,
                                                            fLuminance[level], level + 1 < kLevels);
      found->fEdges[level].CopyFrom(edges, filtered);
    }
    cache.KeepValue(key, found, found->Bytes());
    return found;
  }

  /// From the coarsest level to the finest, each taking its flat parts from the one before.
  template <typename T>
  zv_tile_plane<T> FilterLuminance(zv_pipe_worker& worker, const Pyramid<T>& pyramid, const Plan& plan,
                                   const Groundwork<T>* groundwork) const {
    zv_tile_plane<T> result;
    for (size_t level = kLevels; level-- > 0;) {
      const dng_rect& area = plan[level].fFiltered;
      const zv_luminance_filter_params& params = fLuminance[level];
      const PlaneView<T> coarser = level + 1 < kLevels ? PyramidUp(worker, result, area)(area) : PlaneView<T>();
      const auto local = level == 0 ? RenderMask(worker, area, LocalValue::kLuminanceNoise) : PlaneView<float>();
      result = {worker, area};
      if (!groundwork) {
        EdgeAwareLuminanceFilter(worker, pyramid[level], result, area, params, coarser, local);
      } else if (LeavesLuminance(params, local)) {
        result.CopyFrom(pyramid[level], area);
      } else {
        result.CopyFrom(groundwork->fSmoothed[level], area);
        FinishLuminanceFilter(worker, pyramid[level], result, groundwork->fEdges[level], area, params, coarser, local);
      }
    }
    return result;
  }

  template <typename T>
  void ReduceNoise(zv_pipe_worker& worker, zv_pipe_buffer& tile, const dng_rect& area) const {
    const Plan plan = PlanFor(area);
    const auto groundwork = fInputKey ? FindGroundwork<T>(worker, tile, area, plan) : nullptr;
    const Pyramid<T> pyramid = groundwork ? groundwork->PyramidOf(tile) : BuildPyramid<T>(worker, tile, plan);
    if (fColor) fColor->Process(worker, tile, pyramid[1], area, groundwork ? &groundwork->fColor : nullptr);
    if (fReduceLuminance) pyramid[0].CopyFrom(FilterLuminance(worker, pyramid, plan, groundwork.get()), area);
  }

  /// Leaves in the tile what the reduction changes, around mid-scale.
  template <typename T>
  void ShowNoise(zv_pipe_worker& worker, zv_pipe_buffer& tile, const dng_rect& area) const {
    const std::array<zv_tile_plane<T>, 3> before{{{worker, area}, {worker, area}, {worker, area}}};
    for (uint32_t plane = 0; plane < fPlanes; ++plane) before[plane].CopyFrom({tile, plane}, area);
    ReduceNoise<T>(worker, tile, area);
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      const auto subtract = [](T& sample, T old) { sample = NoiseDifference(sample, old); };
      ForEachPixel(SizeOf(area), subtract, tile.Stack<T>(area.t, area.l)[plane], before[plane](area));
    }
  }

  template <typename T>
  void ProcessTile(zv_pipe_worker& worker, zv_pipe_buffer& tile, const dng_rect& area) const {
    fNoisePreview ? ShowNoise<T>(worker, tile, area) : ReduceNoise<T>(worker, tile, area);
    if (!fGrayPreview) return;
    for (const uint32_t chroma : {1, 2}) zv_tile_plane<T>(tile, chroma).Fill(area, kMidScale<T>);
  }

  std::optional<dng_fingerprint> fInputKey;
  bool fReduceLuminance;
  bool fGrayPreview;
  bool fNoisePreview;
  std::array<zv_luminance_filter_params, kLevels> fLuminance;
  std::optional<zv_color_noise_filter> fColor;
};

/// The picture's identity settles its level images and noise profile; the rest is the level, the stages before the
/// filter (the source, its spots and eyes, the camera's conversion) and the filter's own settings.
dng_fingerprint DenoiseCacheDigest(const zv_render_pipe_context& context, const zv_denoise_input& input,
                                   const zv_denoise_params& denoise) {
  static const uint32_t kKind = AssignCacheKindID();
  const zv_params& params = context.fParams;
  return CacheKey(kKind, input.fArea, context.fNegative.UniqueID(), context.fLevel.fLevel, context.fLevel.fFullSize,
                  params.fAdjust.fRetouch.Fingerprint(), params.fAdjust.fOpenEye.Fingerprint(), *input.fSourceKey,
                  ConversionDigest(params), denoise.Fingerprint(), denoise.fRankLevel, denoise.fGrayPreview,
                  params.fView.fNoisePreview);
}

/// Keeps Y, Cr and Cb as the filter reads them, so that the next render, which in a drag of a noise slider differs
/// only in the filter, reads them in place of converting the picture again, margins and all. The samples must be
/// those that the filter would be given: the stages before it run as they would in the render, in 16 bits unless the
/// picture is in floats, and only a pipe whose stages read no margin gives the same samples beyond its bounds. Returns
/// the key of what it keeps.
std::optional<dng_fingerprint> KeepFilterInput(const zv_render_pipe_context& context, const zv_denoise_input& input,
                                               const zv_denoise_params& denoise, const zv_flat_noise_options& flat) {
  zv_pipe& pipe = context.fPipe;
  if (!input.fSceneKey || !pipe.IsPointwise()) return std::nullopt;
  const bool isFloat = context.fNegative.IsStage3Float();
  pipe.SetBufferTypes(isFloat ? BufferType::k32 : BufferType::k16);
  // Kept as the last stage writes them, so that neither writing nor reading them has to flip their signs.
  const Samples16 written = pipe.LastStage()->fSupports16;
  const PixelType type = isFloat || written == Samples16::kNone ? PixelType::kFloat
                         : written == Samples16::kSigned        ? PixelType::kInt16
                                                                : PixelType::kUint16;
  const zv_cache_image_spec spec{input.fArea, type, 3};
  static const uint32_t kKind = AssignCacheKindID();
  const dng_noise_function& noise = denoise.fFlattenCurveFloored->Noise();
  const dng_fingerprint key =
      CacheKey(kKind, *input.fSceneKey, input.fArea, noise.Scale(), noise.Offset(), denoise.fInputOffset,
               denoise.fOutputOffset, flat.fExact, flat.fOverRange, MatrixDigest(denoise.fToYCC));
  if (!zv_stage_result_cache::Get().IsAskedAgain(key, spec)) return std::nullopt;
  AppendStage_Cache(pipe, pipe.TakeStages("DenoiseInput"), spec, key);
  return key;
}

void AppendSection(const zv_render_pipe_context& context, const zv_denoise_input& input,
                   const zv_denoise_params& denoise) {
  zv_pipe& pipe = context.fPipe;
  const zv_flatten_raw_noise_curve& curve = *denoise.fFlattenCurveFloored;
  const zv_flat_noise_options flat{context.fNegative.IsStage3Float() && context.fNegative.IsSceneReferred(),
                                   input.fOverRange};
  AppendStage_ApplyFlatNoise(pipe, curve, FlatNoiseDirection::kFlatten, flat);
  AppendStage_Matrix3by3(pipe, denoise.fToYCC,
                         {MatrixOffsetMode::kToLumaChroma, denoise.fOutputOffset, input.fOverRange});
  const std::optional<dng_fingerprint> keptInput = KeepFilterInput(context, input, denoise, flat);
  pipe.Append<zv_stage_denoise>(context, denoise, keptInput);
  if (context.fParams.fView.fNoisePreview) return;
  AppendStage_Matrix3by3(pipe, denoise.fFromYCC,
                         {MatrixOffsetMode::kFromLumaChroma, denoise.fOutputOffset, input.fOverRange});
  AppendStage_ApplyFlatNoise(pipe, curve, FlatNoiseDirection::kRestore, flat);
}

zv_denoise_params DenoiseParams(const zv_render_pipe_context& context, const zv_denoise_input& input) {
  std::optional<zv_params> atFullStrength;
  if (context.fParams.fView.fNoisePreview) atFullStrength.emplace(context.fParams)[Setting::kLuminanceSmoothing] = 100;
  return {context.fHost,
          context.fNegative,
          atFullStrength ? *atFullStrength : context.fParams,
          context.fLevel,
          input.fNoiseScale,
          input.fBlackLevel,
          LogEncodeOffset(input.fBlackLevel)};
}

}  // namespace

void AppendDenoiseStages(const zv_render_pipe_context& context, const zv_denoise_input& input) {
  const zv_view_options& view = context.fParams.fView;
  if (view.fSkipNoiseReduction || context.fParams.fAdjust.fProcessVersion < zv_process_version::k2010) return;
  Require(view.fQualityLevel >= RenderQuality::kAutomatic && view.fQualityLevel <= RenderQuality::kFull);
  const zv_denoise_params denoise = DenoiseParams(context, input);
  if (!denoise.fReduceLuminance && !denoise.fReduceColor) return;
  AppendSection(context, input, denoise);

  zv_pipe& pipe = context.fPipe;
  if (input.fSourceKey && view.UsesCaches()) {
    const PixelType type = context.fNegative.IsStage3Float() ? PixelType::kFloat : PixelType::kUint16;
    const zv_cache_image_spec spec{input.fArea, type, 3};
    const dng_fingerprint key = DenoiseCacheDigest(context, input, denoise);
    // A drag of a noise slider asks for each result once, and such a result is filtered in the render's own tiles.
    // The first result for the level is kept all the same, for the sliders that follow the opening of a picture.
    static const uint32_t kPlaceKind = AssignCacheKindID();
    zv_stage_result_cache& cache = zv_stage_result_cache::Get();
    const bool isFirstForLevel = !cache.IsAskedAgain(
        CacheKey(kPlaceKind, input.fArea, context.fNegative.UniqueID(), context.fLevel.fLevel), spec);
    if (cache.IsAskedAgain(key, spec) || isFirstForLevel) {
      AppendStage_Cache(pipe, pipe.TakeStages("Denoise_ZV6"), spec, key);
      return;
    }
    // Beyond the bounds a kept result repeats its edges, and the later stages' margins must find the same there.
    AppendStage_RepeatEdges(pipe, input.fArea, 3);
  }
  // Tiles small enough for the processor's cache would consist mostly of margin.
  pipe.SetWideTileSide(RoundTo<uint32_t>(PipeOptions().fBufferMultiplier * context.fLevel.ResampleScale()));
}
