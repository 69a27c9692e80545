/*
 * Computes the plane of one local value in square tiles, taking from the cache what is already
 * there. The constructor turns the corrections into chained nodes: each digest takes in the one
 * before it, so equal beginnings of two trees lead to the same holders. For each tile, a job folds
 * over the corrections, and a correction whose tile is missing folds over its own masks in the
 * same way. Tiles are shared between planes once stored, so each step returns an existing tile or
 * fills a new one, and never writes into its input.
 */
#include "stages/masks/composite_tree.h"

#include "foundation/core/scalar.h"
#include "foundation/host/config.h"
#include "kernels/buffer/arithmetic.h"
#include "kernels/mask/paint.h"
#include "negative/engine_negative.h"
#include "render/cache/key.h"
#include "render/pipe/worker.h"
#include "stages/masks/mask_rendering.h"
#include "stages/masks/range_factor.h"
#include "stages/masks/render_info.h"

namespace {

constexpr int32_t kSide = zv_mask_tile::kSide;

/// Keeps the digests of the three kinds of plane apart.
enum class NodeKind : int32_t { kCoverage, kMaskComposite, kCorrectionComposite };

struct MaskCacheEntry : zv_once_entry<std::shared_ptr<zv_holder_cache>> {};

}  // namespace

/// Computes the planes of a tree within one tile.
class zv_composite_cache_tree::TileJob {
 public:
  // The tile must be a whole one on the grid of kSide multiples, since its top-left corner alone
  // is the key of its cells.
  TileJob(const zv_composite_cache_tree& tree, zv_pipe_worker& worker, const zv_mask_compute_context& context,
          const dng_rect& tile)
      : fTree(tree), fWorker(worker), fContext(context), fTile(tile) {}

  zv_mask_tile_ref Total() { return Fold(fTree.fCorrections); }

 private:
  /// The last node's result, going on from the last that the cache still has. A loop, since chains can be long.
  template <class Node>
  zv_mask_tile_ref Fold(const std::vector<Node>& nodes) {
    zv_mask_tile_ref result;
    // Searches from the end, so a cached last node needs a single lookup. With three nodes of
    // which only the first is cached, `next` stops at 1 and the other two are computed.
    size_t next = nodes.size();
    while (next > 0 && !(result = fCache.Find(*nodes[next - 1].fResult, fTile.TL()))) --next;
    if (!result) result = ConstantTile(0);
    for (const Node& node : std::span(nodes).subspan(next)) {
      fWorker.SniffForAbort();
      result = fCache.Obtain(*node.fResult, fTile.TL(), [&] { return Combine(result, node); });
    }
    return result;
  }

  zv_mask_tile_ref Combine(const zv_mask_tile_ref& before, const MaskNode& node) {
    const auto target = static_cast<float>(node.fMask->fMaskValue);
    // A mask of value 0 can only erase, and here there is nothing to erase. Testing this first
    // saves computing the coverage.
    if (before->IsZero() && target == 0) return before;
    zv_mask_tile_ref coverage = fCache.Obtain(*node.fCoverage, fTile.TL(), [&] { return Coverage(node); });
    if (coverage->IsZero()) return before;
    // Going from 0 toward 1 by the coverage gives the coverage itself, so both planes share one
    // tile.
    if (before->IsZero() && target == 1) return coverage;
    if (before->IsConstant() && coverage->IsConstant()) {
      return ConstantTile(Lerp(before->Constant(), target, coverage->Constant()));
    }
    const zv_pipe_scratch_mark mark(fWorker);
    const auto result = CopyOf(*before);
    gPaintKernels.MaskBlendToward32(PixelsOf(*coverage), result->Pixels(), zv_mask_tile::kSize, {.fTarget = target});
    return result;
  }

