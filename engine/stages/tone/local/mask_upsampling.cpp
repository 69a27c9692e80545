#include "stages/tone/local/mask_upsampling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/core/scalar.h"
#include "foundation/resample/weights.h"
#include "kernels/tone/tone_map.h"
#include "render/pipe/image_io.h"
#include "render/pipe/pipe.h"
#include "render/pipe/stage_into.h"

namespace {

class dng_resample_gaussian_spatial final : public dng_resample_function {
 public:
  double Extent() const override { return 2; }
  double Evaluate(double x) const override { return std::exp(-x * x); }
};

const dng_resample_weights_2d& SpatialWeights() {
  static const dng_resample_weights_2d* const weights = [] {
    auto made = std::make_unique<dng_resample_weights_2d>();
    made->Initialize(dng_resample_gaussian_spatial());
    return made.release();
  }();
  return *weights;
}

/// The mask of a level, enlarged to a finer one where it is asked for.
class ToneMaskUpsampler {
 public:
  ToneMaskUpsampler(std::shared_ptr<const dng_image> mask, int32_t scale, dng_point origin, double floor)
      : fMask(std::move(mask)), fScale(scale), fOrigin(origin), fFloor(static_cast<float>(floor)) {}

  int32_t Scale() const { return fScale; }
  float Floor() const { return fFloor; }

  /// The picture that the mask of `area` is guided by. Its rows begin and end at the edges of the mask's pixels.
  dng_rect SrcArea(const dng_rect& area) const {
    const dng_rect coarse = CoarseArea(area);
    return dng_rect(coarse.t * fScale, coarse.l * fScale, coarse.b * fScale, coarse.r * fScale) + fOrigin;
  }

  dng_point SrcTileSize(dng_point tileSize) const { return {tileSize.v + 5 * fScale, tileSize.h + 5 * fScale}; }

  /// The mask's pixels around `area` in plane 0, and room for their guides in plane 1.
  zv_pipe_buffer_32 ReadCoarse(zv_pipe_worker& worker, const dng_rect& area) const {
    const dng_rect coarseArea = CoarseArea(area);
    zv_pipe_buffer_32 coarse = worker.Scratch32(coarseArea, 2);
    ReadArea32(*fMask, coarse.View(coarseArea, 0, 1));
    return coarse;
  }

  /// The guides from `rgb`, the linear picture over `band`: rows of `SrcArea(area)` that begin and end at the edges
  /// of the mask's pixels. Into `coarse` go those of the mask's pixels, and into `fine`, over `area`, those of the
  /// band's pixels within it.
  void Guides(StackView<const float> rgb, const dng_rect& band, const dng_rect& area, zv_pipe_buffer_32& coarse,
              PlaneView<float> fine) const {
    const dng_rect srcArea = SrcArea(area), within = band & area;
    const int32_t firstBlock = (band.t - srcArea.t) / fScale;
    const AreaSize blocks{static_cast<uint32_t>(band.H() / fScale), coarse.Area().W()};
    const AreaSize pixels = within.IsEmpty() ? AreaSize{} : SizeOf(within);
    gToneMapKernels.ToneGuides32(rgb.At(within.t - band.t, within.l - band.l), fine.At(within.t - area.t, 0), pixels,
                                 rgb, coarse.Samples(coarse.Area())[1].At(firstBlock, 0), blocks,
                                 {static_cast<uint32_t>(fScale), fFloor});
  }

  /// Puts the mask of `area` into `to`, which may be `fine`, its fine guides.
  void Enlarge(const dng_rect& area, zv_pipe_buffer_32& coarse, PlaneView<const float> fine,
               PlaneView<float> to) const {
    const dng_rect srcArea = SrcArea(area);
    const StackView<float> reduced = coarse.Samples(coarse.Area());
    const dng_resample_weights_2d& weights = SpatialWeights();
    const JointUpsampleParams params{.fRows = Axis(area.t - srcArea.t, coarse.Area().H()),
                                     .fCols = Axis(area.l - srcArea.l, coarse.Area().W()),
                                     .fWeights = weights.Weights32(0, 0),
                                     .fRowPhaseStep = weights.Weights32(1, 0) - weights.Weights32(0, 0),
                                     .fColPhaseStep = weights.Step(),
                                     .fSubdivisions = dng_resample_weights_2d::kPhases,
                                     .fMinWeight = kMinRangeWeight};
    gToneMapKernels.JointBilateralUpsample32(fine, reduced[1], reduced[0], to, SizeOf(area), params);
  }

