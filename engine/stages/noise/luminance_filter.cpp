/*
 * Smooths a plane of luminance while keeping its edges, for 16-bit or float samples. Edges are
 * coded by strength, each pixel gets a direction, and the samples are smoothed along it into the
 * destination. Flat parts then take either a window's mean or a coarser plane, and a last blend
 * with the source sets the strength of the whole. The source is read again in that blend, so the
 * destination must not share its pixels.
 */
#include "stages/noise/luminance_filter.h"

#include <utility>

#include "kernels/detail/blend.h"
#include "kernels/detail/edges.h"

namespace {

using Labels = zv_tile_plane<int16_t>;

constexpr float kMaxLevel = UINT16_MAX;

// The settings are in 16-bit levels, while float samples have white at 1: 6553.5 levels become
// 0.1.
template <typename T>
T Threshold(float levels) {
  return ForSamples<T>(RoundTo<int16_t>(levels), levels / kMaxLevel);
}

/// Drops the edges that stand alone, as noise makes them, and lets the others fade out over three pixels.
/// `edges` must cover `area` and 11 pixels around it.
void RefineEdges(Labels& edges, Labels& spare, const dng_rect& area) {
  // The padding shrinks from 7 through 4 to 3, 2 and 1, so that each pass finds codes from the one
  // before it around its own area.
  const dng_rect measured = area.Padded(7), cleared = area.Padded(4);
  gEdgeKernels.RingClearance16(edges(measured), spare(measured), SizeOf(measured));
  gEdgeKernels.ClearNearEdgeCodes16(spare(cleared), edges(cleared), SizeOf(cleared));
  for (int16_t key = 4; key >= 2; --key) {
    const dng_rect grown = area.Padded(key - 1);
    gEdgeKernels.GrowEdgeCodes16(edges(grown), spare(grown), SizeOf(grown), key);
    // The grown codes are in `spare`. The swap makes them the input of the next pass and, after
    // the last, the caller's `edges`.
    std::swap(edges, spare);
  }
}

/// From 0 where flat to 4 on a strong edge. Unless fast, they cover a pixel more than `area`.
template <typename T>
Labels FindEdges(zv_pipe_worker& worker, const zv_tile_plane<T>& src, const dng_rect& area,
                 const zv_luminance_filter_params& params) {
  constexpr int32_t kRingRadius = 3;
  // Classifying takes 3 pixels of the margin and cleaning one more. RefineEdges asks for 11 pixels
  // of cleaned codes, so unless the filter is fast, Margin() must be at least 11 + 1 + 3 = 15.
  const dng_rect classified = area.Padded(params.Margin() - kRingRadius), cleaned = classified.Padded(-1);
  Labels edges(worker, classified), spare(worker, classified);
  const auto classify = ForSamples<T>(gEdgeKernels.EdgeCodes16, gEdgeKernels.EdgeCodes32);
  classify(src(classified), spare(classified), SizeOf(classified), Threshold<T>(params.fStrongEdge),
           Threshold<T>(params.fWeakEdge));
  gEdgeKernels.CleanEdgeMask16(spare(cleaned), edges(cleaned), SizeOf(cleaned));
  if (!params.fFast) RefineEdges(edges, spare, area);
  return edges;
}

template <typename T>
Labels FindDirections(zv_pipe_worker& worker, const zv_tile_plane<T>& src, const Labels& edges, const dng_rect& area,
                      bool fast) {
  // The extra pixel gives the mode filter neighbours at the border of `area`. The fast way skips
  // that filter and needs none.
  const Labels found(worker, area.Padded(fast ? 0 : 1));
  const dng_rect& searched = found.Area();
  const auto estimate = ForSamples<T>(gEdgeKernels.EstimateDirection16, gEdgeKernels.EstimateDirection32);
  estimate(src(searched), edges(searched), found(searched), SizeOf(searched));
  if (fast) return found;

  const Labels agreed(worker, area);
  gEdgeKernels.ModeFilterDirections16(found(area), agreed(area), SizeOf(area));
  return agreed;
}

void BlendByLocalMask(zv_pipe_worker& worker, PlaneView<int16_t> src, PlaneView<int16_t> filtered,
                      PlaneView<float> amounts, const dng_rect& area, float smoothing) {
  const zv_tile_plane<int16_t> control(worker, area);
  // The 16-bit blend takes its amounts as integers, so they are first encoded into a plane of
  // their own. The float version below passes them on as they are.
  gBlendKernels.EncodeRolloffMask16(amounts, control(area), SizeOf(area));
  gBlendKernels.BlendByControl16(src, control(area), filtered, SizeOf(area), smoothing);
}

void BlendByLocalMask(zv_pipe_worker&, PlaneView<float> src, PlaneView<float> filtered, PlaneView<float> amounts,
                      const dng_rect& area, float smoothing) {
  gBlendKernels.BlendByControl32(src, amounts, filtered, SizeOf(area), smoothing);
}

}  // namespace

