/*
 * Blurs the picture where local corrections carry a blur value. The append function takes the
 * strongest value among the acting corrections, turns it into one Gaussian kernel for the whole
 * stage and appends nothing when that kernel has no radius. For each tile the stage renders the
 * mask of values, scales it by the strongest and uses it as each pixel's share of the blur.
 */
#include "stages/detail/local_blur.h"

#include <algorithm>

#include "kernels/filter/convolution.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "settings/params.h"
#include "stages/detail/area_filters.h"
#include "stages/masks/local_stage.h"

namespace {

constexpr double kFullWidth = 32;  ///< For a value of 1, in pixels of the full image.
constexpr uint32_t kMaxRadius = 256;

class zv_stage_blur_local final : public zv_stage_local_correction {
 public:
  // The base class is initialised before the members, so it reads the radius for the margin while
  // `kernel` still holds its taps; only then is the kernel moved into fKernel.
  zv_stage_blur_local(const zv_render_pipe_context& context, zv_gaussian_kernel kernel, float strongest)
      : zv_stage_local_correction(context,
                                  {.fPlanes = 3,
                                   .fSupports32 = true,
                                   .fRangeMode = RangeMode::kPreserving,
                                   .fMargin = {kernel.Radius(), kernel.Radius()}},
                                  {LocalValue::kBlur}),
        fKernel(std::move(kernel)),
        fStrongest(strongest) {}

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const PlaneView<float> share = RenderMask(worker, area, LocalValue::kBlur);
    if (!share) return;
    // The value has already chosen the width; what is left for the mask is to fade the blur in along its edge.
    MapSamples(share, SizeOf(area), [strongest = fStrongest](float value) { return value / strongest; });

    // The column pass reads Radius() rows above and below the area, so the row pass has to fill
    // those as well.
    const dng_rect tall = area.Padded(fKernel.Radius(), 0);
    zv_pipe_buffer_32 between = worker.Scratch32(tall, 1);
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      // The share is left out here and applied once, in the column pass, while the buffer still
      // holds the unblurred samples to mix with.
      gConvolutionKernels.ConvolveRowsSymmetric32(buffer.Samples(tall)[plane], between.Samples(tall)[0], SizeOf(tall),
                                                  fKernel.fTaps32, /*mask=*/{});
      gConvolutionKernels.ConvolveColumnsSymmetric32(between.Samples(area)[0], buffer.Samples(area)[plane],
                                                     SizeOf(area), fKernel.fTaps32, share);
    }
  }

 private:
  zv_gaussian_kernel fKernel;
  float fStrongest;
};

}  // namespace

void AppendStage_LocalBlur(const zv_render_pipe_context& context) {
  float strongest = 0;
  for (const zv_local_correction* correction :
       context.fParams.LocalCorrections().ActingCorrections(LocalValue::kBlur)) {
    strongest = std::max(strongest, correction->Value(LocalValue::kBlur));
  }
  // The strongest value is also the divisor in Process32InPlace, so zero must not get past this
  // line.
  if (strongest == 0) return;
  // A strongest value of 0.5 with a SourceScale() of 0.5 gives a width of 0.5 * 32 * 0.5 = 8
  // pixels of the level.
  zv_gaussian_kernel kernel(strongest * kFullWidth * context.fLevel.SourceScale(), kMaxRadius);
  if (kernel.Radius() > 0) context.fPipe.Append<zv_stage_blur_local>(context, std::move(kernel), strongest);
}
