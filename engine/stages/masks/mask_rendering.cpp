/*
 * Draws gradients, radial gradients and brush strokes into planes of floats, and tells without
 * drawing where a mask is constant or how far its dabs reach. `RenderCorrectionMask` blends a
 * correction's masks in their order, each drawn by `RenderMask`, which chooses by kind. Strokes go
 * through `RenderPaintDabRange`, which can also continue a plane that holds a stroke's first dabs.
 * The constant answers stand in for drawing, so a change to how a kind is drawn must be matched in
 * `ConstantMaskValue`.
 */
#include "stages/masks/mask_rendering.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/image/image.h"
#include "foundation/math/curves.h"
#include "geometry/warp/warp_mapping.h"
#include "kernels/mask/ellipse.h"
#include "kernels/mask/paint.h"
#include "render/pipe/image_io.h"
#include "render/pipe/sample_loops.h"
#include "render/pipe/worker.h"
#include "stages/masks/color_mask_cache.h"
#include "stages/masks/radial_falloff.h"
#include "stages/masks/range_factor.h"
#include "stages/masks/render_info.h"

namespace {

/// A linear gradient over an area: 0 on the line through its zero point, and 1 on that through its full point.
struct GradientRamp : LinearRamp {
  GradientRamp(const zv_local_correction_render_info& info, const zv_mask_gradient& mask, const dng_rect& area) {
    const dng_point_real64 zero = info.MapPoint(mask.fZeroPoint);
    const dng_point_real64 run = info.MapPoint(mask.fFullPoint) - zero;
    // Columns are weighted by the squared anisotropy, so that distances along the run are right
    // where pixels are not square. With an anisotropy of 1 and a run of 100 columns and no rows,
    // `across` is 100, the squared length 10000 and the step per column 0.01.
    const double across = Square(info.Mapping().Anisotropy()) * run.h;
    const double squaredLength = across * run.h + run.v * run.v;
    // Written as a negation so that NaN fails too. The highest value then stays 0, and the
    // gradient counts as empty.
    if (!(squaredLength > 0)) return;
    fPerCol = across / squaredLength;
    fPerRow = run.v / squaredLength;
    fStart = (area.l - zero.h) * fPerCol + (area.t - zero.v) * fPerRow;
    const double right = area.W() * fPerCol, down = area.H() * fPerRow;
    // A linear ramp has its extremes at corners, so adding only the falling steps gives the
    // lowest. A start of 0.2 with steps of -0.5 and 0.3 ranges from -0.3 to 0.5.
    fLowest = fStart + std::min(right, 0.0) + std::min(down, 0.0);
    fHighest = fStart + std::max(right, 0.0) + std::max(down, 0.0);
  }

