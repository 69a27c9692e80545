#pragma once

#include <memory>

#include "foundation/core/point.h"

class dng_image;
class zv_pipe;

/// Takes linear RGB, and gives in its place the tone mask of a smaller level, enlarged so that its edges follow those
/// of the picture. The mask's first pixel covers `scale` by `scale` pixels from `origin`; `floor` is added to
/// luminances before their logarithm is taken.
void AppendStage_UpsampleToneMap(zv_pipe& pipe, std::shared_ptr<const dng_image> mask, int32_t scale, dng_point origin,
                                 double floor);
