/*
 * Tints the picture with a mask, replaces it by the mask in grey, or draws the outline of a spot.
 * AppendRolloverMaskStage reads the request and appends a stage for each shape to show. That stage
 * wraps the masks as a single correction of value 1 and draws them from a zv_mask_sources of its
 * own, not from the one the context shares. For each tile it draws the mask once into scratch,
 * then applies it to the three colour planes one by one.
 */
#include "stages/masks/overlay.h"

#include <algorithm>

#include "foundation/core/scalar.h"
#include "geometry/warp/warp_mapping.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/masks/mask_rendering.h"
#include "stages/masks/mask_sources.h"

namespace {

/// Any value that adds up would do: at 1, its plane is the bare mask.
constexpr LocalValue kShownValue = LocalValue::kExposure;

// The masks go into the paint list whatever list they came from. This also makes IsWorthCaching
// true, so even a lone gradient can use the mask cache when the view allows caches.
zv_local_corrections BareMask(const zv_mask_list& masks, const zv_range_mask& range) {
  zv_local_corrections corrections;
  zv_local_correction& only = corrections.List(CorrectionKind::kPaint).fCorrections.emplace_back();
  only.fMasks = masks;
  only.fRangeMask = range;
  only.SetValue(kShownValue, 1);
  return corrections;
}

/// From a multiplication by the colour, at a solid weight of 0, to a plain blend at 1.
float Tinted(float sample, float color, float mask, const zv_overlay_color& style) {
  const float shown = style.fInvert ? 1 - mask : mask;
  // The product shown * (2 - shown) lifts the middle and keeps the ends: 0 stays 0, 0.5 becomes
  // 0.75 and 1 stays 1. With opacity 0.5, solid weight 0, a full mask and a colour of 0, a sample
  // of 0.4 ends halfway to black, at 0.2.
  return Lerp(sample, color * Lerp(sample, 1, style.fSolidWeight), shown * (2 - shown) * style.fOpacity);
}

/// Diagonal white gaps in an outline; they keep their place on the shape when it moves.
struct Dashes {
  // Tests one bit of the distance along the diagonal. With a length of 4, distances 0 to 3 are
  // line, 4 to 7 are gap, and the pattern repeats every 8. A length of 0 has no bit to match, so
  // nothing is a gap. The sum is taken in 64 bits because two 32-bit coordinates could overflow.
  bool IsGap(int32_t row, int32_t col) const { return ((int64_t{row} + col - fPhase) & fLength) != 0; }

  int64_t fLength = 0;  ///< A power of two, or 0 for a solid line.
  int64_t fPhase = 0;
};

Dashes DashesFor(const zv_local_correction_render_info& info, const zv_mask_list& masks) {
  constexpr uint32_t kSmallestDashed = 20, kSmallestWithLongDashes = 100;
  const dng_rect bounds = PaintedBounds(info, masks);
  const uint32_t side = std::max(bounds.W(), bounds.H());
  // Shapes whose longer side is below 20 pixels get the default, a solid line.
  if (side < kSmallestDashed) return {};
  dng_point origin(INT32_MAX, INT32_MAX);
  for (const zv_mask_ref& mask : masks) {
    if (!mask) continue;
    const dng_point_real64 centre = info.MapPoint(mask->Center(info.Mapping().Aspect()));
    origin = {std::min(origin.v, RoundTo<int32_t>(centre.v)), std::min(origin.h, RoundTo<int32_t>(centre.h))};
  }
  // The phase is the topmost centre row plus the leftmost centre column. When the shape moves by 3
  // rows and 5 columns, the phase and the row + col of each outline pixel both grow by 8, so the
  // dashes move along. A side of 60 gives dashes of 4, one of 100 gives 8.
  return {side < kSmallestWithLongDashes ? 4 : 8, int64_t{origin.v} + origin.h};
}

/// Ellipses are not drawn as masks, so the circle of a spot becomes a hard dab.
zv_mask_list WithCirclesAsDabs(zv_mask_list masks, double radius) {
  for (zv_mask_ref& mask : masks) {
    const auto* circle = mask.As<zv_mask_ellipse>();
    if (!circle) continue;
    zv_mask_paint stroke;
    stroke.fDabs.push_back({circle->fEllipse.fCenter, static_cast<float>(radius), 1, 1});
    mask = std::move(stroke);
  }
  return masks;
}

class zv_stage_rollover_mask final : public zv_pipe_stage {
 public:
  zv_stage_rollover_mask(const zv_render_pipe_context& context, const zv_local_correction& correction)
      : zv_stage_rollover_mask(context, BareMask(correction.fMasks, correction.fRangeMask),
                               context.fParams.fView.fOverlay.fColor) {}

