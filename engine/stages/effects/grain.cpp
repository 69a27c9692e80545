#include "stages/effects/grain.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "foundation/color/gamma.h"
#include "foundation/host/engine_host.h"
#include "kernels/tone/grain.h"
#include "negative/engine_negative.h"
#include "render/cache/key.h"
#include "render/cache/result_cache.h"
#include "render/context/level_geometry.h"
#include "render/context/mask_transform.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/stages/table.h"
#include "settings/effects/grain_params.h"
#include "settings/params.h"
#include "stages/detail/area_filters.h"
#include "stages/detail/tile_plane.h"
#include "stages/effects/grain_texture.h"

namespace {

/// The grain of one tile, kept for the renders that follow: the grain's amount does not change it.
class zv_kept_grain : dng_uncopyable {
 public:
  explicit zv_kept_grain(zv_pipe_buffer_16& grain) {
    const dng_rect& area = grain.Area();
    const uint32_t rowStep = RoundUpToMultiple(area.W(), kRowMultiple);
    fStorage = EngineAllocator().Allocate(std::max<size_t>(size_t{rowStep} * area.H() * sizeof(int16_t), 1));
    fPlane = {area, {reinterpret_cast<int16_t*>(fStorage->Buffer()), ptrdiff_t{rowStep}}};
    fPlane.CopyFrom(zv_tile_plane<int16_t>(grain, 0), area);
  }

  uint64_t Bytes() const { return fStorage->LogicalSize(); }
  const zv_tile_plane<int16_t>& Plane() const { return fPlane; }

 private:
  /// So that each row starts as the kernels' vector loops like.
  static constexpr uint32_t kRowMultiple = 16;

  std::unique_ptr<dng_memory_block> fStorage;
  zv_tile_plane<int16_t> fPlane;
};

class zv_stage_overlay_grain final : public zv_pipe_stage {
 public:
  /// With `textureKey`, which must identify the texture and where the level places it, the tiles keep their grain.
  zv_stage_overlay_grain(std::shared_ptr<const dng_image> texture, const zv_level_geometry& level,
                         const zv_grain_params& grain, const std::optional<dng_fingerprint>& textureKey)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kSigned}),
        fTextureKey(textureKey),
        fTexture(std::move(texture), 1, level),
        fAmount(static_cast<float>(2 * grain.fAmount)),
        fSoftening(grain.fStrength) {
    fMargin = {fSoftening.Radius(), fSoftening.Radius()};
  }

  void Prepare(const zv_stage_setup& setup) override { fTexture.Prepare(setup); }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const std::shared_ptr<const zv_kept_grain> kept = FindGrain(worker, area);
    zv_pipe_buffer_16 grain;
    if (!kept) {
      grain = worker.Scratch16(area, 1, /*isSigned=*/true);
      fTexture.Process(worker, grain);
    }
    const PlaneView<int16_t> texture = kept ? kept->Plane()(area) : grain.Signed(area)[0];

    const StackView<int16_t> image = buffer.Signed(area);
    for (uint32_t plane = 0; plane < fPlanes && fSoftening.Radius() > 0; ++plane) {
      SeparableBlur16(worker, image[plane], image[plane], SizeOf(area), fSoftening.fTaps16);
    }
    const auto [slopeIn, offsetIn, slopeOut, offsetOut] = zv_grain_params::kFade;
    gGrainKernels.OverlayGrain16(image, texture, SizeOf(area), fAmount, {slopeIn, offsetIn, slopeOut, offsetOut});
  }

 private:
  /// The tile's grain as a render before kept it, or made and kept now; null where nothing is kept.
  std::shared_ptr<const zv_kept_grain> FindGrain(zv_pipe_worker& worker, const dng_rect& area) const {
    if (!fTextureKey) return nullptr;
    static const uint32_t kKind = AssignCacheKindID();
    const dng_fingerprint key = CacheKey(kKind, *fTextureKey, area);
    zv_stage_result_cache& cache = zv_stage_result_cache::Get();
    if (auto kept = std::static_pointer_cast<const zv_kept_grain>(cache.FindValue(key))) return kept;
    const zv_pipe_scratch_mark mark(worker);
    zv_pipe_buffer_16 grain = worker.Scratch16(area, 1, /*isSigned=*/true);
    fTexture.Process(worker, grain);
    auto made = std::make_shared<const zv_kept_grain>(grain);
    cache.KeepValue(key, made, made->Bytes());
    return made;
  }

  std::optional<dng_fingerprint> fTextureKey;
  zv_mask_transform fTexture;
  float fAmount;
  zv_gaussian_kernel fSoftening;
};

}  // namespace

void AppendGrainStages(const zv_render_pipe_context& context) {
  const zv_adjust_params& adjust = context.fParams.fAdjust;
  if (!adjust.HasGrain()) return;
  const zv_level_geometry& level = context.fLevel;
  const zv_grain_params grain(adjust, context.fNegative.OriginalFinalSize(), GrainKind::kOverlay,
                              {level.fCropArea, level.fSourceTransform, level.PixelScale()});

  // Grain is equally visible in all tones only where they are evenly spaced.
  const dng_1d_function& encoding = dng_function_GammaEncode_sRGB::Get();
  AppendStage_1dFunction(context.fPipe, encoding, 3);
  // A render that keeps in-between images is likely followed by a move of the grain's amount.
  std::optional<dng_fingerprint> textureKey;
  if (context.fParams.fView.UsesCaches()) {
    static const uint32_t kKind = AssignCacheKindID();
    textureKey = CacheKey(kKind, GrainTextureKey(context.fNegative, adjust), level.fLevel, level.fFullSize,
                          level.fCropArea, MatrixDigest(level.fSourceTransform));
  }
  context.fPipe.Append<zv_stage_overlay_grain>(GetGrainImage(context.fHost, context.fNegative, adjust, level.fLevel),
                                               level, grain, textureKey);
  AppendStage_InverseFunction(context.fPipe, encoding, 3);
}
