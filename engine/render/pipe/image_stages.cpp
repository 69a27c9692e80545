/*
 * Provides the stages at the two ends of a pipe: one fills the buffer from one or more images, the
 * other writes the buffer to an image. Both take views of the buffer, renumber the planes to the
 * image's and leave the change of depth to the read and write functions. The images also decide
 * whether a stage accepts 16-bit buffers, which the pipe looks up when it is prepared.
 */
#include "render/pipe/image_stages.h"

#include <algorithm>
#include <vector>

#include "foundation/image/image.h"
#include "render/pipe/pipe.h"

namespace {

/// Some planes of an image.
struct Source {
  // Only a reference, so whoever builds the source must see that the image outlives the stage.
  const dng_image& fImage;
  uint32_t fFirstPlane;
  uint32_t fPlanes;
  dng_point fEdgePeriod = {1, 1};
};

/// Lays the planes of its sources one after another.
class zv_stage_get_image final : public zv_pipe_stage {
 public:
  explicit zv_stage_get_image(std::vector<Source> sources, std::shared_ptr<const dng_image> owned = nullptr)
      : zv_pipe_stage({.fSupports16 = Samples16::kEither, .fSupports32 = true, .fRangeMode = RangeMode::kUnitToUnit}),
        fSources(std::move(sources)),
        fOwned(std::move(owned)) {
    // One source is enough to restrict the whole stage, as all of them share a buffer: a single
    // float image rules out 16-bit buffers and lets samples lie outside the unit range.
    for (const Source& source : fSources) {
      fPlanes += source.fPlanes;
      if (!IsFullRange16(source.fImage)) fSupports16 = Samples16::kNone;
      if (source.fImage.GetPixelType() == PixelType::kFloat) fRangeMode = RangeMode::kAnyToAny;
    }
  }

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    Read(buffer, area);
  }
  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    Read(buffer, area);
  }

 private:
  void Read(const zv_pipe_buffer& buffer, const dng_rect& area) const {
    uint32_t plane = 0;
    for (const Source& source : fSources) {
      dng_pixel_buffer view = buffer.View(area, plane, source.fPlanes);
      // The view's memory starts at the buffer's plane, but its number must be the image's. With
      // sources of 3 planes and 1, the second view lies at buffer plane 3 and is renumbered 0.
      view.fPlane = source.fFirstPlane;
      ReadArea(source.fImage, view, source.fEdgePeriod);
      plane += source.fPlanes;
    }
  }

  std::vector<Source> fSources;
  // Keeps the image alive for the reference in fSources; null when the caller keeps it.
  std::shared_ptr<const dng_image> fOwned;
};

Source FirstPlanes(const dng_image& image, uint32_t planes = 0) { return {image, 0, planes ? planes : image.Planes()}; }

}  // namespace

// The conversions to integers pin as they go, so the pipe is spared a pass of its own.
zv_stage_put_image::zv_stage_put_image(Dither dither)
    : zv_pipe_stage({.fSupports16 = Samples16::kEither, .fSupports32 = true, .fRangeMode = RangeMode::kPreserving}),
      fDither(dither) {}

zv_stage_put_image::zv_stage_put_image(dng_image& image, Dither dither) : zv_stage_put_image(dither) {
  SetImage(image);
}

void zv_stage_put_image::SetImage(dng_image& image, uint32_t firstPlane, uint32_t planes) {
  // Checked first, since the unsigned subtraction below would wrap if firstPlane were beyond the
  // image's planes.
  Require(firstPlane < image.Planes(), "The image has too few planes");
  fImage = &image;
  fFirstPlane = firstPlane;
  fPlanes = planes ? planes : image.Planes() - firstPlane;
  // The pipe chooses a step's buffer type from this at its first Prepare and then keeps it. An
  // image set later must suit that choice: a float image after a 16-bit choice fails the Require
  // in WriteArea16.
  fSupports16 = IsFullRange16(image) ? Samples16::kEither : Samples16::kNone;
}

dng_pixel_buffer zv_stage_put_image::ImagePlanes(const zv_pipe_buffer& buffer, const dng_rect& area) const {
  // The smaller count wins: a buffer of 3 planes leaves the fourth plane of a 4-plane image
  // untouched.
  dng_pixel_buffer view = buffer.View(area, 0, std::min(buffer.Planes(), fPlanes));
  view.fPlane = fFirstPlane;
  return view;
}

void zv_stage_put_image::Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) {
  if (fImage) WriteArea16(*fImage, ImagePlanes(buffer, area), fDither, fCurve ? fCurve->data() : nullptr);
}

void zv_stage_put_image::Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) {
  // The curve is left out, being indexed by 16-bit levels.
  if (fImage) WriteArea32(*fImage, ImagePlanes(buffer, area), fDither);
}

void AppendStage_GetImage(zv_pipe& pipe, const dng_image& image, uint32_t planes) {
  pipe.Append<zv_stage_get_image>(std::vector{FirstPlanes(image, planes)});
}

void AppendStage_GetImage(zv_pipe& pipe, std::shared_ptr<const dng_image> image, uint32_t planes) {
  // The source refers to the image and not to the pointer, so it stays valid when the pointer is
  // moved into the stage on the next line.
  std::vector sources{FirstPlanes(*image, planes)};
  pipe.Append<zv_stage_get_image>(std::move(sources), std::move(image));
}

void AppendStage_GetImagePlane(zv_pipe& pipe, const dng_image& image, uint32_t plane) {
  pipe.Append<zv_stage_get_image>(std::vector{Source{image, plane, 1}});
}

void AppendStage_GetMosaic(zv_pipe& pipe, const dng_image& image, uint32_t firstPlane, uint32_t planes,
                           dng_point period) {
  pipe.Append<zv_stage_get_image>(std::vector{Source{image, firstPlane, planes, period}});
}

void AppendStage_GetTwoImages(zv_pipe& pipe, const dng_image& first, const dng_image& second) {
  pipe.Append<zv_stage_get_image>(std::vector{FirstPlanes(first), FirstPlanes(second)});
}

void AppendStage_PutImage(zv_pipe& pipe, dng_image& image, Dither dither) {
  pipe.Append<zv_stage_put_image>(image, dither);
}

void AppendStage_PutImagePlane(zv_pipe& pipe, dng_image& image, uint32_t plane, Dither dither) {
  // Built without an image, because the constructor that takes one would select all its planes.
  pipe.Append<zv_stage_put_image>(dither).SetImage(image, plane, 1);
}
