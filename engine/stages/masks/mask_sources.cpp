#include "stages/masks/mask_sources.h"

#include "foundation/host/engine_host.h"
#include "render/context/render_context.h"
#include "render/context/source_images.h"
#include "settings/params.h"
#include "stages/masks/color_mask_cache.h"

zv_mask_sources::zv_mask_sources(const zv_render_pipe_context& context)
    : fAllocator(context.fHost.Allocator()),
      fCorrections(context.fParams.LocalCorrections()),
      fExcluded(context.fParams.fView.fOverlay.fSelection),
      fRenderInfo(context.fNegative, &context.fParams, context.fLevel) {
  if (fCorrections.UsesAutoMask()) {
    fColorMaskCache = GetColorMaskCache(context.fHost, context.fNegative, context.fParams);
    fColorMaskImage = GetColorMaskCacheImage(context.fHost, context.fNegative, context.fParams, context.fLevel);
  }
}

const std::shared_ptr<const zv_mask_sources>& zv_render_pipe_context::MaskSources() const {
  if (!fMaskSources && fParams.LocalCorrections().HasEffect()) fMaskSources = std::make_shared<zv_mask_sources>(*this);
  return fMaskSources;
}
