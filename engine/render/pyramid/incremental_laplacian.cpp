#include "render/pyramid/incremental_laplacian.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/pyramid/pyramid.h"
#include "render/resample/affine.h"
#include "render/resample/resize.h"

namespace {

/// Values further from the median take the coefficients of the outermost references.
constexpr float kLargestDeviation = 20;

/// The references that one pass over the levels carries together, each as a plane of the same pictures. More would
/// hold more memory than the levels themselves and leave the tiles too small for their margins.
constexpr uint32_t kMostReferencesAtOnce = 12;

/// How much a reference value counts at a Gaussian value: 1 at the reference, falling to 0 at its neighbours.
struct Tent {
  float fCentre;
  float fSpacing;
  bool fIsFirst;
  bool fIsLast;

  float Weight(float value) const {
    const float low = fCentre - fSpacing;
    const float high = fCentre + fSpacing;
    const float slope = 1 / fSpacing;
    const float below = fIsFirst ? 1.0f : value >= low ? (value - low) * slope : 0.0f;
    const float above = fIsLast ? 1.0f : value < high ? (high - value) * slope : 0.0f;
    return value < fCentre ? below : value >= fCentre ? above : 0.0f;
  }

  /// Whether the weight may be other than 0 somewhere between the two values.
  bool Reaches(float lowest, float highest) const {
    return (fIsFirst || highest > fCentre - fSpacing) && (fIsLast || lowest < fCentre + fSpacing);
  }
};

/// The least and the greatest sample of a plane, NaN aside; the greatest is below the least if all are NaN.
std::pair<float, float> RangeOf(PlaneView<const float> samples, AreaSize size) {
  float lowest = std::numeric_limits<float>::infinity();
  float highest = -lowest;
  for (uint32_t row = 0; row < size.fRows; ++row) {
    const float* values = samples.Row(row);
    for (size_t col = 0; col < size.fCols; ++col) {
      lowest = values[col] < lowest ? values[col] : lowest;
      highest = values[col] > highest ? values[col] : highest;
    }
  }
  return {lowest, highest};
}

/// One plane of a buffer, as a buffer of its own.
zv_pipe_buffer_32 PlaneOf(const zv_pipe_buffer_32& buffer, uint32_t plane) {
  zv_pipe_buffer_32 one = buffer;
  one.SelectPlanes(plane, 1);
  return one;
}

/// Gives each further plane a copy of plane 0.
class zv_stage_spread final : public zv_pipe_stage {
 public:
  explicit zv_stage_spread(uint32_t planes) : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true}) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const StackView<float> samples = buffer.Samples(area);
    for (uint32_t plane = 1; plane < fPlanes; ++plane) {
      ForEachPixel(SizeOf(area), [](float& copy, float sample) { copy = sample; }, samples[plane], samples[0]);
    }
  }
};

/// Beyond `bounds`, each sample of the plane becomes that of the nearest pixel within them, as an image's edge repeats
/// when it is read.
void RepeatEdges(zv_pipe_buffer_32& buffer, uint32_t plane, const dng_rect& bounds) {
  const dng_rect& area = buffer.Area();
  const dng_rect inside = area & bounds;
  Require(!inside.IsEmpty(), "A tile wholly outside its level");
  for (int32_t row = inside.t; row < inside.b; ++row) {
    float* samples = buffer.Pixel<float>(row, area.l, plane);
    const int32_t first = inside.l - area.l;
    const int32_t end = inside.r - area.l;
    std::fill(samples, samples + first, samples[first]);
    std::fill(samples + end, samples + area.W(), samples[end - 1]);
  }
  const auto copyRow = [&](int32_t from, int32_t to) {
    std::copy_n(buffer.Pixel<float>(from, area.l, plane), area.W(), buffer.Pixel<float>(to, area.l, plane));
  };
  for (int32_t row = area.t; row < inside.t; ++row) copyRow(inside.t, row);
  for (int32_t row = inside.b; row < area.b; ++row) copyRow(inside.b - 1, row);
}

