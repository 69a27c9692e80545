/*
 * Mixes the colour planes of a picture with a checkerboard or a solid level, weighted by the alpha
 * plane that follows them. Both stages work in place on signed 16-bit samples and share one
 * integer mixing function; the solid one can do the mixing in a nonlinear encoding instead.
 */
#include "geometry/valid_area/background_stages.h"

#include <cstdlib>

#include "foundation/color/nonlinear.h"
#include "foundation/core/scalar.h"
#include "render/pipe/pipe.h"

namespace {

constexpr int16_t kOpaque = INT16_MAX;
constexpr int16_t kTransparent = INT16_MIN;

// Moves the colour toward the background by the transparent share of their distance, rounded to
// nearest. Colour 0, alpha 0 and background 100 give (32767 * 100 + 32767) / 65535 = 50. The
// largest sum, 65535 * 65535 + 32767, still fits in 32 unsigned bits but not in signed ones.
int16_t Composite(int16_t color, int16_t alpha, int16_t background) {
  const uint32_t distance = std::abs(background - color);
  const auto step = int32_t((uint32_t(kOpaque - alpha) * distance + INT16_MAX) / UINT16_MAX);
  return int16_t(background > color ? color + step : color - step);
}

class zv_stage_checkerboard final : public zv_pipe_stage {
 public:
  zv_stage_checkerboard(uint32_t planes, int32_t cellShift, dng_point origin)
      : zv_pipe_stage({.fPlanes = planes, .fSupports16 = Samples16::kSigned}), fCellShift(cellShift), fOrigin(origin) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    constexpr int16_t kGray = ToSigned16(40960);
    constexpr int16_t kWhite = ToSigned16(65535);
    for (int32_t row = area.t; row < area.b; ++row) {
      for (int32_t col = area.l; col < area.r; ++col) {
        // The alpha is one plane past those that the stage declares as its own.
        const int16_t alpha = *buffer.Pixel<int16_t>(row, col, fPlanes);
        if (alpha == kOpaque) continue;
        // The bit of the cell number's parity: with a shift of 3, (0, 8) gives 1 and is grey,
        // while (8, 8) gives 0 and is white. The pattern continues unbroken at negative distances
        // from the origin.
        const bool isGray = ((row - fOrigin.v) ^ (col - fOrigin.h)) >> fCellShift & 1;
        for (uint32_t plane = 0; plane < fPlanes; ++plane) {
          int16_t& color = *buffer.Pixel<int16_t>(row, col, plane);
          color = Composite(color, alpha, isGray ? kGray : kWhite);
        }
      }
    }
  }

 private:
  int32_t fCellShift;
  dng_point fOrigin;
};

class zv_stage_solid_matte final : public zv_pipe_stage {
 public:
  zv_stage_solid_matte(uint32_t colorPlanes, const zv_matte_options& options)
      : zv_pipe_stage({.fPlanes = colorPlanes + options.fKeepAlpha, .fSupports16 = Samples16::kSigned}),
        fColorPlanes(colorPlanes),
        fOptions(options) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const int16_t background = ToSigned16(fOptions.fLevel);
    const auto* tables = fOptions.fNonlinear ? &InitLinearNonlinear16Tables() : nullptr;
    const auto composite = [&](int16_t& color, int16_t alpha) {
      // This precedes the early return so that fully transparent pixels get the exact background
      // whatever the options are.
      if (alpha == kTransparent) color = background;
      if (alpha == kTransparent || alpha == kOpaque || fOptions.fOnlyTransparent) return;
      if (!tables) {
        color = Composite(color, alpha, background);
        return;
      }
      const auto encode = [&](int16_t sample) {
        return ToSigned16(tables->fLinear16toNonLinear16[ToUnsigned16(sample)]);
      };
      color =
          ToSigned16(tables->fNonLinear16toLinear16[ToUnsigned16(Composite(encode(color), alpha, encode(background)))]);
    };
    const StackView<int16_t> planes = buffer.Signed(area);
    for (uint32_t plane = 0; plane < fColorPlanes; ++plane) {
      ForEachPixel(SizeOf(area), composite, planes[plane], planes[fColorPlanes]);
    }
  }

 private:
  uint32_t fColorPlanes;
  zv_matte_options fOptions;
};

}  // namespace

// The clamp keeps the shift of a 32-bit value defined; -1 becomes 0, which is squares of one
// pixel.
void AppendStage_Checkerboard(zv_pipe& pipe, uint32_t colorPlanes, int32_t cellShift, dng_point origin) {
  pipe.Append<zv_stage_checkerboard>(colorPlanes, Clamp(cellShift, 0, 30), origin);
}

void AppendStage_SolidMatte(zv_pipe& pipe, uint32_t colorPlanes, const zv_matte_options& options) {
  pipe.Append<zv_stage_solid_matte>(colorPlanes, options);
}
