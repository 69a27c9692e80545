/*
 * Takes three-plane pictures from RGB to luma and chroma and back, or changes the saturation in a
 * single step. The scale becomes fixed-point gains when a stage is built, and the kernels apply
 * these to each area. The way back takes no scale, so a change of saturation has to be asked for
 * on the way in.
 */
#include "render/stages/ycc.h"

#include "foundation/core/scalar.h"
#include "kernels/color/matrix.h"
#include "render/pipe/pipe.h"

namespace {

constexpr zv_stage_traits kTraits{.fPlanes = 3, .fSupports16 = Samples16::kSigned};

/// The 4.12 gains of the chroma that change the saturation by `scale`.
struct ChromaGains {
  // A scale of 1 gives 2877 for red, rounded from 2876.75, and 1024 for blue. The scale must not
  // be negative, and red is the first to outgrow 16 bits, at a scale of about 22.8.
  explicit ChromaGains(double scale)
      : fRed(RoundTo<uint16_t>(scale * kRedGain * kOne)), fBlue(RoundTo<uint16_t>(scale * kBlueGain * kOne)) {}

  static constexpr double kOne = 1 << 12;

  // The reciprocals of the factors with which the way back restores red and blue.
  static constexpr double kRedGain = 4096.0 / 5832.0;
  // The way back multiplies blue by 4, so a quarter here leaves it unchanged at scale 1.
  static constexpr double kBlueGain = 0.25;

  int32_t fRed;
  int32_t fBlue;
};

class zv_stage_RGBtoYCC final : public zv_pipe_stage {
 public:
  explicit zv_stage_RGBtoYCC(double scale) : zv_pipe_stage(kTraits), fGains(scale) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    gMatrixKernels.RGBToYCC16(buffer.Signed(area), SizeOf(area), fGains.fRed, fGains.fBlue);
  }

 private:
  ChromaGains fGains;
};

/// Both of the others at once, where nothing works on luma and chroma between them.
class zv_stage_scale_chroma final : public zv_pipe_stage {
 public:
  explicit zv_stage_scale_chroma(double scale) : zv_pipe_stage(kTraits), fGains(scale) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    gMatrixKernels.ScaleChroma16(buffer.Signed(area), SizeOf(area), fGains.fRed, fGains.fBlue);
  }

  // Reads `src` and writes `dst` in one pass. It has to use the same gains as the in-place form,
  // so that the picture does not depend on which of the two handles an area.
  bool Process16From(zv_pipe_worker&, const zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst,
                     const dng_rect& area) override {
    gMatrixKernels.ScaleChromaLevels16(LevelsOf(src, dst, area), SizeOf(area), fGains.fRed, fGains.fBlue);
    return true;
  }

 private:
  ChromaGains fGains;
};

class zv_stage_YCCtoRGB final : public zv_pipe_stage {
 public:
  zv_stage_YCCtoRGB() : zv_pipe_stage(kTraits) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    gMatrixKernels.YCCToRGB16(buffer.Signed(area), SizeOf(area));
  }
};

}  // namespace

void AppendStage_RGBtoYCC(zv_pipe& pipe, double chromaScale) { pipe.Append<zv_stage_RGBtoYCC>(chromaScale); }

void AppendStage_YCCtoRGB(zv_pipe& pipe) { pipe.Append<zv_stage_YCCtoRGB>(); }

void AppendStage_ScaleChroma(zv_pipe& pipe, double scale) { pipe.Append<zv_stage_scale_chroma>(scale); }
