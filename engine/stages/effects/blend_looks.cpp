/*
 * Lays textures over the picture, with one pipe stage for each look in the order of the entries.
 * Appending works out where a look lies on the level and at what period its texture repeats, then
 * reads the texture and turns it upright. The stage's constructor resamples it once to about the
 * scale of the render. For each tile, pixel centres are mapped back to the level, looked up in the
 * repeating texture and blended.
 */
#include "stages/effects/blend_looks.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/simple_image.h"
#include "negative/engine_negative.h"
#include "render/context/level_geometry.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "render/resample/resize.h"
#include "settings/params.h"
#include "stages/effects/resource_picture.h"

namespace {

/// `t` is the texture and `b` the picture under it.
float BlendPixel(BlendMode mode, float t, float b, float opacity) {
  // Goes from the untouched picture at an opacity of 0 to the full blend at 1.
  const auto faded = [=](float blended) { return Lerp(b, blended, opacity); };
  const float at = opacity * t;
  switch (mode) {
    using enum BlendMode;
    case kMultiply: return faded(t * b);
    case kScreen: return faded(t + b - t * b);
    // The two halves meet at b = 0.5, where both give t. A texture value of 0.5 leaves the picture
    // as it is.
    case kOverlay: return faded(b <= 0.5f ? 2 * t * b : 1 - 2 * (1 - t) * (1 - b));
    case kDarken: return faded(std::min(t, b));
    case kLighten: return faded(std::max(t, b));
    case kSoftLight:
      return at < 0.5f ? b * b * (1 - 2 * at) + 2 * b * at : std::sqrt(b) * (2 * at - 1) + 2 * b * (1 - at);
    case kDifference: return faded(std::abs(t - b));
    case kColorBurn:
      // Keeps a zero `t` out of the division below. If it is the opacity that is zero, faded(0)
      // returns `b` unchanged.
      if (at == 0) return b == 1 ? 1 : faded(0);
      return opacity - std::min(opacity, (1 - b) / t) + (1 - opacity) * b;
    case kColorDodge:
      if (at == opacity) return b != 0 ? faded(1) : 0.2f * at;
      return std::min(opacity, b / (1 - t));
    case kNone: return b;
  }
  return t;
}

// Each coordinate is evaluated with the extent along its own axis first and the other one second.
// Rounding goes outward to whole pixels: 10.3 to 20.2 becomes 10 to 21.
dng_rect_real64 Placement(const frameParamRect& rect, const dng_rect& bounds) {
  const auto [rows, cols] = bounds.Size();
  return {std::floor(rect.top_left.y.Evaluate(rows, cols)), std::floor(rect.top_left.x.Evaluate(cols, rows)),
          std::ceil(rect.bottom_right.y.Evaluate(rows, cols)), std::ceil(rect.bottom_right.x.Evaluate(cols, rows))};
}

/// What one copy of the texture covers.
dng_rect_real64 Cell(const BlendLookParam& look, const dng_rect_real64& placement) {
  // An overlay is a single copy stretched over the placement. Other patterns repeat from the
  // level's origin, not from the placement's corner: a placement 1000 high with a base scale of
  // 0.25 repeats every 250 pixels.
  if (look.fPattern == BlendPattern::kOverlay) return placement;
  return {0, 0, std::floor(placement.H() * look.fBaseScale), std::floor(placement.W() * look.fBaseScale)};
}

class zv_stage_blend_looks final : public zv_pipe_stage {
 public:
  /// The two rectangles are in the pixels of the level.
  zv_stage_blend_looks(const zv_render_pipe_context& context, const BlendLookParam& look, const dng_image& texture,
                       const dng_rect_real64& placement, const dng_rect_real64& cell)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kUnsigned, .fRangeMode = RangeMode::kUnitToUnit}),
        fMode(look.fProcessType),
        fOpacity(look.fAlpha * context.fParams.fAdjust.fBlendLooks.fAmount),
        fToLevel(Invert(context.fLevel.fSourceTransform)),
        fPlacement(placement),
        fCell(cell),
        fTexture(TextureBounds(context.fLevel, cell), texture.Planes(), PixelType::kUint16, context.fHost.Allocator()) {
    // The lookup for a pixel takes one texel without interpolating, so the texture is brought to
    // the render's scale beforehand.
    ResampleImage(context.fHost, texture, fTexture);
  }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    constexpr float kWhite = UINT16_MAX;
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; ++col) {
        // The centre of the pixel, in the level's coordinates, which the placement and the cell
        // use too.
        const auto [v, h] = MapAffine(fToLevel, {row + 0.5, col + 0.5});
        // A pixel around the placement belongs to it, so that resampling finds no seam at the picture's edge.
        if (v < fPlacement.t - 1 || v > fPlacement.b + 1 || h < fPlacement.l - 1 || h > fPlacement.r + 1) continue;
        // Clamping brings the pixels around the placement back inside. It stops half a pixel short
        // of the far edge, as the edge itself would wrap to the start of the next copy: with a
        // placement and period of 0 to 100 and 50 texels, 100.6 becomes 99.5 and finds texel 49,
        // where 100 would find texel 0.
        const uint16_t* texel = fTexture.Buffer().Pixel<uint16_t>(
            TexelIndex(Clamp(v, fPlacement.t, fPlacement.b - 0.5) - fCell.t, fCell.H(), fTexture.Height()),
            TexelIndex(Clamp(h, fPlacement.l, fPlacement.r - 0.5) - fCell.l, fCell.W(), fTexture.Width()));
        for (uint32_t plane = 0; plane < fPlanes; ++plane) {
          uint16_t& sample = *buffer.Pixel<uint16_t>(row, col, plane);
          // A texture with fewer planes than the picture repeats its last one, so a single gray
          // plane serves all three.
          const float t = texel[std::min(plane, fTexture.Planes() - 1)] / kWhite;
          sample = RoundTo<uint16_t>(kWhite * BlendPixel(fMode, t, sample / kWhite, fOpacity));
        }
      }
    }
  }

 private:
  /// A pixel of the texture for each of the render, but never more of them than the level has.
  static dng_rect TextureBounds(const zv_level_geometry& level, const dng_rect_real64& cell) {
    const double scale = TransformScale(level.fSourceTransform);
    // A cell 400 rows high at a scale of 0.5 gets 200 texels. The lower bound of 1 keeps a tiny
    // cell from ending up with no texels.
    const auto side = [=](double length, uint32_t most) { return Clamp(RoundTo<uint32_t>(length * scale), 1, most); };
    return dng_rect::OfSize(side(cell.H(), level.fLevelBounds.H()), side(cell.W(), level.fLevelBounds.W()));
  }

  static int32_t TexelIndex(double position, double period, uint32_t texels) {
    // Taking off the floor wraps negative positions correctly as well: -10 in a period of 100 is
    // -0.1 turns, which becomes 0.9. The limit in the next line holds a product that rounds up to
    // `texels` within the table.
    const double turns = position / period;
    return TableIndex((turns - std::floor(turns)) * texels, static_cast<int32_t>(texels) - 1);
  }

  BlendMode fMode;
  float fOpacity;
  // From pixels of the render to pixels of the level.
  dng_matrix fToLevel;
  dng_rect_real64 fPlacement;
  dng_rect_real64 fCell;
  dng_simple_image fTexture;
};

}  // namespace

void AppendStage_BlendLooks(const zv_render_pipe_context& context) {
  if (!context.fParams.fAdjust.HasBlendLooks()) return;
  const dng_orientation orientation = context.fNegative.Metadata().BaseOrientation();
  for (const BlendLookParam& look : context.fParams.fAdjust.fBlendLooks.fEntries) {
    const dng_rect_real64 placement = Placement(look.fRect, context.fLevel.fLevelBounds), cell = Cell(look, placement);
    // A small base scale can round the cell down to nothing, and its sides are the divisors in
    // TexelIndex.
    if (placement.IsEmpty() || cell.IsEmpty()) continue;
    const auto texture = ReadResourcePicture(context.fHost, look.fImage);
    if (!texture) continue;
    // Stands the texture upright on a picture that is shown turned by a quarter.
    if (orientation.Inverse() != orientation) texture->Rotate(orientation.Inverse());
    // The stage resamples into an image of its own while it is constructed, so the texture may go
    // at the end of this turn of the loop.
    context.fPipe.Append<zv_stage_blend_looks>(context, look, *texture, placement, cell);
  }
}
