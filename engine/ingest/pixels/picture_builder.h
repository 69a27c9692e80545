#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "foundation/image/image.h"
#include "ingest/pixels/linearizer.h"

class dng_host;
class zv_negative;

/// Makes the images of a negative from the rows of a finished picture, as they come from its decoder. Level 1, which
/// is three quarters of the work of all levels, is made on the way, while the rows are still in the cache.
class zv_picture_builder {
 public:
  /// With `alphaType`, the last plane of what is put is the opacity, by which the colours are not multiplied.
  zv_picture_builder(dng_host& host, dng_point size, std::unique_ptr<zv_linearizer> linearizer,
                     std::optional<PixelType> alphaType = std::nullopt);

  /// For any number of threads, in any order. The area begins at even coordinates, and has even sides unless it
  /// reaches the picture's edge.
  void Put(const dng_pixel_buffer& samples);
  /// The whole picture, on all threads.
  void Put(const dng_image& samples);

  /// Hands over the images. An opacity that is full everywhere is dropped.
  void Install(zv_negative& negative) &&;

 private:
  void PutPiece(const dng_pixel_buffer& samples, const dng_rect& area);
  void PutPieceThroughCopy(const dng_pixel_buffer& samples, const dng_rect& area);
  void PutAlpha(const dng_pixel_buffer& samples);

  dng_host& fHost;
  std::unique_ptr<zv_linearizer> fLinearizer;
  std::unique_ptr<dng_image> fImage;
  std::unique_ptr<dng_image> fLevel1;
  std::unique_ptr<dng_image> fAlpha;
  std::atomic<bool> fSawTransparency = false;
};
