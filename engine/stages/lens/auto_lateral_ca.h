#pragma once

// The measurement behind the automatic lateral CA warp, which the chain of warps reaches through
// InstallAutoLateralCAMeasure.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/rect.h"
#include "foundation/math/matrix.h"
#include "geometry/aberration/auto_ca_warp.h"

class dng_host;
class dng_image;
class zv_negative;
class zv_pipe;

/// The warp of the picture, from the manager's cache or measured afresh; null unless it has three or four colours and a
/// full-size image of at least 32 by 32 pixels.
std::unique_ptr<zv_warp_transform> MakeAutoLateralCAWarp(dng_host& host, const zv_negative& negative);

/// Null when the image is smaller than 32 pixels either way.
std::unique_ptr<zv_auto_lateral_ca_warp> BuildAutoLateralCAWarp(dng_host& host, const dng_image& image,
                                                                const dng_rect& crop, double aspect, double levelScale,
                                                                double linearRange, double blackLevel);

/// The two 3 x 3 medians and the logarithmic encoding of a 16-bit pipe, which also takes the black level away: what the
/// measurement works on.
void AppendStages_MedianAndEncode16(zv_pipe& pipe, uint32_t planes, double blackLevel);

/// The boundaries of tiles of about 200 pixels along one axis.
std::vector<int32_t> SplitAxisIntoTiles(int32_t start, int32_t end);
/// Tiles with fewer unclipped pixels than 95% lean on their neighbours' means.
std::vector<dng_vector> FillClippedTileMeans(int32_t rows, int32_t cols, uint32_t planes,
                                             const std::vector<double>& fractions,
                                             const std::vector<dng_vector>& means);
/// The weighted mean of each tile's 3 x 3 neighbourhood, without its smallest and largest shift.
std::vector<float> SmoothShiftGrid(const std::vector<float>& shifts, const std::vector<float>& weights, int32_t rows,
                                   int32_t cols);
