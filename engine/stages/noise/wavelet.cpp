/*
 * Reduces noise in tiles of one luminance and two colour planes by smoothing the low bands of a
 * three-level wavelet transform. The stage takes luminance through a flattening table into floats,
 * hands the tile to WaveletTile, and writes back only the planes that were filtered. The tile is
 * first smoothed at full size; then a level transforms it, smooths its low band, lets the next
 * level work inside that band, and inverts the transform. This happens in place, with a two-row
 * ring per thread holding filtered rows until their originals are no longer needed.
 */
#include "stages/noise/wavelet.h"

#include <vector>

#include "foundation/math/table_1d.h"
#include "kernels/buffer/conversion.h"
#include "kernels/color/table.h"
#include "kernels/detail/smooth.h"
#include "kernels/filter/convolution.h"
#include "kernels/filter/wavelet.h"
#include "render/pipe/pipe.h"
#include "stages/detail/tile_plane.h"
#include "stages/noise/noise_curves.h"
#include "stages/noise/row_buffers.h"

namespace {

constexpr size_t kLevels = 3;

/// The largest differences that count as noise, at full size and then at each level.
constexpr std::array<double, kLevels + 1> kLumThresholds{0.008, 0.006, 0.0032, 0.002};
/// For the colours, at each level: that of the luminance that guides them, and that of Cr at the full amount.
constexpr std::array<double, kLevels> kGuideThresholds{0.1, 0.05, 0.02};
constexpr std::array<double, kLevels> kChromaThresholds{0.08, 0.06, 0.04};
constexpr double kCbPerCr = 0.7;

// The kernels are given the reciprocal of a threshold: 0.008 becomes 125. The floor keeps it
// finite when the noise level brings the threshold to 0.
float ScaleOf(double threshold) { return static_cast<float>(1 / std::max(threshold, 1e-9)); }

/// Between linear luminance and one whose noise is about equally strong everywhere.
struct FlatteningTables {
  FlatteningTables() {
    const zv_flatten_noise_curve curve(0.1, 1);
    dng_1d_table(curve).Expand16(fForward);
    dng_1d_table(dng_1d_inverse(curve)).Expand16(fInverse);
  }

  std::array<uint16_t, UINT16_MAX + 1> fForward, fInverse;
};

/// Filters one tile. Each level leaves its low band in the top-left quarter of the one before.
class WaveletTile {
 public:
  struct Amounts {
    double fLum, fColor, fNoiseLevel;
  };

  WaveletTile(zv_pipe_worker& worker, zv_pipe_buffer_32& planes, zv_row_buffers& rows, const Amounts& amounts)
      : fPlanes(planes), fRows(rows), fLine(worker.Scratch<float>(planes.Area().W())), fAmounts(amounts) {}

  void Filter() {
    // The 3 x 3 filters read one pixel beyond the area they change, so the outermost pixels of the
    // tile serve only as neighbours.
    const dng_rect area = fPlanes.Area().Padded(-1);
    if (HasColor()) ChromaPreSmooth(area);
    if (HasLum()) PlaneFitSmoothRows(area, kLumThresholds[0]);
    FilterLevel(area, 0);
  }

 private:
  bool HasLum() const { return fAmounts.fLum > 0; }
  bool HasColor() const { return fAmounts.fColor > 0; }

  void FilterLevel(const dng_rect& area, size_t level) {
    const AreaSize size = SizeOf(area), leftHalf{size.fRows, size.fCols / 2};
    const StackView<float> planes = fPlanes.Samples(area);
    for (uint32_t plane = 0; plane < fPlanes.Planes(); ++plane) {
      gWaveletKernels.WaveletForwardRows32(planes[plane], size, fLine);
      gWaveletKernels.WaveletForwardColumns32(planes[plane], leftHalf);
    }

    const dng_rect low = (dng_rect::OfSize(size.fRows / 2, size.fCols / 2) + area.TL()).Padded(-1);
    // The colours go first, so that their guide is this level's luminance before its own
    // smoothing.
    if (HasColor()) GuidedChromaSmoothRows(low, level);
    if (HasLum()) PlaneFitSmoothRows(low, kLumThresholds[level + 1]);
    if (level + 1 < kLevels) FilterLevel(low, level + 1);

    // The passes are undone in the opposite order, and only after the deeper levels have finished
    // with the low band that this rebuilds from.
    for (uint32_t plane = 0; plane < fPlanes.Planes(); ++plane) {
      gWaveletKernels.WaveletInverseColumns32(planes[plane], leftHalf);
      gWaveletKernels.WaveletInverseRows32(planes[plane], size, fLine, level == 0);
    }
  }