  /// `rgb` holds the linear picture over `SrcArea(area)`.
  void Upsample(zv_pipe_worker& worker, StackView<const float> rgb, const dng_rect& area, PlaneView<float> mask) const {
    zv_pipe_buffer_32 coarse = ReadCoarse(worker, area);
    Guides(rgb, SrcArea(area), area, coarse, mask);
    Enlarge(area, coarse, mask, mask);
  }

 private:
  static constexpr float kMinRangeWeight = 0.17724538f;

  /// The mask's pixels within two of the area's.
  dng_rect CoarseArea(const dng_rect& fineArea) const {
    const auto before = [this](int32_t fine) { return FloorDivide(2 * fine + 1 - fScale, 2 * fScale); };
    const dng_rect area = fineArea - fOrigin;
    return {before(area.t) - 1, before(area.l) - 1, before(area.b - 1) + 3, before(area.r - 1) + 3};
  }

  /// The scale is a power of two, so positions are exact and the same in every tile.
  ReducedAxis Axis(int32_t first, uint32_t coarseCount) const {
    const float step = 1 / static_cast<float>(fScale);
    return {first, step, (step - 1) / 2, 1, static_cast<float>(coarseCount) - 2 - step / 2};
  }

  std::shared_ptr<const dng_image> fMask;
  int32_t fScale;
  dng_point fOrigin;
  float fFloor;
};

class zv_stage_upsample_tone_map final : public zv_pipe_stage {
 public:
  explicit zv_stage_upsample_tone_map(ToneMaskUpsampler upsampler)
      : zv_pipe_stage({.fPlanes = 1, .fSupports32 = true, .fInPlace = false}), fUpsampler(std::move(upsampler)) {}

  dng_rect SrcArea(const dng_rect& dstArea) const override { return fUpsampler.SrcArea(dstArea); }

  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    return fUpsampler.SrcTileSize(dstTileSize);
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const dng_rect area = dst.Area();
    fUpsampler.Upsample(worker, src.Samples(SrcArea(area)), area, dst.Samples(area)[0]);
  }

 private:
  ToneMaskUpsampler fUpsampler;
};

class zv_stage_tile_tone_mask final : public zv_pipe_stage, public zv_tile_tone_mask {
 public:
  zv_stage_tile_tone_mask(ToneMaskUpsampler upsampler, const dng_rect& bounds,
                          std::unique_ptr<zv_pipe_stage> conversion)
      : zv_pipe_stage({.fPlanes = 3, .fSupports32 = true, .fRangeMode = RangeMode::kPreserving}),
        fUpsampler(std::move(upsampler)),
        fBounds(bounds),
        fConversion(std::move(conversion)),
        fConversionInto(dynamic_cast<zv_stage_into*>(fConversion.get())) {
    // Where the conversion takes samples within 0..1 only, the pipe pins them before this stage, as the guide's pipe
    // would before the conversion.
    if (fConversion) {
      Require(fConversion->fInPlace && fConversion->fSupports32 && fConversion->fPlanes == 3,
              "The guide's conversion works in place on floats");
      const RangeMode mode = fConversion->fRangeMode;
      if (mode == RangeMode::kUnitToUnit || mode == RangeMode::kUnitToAny) fRangeMode = RangeMode::kUnitToUnit;
    }
  }

