#pragma once

// Filters against single stray samples. Each takes its parameters plane by plane.

#include <cstdint>
#include <span>

#include "foundation/image/plane_view.h"

class zv_pipe;

/// Holds each sample between those that lie `rank` places from either end of its sorted 3 x 3 block: 0 passes the
/// plane, 4 gives the median, and fractions interpolate.
void AppendStage_Rank(zv_pipe& pipe, std::span<const double> ranks);

/// The median along the rows and then that along the columns, in 16 bits. No sample moves by more than its plane's
/// amount, a fraction of white.
void AppendStage_Median(zv_pipe& pipe, std::span<const int32_t> radii, std::span<const double> amounts);

/// The rank filter of one plane, for stages to call. The rank is in 256ths, from 1 to 1024.
void RankClipRows(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t rank);
void RankClipRows(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, uint32_t rank);