  // Adds the correction's share to the total before it. The range mask comes in here and not in
  // the mask chain, so changing it leaves the planes of the masks valid.
  zv_mask_tile_ref Combine(const zv_mask_tile_ref& before, const CorrectionNode& node) {
    const zv_mask_tile_ref mask = Fold(node.fMasks);
    if (mask->IsZero()) return before;
    const zv_range_mask& range = node.fCorrection->fRangeMask;
    const dng_image* map = fContext.MapFor(range);
    const float value = node.fCorrection->EffectiveValue(fTree.fSlot);
    // A range map varies from pixel to pixel, so two constants make a constant only without one.
    if (!map && before->IsConstant() && mask->IsConstant()) {
      return ConstantTile(CombineLocalValue(fTree.fSlot, before->Constant(), value, mask->Constant()));
    }

    const zv_pipe_scratch_mark mark(fWorker);
    PlaneView<const float> share = PixelsOf(*mask);
    if (map) {
      // The narrowed share goes to scratch because the mask's pixels may belong to a stored tile
      // that others read.
      const PlaneView<float> narrowed = ScratchPlane();
      ApplyRangeMask(fWorker, range, *map, fTile, share, narrowed);
      share = narrowed;
    }
    if (IsUnionLocalValue(fTree.fSlot)) {
      const auto result = CopyOf(*before);
      CombineLocalPlane(fTree.fSlot, result->Pixels(), value, share, zv_mask_tile::kSize);
      return result;
    }
    const auto result = std::make_shared<zv_mask_tile>(fCache);
    const PlaneView<const float> total = PixelsOf(*before);
    // The total grows by value times share: 0.25 before, a value of 0.5 and a share of 0.5 give
    // 0.5. A value of 1 needs no multiplication.
    if (value == 1) {
      gArithmeticKernels.AddPlanes32(total, share, result->Pixels(), zv_mask_tile::kSize, false);
    } else {
      gArithmeticKernels.WeightedSumPlanes32(1, total, value, share, result->Pixels(), zv_mask_tile::kSize, false);
    }
    return result;
  }

  zv_mask_tile_ref Coverage(const MaskNode& node) {
    const auto& [donor, donorDabs] = node.fDonor;
    // The donor was chosen when the tree was built and may lack this tile, or have lost it since;
    // the stroke is then drawn from its first dab. If the donor has 40 of 45 dabs, only the last
    // five are painted, onto a copy.
    if (zv_mask_tile_ref shorter = donor ? fCache.Find(*donor, fTile.TL()) : nullptr) {
      const auto& stroke = *node.fMask.As<zv_mask_paint>();
      if ((DabRangeBounds(fContext.fRenderInfo, stroke, donorDabs) & fTile).IsEmpty()) return shorter;
      const auto longer = CopyOf(*shorter);
      RenderPaintDabRange(fWorker, fContext, stroke, donorDabs, fTile, longer->Pixels());
      return longer;
    }
    if (const auto constant = ConstantMaskValue(fContext.fRenderInfo, *node.fMask, fTile))
      return ConstantTile(*constant);
    const auto coverage = std::make_shared<zv_mask_tile>(fCache);
    // When nothing was drawn, the pixels are dropped for a constant 0, which lets the shortcuts in
    // `Combine` apply.
    return RenderMask(fWorker, fContext, *node.fMask, fTile, coverage->Pixels()) ? coverage : ConstantTile(0);
  }

  zv_mask_tile_ref ConstantTile(float value) { return std::make_shared<const zv_mask_tile>(fCache, value); }

  std::shared_ptr<zv_mask_tile> CopyOf(const zv_mask_tile& tile) {
    const auto copy = std::make_shared<zv_mask_tile>(fCache);
    tile.CopyTo(copy->Pixels());
    return copy;
  }

  // The view of a constant tile lies in scratch, so it must not be used beyond the caller's
  // scratch mark.
  PlaneView<const float> PixelsOf(const zv_mask_tile& tile) {
    if (!tile.IsConstant()) return tile.Pixels();
    const PlaneView<float> pixels = ScratchPlane();
    tile.CopyTo(pixels);
    return pixels;
  }

