/*
 * Smooths a bilateral grid with Gaussian passes along rows, along columns and then across bins.
 * The two spatial passes leave their result in the source buffer, from which the last pass, or a
 * plain copy, fills the destination.
 */
#include "render/stages/bilateral_blur.h"

#include <vector>

#include "kernels/filter/convolution.h"
#include "render/pipe/pipe.h"
#include "render/resample/gaussian_taps.h"

namespace {

constexpr size_t kLargestRadius = 32;

std::vector<float> GaussianTaps(double sigma) {
  std::vector<float> taps(kLargestRadius + 1);
  // Keeps the centre tap and one for each distance up to the radius, so a single tap means no
  // blur. The radius cannot exceed 32, however large the sigma.
  taps.resize(BuildGaussianKernel32(taps, sigma) + 1);
  return taps;
}

class zv_stage_bilateral_blur final : public zv_pipe_stage {
 public:
  zv_stage_bilateral_blur(uint32_t planes, double spatialSigma, double rangeSigma)
      : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true, .fInPlace = false}),
        fSpatialTaps(GaussianTaps(spatialSigma)),
        fRangeTaps(GaussianTaps(rangeSigma)) {
    // The spatial passes read this many cells beyond the area on each side.
    fMargin.v = fMargin.h = static_cast<int32_t>(fSpatialTaps.size() - 1);
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const dng_rect& area = dst.Area();
    if (fSpatialTaps.size() > 1) BlurPlanes(worker, src, area);
    if (fRangeTaps.size() == 1) return dst.CopyArea(src, area, 0, fPlanes);

    const uint32_t bins = fPlanes / 2;
    // Value sums and weight sums are filtered apart, so that the last value bin does not mix with
    // the first weight bin. With 16 planes these are 0 to 7 and 8 to 15.
    for (const uint32_t first : {0u, bins}) {
      gConvolutionKernels.ConvolvePlanesSymmetricClamped32(
          src.Samples(area).At(0, 0, first), dst.Samples(area).At(0, 0, first), SizeOf(area), bins, fRangeTaps);
    }
  }

 private:
  void BlurPlanes(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) const {
    // The column pass needs filtered rows above and below the area, so the row pass covers those
    // too.
    const dng_rect tall = area.Padded(fMargin.v, 0);
    zv_pipe_buffer_32 rows = worker.Scratch32(tall, 1);
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      gConvolutionKernels.ConvolveRowsSymmetric32(buffer.Samples(tall)[plane], rows.Samples(tall)[0], SizeOf(tall),
                                                  fSpatialTaps, {});
      // The result replaces the plane just read. The scratch plane is then free for the next one.
      gConvolutionKernels.ConvolveColumnsSymmetric32(rows.Samples(area)[0], buffer.Samples(area)[plane], SizeOf(area),
                                                     fSpatialTaps, {});
    }
  }

  std::vector<float> fSpatialTaps;
  std::vector<float> fRangeTaps;
};

}  // namespace

void AppendStage_BilateralBlur(zv_pipe& pipe, uint32_t planes, double spatialSigma, double rangeSigma) {
  Require(planes > 0 && planes % 2 == 0, "A bilateral grid has two planes for each bin");
  pipe.Append<zv_stage_bilateral_blur>(planes, spatialSigma, rangeSigma);
}