  /// Among the corners of the area.
  double fLowest = 0;
  double fHighest = 0;
};

bool RenderGradientMask(const zv_local_correction_render_info& info, const zv_mask_gradient& mask, const dng_rect& area,
                        PlaneView<float> dst) {
  const GradientRamp ramp(info, mask, area);
  gPaintKernels.SmoothRampFill32(dst, SizeOf(area), ramp);
  return ramp.fHighest > 0;
}

void RenderCircularGradientMask(const zv_local_correction_render_info& info, const zv_mask_circular_gradient& mask,
                                const dng_rect& area, PlaneView<float> dst) {
  const auto [a, b, c, offsetV, offsetH] = MakeRenderEllipse(info, mask).QuadraticCoefficients();
  gEllipseKernels.EllipseFalloff32(dst, {area.t, area.l}, SizeOf(area), {a, b, c, offsetV, offsetH},
                                   CircularGradientTable(mask.fFeather));
  // The falloff is that of the inside, which a flipped mask uses as it is. Any other mask covers
  // the outside, so 0.25 becomes 0.75.
  if (!mask.fFlipped) MapSamples(dst, SizeOf(area), [](float inside) { return 1 - inside; });
}

/// The centre is moved to a 256th of a pixel, which makes the distances from it exact and so the same in every tile.
EllipseFrame DabFrame(const zv_ellipse& dab, const dng_rect& area) {
  // A centre at 10.3 becomes 2637 / 256 = 10.30078125, so an area that starts at 8 has its edge at
  // -2.30078125.
  const auto start = [](int32_t edge, double centre) {
    return static_cast<float>(edge - std::round(centre * 256) / 256);
  };
  return {static_cast<float>(dab.fRadius.v), static_cast<float>(dab.fRadius.h), start(area.t, dab.fCenter.v),
          start(area.l, dab.fCenter.h)};
}

ColorLimit LimitFor(const zv_color_sample& sample, zv_pipe_buffer_32& colors, const dng_rect& area) {
  ColorLimit limit{colors.Samples(area), sample.fMean, sample.fSpread};
  // Pointers past the buffer's planes are cleared, so that none of them passes for a colour when
  // the image has fewer than three.
  std::fill(limit.fColors.fData.begin() + colors.Planes(), limit.fColors.fData.end(), nullptr);
  return limit;
}

// Unites the bounds of a stroke's dabs, erasing ones too, each cut to the picture's area. Other
// kinds of mask add nothing.
class zv_mask_bounds_visitor final : public zv_mask_visitor {
 public:
  explicit zv_mask_bounds_visitor(const zv_local_correction_render_info& info) : fInfo(info) {}

  void VisitPaint(const zv_mask_paint& stroke) override {
    for (const zv_paint_dab& dab : stroke.fDabs) {
      fBounds = fBounds | (fInfo.DabBounds(dab.fCenter, dab.fRadius) & fInfo.Mapping().DstArea());
    }
  }
  void VisitPolygon(const zv_mask_polygon&) override {}
  void VisitEllipse(const zv_mask_ellipse&) override {}
  void VisitGradient(const zv_mask_gradient&) override {}
  void VisitCircularGradient(const zv_mask_circular_gradient&) override {}
  void VisitClip(const zv_mask_clip&) override {}

  dng_rect fBounds;

 private:
  const zv_local_correction_render_info& fInfo;
};

}  // namespace

bool RenderCorrectionMask(zv_pipe_worker& worker, const zv_mask_compute_context& context, const zv_mask_list& masks,
                          const zv_range_mask& range, const dng_rect& area, PlaneView<float> dst) {
  const zv_pipe_scratch_mark mark(worker);
  const PlaneView<float> coverage = worker.Scratch32(area, 1).Samples(area)[0];
  FillMask(dst, area, 0);
  bool drawn = false;
  for (const zv_mask_ref& mask : masks) {
    // Until something is drawn the plane is 0, and a mask of value 0 would leave it so.
    if (!mask || (!drawn && mask->fMaskValue == 0)) continue;
    // Blending from 0 toward 1 gives the coverage itself, so the mask is drawn straight into
    // `dst`. One that draws nothing must leave 0 there, since later masks blend onto it.
    if (!drawn && mask->fMaskValue == 1) {
      drawn = RenderMask(worker, context, *mask, area, dst);
    } else if (RenderMask(worker, context, *mask, area, coverage)) {
      // With 0.8 in the plane, a target of 0 and a coverage of 0.5, the result is 0.4.
      gPaintKernels.MaskBlendToward32(coverage, dst, SizeOf(area), {.fTarget = static_cast<float>(mask->fMaskValue)});
      drawn = true;
    }
  }
  // Narrows the finished blend once, in place, and not each mask.
  if (const dng_image* map = context.MapFor(range); drawn && map) ApplyRangeMask(worker, range, *map, area, dst, dst);
  return drawn;
}

