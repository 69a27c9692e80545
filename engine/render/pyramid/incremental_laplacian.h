#pragma once

#include <functional>
#include <memory>
#include <span>

class dng_host;
class zv_gaussian_pyramid;
class zv_laplacian_pyramid;
class zv_pipe_stage;

/// Where the values of a picture lie, in stops.
struct zv_laplacian_range {
  float fLowest = 0;  ///< The 0.01th percentile.
  float fMedian = 0;
  float fHighest = 0;  ///< The 99.99th.
};

/// Makes the float stage, pointwise, that remaps plane i of a picture around `references[i]`.
using zv_remap_maker = std::function<std::unique_ptr<zv_pipe_stage>(std::span<const float> references)>;

/// The pyramid of the local Laplacian filter, for a one-plane float picture. That filter takes each coefficient from
/// the picture remapped around the coefficient's own Gaussian value; this remaps around values at most a stop apart,
/// and interpolates between the two nearest.
void BuildIncrementalLaplacian(dng_host& host, const zv_gaussian_pyramid& gaussian, zv_laplacian_pyramid& laplacian,
                               const zv_laplacian_range& range, const zv_remap_maker& makeRemap);
