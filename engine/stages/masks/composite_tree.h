#pragma once

#include <memory>
#include <vector>

#include "stages/masks/holder_cache.h"
#include "stages/masks/value_mask.h"

class zv_negative;

/// Draws what `RenderValueMaskDirect` does, from planes that a cache keeps between tiles, values and renders: the
/// coverage of each mask, each correction after each of its masks, and the total after each correction. An edit so
/// computes only the planes from it onward. It does not change, so every thread may use it.
class zv_composite_cache_tree {
 public:
  /// The corrections must outlive it.
  zv_composite_cache_tree(std::shared_ptr<zv_holder_cache> cache, const zv_mask_compute_context& context,
                          zv_acting_corrections corrections, LocalValue slot);

  /// With the context that it was built for. False when the result is known to be 0 all over the area.
  bool Render(zv_pipe_worker& worker, const zv_mask_compute_context& context, const dng_rect& area,
              PlaneView<float> dst) const;

 private:
  class TileJob;

  struct MaskNode {
    zv_mask_ref fMask;
    zv_holder_ref fCoverage;
    zv_holder_cache::Donor fDonor;
    zv_holder_ref fResult;
  };

  struct CorrectionNode {
    const zv_local_correction* fCorrection;
    std::vector<MaskNode> fMasks;
    zv_holder_ref fResult;
  };

  /// Returns the digest of the last mask's result.
  dng_fingerprint BuildMaskChain(const zv_mask_compute_context& context, CorrectionNode& node);

  std::shared_ptr<zv_holder_cache> fCache;
  LocalValue fSlot;
  std::vector<CorrectionNode> fCorrections;
};

/// The negative's mask cache, made on first use; null while the engine's options switch it off.
std::shared_ptr<zv_holder_cache> GetMaskCache(const zv_negative& negative);