bool RenderMask(zv_pipe_worker& worker, const zv_mask_compute_context& context, const zv_mask& mask,
                const dng_rect& area, PlaneView<float> dst) {
  if (!mask.IsNull()) {
    switch (mask.Kind()) {
      case MaskKind::kGradient:
        return RenderGradientMask(context.fRenderInfo, static_cast<const zv_mask_gradient&>(mask), area, dst);
      case MaskKind::kCircularGradient:
        RenderCircularGradientMask(context.fRenderInfo, static_cast<const zv_mask_circular_gradient&>(mask), area, dst);
        return true;
      case MaskKind::kPaint:
        // Dabs are blended onto what the plane holds, so it must start at 0.
        FillMask(dst, area, 0);
        return RenderPaintDabRange(worker, context, static_cast<const zv_mask_paint&>(mask), 0, area, dst);
      default: break;
    }
  }
  FillMask(dst, area, 0);
  return false;
}

// Paints the dabs from `firstDab` on, in order, since painting and erasing do not commute. With
// `firstDab` above 0, the plane must already hold the earlier dabs. The result tells only whether
// a dab of positive flow reached the area, not whether any was erased.
bool RenderPaintDabRange(zv_pipe_worker& worker, const zv_mask_compute_context& context, const zv_mask_paint& stroke,
                         size_t firstDab, const dng_rect& area, PlaneView<float> dst) {
  const zv_pipe_scratch_mark mark(worker);
  std::optional<zv_pipe_buffer_32> colors;
  bool painted = false;
  for (const zv_paint_dab& dab : std::span(stroke.fDabs).subspan(firstDab)) {
    // Erasing can be skipped only while the plane is surely 0, which it is not when earlier dabs
    // came with it.
    const bool nothingToErase = firstDab == 0 && !painted;
    if (dab.fFlow == 0 || (dab.fFlow < 0 && nothingToErase)) continue;
    const zv_ellipse ellipse = context.fRenderInfo.MapDab(dab.fCenter, dab.fRadius);
    const dng_rect part = ellipse.IntegerBounds() & area;
    if (part.IsEmpty()) continue;
    painted |= dab.fFlow > 0;

    const PlaneView<float> plane = dst.At(part.t - area.t, part.l - area.l);
    // The sign of the flow chooses the target and its size the strength: -0.3 moves the plane
    // toward 0 by up to 0.3.
    const MaskPaint paint{dab.fFlow > 0 ? 1.0f : 0.0f, std::abs(dab.fFlow)};
    const EllipseFrame frame = DabFrame(ellipse, part);
    if (dab.fAutoMask && context.fColorMaskCache) {
      // Colours are read at the first edge-finding dab that reaches the area, and for the whole
      // area, so that later dabs can use them.
      if (!colors) {
        colors = worker.Scratch32(area, std::min(context.fColorMaskImage->Planes(), 3U));
        ReadArea32(*context.fColorMaskImage, *colors);
      }
      const zv_color_sample sample = context.fColorMaskCache->GetSample(dab.fCenter, dab.fRadius);
      gPaintKernels.RangeBrushMask32(plane, SizeOf(part), paint, frame, dab.fCenterWeight,
                                     LimitFor(sample, *colors, part));
    } else if (stroke.fFeathered) {
      const FeatherCurve curve = ComputeFeatherExponentWithBase(1 - dab.fCenterWeight);
      gPaintKernels.RadialPowerMask32(plane, SizeOf(part), paint, frame, curve.exponent, curve.base);
    } else {
      gPaintKernels.RadialFeatherMask32(plane, SizeOf(part), paint, frame, dab.fCenterWeight);
    }
  }
  return painted;
}

