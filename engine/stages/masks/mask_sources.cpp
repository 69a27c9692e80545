/*
 * Gathers once per pipe what the masks of a set of corrections are drawn from: the colour-mask
 * cache and image, up to two range-mask maps and, where caching pays, a composite tree per value
 * slot. MaskSourcesOf builds the set on the first request and leaves it in the context, where
 * later stages find it. RenderValueMask then draws a slot through its tree if it has one and
 * directly otherwise. Both ways work on the acting corrections without the excluded one, and on
 * the same fContext.
 */
#include "stages/masks/mask_sources.h"

#include "render/cache/key.h"
#include "render/context/render_context.h"
#include "settings/params.h"
#include "stages/masks/color_mask_cache.h"
#include "stages/masks/mask_rendering.h"
#include "stages/masks/range_map.h"

namespace {

zv_level_image MapIfUsed(const zv_render_pipe_context& context, const zv_local_corrections& corrections,
                         RangeMaskVersion version) {
  if (!corrections.UsesRangeMaskVersion(version)) return {};
  return GetWarpedRangeMaskMap(context.fHost, context.fNegative, context.fParams, context.fLevel, version);
}

/// A lone gradient is drawn faster than it is looked up.
bool IsWorthCaching(const zv_local_corrections& corrections) {
  const auto count = [&](CorrectionKind kind) { return corrections.List(kind).fCorrections.size(); };
  // One brush correction is enough, and so are a linear and a circular gradient together (1 + 1 >
  // 1). A single gradient of either kind gives 1 and is not cached.
  return count(CorrectionKind::kPaint) > 0 ||
         count(CorrectionKind::kGradient) + count(CorrectionKind::kCircularGradient) > 1;
}

}  // namespace

// The order in which the members are declared matters. fCorrections takes over the argument first,
// because the later initialisers ask it what is needed, and fContext comes after the holders whose
// raw pointers and keys it gathers.
zv_mask_sources::zv_mask_sources(const zv_render_pipe_context& context, zv_local_corrections corrections,
                                 const zv_correction_selection& excluded)
    : fCorrections(std::move(corrections)),
      fExcluded(excluded),
      fRenderInfo(context.fNegative, &context.fParams, context.fLevel),
      fColorMaskCache(fCorrections.UsesAutoMask() ? GetColorMaskCache(context.fHost, context.fNegative, context.fParams)
                                                  : nullptr),
      fColorMaskImage(fColorMaskCache
                          ? GetColorMaskCacheImage(context.fHost, context.fNegative, context.fParams, context.fLevel)
                          : nullptr),
      fImageStatisticsMap(MapIfUsed(context, fCorrections, RangeMaskVersion::kImageStatistics)),
      fStoredStatisticsMap(MapIfUsed(context, fCorrections, RangeMaskVersion::kStoredStatistics)),
      fContext{fRenderInfo,
               fColorMaskCache.get(),
               fColorMaskImage.get(),
               fImageStatisticsMap.fImage.get(),
               fStoredStatisticsMap.fImage.get(),
               CacheKey(fImageStatisticsMap.fKey, fStoredStatisticsMap.fKey)} {
  // Leaving early keeps fTrees empty, which sends every slot to direct drawing.
  if (!context.fParams.fView.UsesCaches() || !IsWorthCaching(fCorrections)) return;
  if (const auto cache = GetMaskCache(context.fNegative)) BuildTrees(cache);
}

void zv_mask_sources::BuildTrees(const std::shared_ptr<zv_holder_cache>& cache) {
  // A slot outside this run, or one on which no correction acts, gets no tree and is left to
  // RenderValueMaskDirect.
  for (const LocalValue slot : zv_enum_run<LocalValue>{LocalValue::kExposure, LocalValue::kToningY}) {
    const auto acting = fCorrections.ActingCorrections(slot, fExcluded);
    if (!acting.empty()) fTrees.try_emplace(slot, cache, fContext, acting, slot);
  }
}

std::optional<float> zv_mask_sources::ConstantValueOver(LocalValue slot, const dng_rect& area) const {
  return fCorrections.ConstantValueOver(
      slot, fExcluded, [&](const zv_mask_list& masks) { return ConstantMaskListValue(fRenderInfo, masks, area); });
}

bool zv_mask_sources::RenderValueMask(zv_pipe_worker& worker, LocalValue slot, const dng_rect& area,
                                      PlaneView<float> dst) const {
  if (const auto tree = fTrees.find(slot); tree != fTrees.end())
    return tree->second.Render(worker, fContext, area, dst);
  return RenderValueMaskDirect(worker, fContext, fCorrections.ActingCorrections(slot, fExcluded), slot, area, dst);
}

const std::shared_ptr<const zv_mask_sources>& MaskSourcesOf(const zv_render_pipe_context& context) {
  const zv_local_corrections& corrections = context.fParams.LocalCorrections();
  // Without an effect the pointer stays null and the test is repeated on the next call.
  if (!context.fMaskSources && corrections.HasEffect()) {
    context.fMaskSources =
        std::make_shared<zv_mask_sources>(context, corrections, context.fParams.fView.fOverlay.fSelection);
  }
  return context.fMaskSources;
}
