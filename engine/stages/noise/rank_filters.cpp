/*
 * Removes outlying samples with two pipe stages, one that clips by rank within 3x3 samples and one
 * that takes medians and limits how far they may move a sample. Each plane has its own setting,
 * and the number of settings sets the number of planes. Both stages read neighbours from the
 * source while they write, so neither may work in place. The rank filter can also be called
 * directly, without a pipe.
 */
#include "stages/noise/rank_filters.h"

#include <vector>

#include "kernels/filter/rank.h"
#include "render/pipe/pipe.h"
#include "stages/detail/tile_plane.h"

namespace {

template <typename T>
void RankClip(PlaneView<const T> src, PlaneView<T> dst, AreaSize size, uint32_t rank) {
  // The window holds the rows above and below as well, so `src` must be readable one sample beyond
  // `size` on every side, and `dst` must not overlap it.
  const auto clipRow = ForSamples<T>(gRankKernels.RankClip3x3Row16, gRankKernels.RankClip3x3Row32);
  for (uint32_t row = 0; row < size.fRows; ++row) {
    clipRow(RowWindow<T, 3>::Around(src.At(row, 0)), dst.Row(row), size.fCols, rank);
  }
}

class zv_stage_rank final : public zv_pipe_stage {
 public:
  explicit zv_stage_rank(std::span<const double> ranks)
      : zv_pipe_stage({.fPlanes = static_cast<uint32_t>(ranks.size()),
                       .fSupports16 = Samples16::kSigned,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kPreserving,
                       .fInPlace = false,
                       .fMargin = {1, 1}}) {
    // Ranks are kept in steps of 1/256, so 1.5 becomes 384. Values outside 0 to 4 are clamped, and
    // one that rounds to 0 turns the filter off for its plane.
    for (const double rank : ranks) fRanks.push_back(RoundTo<uint32_t>(256 * Clamp(rank, 0, 4)));
  }

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    Process<int16_t>(src, dst);
  }
  void Process32(zv_pipe_worker&, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override { Process<float>(src, dst); }

 private:
  template <typename T>
  void Process(zv_pipe_buffer& src, zv_pipe_buffer& dst) const {
    const dng_rect& area = dst.Area();
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      if (fRanks[plane] == 0) {
        // The destination is a separate buffer, so an unfiltered plane still has to be written.
        dst.CopyArea(src, area, plane, 1);
      } else {
        RankClip<T>(src.Stack<T>(area.t, area.l)[plane], dst.Stack<T>(area.t, area.l)[plane], SizeOf(area),
                    fRanks[plane]);
      }
    }
  }

  std::vector<uint32_t> fRanks;
};

class zv_stage_median final : public zv_pipe_stage {
 public:
  zv_stage_median(std::span<const int32_t> radii, std::span<const double> amounts)
      : zv_pipe_stage(
            {.fPlanes = static_cast<uint32_t>(radii.size()), .fSupports16 = Samples16::kSigned, .fInPlace = false}) {
    Require(amounts.size() == radii.size());
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      // An amount of zero also clears the radius, so that such a plane is copied and asks for no
      // margin.
      const int32_t radius = amounts[plane] == 0 ? 0 : Clamp(radii[plane], 0, kMaxMedianRadius);
      fFilters.push_back({radius, RoundTo<int16_t>(Clamp01(amounts[plane]) * UINT16_MAX)});
      // All planes share one margin, which grows to the largest radius among them.
      fMargin.v = fMargin.h = std::max(fMargin.h, radius);
    }
  }

  void Process16(zv_pipe_worker& worker, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& area = dst.Area();
    // One scratch plane serves every plane in turn, so it has room for the largest radius; each
    // plane fills only the rows its own radius needs.
    const zv_tile_plane<int16_t> rows(worker, area.Padded(fMargin.v, 0));
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      const auto [radius, limit] = fFilters[plane];
      if (radius == 0) {
        dst.CopyArea(src, area, plane, 1);
        continue;
      }
      // The column pass reads `radius` rows beyond the area, so the row pass must have filled
      // them: rows 10 to 20 with a radius of 3 need 7 to 23.
      const dng_rect tall = area.Padded(radius, 0);
      gRankKernels.MedianFilterRows16(src.Signed(tall)[plane], rows(tall), SizeOf(tall), radius);
      // A median of row medians is cheaper than the median of the whole square, but not always
      // equal to it.
      gRankKernels.MedianFilterColumns16(rows(area), dst.Signed(area)[plane], SizeOf(area), radius);
      // Has to come last, as it compares the finished median with the untouched source.
      gRankKernels.LimitChange16(src.Signed(area)[plane], dst.Signed(area)[plane], SizeOf(area), limit);
    }
  }

 private:
  struct Filter {
    int32_t fRadius;
    int32_t fLimit;
  };

  std::vector<Filter> fFilters;
};

}  // namespace

void AppendStage_Rank(zv_pipe& pipe, std::span<const double> ranks) { pipe.Append<zv_stage_rank>(ranks); }

void AppendStage_Median(zv_pipe& pipe, std::span<const int32_t> radii, std::span<const double> amounts) {
  pipe.Append<zv_stage_median>(radii, amounts);
}

// Here `rank` is already in steps of 1/256, as the stage stores it, and is neither scaled nor
// clamped.
void RankClipRows(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, uint32_t rank) {
  RankClip(src, dst, size, rank);
}

void RankClipRows(PlaneView<const float> src, PlaneView<float> dst, AreaSize size, uint32_t rank) {
  RankClip(src, dst, size, rank);
}
