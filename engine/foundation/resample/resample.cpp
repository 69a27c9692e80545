/*
 * Stretches a rectangle of one image over a rectangle of another with a separable kernel. The task
 * builds its position and weight tables for rows and columns in the constructor, and the threads
 * then only read them. SrcArea turns a destination tile into the source pixels that its taps
 * reach, and ProcessArea filters those, one row and plane at a time. Start has to run before
 * ProcessArea, because it allocates the scratch rows.
 */
#include "foundation/resample/resample.h"

#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/host/filter_task.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/resample/weights.h"
#include "foundation/routines/reference_kernels.h"

namespace {

constexpr int32_t kCellSide = 8;

/// The tables for the rows or for the columns.
struct Axis {
  double scale;
  dng_resample_coords coords;
  dng_resample_weights weights;

  // Both tables come from the same two counts, so positions and kernel width agree. The scale is
  // destination over source: 400 pixels made into 100 give 0.25.
  Axis(int32_t srcOrigin, uint32_t srcCount, int32_t dstOrigin, uint32_t dstCount, const dng_resample_function& kernel,
       dng_memory_allocator& allocator)
      : scale(static_cast<double>(dstCount) / srcCount) {
    coords.Initialize(srcOrigin, dstOrigin, srcCount, dstCount, allocator);
    weights.Initialize(scale, kernel, allocator);
  }

  // With a radius of 2 the offset is -1, so a position within pixel 10 uses pixels 9 to 12, and
  // EndOfTaps returns 13, one past the last.
  int32_t FirstTap(int32_t dstIndex) const { return coords.Pixel(dstIndex) + weights.Offset(); }
  int32_t EndOfTaps(int32_t dstIndex) const { return SafeAdd<int32_t>(FirstTap(dstIndex), weights.Width()); }

  /// Shrinking takes smaller tiles, so that the source tiles keep their size.
  int32_t DstTileSide(int32_t usualSide) const {
    // At a scale of 0.25 a usual side of 256 becomes 64. At 0.01 it would round to 3, so the lower
    // limit of one cell applies; enlarging keeps the usual side.
    return Clamp(RoundTo<int32_t>(usualSide * scale), kCellSide, usualSide);
  }
  int32_t SrcTileSide(int32_t dstSide) const {
    // The taps reach beyond the stretched tile, and the 2 leaves room for rounding at its ends.
    // For a side of 64 at a scale of 0.25 and a kernel extent of 2, this is 256 + 16 + 2 = 274.
    return SafeAdd<int32_t>(RoundTo<int32_t>(dstSide / scale), weights.Width() + 2);
  }
};

/// Each destination row is made by combining source rows into a scratch row, and then that row's columns.
class dng_resample_task final : public dng_filter_task {
 public:
  dng_resample_task(const dng_image& srcImage, dng_image& dstImage, const dng_rect& srcBounds,
                    const dng_rect& dstBounds, const dng_resample_function& kernel, dng_memory_allocator& allocator)
      : dng_filter_task("dng_resample_task", srcImage, dstImage),
        fRows(srcBounds.t, srcBounds.H(), dstBounds.t, dstBounds.H(), kernel, allocator),
        fCols(srcBounds.l, srcBounds.W(), dstBounds.l, dstBounds.W(), kernel, allocator) {
    // The integer path needs samples of at most two bytes and one range for both images, since
    // ProcessRow passes a single range to the kernels. Anything else goes through floats.
    const bool integersSuffice =
        srcImage.PixelSize() <= 2 && dstImage.PixelSize() <= 2 && srcImage.PixelRange() == dstImage.PixelRange();
    fSrcPixelType = fDstPixelType = integersSuffice ? PixelType::kUint16 : PixelType::kFloat;
    fUnitCell = {kCellSide, kCellSide};
    fMaxTileSize = {fRows.DstTileSide(fMaxTileSize.v), fCols.DstTileSide(fMaxTileSize.h)};
  }

  dng_rect SrcArea(const dng_rect& dstArea) override {
    // Positions never fall as the destination index rises, so the first and last pixels bound the
    // whole area. Areas exclude their end, hence the - 1.
    return {fRows.FirstTap(dstArea.t), fCols.FirstTap(dstArea.l), fRows.EndOfTaps(dstArea.b - 1),
            fCols.EndOfTaps(dstArea.r - 1)};
  }

