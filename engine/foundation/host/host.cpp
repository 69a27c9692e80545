/*
 * Implements the basic host, which runs area tasks directly and makes simple images from its own
 * allocator, plus two helpers for making images.
 */
#include "foundation/host/host.h"

#include "foundation/host/abort_sniffer.h"
#include "foundation/host/area_task.h"
#include "foundation/image/simple_image.h"

void dng_host::SniffForAbort() { dng_abort_sniffer::SniffForAbort(fSniffer); }

void dng_host::PerformAreaTask(dng_area_task& task, const dng_rect& area, dng_area_task_progress* progress) {
  dng_area_task::Perform(task, area, fAllocator, fSniffer, progress);
}

std::unique_ptr<dng_image> dng_host::Make_dng_image(const dng_rect& bounds, uint32_t planes, PixelType pixelType) {
  return std::make_unique<dng_simple_image>(bounds, planes, pixelType, fAllocator);
}

std::unique_ptr<dng_image> MakeImage(dng_host& host, const dng_rect& bounds, uint32_t planes, PixelType pixelType) {
  // Goes through the virtual maker, so the host that is passed in decides the kind of image;
  // MakeImageLike does the same.
  return host.Make_dng_image(bounds, planes, pixelType);
}

std::unique_ptr<dng_image> MakeImageLike(dng_host& host, const dng_image& image) {
  return host.Make_dng_image(image.Bounds(), image.Planes(), image.GetPixelType());
}