  zv_stage_rollover_mask(const zv_render_pipe_context& context, const zv_mask_list& masks, double circleRadius,
                         const zv_overlay_color& style)
      : zv_stage_rollover_mask(context, BareMask(WithCirclesAsDabs(masks, circleRadius), {}), style) {
    // DrawOutline reads one pixel beyond the area on each side, and this margin makes the source
    // area that much larger. Only this constructor sets it, so the outline mode must come with a
    // stage built here, as AppendRolloverMaskStage sees to.
    fMargin = {1, 1};
    fDashes = DashesFor(fSources.fRenderInfo, masks);
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const dng_rect srcArea = SrcArea(area);
    zv_pipe_buffer_32 drawn = worker.Scratch32(srcArea, 1);
    // The result can be ignored: when nothing is drawn the plane holds zeros, which is an empty
    // mask.
    fSources.RenderValueMask(worker, kShownValue, srcArea, drawn.Samples(srcArea)[0]);
    // This view starts at the area's own corner inside the larger plane, so row and column -1 are
    // valid in it when there is a margin.
    const PlaneView<float> mask = drawn.Samples(area)[0];

    const std::array color = {fStyle.fRed, fStyle.fGreen, fStyle.fBlue};
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      const PlaneView<float> samples = buffer.Samples(area)[plane];
      if (fMode == OverlayMode::kSpotOutline) {
        DrawOutline(samples, mask, area, color[plane]);
      } else if (fMode == OverlayMode::kGrayMask) {
        ForEachPixel(SizeOf(area), [](float& sample, float value) { sample = value; }, samples, mask);
      } else {
        const auto tint = [c = color[plane], style = fStyle](float& x, float value) { x = Tinted(x, c, value, style); };
        ForEachPixel(SizeOf(area), tint, samples, mask);
      }
    }
  }

 private:
  // The selection passed to fSources is empty on purpose. The one in the request counts through
  // the picture's lists, not through the one-entry list of BareMask, and could exclude the very
  // mask to be shown.
  zv_stage_rollover_mask(const zv_render_pipe_context& context, zv_local_corrections mask,
                         const zv_overlay_color& style)
      : zv_pipe_stage({.fPlanes = 3, .fSupports32 = true}),
        fSources(context, std::move(mask), {}),
        fMode(context.fParams.fView.fOverlay.fMode),
        fStyle(style) {}

  /// The covered pixels that have an uncovered neighbour.
  void DrawOutline(PlaneView<float> samples, PlaneView<const float> mask, const dng_rect& area, float color) const {
    for (int32_t y = 0; y < area.Size().v; ++y) {
      for (int32_t x = 0; x < area.Size().h; ++x) {
        const float least = std::min({mask(y - 1, x), mask(y + 1, x), mask(y, x - 1), mask(y, x + 1)});
        // The test is for any coverage at all, so the line runs along the outermost covered
        // pixels, inside the shape.
        const bool onEdge = mask(y, x) > 0 && least <= 0;
        const bool white = onEdge && fDashes.IsGap(area.t + y, area.l + x);
        samples(y, x) = Tinted(samples(y, x), white ? 1 : color, onEdge ? 1 : 0, fStyle);
      }
    }
  }

  zv_mask_sources fSources;
  OverlayMode fMode;
  zv_overlay_color fStyle;
  Dashes fDashes;
};

}  // namespace

void AppendRolloverMaskStage(const zv_render_pipe_context& context) {
  const zv_overlay_request& request = context.fParams.fView.fOverlay;
  const auto& [kind, index] = request.fSelection;
  // A negative index means that nothing is selected.
  if (request.fMode == OverlayMode::kNone || index < 0) return;

  if (request.fMode != OverlayMode::kSpotOutline) {
    if (!kind) return;
    const auto& list = context.fParams.LocalCorrections().List(*kind).fCorrections;
    // An index past the end of the list shows nothing.
    if (index < std::ssize(list)) context.fPipe.Append<zv_stage_rollover_mask>(context, list[index]);
  } else if (index < std::ssize(request.fSpots.Areas())) {
    const zv_retouch_area& spot = request.fSpots.Area(index);
    // The source comes first, so that the outline of the spot itself is drawn over it where the
    // two cross.
    if (request.fShowSource && spot.HasSource()) {
      context.fPipe.Append<zv_stage_rollover_mask>(context, spot.SourceMasks(), spot.Radius(), request.fSourceColor);
    }
    context.fPipe.Append<zv_stage_rollover_mask>(context, spot.fMasks, spot.Radius(), request.fColor);
  }
}