  dng_point SrcTileSize(dng_point dstTileSize) override {
    return {fRows.SrcTileSide(dstTileSize.v), fCols.SrcTileSide(dstTileSize.h)};
  }

  void Start(uint32_t threadCount, dng_point tileSize, dng_memory_allocator& allocator,
             dng_abort_sniffer* sniffer) override {
    fScratchRows.resize(threadCount);
    // Sized for floats, which also suffices for the 16-bit path. The width is that of the largest
    // source tile, because a scratch row spans the source columns, not the destination's.
    for (auto& row : fScratchRows) row = allocator.Allocate(fCols.SrcTileSide(tileSize.h) * sizeof(float));
    dng_filter_task::Start(threadCount, tileSize, allocator, sniffer);
  }

  void ProcessArea(uint32_t threadIndex, dng_pixel_buffer& src, dng_pixel_buffer& dst) override {
    for (int32_t row = dst.fArea.t; row < dst.fArea.b; ++row) {
      for (uint32_t plane = 0; plane < dst.fPlanes; ++plane) {
        if (fDstPixelType == PixelType::kFloat) {
          ProcessRow<float>(src, dst, row, plane, *fScratchRows[threadIndex]);
        } else {
          ProcessRow<uint16_t>(src, dst, row, plane, *fScratchRows[threadIndex]);
        }
      }
    }
  }

 private:
  // Sample must match the pixel type chosen in the constructor, as both buffers are read and
  // written as that type.
  template <typename Sample>
  void ProcessRow(const dng_pixel_buffer& src, dng_pixel_buffer& dst, int32_t row, uint32_t plane,
                  dng_memory_block& scratch) const {
    const PlaneView<const Sample> taps = src.Stack<Sample>(fRows.FirstTap(row), src.fArea.l)[plane];
    const std::span between = scratch.Span<Sample>().first(src.fArea.W());
    const std::span out(dst.Pixel<Sample>(row, dst.fArea.l, plane), dst.fArea.W());
    const int32_t rowPosition = *fRows.coords.Coords(row);
    const int32_t* colPositions = fCols.coords.Coords(dst.fArea.l);
    // The column positions are absolute source coordinates while the scratch row starts at its own
    // index 0, so the kernel needs the whole source pixel of the first output to relate the two.
    const int32_t origin = fCols.coords.Pixel(dst.fArea.l);

    if constexpr (std::is_same_v<Sample, float>) {
      gReferenceKernels.CombineRows32(taps, between, fRows.weights.Weights32().At(rowPosition));
      gReferenceKernels.CombineColumns32(between.data(), origin, out, colPositions, fCols.weights.Weights32());
    } else {
      const uint32_t range = fDstImage.PixelRange();
      gReferenceKernels.CombineRows16(taps, between, fRows.weights.Weights16().At(rowPosition), range);
      gReferenceKernels.CombineColumns16(between.data(), origin, out, colPositions, fCols.weights.Weights16(), range);
    }
  }

  Axis fRows;
  Axis fCols;
  std::vector<std::unique_ptr<dng_memory_block>> fScratchRows;  ///< One for each thread.
};

}  // namespace

void ResampleImageByTask(dng_host& host, const dng_image& srcImage, dng_image& dstImage, const dng_rect& srcBounds,
                         const dng_rect& dstBounds, const dng_resample_function& kernel) {
  // Empty bounds would make the scale zero or divide by zero. ProcessArea reads the source plane
  // of the same number for each destination plane, so the source may have more planes but not
  // fewer.
  Require(srcBounds.NotEmpty() && dstBounds.NotEmpty() && dstImage.Planes() <= srcImage.Planes());
  dng_resample_task task(srcImage, dstImage, srcBounds, dstBounds, kernel, host.Allocator());
  host.PerformAreaTask(task, dstBounds);
}

void dng_host::ResampleImage(const dng_image& srcImage, dng_image& dstImage) {
  ResampleImageByTask(*this, srcImage, dstImage, srcImage.Bounds(), dstImage.Bounds(), dng_resample_bicubic::Get());
}
