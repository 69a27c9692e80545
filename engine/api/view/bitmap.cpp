#include "api/view/bitmap.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "foundation/core/heap.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/scratch/memory_usage.h"
#include "kernels/buffer/interleave.h"
#include "render/pipe/stage.h"
#include "render/stages/table.h"

namespace {

constexpr uint32_t kPixelSize = 4;
constexpr uint8_t kOpaque = 255;

uint8_t* PixelAt(KvoBitmap& bitmap, dng_point place) {
  return &bitmap.fPixels[(size_t(place.v) * bitmap.fSize.h + place.h) * kPixelSize];
}

/// The high byte of each level of a curve, which is all that the bitmap keeps: half the cache that the levels take.
/// Pipes are built afresh for every move of a slider, mostly with the display curve of the move before.
std::shared_ptr<const std::vector<uint8_t>> HighBytes(const std::shared_ptr<const std::vector<uint16_t>>& levels) {
  static auto& mutex = *new std::mutex;  // Workers may outlive static objects.
  static auto& last =
      *new std::pair<std::shared_ptr<const std::vector<uint16_t>>, std::shared_ptr<std::vector<uint8_t>>>;
  const std::lock_guard lock(mutex);
  if (last.first != levels) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(levels->size());
    for (size_t level = 0; level < bytes->size(); ++level)
      (*bytes)[level] = static_cast<uint8_t>((*levels)[level] >> 8);
    last = {levels, std::move(bytes)};
  }
  return last.second;
}

class stage_put_buffer final : public zv_pipe_stage, public zv_curve_sink {
 public:
  stage_put_buffer(KvoBitmap& bitmap, dng_point origin, uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes, .fSupports16 = Samples16::kEither}), fBitmap(bitmap), fOrigin(origin) {}

  // Takes the form that the stage before leaves, which spares a pass over the tile to change it.
  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const uint32_t step = fPlanes >= 3 ? 1 : 0;
    const uint16_t flip = buffer.IsSigned() ? 0x8000 : 0;
    for (int32_t row = area.t; row < area.b; ++row) {
      const auto plane = [&](uint32_t color) { return buffer.ConstPixel<uint16_t>(row, area.l, color * step); };
      uint8_t* const pixels = PixelAt(fBitmap, dng_point(row, area.l) - fOrigin);
      if (fBytes) {
        gInterleaveKernels.PackBGRA16Mapped({plane(0), plane(1), plane(2)}, flip, fBytes->data(), pixels, area.W());
      } else {
        gInterleaveKernels.PackBGRA16({plane(0), plane(1), plane(2)}, flip, pixels, area.W());
      }
    }
  }

  bool TakeCurve(std::shared_ptr<const std::vector<uint16_t>> levels) override {
    fBytes = levels ? HighBytes(levels) : nullptr;
    return true;
  }

 private:
  KvoBitmap& fBitmap;
  dng_point fOrigin;
  /// The bytes of the curve that the pipe would have ended in, by unsigned level.
  std::shared_ptr<const std::vector<uint8_t>> fBytes;
};

}  // namespace

KvoBitmap::KvoBitmap(dng_point size)
    : fSize(size),
      fPixels(dng_rect(size).PixelCount() * kPixelSize, Velmora::PixelAllocator<uint8_t>(EnginePixelHeap())) {
  NoteImageBufferAllocation(fPixels.size());
}

KvoBitmap MakeBitmap(dng_host& host, const dng_image& image) {
  KvoBitmap bitmap(image.Size());
  const bool isColor = image.Planes() >= 3;
  ParallelForRows(host, image.Bounds(), [&](const dng_rect& band, uint32_t) {
    uint8_t* pixel = PixelAt(bitmap, band.TL() - image.Bounds().TL());
    dng_pixel_buffer buffer(band, 0, kPixelSize, PixelType::kUint8, PlanarConfiguration::kInterleaved, pixel);
    buffer.fPlanes = isColor ? 3 : 1;
    image.Get(buffer);
    for (uint64_t left = band.PixelCount(); left > 0; --left, pixel += kPixelSize) {
      if (!isColor) pixel[1] = pixel[2] = pixel[0];
      std::swap(pixel[0], pixel[2]);
      pixel[3] = kOpaque;
    }
  });
  return bitmap;
}

std::unique_ptr<zv_pipe_stage> MakeBitmapSink(KvoBitmap& bitmap, dng_point origin, uint32_t planes) {
  return std::make_unique<stage_put_buffer>(bitmap, origin, planes);
}

Velmora::PixelHeap& EnginePixelHeap() {
  class EngineHeap final : public Velmora::PixelHeap {
   public:
    void* Allocate(size_t bytes) override {
      void* const block = HeapAllocate(bytes);
      if (!block && bytes > 0) throw std::bad_alloc();
      return block;
    }
    void Free(void* block) noexcept override { HeapFree(block); }
  };
  static EngineHeap heap;  // Holds nothing, so it may serve while the process exits.
  return heap;
}
