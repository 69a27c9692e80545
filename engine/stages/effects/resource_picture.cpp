/*
 * Loads a picture from the engine's folder by reading it as a negative and handing out copies of
 * its full image and its transparency mask. A missing file or a negative without a full image
 * gives an empty result.
 */
#include "stages/effects/resource_picture.h"

#include <string>

#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/platform/file_system.h"
#include "foundation/platform/folders.h"
#include "foundation/streams/stream.h"
#include "negative/engine_negative.h"

std::unique_ptr<dng_image> ReadResourcePicture(zv_host& host, std::string_view name) {
  return ReadResourcePictureWithAlpha(host, name).fColor;
}

zv_resource_picture ReadResourcePictureWithAlpha(zv_host& host, std::string_view name) {
  // The name is joined on as it stands, with no separator added.
  const std::string path = std::string(GetEngineFolderPath()).append(name);
  if (!FileExists(path)) return {};

  // The caller's host may be set up for the picture that is being edited.
  zv_host reader(&host.Allocator(), host.Sniffer());
  const auto negative = reader.ReadNegativeOfAnyKind(*zv_file(path).Open());
  if (!negative->FullImage()) return {};
  const dng_image* alpha = negative->TransparencyMask();
  // The negative goes away on return, so the caller gets copies that outlive it.
  return {negative->FullImage()->Clone(), alpha ? alpha->Clone() : nullptr};
}
