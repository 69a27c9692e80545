#pragma once

// Scaling, shifting and slight rotation, as a vertical pass followed by a horizontal one. A matrix maps the source's
// (v, h, 1) to the destination's, pixel corners lying at whole coordinates. It must not mirror.

#include <cstdint>
#include <memory>

#include "foundation/core/rect.h"
#include "foundation/math/matrix.h"
#include "render/pipe/stage.h"

class dng_resample_function;

/// Beyond `srcRect` its edge repeats. An axis that only moves by whole pixels is not filtered. Without a kernel, each
/// pass takes the cubic that suits its scale; a kernel need not outlive the call.
void AppendStage_Affine(zv_pipe& pipe, const dng_matrix& matrix, const dng_rect& srcRect, uint32_t planes,
                        const dng_resample_function* kernel = nullptr);

/// Whether that would filter at all.
bool NeedsAffineResampling(const dng_matrix& matrix);

/// For a stage that resamples an image of its own tile by tile: ask `fHorizontal`, then `fVertical`, for their source
/// areas, and process in the opposite order. 16-bit buffers must be signed.
struct zv_skew_stages {
  std::unique_ptr<zv_pipe_stage> fVertical;
  std::unique_ptr<zv_pipe_stage> fHorizontal;
};

/// Scales `srcRect` to the size of `midRect` and shifts it by the difference of their corners, then applies the matrix.
zv_skew_stages MakeSkewStages(const dng_rect& srcRect, const dng_rect& midRect, uint32_t planes,
                              const dng_matrix& matrix, const dng_resample_function* kernel = nullptr);

/// The passes that `AppendStage_Affine` would append, for a stage that resamples on its own; a pass is null where its
/// axis stays as it is. The matrix must not shift an axis by whole pixels alone.
zv_skew_stages MakeAffineStages(const dng_matrix& matrix, const dng_rect& srcRect, uint32_t planes,
                                const dng_resample_function* kernel = nullptr);

dng_matrix_3by3 RectToRectMatrix(const dng_rect_real64& from, const dng_rect_real64& to);
