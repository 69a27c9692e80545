#pragma once

#include <memory>

#include "foundation/core/point.h"
#include "foundation/image/plane_view.h"

class dng_image;
class dng_rect;
class zv_pipe;
class zv_pipe_stage;
class zv_pipe_worker;

/// Takes linear RGB, and gives in its place the tone mask of a smaller level, enlarged so that its edges follow those
/// of the picture. The mask's first pixel covers `scale` by `scale` pixels from `origin`; `floor` is added to
/// luminances before their logarithm is taken.
void AppendStage_UpsampleToneMap(zv_pipe& pipe, std::shared_ptr<const dng_image> mask, int32_t scale, dng_point origin,
                                 double floor);

/// The enlarged mask of each tile of a pipe, for a later stage of the same pipe while it works on that tile.
class zv_tile_tone_mask {
 public:
  /// Within the area that the earlier stage put out for the tile.
  virtual PlaneView<const float> Mask(const zv_pipe_worker& worker, const dng_rect& area) const = 0;

  /// For a stage that comes right after this one and takes the logarithms of the luminances with `floor` added: where
  /// the guides are those logarithms of the very samples that pass on, keeps them for `Levels`, and returns true.
  virtual bool KeepLevels(float floor) = 0;
  /// The guide of each pixel of `area`, within the area that the earlier stage put out for the tile; null unless the
  /// stage keeps them and `area` lies within the picture's bounds, beyond which it finds none.
  virtual PlaneView<const float> Levels(const zv_pipe_worker& worker, const dng_rect& area) const = 0;

 protected:
  ~zv_tile_tone_mask() = default;
};

/// Enlarges the mask as `AppendStage_UpsampleToneMap` does, from the pipe's own samples where the guide's stages and
/// the pipe's part, so that the picture is read once: `conversion`, unless it is null, takes a copy of them as the
/// guide's next stage would, and the pipe's samples pass on unchanged. `conversion` must work in place on floats,
/// pixel by pixel. Beyond `bounds` the mask repeats its edges, as an image of it over them would. The mask of a tile is
/// kept until the thread takes the next, so the reader must be a later stage of this pipe, not of a pipe within it.
zv_tile_tone_mask& AppendStage_TileToneMask(zv_pipe& pipe, std::shared_ptr<const dng_image> mask, int32_t scale,
                                            dng_point origin, double floor, const dng_rect& bounds,
                                            std::unique_ptr<zv_pipe_stage> conversion);
