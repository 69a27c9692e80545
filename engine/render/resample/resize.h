#pragma once

#include <cstdint>

#include "foundation/core/rect.h"

class dng_1d_function;
class dng_host;
class dng_image;
class zv_pipe;
struct zv_skew_stages;

/// Whether a large reduction may begin with a box mean, which is much faster and slightly softer.
enum class BoxReduction { kNever, kAllowed };

/// Both pictures start at (0, 0). Appends nothing for equal sizes.
void AppendResampleStages(zv_pipe& pipe, dng_point srcSize, dng_point dstSize, uint32_t planes,
                          BoxReduction box = BoxReduction::kNever);

/// Maps one rectangle onto another with the Gaussian kernel, as the pyramids do between their levels.
void AppendRectResampleStages(zv_pipe& pipe, const dng_rect& srcRect, const dng_rect& dstRect, uint32_t planes);

/// The same two passes, for a stage that resamples on its own. Both rectangles have the same top-left corner, and a
/// pass is null where its axis keeps its size.
zv_skew_stages MakeRectResampleStages(const dng_rect& srcRect, const dng_rect& dstRect, uint32_t planes);

/// From the whole of one image to the whole of the other. With an `encoding`, both images hold samples that have been
/// through it, and the filter works on what its inverse gives.
void ResampleImage(dng_host& host, const dng_image& src, dng_image& dst, BoxReduction box = BoxReduction::kNever,
                   const dng_1d_function* encoding = nullptr);
