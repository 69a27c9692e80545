/*
 * Adds two stages to a pipe: one paints clipped pixels in warning colours, the other reduces a
 * picture to two levels. The append functions turn levels and colours from 0..1 into signed 16-bit
 * samples once, when the pipe is built. The stages keep these numbers and hand each area to the
 * matrix kernels, which work in place.
 */
#include "render/stages/warnings.h"

#include "foundation/core/scalar.h"
#include "kernels/color/matrix.h"
#include "render/pipe/pipe.h"

namespace {

// Cuts the fraction off, so that a whole sample lies above the result exactly when it lies above
// the real level. For 0.5 the product is 32767.5 and the cut 32767, so sample 32768 counts as
// above; rounded up, it would not.
int16_t SignedLevel(double level) { return ToSigned16(TruncateTo<uint16_t>(level * UINT16_MAX)); }

// A colour is painted, not compared, so the nearest level serves: 0.25 gives 16383.75, hence
// 16384, which is -16384 once signed.
std::array<int16_t, 3> SignedColor(const dng_vector_3& color) {
  const auto sample = [&](uint32_t plane) { return ToSigned16(RoundTo<uint16_t>(color[plane] * UINT16_MAX)); };
  return {sample(0), sample(1), sample(2)};
}

class zv_stage_clip_warning final : public zv_pipe_stage {
 public:
  explicit zv_stage_clip_warning(const ClipWarningParams& params)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kSigned}), fParams(params) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    gMatrixKernels.ClipWarning16(buffer.Signed(area), SizeOf(area), fParams);
  }

 private:
  ClipWarningParams fParams;
};

class zv_stage_threshold final : public zv_pipe_stage {
 public:
  zv_stage_threshold(int16_t level, uint32_t planes, WarningColorModel model)
      : zv_pipe_stage({.fPlanes = planes, .fSupports16 = Samples16::kSigned}), fLevel(level), fModel(model) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    constexpr int16_t kMiddle = 0;
    // In signed samples INT16_MIN stands for 0 and 0 for the middle, so CMYK falls to half instead
    // of to nothing.
    const int16_t low = fModel == WarningColorModel::kCMYK ? kMiddle : INT16_MIN;
    const uint32_t judged = fModel == WarningColorModel::kLab ? 1 : fPlanes;
    for (uint32_t plane = 0; plane < judged; ++plane) {
      gMatrixKernels.Threshold16(buffer.Signed(area)[plane], SizeOf(area), fLevel, low, INT16_MAX);
    }
    // Planes 1 and 2 of Lab are not judged, and would keep their tint if they were not set to
    // neutral here.
    if (fModel == WarningColorModel::kLab) buffer.SetConstant(area, 1, 2, kMiddle);
  }

 private:
  int16_t fLevel;
  WarningColorModel fModel;
};

}  // namespace

void AppendStage_ClipWarning(zv_pipe& pipe, const zv_clip_warning& warning, WarningColorModel model) {
  if (!warning.fShowShadows && !warning.fShowHighlights) return;
  pipe.Append<zv_stage_clip_warning>(ClipWarningParams{.fMarkShadows = warning.fShowShadows,
                                                       .fMarkHighlights = warning.fShowHighlights,
                                                       .fFirstPlaneOnly = model == WarningColorModel::kLab,
                                                       .fLow = SignedLevel(warning.fShadowLevel),
                                                       .fHigh = SignedLevel(warning.fHighlightLevel),
                                                       .fShadowColor = SignedColor(warning.fShadowColor),
                                                       .fHighlightColor = SignedColor(warning.fHighlightColor)});
}

void AppendStage_Threshold(zv_pipe& pipe, double level, uint32_t planes, WarningColorModel model) {
  // For Lab the stage writes planes 1 and 2, whatever the plane count says.
  Require(model != WarningColorModel::kLab || planes >= 3, "Lab needs three planes");
  pipe.Append<zv_stage_threshold>(SignedLevel(level), planes, model);
}
