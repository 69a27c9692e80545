#pragma once

#include <cstdint>
#include <memory>
#include <span>

class zv_pipe;
class zv_pipe_stage;

/// What a local Laplacian filter does to differences from a reference value.
struct zv_laplacian_filter_params {
  double fExponent = 1;   ///< Below 1 it boosts detail, which is what lies within the threshold.
  double fSlope = 1;      ///< Below 1 it compresses edges, which are the rest.
  double fThreshold = 1;  ///< Positive.
};

void AppendStage_Remap(zv_pipe& pipe, const zv_laplacian_filter_params& filter, float reference, uint32_t planes);

/// The float stage that remaps each plane around a reference of its own: plane i around `references[i]`.
std::unique_ptr<zv_pipe_stage> MakeRemapStage(const zv_laplacian_filter_params& filter,
                                              std::span<const float> references);
