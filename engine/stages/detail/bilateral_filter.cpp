/*
 * Smooths a plane through a grid with far fewer places than the image has pixels, and with 16 bins
 * of intensity at each place. One pipe splats the source into value and weight sums and stores
 * them as an image; a second blurs that image and reads the result back at full size, with the
 * source as the guide to the bins. The first must have finished before the second starts. All
 * steps must agree on the cell size, which follows from the spatial sigma alone.
 */
#include "stages/detail/bilateral_filter.h"

#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "kernels/filter/bilateral_grid.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/bilateral_blur.h"
#include "stages/detail/area_filters.h"
#include "stages/detail/tile_plane.h"

namespace {

constexpr uint32_t kBins = 16;
/// The value sums of all bins, then their weight sums.
constexpr uint32_t kGridPlanes = 2 * kBins;

/// Cells grow with the blur, which therefore always takes few taps.
uint32_t CellBitsFor(double spatialSigma) {
  constexpr uint32_t kLargestCellBits = 12;
  // Starts at cells of 4 pixels and doubles them while the sigma would still span at least 3 of
  // the larger ones. A sigma of 30 gets cells of 8 pixels and so becomes 3.75 cells; 24 is the
  // first to leave the smallest size.
  uint32_t bits = 2;
  while (bits < kLargestCellBits && spatialSigma >= 3 << (bits + 1)) ++bits;
  return bits;
}

dng_rect NodesFor(const dng_rect& dstArea, double spatialSigma) {
  constexpr uint32_t kLargestRadius = 32;
  const int32_t side = 1 << CellBitsFor(spatialSigma);
  // The blur's radius, plus one node because the interpolation also reads the node after the last
  // cell.
  return CellsOf(dstArea, side).Padded(zv_gaussian_kernel(spatialSigma / side, kLargestRadius).Radius() + 1);
}

template <typename T>
BilateralGrid<T> GridAt(StackView<float> nodes, uint32_t cellBits) {
  // Must match the plane order of kGridPlanes: values from plane 0, weights from plane kBins.
  return {nodes, nodes.At(0, 0, kBins), cellBits, kBins};
}

class zv_stage_bilateral_downsample_3D final : public zv_pipe_stage {
 public:
  explicit zv_stage_bilateral_downsample_3D(uint32_t cellBits)
      : zv_pipe_stage({.fPlanes = kGridPlanes, .fSupports32 = true, .fInPlace = false}), fCellBits(cellBits) {}

  dng_rect SrcArea(const dng_rect& nodes) const override {
    // A pixel adds to the nodes on both sides of it, so a node gathers from its own cell and the
    // one before. With cells of 4 pixels, node 5 reads pixels 16 to 23.
    return PixelsOf({nodes.t - 1, nodes.l - 1, nodes.b, nodes.r}, 1 << fCellBits);
  }

  dng_rect DirtyArea(const dng_rect& srcArea) const override {
    const dng_rect cells = CellsOf(srcArea, 1 << fCellBits);
    // The reverse of SrcArea: a changed cell touches its own node and the next.
    return {cells.t, cells.l, cells.b + 1, cells.r + 1};
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const dng_rect& nodes = dst.Area();
    const dng_rect pixels = SrcArea(nodes);
    // The outer pixels also add to nodes just outside the tile. Those sums land in the padding and
    // are dropped, as they lack the pixels of the neighbouring tile.
    zv_pipe_buffer_32 grid = worker.Scratch32(nodes.Padded(1), kGridPlanes);
    grid.SetConstantFloat(grid.Area(), 0, kGridPlanes, 0);
    gBilateralGridKernels.BilateralGridSplat32(src.Samples(pixels)[0], SizeOf(pixels),
                                               GridAt<float>(grid.Samples(nodes), fCellBits));
    dst.CopyArea(grid, nodes, 0, kGridPlanes);
  }

 private:
  uint32_t fCellBits;
};

class zv_stage_bilateral_upsample final : public zv_pipe_stage {
 public:
  zv_stage_bilateral_upsample(const dng_image& guide, uint32_t cellBits)
      : zv_pipe_stage({.fPlanes = 1, .fSupports32 = true, .fInPlace = false}), fGuide(guide), fCellBits(cellBits) {}

  dng_rect SrcArea(const dng_rect& dstArea) const override {
    const dng_rect cells = CellsOf(dstArea, 1 << fCellBits);
    return {cells.t, cells.l, cells.b + 1, cells.r + 1};
  }

  dng_rect DirtyArea(const dng_rect& nodes) const override {
    return PixelsOf({nodes.t - 1, nodes.l - 1, nodes.b, nodes.r}, 1 << fCellBits);
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const dng_rect& area = dst.Area();
    const int32_t side = 1 << fCellBits;
    zv_pipe_buffer_32 guide = worker.Scratch32(area, 1);
    ReadArea32(fGuide, guide);
    // The grid starts on a whole cell but the tile need not, so the kernel is told how far into
    // the cell the tile begins: row 21 with cells of 4 is 1 row in. The floor keeps this positive
    // for negative coordinates.
    gBilateralGridKernels.BilateralGridSlice32(guide.Samples(area)[0], dst.Samples(area)[0], SizeOf(area),
                                               FloorModulo(area.t, side), FloorModulo(area.l, side),
                                               GridAt<const float>(src.Samples(SrcArea(area)), fCellBits));
  }

 private:
  // Held by reference, so the image must outlive the pipe.
  const dng_image& fGuide;
  uint32_t fCellBits;
};

}  // namespace

void BilateralFilterDownsample(dng_host& host, const dng_image& src, dng_image& dst, const dng_rect& dstArea,
                               double spatialSigma, double rangeSigma) {
  if (dstArea.IsEmpty()) return;
  const uint32_t cellBits = CellBitsFor(spatialSigma);
  const int32_t side = 1 << cellBits;
  // Nodes are made just for cells that the source has pixels in.
  const dng_rect nodes = NodesFor(dstArea, spatialSigma) & CellsOf(src.Bounds(), side);
  Require(nodes.NotEmpty(), "The area lies outside the image");
  const auto grid = MakeImage(host, nodes, kGridPlanes, PixelType::kFloat);

  zv_pipe splat("BilateralFilterDownsample");
  AppendStage_GetImage(splat, src, 1);
  splat.Append<zv_stage_bilateral_downsample_3D>(cellBits);
  AppendStage_PutImage(splat, *grid);
  splat.PrepareAndRun(host, nodes, BufferType::k32);

  zv_pipe slice("BilateralBlurInterpolation");
  AppendStage_GetImage(slice, *grid);
  // Both sigmas change to grid units. The range 0..1 spans 15 steps between 16 bins, so a range
  // sigma of 0.1 is 1.5 bins.
  AppendStage_BilateralBlur(slice, kGridPlanes, spatialSigma / side, (kBins - 1) * rangeSigma);
  slice.Append<zv_stage_bilateral_upsample>(src, cellBits);
  AppendStage_PutImage(slice, dst);
  slice.PrepareAndRun(host, dstArea, BufferType::k32);
}

dng_rect BilateralGridSourceArea(const dng_image& src, const dng_rect& dstArea, double spatialSigma) {
  // Shares NodesFor and CellBitsFor with the filter, so a change to the padding or the cell size
  // reaches both.
  return PixelsOf(NodesFor(dstArea, spatialSigma), 1 << CellBitsFor(spatialSigma)) & src.Bounds();
}