  dng_rect SrcArea(const dng_rect& dstArea) const override { return fUpsampler.SrcArea(Computed(dstArea)) | dstArea; }

  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    return fUpsampler.SrcTileSize(dstTileSize);
  }

  /// What passes on is unchanged, but the mask that a later stage reads depends on the neighbours.
  dng_rect DirtyArea(const dng_rect& srcArea) const override { return fUpsampler.SrcArea(srcArea); }

  void NoteDstArea(const dng_rect& area) override {
    if (fConversion) fConversion->NoteDstArea(SrcArea(area));
  }

  void Prepare(const zv_stage_setup& setup) override {
    if (fKept.size() < setup.fThreadCount) fKept.resize(setup.fThreadCount);
    fAllocator = &setup.fAllocator;
    if (fConversion && !fConversion->fSkipPrepare) {
      zv_stage_setup own = setup;
      own.fBufferType = BufferType::k32;
      own.fTileSize = SrcTileSize(setup.fTileSize, setup.fArea);
      own.fArea = SrcArea(setup.fArea);
      fConversion->Prepare(own);
    }
  }

  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const dng_rect computed = Computed(area), held = area | computed;
    Kept& kept = fKept.at(worker.Index());
    const uint32_t planes = fKeepsLevels ? 2 : 1;
    const size_t bytes = zv_pipe_buffer_32::BufferSize(held.Size(), planes);
    if (!kept.fMemory || kept.fMemory->LogicalSize() < bytes) kept.fMemory = fAllocator->Allocate(bytes);
    kept.fMask = zv_pipe_buffer_32(held, planes, kept.fMemory->Span());
    kept.fComputed = computed;
    const PlaneView<float> mask = kept.fMask.Samples(computed)[0];

    const dng_rect srcArea = fUpsampler.SrcArea(computed);
    if (fKeepsLevels) {
      // The guides go to a plane of their own, which the next stage reads.
      const PlaneView<float> levels = kept.fMask.Samples(computed)[1];
      zv_pipe_buffer_32 coarse = fUpsampler.ReadCoarse(worker, computed);
      fUpsampler.Guides(buffer.Samples(srcArea), srcArea, computed, coarse, levels);
      fUpsampler.Enlarge(computed, coarse, levels, mask);
    } else if (!fConversion) {
      fUpsampler.Upsample(worker, buffer.Samples(srcArea), computed, mask);
    } else {
      // The guide's colours a band at a time, which stays in the nearest cache.
      zv_pipe_buffer_32 coarse = fUpsampler.ReadCoarse(worker, computed);
      const int32_t rows = kBandBlocks * fUpsampler.Scale();
      for (int32_t top = srcArea.t; top < srcArea.b; top += rows) {
        const dng_rect band(top, srcArea.l, std::min(top + rows, srcArea.b), srcArea.r);
        const zv_pipe_scratch_mark mark(worker);
        zv_pipe_buffer_32 converted = worker.Scratch32(band, 3);
        if (fConversionInto) {
          fConversionInto->Process32Into(worker, buffer, converted, band);
        } else {
          converted.CopyArea(buffer, band, 0, 3);
          fConversion->Process32InPlace(worker, converted, band);
        }
        fUpsampler.Guides(converted.Samples(band), band, computed, coarse, mask);
      }
      fUpsampler.Enlarge(computed, coarse, mask, mask);
    }
    kept.fMask.RepeatSubArea(computed);
  }

  PlaneView<const float> Mask(const zv_pipe_worker& worker, const dng_rect& area) const override {
    zv_pipe_buffer_32 mask = fKept.at(worker.Index()).fMask;
    Require((mask.Area() & area) == area, "The tile's mask was not computed");
    return mask.Samples(area)[0];
  }

  bool KeepLevels(float floor) override {
    fKeepsLevels = !fConversion && floor == fUpsampler.Floor();
    return fKeepsLevels;
  }

  PlaneView<const float> Levels(const zv_pipe_worker& worker, const dng_rect& area) const override {
    const Kept& kept = fKept.at(worker.Index());
    if (!fKeepsLevels || (kept.fComputed & area) != area) return {};
    zv_pipe_buffer_32 mask = kept.fMask;
    return mask.Samples(area)[1];
  }

 private:
  struct Kept {
    std::unique_ptr<dng_memory_block> fMemory;
    /// With the guides in a second plane where the stage keeps them.
    zv_pipe_buffer_32 fMask;
    dng_rect fComputed;
  };

  static constexpr int32_t kBandBlocks = 4;

  /// Beyond its bounds the mask repeats its edges, as an image of it would.
  dng_rect Computed(const dng_rect& area) const {
    const auto within = [](int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); };
    return {within(area.t, fBounds.t, fBounds.b - 1), within(area.l, fBounds.l, fBounds.r - 1),
            within(area.b, fBounds.t + 1, fBounds.b), within(area.r, fBounds.l + 1, fBounds.r)};
  }

  ToneMaskUpsampler fUpsampler;
  dng_rect fBounds;
  std::unique_ptr<zv_pipe_stage> fConversion;
  /// The same, where it can leave the pipe's samples alone without a copy of them.
  zv_stage_into* fConversionInto;
  bool fKeepsLevels = false;
  dng_memory_allocator* fAllocator = nullptr;
  /// By thread index: the mask of the tile that the thread works on.
  std::vector<Kept> fKept;
};

}  // namespace

void AppendStage_UpsampleToneMap(zv_pipe& pipe, std::shared_ptr<const dng_image> mask, int32_t scale, dng_point origin,
                                 double floor) {
  pipe.Append<zv_stage_upsample_tone_map>(ToneMaskUpsampler(std::move(mask), scale, origin, floor));
}

zv_tile_tone_mask& AppendStage_TileToneMask(zv_pipe& pipe, std::shared_ptr<const dng_image> mask, int32_t scale,
                                            dng_point origin, double floor, const dng_rect& bounds,
                                            std::unique_ptr<zv_pipe_stage> conversion) {
  return pipe.Append<zv_stage_tile_tone_mask>(ToneMaskUpsampler(std::move(mask), scale, origin, floor), bounds,
                                              std::move(conversion));
}
