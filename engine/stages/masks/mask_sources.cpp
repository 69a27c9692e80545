#include "stages/masks/mask_sources.h"

#include "foundation/host/engine_host.h"
#include "render/context/render_context.h"
#include "render/context/source_images.h"
#include "settings/params.h"
#include "stages/masks/color_mask_cache.h"
#include "stages/masks/mask_rendering.h"
#include "stages/masks/value_mask.h"

zv_mask_sources::zv_mask_sources(const zv_render_pipe_context& context)
    : fCorrections(context.fParams.LocalCorrections()),
      fExcluded(context.fParams.fView.fOverlay.fSelection),
      fRenderInfo(context.fNegative, &context.fParams, context.fLevel) {
  if (fCorrections.UsesAutoMask()) {
    fColorMaskCache = GetColorMaskCache(context.fHost, context.fNegative, context.fParams);
    fColorMaskImage = GetColorMaskCacheImage(context.fHost, context.fNegative, context.fParams, context.fLevel);
  }
}

zv_mask_compute_context zv_mask_sources::ComputeContext() const {
  return {fRenderInfo, fColorMaskCache.get(), fColorMaskImage.get()};
}

std::optional<float> zv_mask_sources::ConstantValueOver(LocalValue slot, const dng_rect& area) const {
  return fCorrections.ConstantValueOver(
      slot, fExcluded, [&](const zv_mask_list& masks) { return ConstantMaskListValue(fRenderInfo, masks, area); });
}

bool zv_mask_sources::RenderValueMask(zv_pipe_worker& worker, LocalValue slot, const dng_rect& area,
                                      PlaneView<float> dst) const {
  return RenderValueMaskDirect(worker, ComputeContext(), fCorrections.ActingCorrections(slot, fExcluded), slot, area,
                               dst);
}

const std::shared_ptr<const zv_mask_sources>& zv_render_pipe_context::MaskSources() const {
  if (!fMaskSources && fParams.LocalCorrections().HasEffect()) fMaskSources = std::make_shared<zv_mask_sources>(*this);
  return fMaskSources;
}