  PlaneView<float> ScratchPlane() { return fWorker.Scratch32(fTile, 1).Samples(fTile)[0]; }

  const zv_composite_cache_tree& fTree;
  zv_holder_cache& fCache = *fTree.fCache;
  zv_pipe_worker& fWorker;
  const zv_mask_compute_context& fContext;
  const dng_rect fTile;
};

zv_composite_cache_tree::zv_composite_cache_tree(std::shared_ptr<zv_holder_cache> cache,
                                                 const zv_mask_compute_context& context,
                                                 zv_acting_corrections corrections, LocalValue slot)
    : fCache(std::move(cache)), fSlot(slot) {
  dng_fingerprint total;
  for (const zv_local_correction* correction : corrections) {
    CorrectionNode& node = fCorrections.emplace_back(CorrectionNode{correction, {}, nullptr});
    // The slot is not in the digest, only its value and its way of combining, so slots that agree
    // in both share planes. Anything else that comes to affect `Combine` must be added here.
    total = CacheKey(NodeKind::kCorrectionComposite, total, BuildMaskChain(context, node),
                     correction->EffectiveValue(slot), IsUnionLocalValue(slot));
    if (const zv_range_mask& range = correction->fRangeMask; context.MapFor(range)) {
      total = CacheKey(total, range.Digest(), range.fVersion, context.fMapsDigest);
    }
    node.fResult = fCache->FindOrAdd(total);
  }
  // Comes after the loop, when the nodes hold their holders; before that, new ones without tiles
  // would count as orphans.
  fCache->PurgeOrphans();
}

dng_fingerprint zv_composite_cache_tree::BuildMaskChain(const zv_mask_compute_context& context, CorrectionNode& node) {
  const zv_local_correction_render_info& info = context.fRenderInfo;
  dng_fingerprint chain;
  for (const zv_mask_ref& mask : node.fCorrection->fMasks) {
    if (!mask) continue;
    // Edge-finding strokes also depend on the picture's colours, the others only on where the dabs
    // fall.
    const dng_fingerprint& grid = mask->UsesAutoMask() ? info.RenderDigest() : info.GeometryDigest();
    const dng_fingerprint coverage = CacheKey(NodeKind::kCoverage, mask->Kind(), mask.Fingerprint(), grid);
    // The mask's value enters here and not in the coverage, so changing it keeps the coverage
    // tiles.
    chain = CacheKey(NodeKind::kMaskComposite, chain, coverage, mask->fMaskValue);
    const zv_holder_ref holder = fCache->FindOrAdd(coverage, mask, grid);
    node.fMasks.push_back({mask, holder, fCache->FindDonor(*holder), fCache->FindOrAdd(chain)});
  }
  return chain;
}

bool zv_composite_cache_tree::Render(zv_pipe_worker& worker, const zv_mask_compute_context& context,
                                     const dng_rect& area, PlaneView<float> dst) const {
  bool drawn = false;
  // Tiles lie on a fixed grid, whatever the area, so that different areas find the same ones. For
  // an area from row 200 the first tile starts at 128, and its row 72 goes to row 0 of `dst`.
  for (int32_t top = RoundDownToMultiple(area.t, kSide); top < area.b; top += kSide) {
    for (int32_t left = RoundDownToMultiple(area.l, kSide); left < area.r; left += kSide) {
      const dng_rect tile(top, left, top + kSide, left + kSide), part = tile & area;
      const zv_mask_tile_ref total = TileJob(*this, worker, context, tile).Total();
      total->CopyTo(dst.At(part.t - area.t, part.l - area.l), part.TL() - tile.TL(), SizeOf(part));
      drawn |= !total->IsZero();
    }
  }
  return drawn;
}

std::shared_ptr<zv_holder_cache> GetMaskCache(const zv_negative& negative) {
  if (!EngineConfigOrDefaults().fUseMaskCache) return nullptr;
  return negative.RenderCaches().Once<MaskCacheEntry>([] { return std::make_shared<zv_holder_cache>(); });
}
