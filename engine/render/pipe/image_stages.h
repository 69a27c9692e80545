#pragma once

// The stages with which pipes begin and end. An image that a stage does not own must outlive the pipe's runs.
// Sources repeat the image's edge pixels beyond its bounds.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "render/pipe/image_io.h"
#include "render/pipe/stage.h"

/// Reads the first `planes` planes; 0 means all.
void AppendStage_GetImage(zv_pipe& pipe, const dng_image& image, uint32_t planes = 0);
void AppendStage_GetImage(zv_pipe& pipe, std::shared_ptr<const dng_image> image, uint32_t planes = 0);

/// Reads one plane of the image as plane 0.
void AppendStage_GetImagePlane(zv_pipe& pipe, const dng_image& image, uint32_t plane);

/// Repeats whole cells of the period beyond the bounds, so that a mosaic's pattern goes on.
void AppendStage_GetMosaic(zv_pipe& pipe, const dng_image& image, uint32_t firstPlane, uint32_t planes,
                           dng_point period);

/// The planes of `first`, then those of `second`.
void AppendStage_GetTwoImages(zv_pipe& pipe, const dng_image& first, const dng_image& second);

/// Integer images take the samples pinned to 0..1. The pipe may go on after a sink whose image has the depth of the
/// buffer, which then passes unchanged.
void AppendStage_PutImage(zv_pipe& pipe, dng_image& image, Dither dither = Dither::kOn);

/// Writes plane 0 into one plane of the image.
void AppendStage_PutImagePlane(zv_pipe& pipe, dng_image& image, uint32_t plane, Dither dither = Dither::kOn);

/// The sink, for callers that hand it to a render or point it at another image between runs.
class zv_stage_put_image : public zv_pipe_stage {
 public:
  /// Writes nothing until it is given an image.
  explicit zv_stage_put_image(Dither dither = Dither::kOn);
  explicit zv_stage_put_image(dng_image& image, Dither dither = Dither::kOn);

  /// The buffer's plane 0 goes to `firstPlane`; 0 `planes` means all from there on.
  void SetImage(dng_image& image, uint32_t firstPlane = 0, uint32_t planes = 0);
  /// Levels by unsigned level that 16-bit samples are mapped through as they are written; null for none.
  void SetCurve(std::shared_ptr<const std::vector<uint16_t>> levels) { fCurve = std::move(levels); }

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override;
  void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) override;

 private:
  dng_pixel_buffer ImagePlanes(const zv_pipe_buffer& buffer, const dng_rect& area) const;

  dng_image* fImage = nullptr;
  uint32_t fFirstPlane = 0;
  Dither fDither;
  std::shared_ptr<const std::vector<uint16_t>> fCurve;
};