/// The pixels of the next level that a tile of this one keeps: those whose doubled place, from the shared corner, lies
/// in the tile. The tiles of a level thus share out the next one between them.
dng_rect KeptArea(const dng_rect& tile, dng_point corner, const dng_rect& nextBounds) {
  const auto half = [](int32_t offset) { return (offset + 1) >> 1; };
  const dng_rect relative = tile - corner;
  return (dng_rect(half(relative.t), half(relative.l), half(relative.b), half(relative.r)) + corner) & nextBounds;
}

/// What a level of the output receives from some references at once.
struct LevelWork {
  std::span<const Tent> fTents;
  const dng_image& fGaussian;
  dng_image& fLaplacian;
  /// The references' pictures at this level, a plane each; null at level 0, where the remaps make them from the
  /// Gaussian level itself.
  const dng_image* fPictures;
  /// One for each reference, of one plane.
  std::span<const std::unique_ptr<zv_pipe_stage>> fRemaps;
  /// Receives the pictures' next level, unless that is the last level, which takes no coefficients.
  dng_image* fNext;
  dng_rect fNextBounds;
};

/// The sink of a level's pipe. Its input is the next level of the references' pictures; it keeps that level for the
/// next pipe, expands it back, and adds each reference's weighted coefficients to the output level, in the references'
/// order, since float sums depend on it. A tile's values reach only a few of the references' tents, and the others add
/// nothing there, so only those few are expanded.
class zv_stage_add_coefficients final : public zv_pipe_stage {
 public:
  explicit zv_stage_add_coefficients(const LevelWork& work)
      : zv_pipe_stage({.fPlanes = static_cast<uint32_t>(work.fTents.size()), .fSupports32 = true, .fInPlace = false}),
        fWork(work),
        fExpand(MakeRectResampleStages(work.fNextBounds, work.fGaussian.Bounds(), 1)) {}

