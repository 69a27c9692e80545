#pragma once

#include <functional>

#include "foundation/image/plane_view.h"
#include "stages/tone/exposure_params.h"

// What the automatic adjustments measure a picture with.

/// The smallest level of about 900 pixels or more.
uint32_t AnalysisLevel(const zv_negative& negative);

/// Is shown each tile's 16-bit levels, by several threads at once.
using zv_tile_observer = std::function<void(StackView<const uint16_t> tile, AreaSize size)>;

void AppendStage_Observer(zv_pipe& pipe, uint32_t planes, zv_tile_observer observer);

/// Begins a pipe with the analysis level in linear ProPhoto RGB, under the white and the profile of the adjustments and
/// with no other. Returns the books of its exposure, which starts at the given stops.
zv_exposure_params AppendAnalysisStages(zv_host& host, zv_pipe& pipe, const zv_negative& negative,
                                        const zv_adjust_params& adjust, double stops);
