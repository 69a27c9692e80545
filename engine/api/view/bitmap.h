#pragma once

#include <memory>

#include "foundation/core/rect.h"
#include "velmora/types.h"

class dng_host;
class dng_image;
class zv_pipe_stage;

/// The engine's heap, which the pictures that it hands out take along to be freed.
Velmora::PixelHeap& EnginePixelHeap();

/// Opaque pixels in the form that the application takes.
struct KvoBitmap {
  KvoBitmap() = default;
  /// Noted in the memory statistics.
  explicit KvoBitmap(dng_point size);

  dng_point fSize;
  Velmora::Pixels fPixels{Velmora::PixelAllocator<uint8_t>(EnginePixelHeap())};
};

/// From an 8-bit image, grey or in colour.
KvoBitmap MakeBitmap(dng_host& host, const dng_image& image);

/// The end of a pipe of `planes` planes, which writes the pixels from `origin` on into the bitmap. The bitmap need
/// only have its size once the pipe runs.
std::unique_ptr<zv_pipe_stage> MakeBitmapSink(KvoBitmap& bitmap, dng_point origin, uint32_t planes);