  dng_rect SrcArea(const dng_rect& dstArea) const override {
    const dng_rect between = fExpand.fHorizontal ? fExpand.fHorizontal->SrcArea(dstArea) : dstArea;
    return fExpand.fVertical ? fExpand.fVertical->SrcArea(between) : between;
  }

  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect& dstArea) const override {
    const auto [betweenSize, betweenArea] = Between(dstTileSize, dstArea);
    return fExpand.fVertical ? fExpand.fVertical->SrcTileSize(betweenSize, betweenArea) : betweenSize;
  }

  void Prepare(const zv_stage_setup& setup) override {
    const auto [betweenSize, betweenArea] = Between(setup.fTileSize, setup.fArea);
    if (fExpand.fVertical) {
      zv_stage_setup between = setup;
      between.fTileSize = betweenSize;
      between.fArea = betweenArea;
      fExpand.fVertical->Prepare(between);
    }
    if (fExpand.fHorizontal) fExpand.fHorizontal->Prepare(setup);
    setup.fPipe.ReservePipeStageBuffer(zv_pipe_buffer_32::BufferSize(betweenSize, 1));
    setup.fPipe.ReservePipeStageBuffer(zv_pipe_buffer_32::BufferSize(setup.fTileSize, fPlanes + 2));
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const dng_rect& area = dst.Area();
    if (fWork.fNext) {
      zv_pipe_buffer_32 kept = src;
      const dng_rect keptArea = KeptArea(area, fWork.fGaussian.Bounds().TL(), fWork.fNextBounds);
      Require(src.Area().Contains(keptArea), "The expansion reads less than the tile keeps");
      kept.SetArea(keptArea, fPlanes);
      WriteArea32(*fWork.fNext, kept);
    }
    zv_pipe_buffer_32 gaussian = worker.Scratch32(area, 1);
    ReadArea32(fWork.fGaussian, gaussian);
    const auto [lowest, highest] = RangeOf(gaussian.Samples(area)[0], SizeOf(area));
    std::array<uint32_t, kMostReferencesAtOnce> reachedPlanes;
    uint32_t count = 0;
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      if (fWork.fTents[plane].Reaches(lowest, highest)) reachedPlanes[count++] = plane;
    }
    if (count == 0) return;
    const std::span reached(reachedPlanes.data(), count);

    zv_pipe_buffer_32 pictures = worker.Scratch32(area, fPlanes);
    if (fWork.fPictures) {
      ReadArea32(*fWork.fPictures, pictures.View(area, reached.front(), reached.back() - reached.front() + 1));
    }
    zv_pipe_buffer_32 sums = worker.Scratch32(area, 1);
    ReadArea32(fWork.fLaplacian, sums);
    for (const uint32_t plane : reached) RepeatEdges(src, plane, fWork.fNextBounds);
    for (const dng_rect& band : dng_tile_iterator(dng_point(kRowsPerBand, area.W()), area)) {
      const auto [bandLowest, bandHighest] = RangeOf(gaussian.Samples(band)[0], SizeOf(band));
      for (const uint32_t plane : reached) {
        if (fWork.fTents[plane].Reaches(bandLowest, bandHighest))
          AddBand(worker, src, dst, pictures, gaussian, sums, plane, band);
      }
    }
    WriteArea32(fWork.fLaplacian, sums);
  }

 private:
  /// The tents of a band of rows reach fewer references still, and the expansion, the remap and the sums go row by row.
  static constexpr int32_t kRowsPerBand = 16;

  void AddBand(zv_pipe_worker& worker, const zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst,
               zv_pipe_buffer_32& pictures, zv_pipe_buffer_32& gaussian, zv_pipe_buffer_32& sums, uint32_t plane,
               const dng_rect& band) const {
    zv_pipe_buffer_32 expanded = PlaneOf(dst, plane);
    expanded.SetArea(band, 1);
    Expand(worker, PlaneOf(src, plane), expanded);
    if (!fWork.fPictures) {
      ForEachPixel(
          SizeOf(band), [](float& copy, float sample) { copy = sample; }, pictures.Samples(band)[plane],
          gaussian.Samples(band)[0]);
      zv_pipe_buffer_32 picture = PlaneOf(pictures, plane);
      fWork.fRemaps[plane]->Process32InPlace(worker, picture, band);
    }
    const auto add = [tent = fWork.fTents[plane]](float& sum, float value, float fine, float expanded) {
      const float weight = tent.Weight(value);
      sum = weight != 0 ? weight * (fine - expanded) + sum : sum;
    };
    ForEachPixel(SizeOf(band), add, sums.Samples(band)[0], gaussian.Samples(band)[0], pictures.Samples(band)[plane],
                 dst.Samples(band)[plane]);
  }

  /// The tile size and area between the two passes.
  std::pair<dng_point, dng_rect> Between(dng_point tileSize, const dng_rect& area) const {
    if (!fExpand.fHorizontal) return {tileSize, area};
    return {fExpand.fHorizontal->SrcTileSize(tileSize, area), fExpand.fHorizontal->SrcArea(area)};
  }

  void Expand(zv_pipe_worker& worker, zv_pipe_buffer_32 src, zv_pipe_buffer_32 dst) const {
    const zv_pipe_scratch_mark mark(worker);
    if (!fExpand.fHorizontal) return fExpand.fVertical->Process32(worker, src, dst);
    if (!fExpand.fVertical) return fExpand.fHorizontal->Process32(worker, src, dst);
    zv_pipe_buffer_32 between = worker.Scratch32(fExpand.fHorizontal->SrcArea(dst.Area()), 1);
    fExpand.fVertical->Process32(worker, src, between);
    fExpand.fHorizontal->Process32(worker, between, dst);
  }

  LevelWork fWork;
  zv_skew_stages fExpand;
};

