/*
 * Finds edges by how far the brightest and darkest neighbours of a sample lie apart once the
 * luminance is blurred, then blurs that strength into a soft mask. The constructor splits the
 * width between the two blurs and derives the gain, so that rendering a tile only runs the
 * filters.
 */
#include "stages/sharpen/edge_mask.h"

#include "kernels/detail/sharpen.h"

namespace {

constexpr uint32_t kLargestRadius = 31;
constexpr double kLeastWidth = 0.3;

// A width of 2 is split into 1 and 1. A width of 0.4 gives 0.3 twice, since both parts are held at
// the least width.
double FirstWidth(double width) { return std::max(kLeastWidth, width / 2); }

}  // namespace

// A masking of 0.05 leaves a floor of (1 - 0.5)^2 = 0.25; from 0.1 on it is 0.
zv_edge_mask::zv_edge_mask(double masking, double width, Encoding encoding)
    : fEncoding(encoding),
      fBlurBefore(FirstWidth(width), kLargestRadius),
      fBlurAfter(std::max(kLeastWidth, width - FirstWidth(width)), kLargestRadius),
      fFloor(static_cast<float>(Square(Clamp01(1 - 10 * masking)))) {
  // The blurs flatten an edge by their centre pairs.
  const double openness = 0.95 - 0.8 * masking;
  // Openness runs from 0.95 to 0.15 and so never reaches 1, where this would divide by zero. Its
  // odds fall from 19 to about 0.18.
  fGain = static_cast<float>(8 * openness / (1 - openness) / (fBlurBefore.CentrePair() * fBlurAfter.CentrePair()));
}

zv_tile_plane<int16_t> zv_edge_mask::Render(zv_pipe_worker& worker, const zv_tile_plane<int16_t>& luminance,
                                            const dng_rect& area) const {
  // Taken before the mark, because the mask is returned while the scratch taken after the mark is
  // not needed any longer.
  const zv_tile_plane<int16_t> mask(worker, area);
  const zv_pipe_scratch_mark mark(worker);
  const dng_rect measured = area.Padded(fBlurAfter.Radius());
  const zv_blur_envelope envelope(worker, luminance, measured, fBlurBefore);
  const auto strength =
      fEncoding == Encoding::kLinear ? gSharpenKernels.SharpenDifferenceMask16 : gSharpenKernels.SharpenMaskResponse16;
  strength(envelope.fLower(measured), envelope.fUpper(measured), SizeOf(measured), fGain);
  SeparableBlur16(worker, envelope.fUpper(area), mask(area), SizeOf(area), fBlurAfter.fTaps16);
  return mask;
}

zv_blur_envelope::zv_blur_envelope(zv_pipe_worker& worker, const zv_tile_plane<int16_t>& src, const dng_rect& area,
                                   const zv_gaussian_kernel& kernel)
    : fBlurred(worker, area.Padded(1)), fLower(worker, area), fUpper(worker, area) {
  // One pixel wider than the result, for the 3 x 3 filters below.
  const dng_rect& padded = fBlurred.Area();
  SeparableBlur16(worker, src(padded), fBlurred(padded), SizeOf(padded), kernel.fTaps16);
  MinFilter16(worker, fBlurred(area), fLower(area), SizeOf(area), 1);
  MaxFilter16(worker, fBlurred(area), fUpper(area), SizeOf(area), 1);
}
