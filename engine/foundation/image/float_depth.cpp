/*
 * Scales a float image and passes each sample through a shorter float format and back, so the
 * result is still stored as 32-bit floats. The entry point checks both images, then has the host
 * run one task over the destination's bounds. For its tile, the task borrows memory from both
 * images and maps one onto the other.
 */
#include "foundation/image/float_depth.h"

#include "foundation/host/area_task.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/image/map_samples.h"
#include "foundation/math/short_float.h"

namespace {

class dng_limit_float_depth_task final : public dng_area_task {
 public:
  dng_limit_float_depth_task(const dng_image& srcImage, dng_image& dstImage, uint32_t bitDepth, float scale)
      : dng_area_task("dng_limit_float_depth_task"),
        fSrcImage(srcImage),
        fDstImage(dstImage),
        fBitDepth(bitDepth),
        fScale(scale) {}

  // Both grids are reported because a tile buffer may only cover an area inside one tile of its
  // image.
  dng_rect RepeatingTile1() const override { return fSrcImage.RepeatingTile(); }
  dng_rect RepeatingTile2() const override { return fDstImage.RepeatingTile(); }

  void Process(uint32_t, const dng_rect& tile, dng_abort_sniffer*) override {
    const dng_const_tile_buffer src(fSrcImage, tile);
    dng_dirty_tile_buffer dst(fDstImage, tile);
    // The depth is chosen once per tile, so the loop over samples has no branch on it.
    const auto scaleAnd = [&](auto reduce) {
      MapSamples<float>(src, dst, tile, 0, fDstImage.Planes(),
                        [reduce, scale = fScale](float x) { return reduce(scale * x); });
    };
    switch (fBitDepth) {
      case 16: scaleAnd([](float x) { return Float16ToFloat32(Float32ToFloat16(x)); }); break;
      case 24: scaleAnd([](float x) { return Float24ToFloat32(Float32ToFloat24(x)); }); break;
      default: scaleAnd([](float x) { return x; }); break;
    }
  }

 private:
  const dng_image& fSrcImage;
  dng_image& fDstImage;
  uint32_t fBitDepth;
  float fScale;
};

}  // namespace

void LimitFloatBitDepth(dng_host& host, const dng_image& srcImage, dng_image& dstImage, uint32_t bitDepth,
                        float scale) {
  Require(srcImage.GetPixelType() == PixelType::kFloat && dstImage.GetPixelType() == PixelType::kFloat &&
          srcImage.Bounds().Contains(dstImage.Bounds()) && dstImage.Planes() <= srcImage.Planes());
  dng_limit_float_depth_task task(srcImage, dstImage, bitDepth, scale);
  host.PerformAreaTask(task, dstImage.Bounds());
}
