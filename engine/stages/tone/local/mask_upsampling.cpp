#include "stages/tone/local/mask_upsampling.h"

#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/resample/weights.h"
#include "kernels/tone/tone_map.h"
#include "render/pipe/image_io.h"
#include "render/pipe/pipe.h"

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

class zv_stage_upsample_tone_map final : public zv_pipe_stage {
 public:
  zv_stage_upsample_tone_map(std::shared_ptr<const dng_image> mask, int32_t scale, dng_point origin, double floor)
      : zv_pipe_stage({.fPlanes = 1, .fSupports32 = true, .fInPlace = false}),
        fMask(std::move(mask)),
        fScale(scale),
        fOrigin(origin),
        fFloor(static_cast<float>(floor)) {}

  dng_rect SrcArea(const dng_rect& dstArea) const override {
    const dng_rect coarse = CoarseArea(dstArea);
    return dng_rect(coarse.t * fScale, coarse.l * fScale, coarse.b * fScale, coarse.r * fScale) + fOrigin;
  }

  dng_point SrcTileSize(dng_point dstTileSize, const dng_rect&) const override {
    return {dstTileSize.v + 5 * fScale, dstTileSize.h + 5 * fScale};
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    const dng_rect area = dst.Area(), coarseArea = CoarseArea(area), srcArea = SrcArea(area);
    zv_pipe_buffer_32 coarseBuffer = worker.Scratch32(coarseArea, 2);
    ReadArea32(*fMask, coarseBuffer.View(coarseArea, 0, 1));
    const StackView<float> coarse = coarseBuffer.Samples(coarseArea);

    gToneMapKernels.ToneGuides32(src.Samples(area), src.Samples(area)[0], SizeOf(area), src.Samples(srcArea), coarse[1],
                                 SizeOf(coarseArea), {static_cast<uint32_t>(fScale), fFloor});

    const dng_resample_weights_2d& weights = SpatialWeights();
    const JointUpsampleParams params{.fRows = Axis(area.t - srcArea.t, coarseArea.H()),
                                     .fCols = Axis(area.l - srcArea.l, coarseArea.W()),
                                     .fWeights = weights.Weights32(0, 0),
                                     .fRowPhaseStep = weights.Weights32(1, 0) - weights.Weights32(0, 0),
                                     .fColPhaseStep = weights.Step(),
                                     .fSubdivisions = dng_resample_weights_2d::kPhases,
                                     .fMinWeight = kMinRangeWeight};
    gToneMapKernels.JointBilateralUpsample32(src.Samples(area)[0], coarse[1], coarse[0], dst.Samples(area)[0],
                                             SizeOf(area), params);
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

}  // namespace

void AppendStage_UpsampleToneMap(zv_pipe& pipe, std::shared_ptr<const dng_image> mask, int32_t scale, dng_point origin,
                                 double floor) {
  pipe.Append<zv_stage_upsample_tone_map>(std::move(mask), scale, origin, floor);
}
