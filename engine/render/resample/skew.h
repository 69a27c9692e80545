#pragma once

#include <cstdint>
#include <memory>

#include "render/resample/fixed_position.h"

class dng_resample_function;
class zv_pipe_stage;

/// Where along an axis of the source each output pixel lies, in 32.32 fixed point: the origin, plus a step for every
/// pixel along that axis, plus the shear for every pixel along the other.
struct zv_skew_map {
  Axis fAxis = Axis::kHorizontal;
  int64_t fOrigin = 0;
  int64_t fStep = kFixedOne;
  int64_t fShear = 0;

  bool IsWholePixelShift() const { return fStep == kFixedOne && fShear == 0 && fOrigin % kFixedOne == 0; }
};

/// A stage that filters along one axis. Positions beyond `srcRect` take those of its edge. The step must be positive;
/// without a kernel, the cubic that suits it is used.
std::unique_ptr<zv_pipe_stage> MakeSkewStage(const zv_skew_map& map, const dng_rect& srcRect, uint32_t planes,
                                             const dng_resample_function* kernel);
