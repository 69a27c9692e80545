#pragma once

#include <cstdint>
#include <memory>

#include "render/resample/affine.h"

class dng_image;
class zv_pipe_buffer_16;
class zv_pipe_buffer_32;
class zv_pipe_worker;
struct zv_level_geometry;
struct zv_stage_setup;

/// For a stage that reads, on its own grid, a mask of any size that covers the level's crop area.
class zv_mask_transform {
 public:
  /// Without a kernel, each pass takes the cubic that suits its scale.
  zv_mask_transform(std::shared_ptr<const dng_image> source, uint32_t planes, const zv_level_geometry& level,
                    const dng_resample_function* kernel = nullptr);
  ~zv_mask_transform();

  /// From the stage's own `Prepare`.
  void Prepare(const zv_stage_setup& setup);

  /// Fill all of `dst`, which has the type that the stage runs in; a 16-bit one must be signed.
  void Process(zv_pipe_worker& worker, zv_pipe_buffer_16& dst) const;
  void Process(zv_pipe_worker& worker, zv_pipe_buffer_32& dst) const;

 private:
  std::shared_ptr<const dng_image> fSource;
  uint32_t fPlanes;
  zv_skew_stages fPasses;
};
