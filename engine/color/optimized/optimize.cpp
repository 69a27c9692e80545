/*
 * Replaces a transform, or the parts of a chain that allow it, by optimised forms. A chain that
 * folds whole becomes one form; otherwise `Optimize` descends into its two halves and joins the
 * results.
 */
#include "color/optimized/optimize.h"

#include "color/optimized/optimized_forms.h"
#include "color/transforms/engine_transform.h"

namespace {

// The first half must also allow folding, even if the chain as a whole has a form.
bool FoldsWhole(HuxConcatTransform& concat) { return concat.First()->CanFold() && HasOptimizedForm(concat); }

bool IsRGBToRGB(const HuxTransform& transform) {
  return transform.SrcSpace() == HuxSpace::kRGB && transform.DstSpace() == HuxSpace::kRGB;
}

}  // namespace

bool CanOptimize(HuxTransform& transform) {
  if (auto* concat = dynamic_cast<HuxConcatTransform*>(&transform)) {
    return FoldsWhole(*concat) || CanOptimize(*concat->First()) || CanOptimize(*concat->Second());
  }
  return dynamic_cast<HuxEngineTransform*>(&transform) && HasOptimizedForm(transform);
}

HuxTransformRef Optimize(const HuxTransformRef& transform, bool precise) {
  if (!CanOptimize(*transform)) return transform;
  auto* concat = dynamic_cast<HuxConcatTransform*>(transform.get());
  if (!concat || (FoldsWhole(*concat) && !concat->IsExtendedRange())) return MakeOptimized(transform, precise);

  const HuxTransformRef &first = concat->First(), &second = concat->Second();
  if (first->IsExtendedRange() && !second->IsExtendedRange() && IsRGBToRGB(*first) && IsRGBToRGB(*second)) {
    return HuxMakeOverRangeConcat(first, second, precise);
  }
  // A half without an optimised form comes back as it is, so joining the two stays valid.
  return ConcatTransforms(Optimize(first, precise), Optimize(second, precise));
}
