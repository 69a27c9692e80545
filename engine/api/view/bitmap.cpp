#include "api/view/bitmap.h"

#include <bit>
#include <cstring>

#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "render/pipe/stage.h"

namespace {

constexpr uint32_t kPixelSize = 4;
constexpr uint8_t kOpaque = 255;

uint8_t* PixelAt(KvoBitmap& bitmap, dng_point place) {
  return &bitmap.fPixels[(size_t(place.v) * bitmap.fSize.h + place.h) * kPixelSize];
}

/// `flip` turns signed samples into levels; it is 0 for levels.
void PackRow(const uint16_t* red, const uint16_t* green, const uint16_t* blue, uint16_t flip, uint32_t count,
             uint8_t* __restrict out) {
  if constexpr (std::endian::native == std::endian::little) {
    // Whole pixels as words: stored byte by byte, the loop is vectorised only to spill its vectors.
    for (size_t i = 0; i < count; ++i) {
      const uint32_t r = red[i] ^ flip, g = green[i] ^ flip, b = blue[i] ^ flip;
      const uint32_t pixel = b >> 8 | (g & 0xFF00) | (r >> 8) << 16 | uint32_t{kOpaque} << 24;
      std::memcpy(out + i * kPixelSize, &pixel, kPixelSize);
    }
  } else {
    for (size_t i = 0; i < count; ++i, out += kPixelSize) {
      out[0] = uint8_t((blue[i] ^ flip) >> 8);
      out[1] = uint8_t((green[i] ^ flip) >> 8);
      out[2] = uint8_t((red[i] ^ flip) >> 8);
      out[3] = kOpaque;
    }
  }
}

class stage_put_buffer final : public zv_pipe_stage {
 public:
  stage_put_buffer(KvoBitmap& bitmap, dng_point origin, uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes, .fSupports16 = Samples16::kEither}), fBitmap(bitmap), fOrigin(origin) {}

  // Takes the form that the stage before leaves, which spares a pass over the tile to change it.
  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    const uint32_t step = fPlanes >= 3 ? 1 : 0;
    const uint16_t flip = buffer.IsSigned() ? 0x8000 : 0;
    for (int32_t row = area.t; row < area.b; ++row) {
      const auto plane = [&](uint32_t color) { return buffer.ConstPixel<uint16_t>(row, area.l, color * step); };
      PackRow(plane(0), plane(1), plane(2), flip, area.W(), PixelAt(fBitmap, dng_point(row, area.l) - fOrigin));
    }
  }

 private:
  KvoBitmap& fBitmap;
  dng_point fOrigin;
};

}  // namespace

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