// No value means that the mask may vary, not that it does.
std::optional<float> ConstantMaskValue(const zv_local_correction_render_info& info, const zv_mask& mask,
                                       const dng_rect& area) {
  if (mask.IsNull()) return 0.0f;
  switch (mask.Kind()) {
    case MaskKind::kPaint: {
      const auto paintsHere = [&](const zv_paint_dab& dab) {
        // Erasing dabs do not count, since they cannot raise a plane above 0.
        return dab.fFlow > 0 && (info.DabBounds(dab.fCenter, dab.fRadius) & area).NotEmpty();
      };
      if (std::ranges::none_of(static_cast<const zv_mask_paint&>(mask).fDabs, paintsHere)) return 0.0f;
      break;
    }
    case MaskKind::kGradient: {
      const GradientRamp ramp(info, static_cast<const zv_mask_gradient&>(mask), area);
      if (ramp.fHighest <= 0) return 0.0f;
      if (ramp.fLowest >= 1) return 1.0f;
      break;
    }
    case MaskKind::kCircularGradient: {
      const auto& radial = static_cast<const zv_mask_circular_gradient&>(mask);
      if ((MakeRenderEllipse(info, radial).IntegerBounds() & area).IsEmpty()) return radial.fFlipped ? 0.0f : 1.0f;
      break;
    }
    default: break;
  }
  return std::nullopt;
}

// Follows the blend of `RenderCorrectionMask` with single numbers: two masks of full coverage with
// values 1 and 0.5 give 1, then 0.5. It knows nothing of the range mask, so the caller must allow
// for that.
std::optional<float> ConstantMaskListValue(const zv_local_correction_render_info& info, const zv_mask_list& masks,
                                           const dng_rect& area) {
  float value = 0;
  for (const zv_mask_ref& mask : masks) {
    if (!mask) continue;
    const std::optional<float> coverage = ConstantMaskValue(info, *mask, area);
    if (!coverage) return std::nullopt;
    value = Lerp(value, static_cast<float>(mask->fMaskValue), *coverage);
  }
  return value;
}

// Erasing dabs count here because they change the plane. `firstDab` may equal the number of dabs,
// which gives empty bounds, but must not exceed it.
dng_rect DabRangeBounds(const zv_local_correction_render_info& info, const zv_mask_paint& stroke, size_t firstDab) {
  dng_rect bounds;
  for (const zv_paint_dab& dab : std::span(stroke.fDabs).subspan(firstDab)) {
    if (dab.fFlow != 0) bounds = bounds | info.DabBounds(dab.fCenter, dab.fRadius);
  }
  return bounds;
}

dng_rect PaintedBounds(const zv_local_correction_render_info& info, const zv_mask_list& masks) {
  zv_mask_bounds_visitor visitor(info);
  for (const zv_mask_ref& mask : masks) {
    if (mask) mask->Accept(visitor);
  }
  return visitor.fBounds;
}

zv_ellipse MakeRenderEllipse(const zv_local_correction_render_info& info, const zv_mask_circular_gradient& mask) {
  // The mapped rectangle is a parallelogram, and its half diagonals are conjugate radii of the ellipse.
  const dng_quad quad = info.Mapping().MapQuad({mask.Rect().Corners(info.Mapping().Aspect())});
  const dng_point_real64 first = 0.5 * (quad.fCorners[2] - quad.fCorners[0]);
  const dng_point_real64 second = 0.5 * (quad.fCorners[3] - quad.fCorners[1]);
  // These are half the height and width of the ellipse's bounding box. An upright rectangle 100
  // high and 200 wide has half diagonals of 50 by 100, so the radii are about 70.7 and 141.4, and
  // the ellipse passes through its corners.
  const dng_point_real64 radius(std::hypot(first.v, second.v), std::hypot(first.h, second.h));
  const double extent = radius.v * radius.h;
  // The last value is the tilt, between -1 and 1: 0 for an upright ellipse, and also for a
  // collapsed one, where the division would fail.
  return {quad.Centroid(), radius, extent > 0 ? (first.v * first.h + second.v * second.h) / extent : 0};
}

void FillMask(PlaneView<float> plane, const dng_rect& area, float value) {
  for (uint32_t row = 0; row < area.H(); ++row) std::fill_n(plane.Row(row), area.W(), value);
}
