/*
 * Provides the pipe stages that recompute a float plane from its neighbours, and the sink that
 * stores the outcome. A common base class limits each tile to the swept rectangle, passes other
 * pixels through and fills in unknown sides; the derived classes only supply a kernel and its
 * radius. Each sweep asks the stage before it for a correspondingly larger area, so many sweeps
 * can follow one another in one pipe without an image between them.
 */
#include "stages/retouch/methods/relaxation.h"

#include <algorithm>

#include "foundation/image/simple_image.h"
#include "kernels/mask/heal.h"
#include "render/pipe/pipe.h"

namespace {

// The view starts at the top left of `area`, which must lie within the mask's bounds.
PlaneView<const uint8_t> MaskAt(const dng_simple_image& mask, const dng_rect& area) {
  return mask.Buffer().Stack<uint8_t>(area.t, area.l)[0];
}

/// A sweep over a rectangle; all other pixels pass unchanged.
class zv_stage_heal_convolution : public zv_pipe_stage {
 public:
  // Not in place: every pixel is computed from its neighbours' values before the sweep, so the
  // result does not depend on the order of pixels or tiles.
  zv_stage_heal_convolution(const dng_rect& rect, int32_t radius, zv_edge_flags edges)
      : zv_pipe_stage({.fPlanes = 1,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kUnitToUnit,
                       .fInPlace = false,
                       .fMargin = {radius, radius}}),
        fRect(rect),
        fEdges(edges) {}

  // Only the swept part needs a margin, and the union keeps the pixels that merely pass through.
  // For a rectangle ending at row 100 and a tile of rows 90 to 120, a margin of 2 makes 88 to 102,
  // and the union 88 to 120.
  dng_rect SrcArea(const dng_rect& dstArea) const override {
    const dng_rect swept = dstArea & fRect;
    return swept.IsEmpty() ? dstArea : dstArea | zv_pipe_stage::SrcArea(swept);
  }

  // The largest case, a tile that is swept entirely: 64 pixels need 68 at radius 2.
  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    return dstTileSize + fMargin + fMargin;
  }

  void Process32(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const dng_rect swept = dst.Area() & fRect;
    // A tile wholly inside the rectangle is not copied first, so Convolve has to write every pixel
    // of its area, including those the mask leaves out.
    if (swept != dst.Area()) dst.CopyArea(src, dst.Area(), 0, 1);
    if (swept.IsEmpty()) return;
    RepeatEdges(src);
    Convolve(src.Samples(swept)[0], dst.Samples(swept)[0], swept);
  }

 private:
  virtual void Convolve(PlaneView<const float> src, PlaneView<float> dst, const dng_rect& area) const = 0;

  // Narrows the tile to what is known and repeats its rim outwards. With the top flagged, a
  // rectangle starting at row 0 and a tile at row -2, rows -2 and -1 take the values of row 0.
  // Unflagged sides keep the real pixels found there.
  void RepeatEdges(zv_pipe_buffer_32& tile) const {
    dng_rect known = tile.Area();
    if (fEdges.fTop) known.t = std::max(known.t, fRect.t);
    if (fEdges.fLeft) known.l = std::max(known.l, fRect.l);
    if (fEdges.fBottom) known.b = std::min(known.b, fRect.b);
    if (fEdges.fRight) known.r = std::min(known.r, fRect.r);
    if (known != tile.Area()) tile.RepeatSubArea(known);
  }

  dng_rect fRect;
  zv_edge_flags fEdges;
};

// Sweeps the mask's bounds. The two masked kernels share one signature, so one class serves both.
class zv_stage_masked_sweep final : public zv_stage_heal_convolution {
 public:
  using Kernel = decltype(HealKernels::DiagonalMeanMasked32);

  zv_stage_masked_sweep(Kernel kernel, int32_t radius, const dng_simple_image& mask, zv_edge_flags edges)
      : zv_stage_heal_convolution(mask.Bounds(), radius, edges), fKernel(kernel), fMask(mask) {}

 private:
  void Convolve(PlaneView<const float> src, PlaneView<float> dst, const dng_rect& area) const override {
    fKernel(src, dst, MaskAt(fMask, area), SizeOf(area));
  }

  Kernel fKernel;
  const dng_simple_image& fMask;
};

class zv_stage_biharmonic_no_mask final : public zv_stage_heal_convolution {
 public:
  // No side is flagged, so the pixels beyond the rectangle are used as they arrive.
  explicit zv_stage_biharmonic_no_mask(const dng_rect& rect) : zv_stage_heal_convolution(rect, 2, {}) {}

 private:
  void Convolve(PlaneView<const float> src, PlaneView<float> dst, const dng_rect& area) const override {
    gHealKernels.BiharmonicStep32(src, dst, SizeOf(area));
  }
};

class zv_stage_put_masked final : public zv_pipe_stage {
 public:
  zv_stage_put_masked(dng_image& image, uint32_t firstPlane, uint32_t planes, const dng_simple_image& mask)
      : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true}), fImage(image), fFirstPlane(firstPlane), fMask(mask) {}

  // The image's present samples are fetched first and only the masked ones replaced, because Put
  // writes the whole tile back.
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    zv_pipe_buffer_32 merged = worker.Scratch32(area, fPlanes);
    const StackView<float> samples = merged.Samples(area);
    // Makes Get and Put address the image's planes from `fFirstPlane` on: if that is 2, plane 0 of
    // the pipe goes to plane 2 of the image.
    merged.fPlane = fFirstPlane;
    fImage.Get(merged);
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      gHealKernels.MaskedCopy32(buffer.Samples(area)[plane], samples[plane], MaskAt(fMask, area), SizeOf(area));
    }
    fImage.Put(merged);
  }

 private:
  dng_image& fImage;
  uint32_t fFirstPlane;
  const dng_simple_image& fMask;
};

}  // namespace

// The radius has to cover the kernel's reach, as it sets the margin of known pixels around a tile:
// 1 here, 2 for the biharmonic kernels.
void AppendStage_Harmonic(zv_pipe& pipe, const dng_simple_image& mask, zv_edge_flags edges) {
  pipe.Append<zv_stage_masked_sweep>(gHealKernels.DiagonalMeanMasked32, 1, mask, edges);
}

void AppendStage_Biharmonic(zv_pipe& pipe, const dng_simple_image& mask, zv_edge_flags edges) {
  pipe.Append<zv_stage_masked_sweep>(gHealKernels.BiharmonicStepMasked32, 2, mask, edges);
}

void AppendStage_BiharmonicNoMask(zv_pipe& pipe, const dng_rect& area) {
  pipe.Append<zv_stage_biharmonic_no_mask>(area);
}

void AppendStage_PutMasked(zv_pipe& pipe, dng_image& image, uint32_t firstPlane, uint32_t planes,
                           const dng_simple_image& mask) {
  pipe.Append<zv_stage_put_masked>(image, firstPlane, planes, mask);
}