  /// Runs a 3 x 3 filter in place: `filter(row)` writes into the ring's row 0, and `store(plane, from, to)` takes that
  /// back once the row below has been filtered too.
  void ForEachRow(const dng_rect& area, std::initializer_list<uint32_t> planes, auto filter, auto store) {
    const StackView<float> samples = fPlanes.Samples(area);
    for (uint32_t row = 0; row <= area.H(); ++row) {
      // Swaps the two rows, so that the result for the previous image row is now in ring row 1. At
      // row 1, the filter can still read the unfiltered image row 0, which is overwritten only
      // afterwards. The extra pass at row H filters nothing and stores the last row.
      fRows.Rotate(2);
      if (row < area.H()) filter(samples.At(row, 0));
      if (row == 0) continue;
      for (const uint32_t plane : planes) store(fRows.Row<float>(1, plane), samples[plane].Row(row - 1));
    }
  }

  void ForEachRow(const dng_rect& area, std::initializer_list<uint32_t> planes, auto filter) {
    ForEachRow(area, planes, filter, [&](const float* from, float* to) { std::copy_n(from, area.W(), to); });
  }

  void ChromaPreSmooth(const dng_rect& area) {
    const double strength = std::min(2 * fAmounts.fColor, 0.75);
    // A neighbour weighs `strength` against 1 for the centre, scaled to a sum of 1. An amount of
    // 0.1 gives 0.2 / 1.4 = 0.143; from 0.375 up, the cap holds it at 0.3.
    const auto side = static_cast<float>(strength / (1 + 2 * strength));
    const auto down = [&](StackView<float> row) {
      for (const uint32_t plane : {1, 2}) {
        // Takes one column more on either side, so that the pass along the row finds its
        // neighbours in the ring. That is why it starts at `from + 1`.
        gConvolutionKernels.Smooth3Column32(row[plane].At(0, -1), fRows.Row<float>(0, plane), area.W() + 2, side);
      }
    };
    const auto across = [&](const float* from, float* to) {
      gConvolutionKernels.Smooth3Row32(from + 1, to, area.W(), side);
    };
    ForEachRow(area, {1, 2}, down, across);
  }

  void PlaneFitSmoothRows(const dng_rect& area, double threshold) {
    // A noise level of 2 doubles the differences that count as noise: 0.008 becomes 0.016, a scale
    // of 62.5.
    const BiweightParams params{ScaleOf(threshold * fAmounts.fNoiseLevel), static_cast<float>(0.75 * fAmounts.fLum)};
    ForEachRow(area, {0}, [&](StackView<float> row) {
      gSmoothKernels.PlaneFitRangeFilter32(row[0], fRows.Row<float>(0), area.W(), params);
    });
  }

  void GuidedChromaSmoothRows(const dng_rect& area, size_t level) {
    const double cr = fAmounts.fColor * kChromaThresholds[level];
    const std::array scales{ScaleOf(kGuideThresholds[level]), ScaleOf(cr), ScaleOf(kCbPerCr * cr)};
    ForEachRow(area, {1, 2}, [&](StackView<float> row) {
      gSmoothKernels.GuidedBiweightChroma32(row, {fRows.Row<float>(0, 1), fRows.Row<float>(0, 2)}, area.W(), scales);
    });
  }

