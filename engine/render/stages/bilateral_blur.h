#pragma once

#include <cstdint>

class zv_pipe;

/// Blurs a bilateral grid, whose planes are the value sums of its bins followed by as many weight sums, across the
/// picture (in cells) and across the bins.
void AppendStage_BilateralBlur(zv_pipe& pipe, uint32_t planes, double spatialSigma, double rangeSigma);
