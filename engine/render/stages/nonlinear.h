#pragma once

// The engine's square-root encoding, in which filters weigh shadows and highlights more as the eye does.

#include <cstdint>

#include "render/stages/table.h"

struct zv_nonlinear_options {
  /// Over-range samples are encoded by the formula itself, mirrored below 0, and the black levels are not used.
  TableRange fRange = TableRange::kUnit;
  double fLinearBlack = 0.0;
  double fNonlinearBlack = 0.0;
};

void AppendStage_LinearToNonlinear(zv_pipe& pipe, uint32_t planes, const zv_nonlinear_options& options = {});
void AppendStage_NonlinearToLinear(zv_pipe& pipe, uint32_t planes, const zv_nonlinear_options& options = {});