  zv_pipe_buffer_32& fPlanes;
  zv_row_buffers& fRows;
  std::span<float> fLine;
  Amounts fAmounts;
};

class zv_stage_wavelet final : public zv_pipe_stage {
 public:
  explicit zv_stage_wavelet(const WaveletTile::Amounts& amounts)
      : zv_pipe_stage({.fPlanes = 3, .fSupports16 = Samples16::kSigned}), fAmounts(amounts) {}

  dng_rect SrcArea(const dng_rect& dstArea) const override { return AlignedOutward(dstArea, kCell).Padded(kMargin); }
  dng_rect DirtyArea(const dng_rect& srcArea) const override { return SrcArea(srcArea); }

  dng_point SrcTileSize(dng_point size, const dng_rect&) const override {
    // Plans for the worst position on the grid. A side of 8 that starts at 7 touches two cells, so
    // it needs 16 + 2 * 43 = 102 pixels.
    return SrcArea(dng_rect(size) + dng_point(kCell - 1, kCell - 1)).Size();
  }

  void Prepare(const zv_stage_setup& setup) override {
    fAllocator = &setup.fAllocator;
    // Threads must not share a ring, so there is one for each; RowsFor sizes it once a tile's
    // width is known.
    fRowBuffers = std::vector<zv_row_buffers>(setup.fThreadCount);
  }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    // C++ builds a local static once, even when several threads arrive here together.
    static const FlatteningTables kTables;
    const dng_rect read = SrcArea(area);
    const bool hasColor = fAmounts.fColor > 0;
    zv_pipe_buffer_32 planes = worker.Scratch32(read, hasColor ? 3 : 1);
    zv_pipe_buffer_16 flat = worker.Scratch16(read, 1, true);
    MapRowsTable16(buffer.Signed(read)[0], flat.Signed(read)[0], SizeOf(read), kTables.fForward.data());
    Convert16To32(flat, planes, read, 1);
    if (hasColor) {
      gConversionKernels.ConvertS16To32(buffer.Signed(read).At(0, 0, 1), planes.Samples(read).At(0, 0, 1), SizeOf(read),
                                        2, UINT16_MAX);
    }

    WaveletTile(worker, planes, RowsFor(worker, read), fAmounts).Filter();

    // When only the colours are filtered, the buffer keeps its luminance and is spared the
    // rounding of the way through the tables and back.
    if (fAmounts.fLum > 0) {
      Convert32To16(planes, flat, area, 1);
      MapRowsTable16(flat.Signed(area)[0], buffer.Signed(area)[0], SizeOf(area), kTables.fInverse.data());
    }
    if (hasColor) {
      gConversionKernels.Convert32ToS16(planes.Samples(area).At(0, 0, 1), buffer.Signed(area).At(0, 0, 1), SizeOf(area),
                                        2, UINT16_MAX);
    }
  }

 private:
  /// Tiles start on this grid, so that all of them put the same pixels into the low bands.
  static constexpr int32_t kCell = 1 << kLevels;
  // With n cells across, the levels work on 8n + 84, 4n + 40 and 2n + 18 pixels. These are all
  // even, so halving leaves no sample over; another margin would have to keep that.
  static constexpr int32_t kMargin = 43;

  zv_row_buffers& RowsFor(const zv_pipe_worker& worker, const dng_rect& area) {
    zv_row_buffers& rows = fRowBuffers[worker.Index()];
    const uint32_t bytes = area.W() * sizeof(float);
    // A new ring has a stride of 0, so the first tile allocates; after that, only a wider tile
    // does.
    if (rows.Stride() < bytes) rows.Allocate(*fAllocator, {.fRows = 2, .fPlanes = fPlanes, .fWidthBytes = bytes});
    return rows;
  }

  WaveletTile::Amounts fAmounts;
  dng_memory_allocator* fAllocator = nullptr;
  std::vector<zv_row_buffers> fRowBuffers;  ///< By thread.
};

}  // namespace

void AppendStage_Wavelet(zv_pipe& pipe, double lumAmount, double colorAmount, double noiseLevel) {
  if (lumAmount > 0 || colorAmount > 0) {
    pipe.Append<zv_stage_wavelet>(WaveletTile::Amounts{lumAmount, colorAmount, noiseLevel});
  }
}
