#pragma once

#include <cstdint>

class zv_pipe;

/// What a local Laplacian filter does to differences from a reference value.
struct zv_laplacian_filter_params {
  double fExponent = 1;   ///< Below 1 it boosts detail, which is what lies within the threshold.
  double fSlope = 1;      ///< Below 1 it compresses edges, which are the rest.
  double fThreshold = 1;  ///< Positive.
};

void AppendStage_Remap(zv_pipe& pipe, const zv_laplacian_filter_params& filter, float reference, uint32_t planes);