/// Adds the coefficients of some references to every level but the last.
void AddCoefficients(dng_host& host, const zv_gaussian_pyramid& gaussian, zv_laplacian_pyramid& laplacian,
                     std::span<const Tent> tents, const zv_remap_maker& makeRemap) {
  const auto planes = static_cast<uint32_t>(tents.size());
  std::vector<float> references(planes);
  std::ranges::transform(tents, references.begin(), &Tent::fCentre);
  const std::unique_ptr<zv_pipe_stage> remap = makeRemap(references);
  std::vector<std::unique_ptr<zv_pipe_stage>> remaps;
  for (const float& reference : references) remaps.push_back(makeRemap(std::span(&reference, 1)));

  const uint32_t detailLevels = gaussian.LevelCount() - 1;
  std::unique_ptr<dng_image> pictures;
  for (uint32_t level = 0; level < detailLevels; ++level) {
    const dng_rect& bounds = gaussian.LevelBounds(level);
    const dng_rect& nextBounds = gaussian.LevelBounds(level + 1);
    std::unique_ptr<dng_image> next;
    if (level + 1 < detailLevels) next = MakeImage(host, nextBounds, planes, PixelType::kFloat);

    zv_pipe pipe("LocalLaplacianLevel");
    // Each pixel is remapped, reduced and expanded once for every reference.
    pipe.SetCostPerPixel(planes);
    if (pictures) {
      AppendStage_GetImage(pipe, *pictures);
    } else {
      AppendStage_GetImage(pipe, gaussian.BaseLevel());
      pipe.Append<zv_stage_spread>(planes);
      pipe.AppendStage(*remap);
    }
    AppendRectResampleStages(pipe, bounds, nextBounds, planes);
    pipe.Append<zv_stage_add_coefficients>(LevelWork{tents, gaussian.Level(level), laplacian.Level(level),
                                                     pictures.get(), remaps, next.get(), nextBounds});
    pipe.PrepareAndRun(host, bounds, BufferType::k32);
    pictures = std::move(next);
  }
}

}  // namespace

void BuildIncrementalLaplacian(dng_host& host, const zv_gaussian_pyramid& gaussian, zv_laplacian_pyramid& laplacian,
                               const zv_laplacian_range& range, const zv_remap_maker& makeRemap) {
  const float lowest = std::max(range.fLowest, range.fMedian - kLargestDeviation);
  const float span =
      Clamp(std::min(range.fHighest, range.fMedian + kLargestDeviation) - lowest, 0, 2 * kLargestDeviation);
  const int32_t intervals = std::max(CeilTo<int32_t>(span), 1);
  const float spacing = span / static_cast<float>(intervals);

  const uint32_t detailLevels = gaussian.LevelCount() - 1;
  laplacian.MakeLike(host, gaussian, /*cloneLast=*/true);
  for (uint32_t level = 0; level < detailLevels; ++level) {
    laplacian.Level(level).SetConstant(0, laplacian.LevelBounds(level));
  }
  if (detailLevels == 0) return;

  // Every reference's picture is remapped from level 0 and reduced level by level. The references of a pass go
  // together as planes of one picture, so that each level is read and written once for all of them rather than once
  // for each.
  const auto count = static_cast<uint32_t>(intervals) + 1;
  std::vector<Tent> tents;
  for (uint32_t index = 0; index < count; ++index) {
    tents.push_back({static_cast<float>(index) * spacing + lowest, spacing, index == 0, index + 1 == count});
  }
  const uint32_t passes = (count + kMostReferencesAtOnce - 1) / kMostReferencesAtOnce;
  for (uint32_t pass = 0, first = 0; pass < passes; ++pass) {
    const uint32_t end = count * (pass + 1) / passes;
    AddCoefficients(host, gaussian, laplacian, std::span(tents).subspan(first, end - first), makeRemap);
    first = end;
  }
}