template <typename T>
zv_tile_plane<int16_t> SmoothAlongEdges(zv_pipe_worker& worker, const zv_tile_plane<T>& src,
                                        const zv_tile_plane<T>& dst, const dng_rect& area,
                                        const zv_luminance_filter_params& params, bool hasCoarser) {
  const AreaSize size = SizeOf(area);
  // The factor multiplies a squared difference, so for floats it grows by the square of 65535. For
  // a width of 1000 levels, -1e-6 becomes about -4295; a difference of 1000 levels, 0.01526 in
  // floats, then gives an exponent of -1 either way.
  const float coefficient = params.fRangeCoef * ForSamples<T>(1.0f, Square(kMaxLevel));
  const Labels edges = FindEdges(worker, src, area, params);
  const Labels directions = FindDirections(worker, src, edges, area, params.fFast);
  const auto smoothAlong = ForSamples<T>(gEdgeKernels.DirectionalSmooth16, gEdgeKernels.DirectionalSmooth32);
  smoothAlong(src(area), directions(area), dst(area), size, coefficient);
  // Flat parts are left to the coarser plane, which FinishLuminanceFilter blends in. `hasCoarser`
  // must agree with what is passed there, or they miss both kinds of smoothing.
  if (hasCoarser) return edges;
  const auto smoothFlat = ForSamples<T>(gEdgeKernels.BlendWindowMean16, gEdgeKernels.BlendWindowMean32);
  smoothFlat(src(area), edges(area), dst(area), size, coefficient);
  return edges;
}

template <typename T>
void FinishLuminanceFilter(zv_pipe_worker& worker, const zv_tile_plane<T>& src, const zv_tile_plane<T>& dst,
                           const zv_tile_plane<int16_t>& edges, const dng_rect& area,
                           const zv_luminance_filter_params& params, PlaneView<T> coarser,
                           PlaneView<float> localAmounts) {
  const AreaSize size = SizeOf(area);
  // This comes before the blend with the source, so that the smoothing amount governs the coarser
  // plane's share too.
  if (coarser) {
    ForSamples<T>(gBlendKernels.BlendByCode16, gBlendKernels.BlendByCode32)(coarser, edges(area), dst(area), size);
  }
  if (localAmounts) return BlendByLocalMask(worker, src(area), dst(area), localAmounts, area, params.fSmoothing);
  const auto blend = ForSamples<T>(gBlendKernels.BlendFraction16, gBlendKernels.BlendFraction32);
  blend(src(area), dst(area), size, params.fSmoothing);
}

bool LeavesLuminance(const zv_luminance_filter_params& params, PlaneView<float> localAmounts) {
  Require(params.fSmoothing >= 0 && params.fSmoothing <= 1, "kSmoothFactor out of range.");
  // An amount of 0 is not enough to skip the filter, since local amounts can still ask for
  // smoothing in places.
  return params.fSmoothing == 0 && !localAmounts;
}

template <typename T>
void EdgeAwareLuminanceFilter(zv_pipe_worker& worker, const zv_tile_plane<T>& src, const zv_tile_plane<T>& dst,
                              const dng_rect& area, const zv_luminance_filter_params& params, PlaneView<T> coarser,
                              PlaneView<float> localAmounts) {
  if (LeavesLuminance(params, localAmounts)) return dst.CopyFrom(src, area);
  // The mark spans both halves, because the second still reads the edge codes that the first has
  // made.
  const zv_pipe_scratch_mark mark(worker);
  const Labels edges = SmoothAlongEdges(worker, src, dst, area, params, bool(coarser));
  FinishLuminanceFilter(worker, src, dst, edges, area, params, coarser, localAmounts);
}

// The templates are defined in this source, so other sources link to these instances. A further
// sample type would need its own.
template zv_tile_plane<int16_t> SmoothAlongEdges(zv_pipe_worker&, const zv_tile_plane<int16_t>&,
                                                 const zv_tile_plane<int16_t>&, const dng_rect&,
                                                 const zv_luminance_filter_params&, bool);
template zv_tile_plane<int16_t> SmoothAlongEdges(zv_pipe_worker&, const zv_tile_plane<float>&,
                                                 const zv_tile_plane<float>&, const dng_rect&,
                                                 const zv_luminance_filter_params&, bool);
template void FinishLuminanceFilter(zv_pipe_worker&, const zv_tile_plane<int16_t>&, const zv_tile_plane<int16_t>&,
                                    const zv_tile_plane<int16_t>&, const dng_rect&, const zv_luminance_filter_params&,
                                    PlaneView<int16_t>, PlaneView<float>);
template void FinishLuminanceFilter(zv_pipe_worker&, const zv_tile_plane<float>&, const zv_tile_plane<float>&,
                                    const zv_tile_plane<int16_t>&, const dng_rect&, const zv_luminance_filter_params&,
                                    PlaneView<float>, PlaneView<float>);
template void EdgeAwareLuminanceFilter(zv_pipe_worker&, const zv_tile_plane<int16_t>&, const zv_tile_plane<int16_t>&,
                                       const dng_rect&, const zv_luminance_filter_params&, PlaneView<int16_t>,
                                       PlaneView<float>);
template void EdgeAwareLuminanceFilter(zv_pipe_worker&, const zv_tile_plane<float>&, const zv_tile_plane<float>&,
                                       const dng_rect&, const zv_luminance_filter_params&, PlaneView<float>,
                                       PlaneView<float>);
