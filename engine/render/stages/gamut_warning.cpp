/*
 * Builds and runs a soft proof as one pipe stage on 16-bit RGB. The setup joins the transform to
 * the output space with the one back, so a tile is converted once rather than twice. Up to two
 * gamut checks, both fed with working-space samples, fill a mask plane each, and pixels that fail
 * are painted over after the conversion. The warning colours are written straight into
 * working-space samples, which is why there is one set for ProPhoto and another for the other
 * working spaces.
 */
#include "render/stages/gamut_warning.h"

#include "color/shared_engine.h"
#include "foundation/color/output_space.h"
#include "render/pipe/pipe.h"
#include "render/stages/icc_transforms.h"

namespace {

/// Outside the output gamut, outside the second, and outside both.
using WarningColors = std::array<std::array<uint16_t, 3>, 3>;
constexpr WarningColors kLinearWarnings = {{{39275, 6449, 1104}, {9217, 1842, 56719}, {39275, 6449, 56719}}};
constexpr WarningColors kEncodedWarnings = {{{49311, 18073, 6779}, {22040, 9010, 60481}, {49311, 18073, 60481}}};

class zv_stage_gamut_warning final : public zv_pipe_stage {
 public:
  /// Either check may be null.
  zv_stage_gamut_warning(HuxTransformRef roundTrip, std::array<HuxTransformRef, 2> checks, const WarningColors& colors)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kUnsigned}),
        fRoundTrip(std::move(roundTrip)),
        fChecks(std::move(checks)),
        fColors(colors) {}

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const HuxBufferDesc rgb = DescribePipeBuffer(buffer, area, zv_color_model::kRGB);
    if (!fChecks[0] && !fChecks[1]) return ConvertTile(fRoundTrip, rgb, rgb, area);

    // The masks must be made before the round trip, which overwrites the very samples that the
    // checks judge.
    zv_pipe_buffer_16 masks = worker.Scratch16(area, 2, false);
    for (uint32_t i = 0; i < fChecks.size(); ++i) {
      if (fChecks[i]) {
        ConvertTile(fChecks[i], rgb, DescribePipeBuffer(masks, area, zv_color_model::kGray, false, i), area);
      } else {
        // A check that was not asked for counts as passed everywhere, so its colour is never
        // painted.
        masks.SetConstant(area, i, 1, UINT16_MAX);
      }
    }
    ConvertTile(fRoundTrip, rgb, rgb, area);

    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      const uint16_t first = fColors[0][plane], second = fColors[1][plane], both = fColors[2][plane];
      const auto paint = [=](uint16_t& sample, uint16_t inFirst, uint16_t inSecond) {
        // A mask value of 0 means out of gamut. With inFirst 0 and inSecond 65535 the sample takes
        // the first colour, with both 0 the third, and with neither 0 it keeps its proofed value.
        sample = inFirst ? (inSecond ? sample : second) : (inSecond ? first : both);
      };
      ForEachPixel(SizeOf(area), paint, buffer.Unsigned(area)[plane], masks.Unsigned(area)[0], masks.Unsigned(area)[1]);
    }
  }

 private:
  HuxTransformRef fRoundTrip;
  std::array<HuxTransformRef, 2> fChecks;
  WarningColors fColors;
};

HuxTransformRef Concatenate(const HuxTransformRef& first, const HuxTransformRef& second) {
  return ValueOrThrow(HuxConcatTransforms(SharedHuxEngine(), first, second));
}

}  // namespace

void AppendOutputColorStage(zv_pipe& pipe, ColorSpaceCode workingCode, const zv_output_color_space& outputSpace,
                            const zv_proof_options& options) {
  zv_profile_side working = SideOfSpace(zv_output_color_space(workingCode));
  working.fModel = zv_color_model::kRGB;
  const zv_profile_side output = SideOfSpace(outputSpace);

  // The caller's intent shapes the way out and the output check. The way back is relative with
  // black point compensation, unless fAbsolute is set.
  const HuxTransformRef there = FindOrMakeTransform(working, output, {options.fIntent});
  const HuxTransformRef back = FindOrMakeTransform(
      output, working, options.fAbsolute ? zv_icc_options{RenderingIntent::kAbsolute, false} : zv_icc_options());

  std::array<HuxTransformRef, 2> checks;
  if (options.fCheckOutput) checks[0] = FindOrMakeGamutCheck(working, output, {options.fIntent});
  if (options.fSecondSpace) {
    // The second check judges output colours, but the stage hands it working-space samples, so the
    // way into the output space is put in front of it.
    checks[1] = Concatenate(there, FindOrMakeGamutCheck(output, SideOfSpace(*options.fSecondSpace), {}));
  }
  pipe.Append<zv_stage_gamut_warning>(Concatenate(there, back), checks,
                                      workingCode == ColorSpaceCode::kProPhoto ? kEncodedWarnings : kLinearWarnings);
}
