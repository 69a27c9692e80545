/*
 * Converts luminance and chroma planes to RGB with a pipe that fetches the image, optionally
 * blends chroma between rows, converts each pixel and stores the result. The blend must precede
 * the conversion, which consumes the chroma. Both stages take row or column parity from image
 * coordinates, not from the start of the area they are given.
 */
#include "raw/canon/ycc_to_rgb.h"

#include <algorithm>

#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

namespace {

constexpr uint32_t kPlanes = 3;
constexpr int32_t kMaxResult = 16383;
// With both chroma values here, kPlain returns red, green and blue equal to the luminance.
constexpr int32_t kChromaZero = 16384;

/// Averages the chroma of each even row with that of the row above, rounding up.
class zv_stage_canon_blur_cc final : public zv_pipe_stage {
 public:
  zv_stage_canon_blur_cc()
      : zv_pipe_stage({.fPlanes = kPlanes, .fSupports16 = Samples16::kUnsigned, .fMargin = {1, 0}}) {}

  void Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) override {
    for (int32_t row = area.t; row < area.b; ++row) {
      if (row % 2 != 0) continue;
      for (uint32_t plane = 1; plane < kPlanes; ++plane) {
        uint16_t* here = buffer.Pixel<uint16_t>(row, area.l, plane);
        // The row above an even row is odd, so this stage never modifies it and the in-place blend
        // does not depend on row order. The margin supplies it for the area's first row.
        const uint16_t* above = buffer.ConstPixel<uint16_t>(row - 1, area.l, plane);
        for (uint32_t col = 0; col < area.W(); ++col) {
          here[col] = static_cast<uint16_t>((uint32_t{here[col]} + above[col] + 1) >> 1);
        }
      }
    }
  }
};

struct Chroma {
  int32_t fCb;
  int32_t fCr;
};

struct RGB {
  int32_t fR;
  int32_t fG;
  int32_t fB;
};

/// The chroma offset of the modes that scale the chroma by four.
int32_t Bias(CanonYCCMode mode) {
  switch (mode) {
    case CanonYCCMode::kBias8: return 8;
    case CanonYCCMode::kBias6: return 6;
    case CanonYCCMode::kBias4: return 4;
    default: return 16;
  }
}

RGB Convert(CanonYCCMode mode, int32_t y, Chroma chroma) {
  if (mode == CanonYCCMode::kPlain || mode == CanonYCCMode::kOffset512) {
    const int32_t cb = chroma.fCb - kChromaZero;
    const int32_t cr = chroma.fCr - kChromaZero;
    const int32_t offset = mode == CanonYCCMode::kOffset512 ? 512 : 0;
    // For y 1000, cb 400 and cr 200, kPlain gives 1200, 1000 - 75 - 100 = 825, and 1400.
    return {y + cr - offset, y - ((778 * cb) >> 12) - (cr >> 1) - offset, y + cb - offset};
  }
  const int32_t bias = Bias(mode);
  // Equals 4 * (Cb - 16384) + bias, so chroma of 16384 leaves i and j at the bias; with 16, red
  // gains 22.
  const int32_t i = bias + 4 * chroma.fCb - 65536;
  const int32_t j = bias + 4 * chroma.fCr - 65536;
  return {y + ((200 * i + 22929 * j) >> 14), y - ((5460 * i + 11751 * j) >> 14), y + ((29040 * i - 101 * j) >> 14)};
}

// The clamp must come before the narrowing cast: -5 would otherwise wrap to 65531.
uint16_t Pin(int32_t value) { return static_cast<uint16_t>(std::clamp(value, 0, kMaxResult)); }

/// Chroma is stored for even columns; an odd column takes the rounded mean of its neighbours.
class zv_stage_canon_ycc2rgb final : public zv_pipe_stage {
 public:
  // Not in place, because green and blue written over Cb and Cr would destroy the chroma that the
  // next odd column still averages.
  explicit zv_stage_canon_ycc2rgb(CanonYCCMode mode)
      : zv_pipe_stage({.fPlanes = kPlanes, .fSupports16 = Samples16::kUnsigned, .fInPlace = false, .fMargin = {0, 1}}),
        fMode(mode) {}

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& area = dst.Area();
    for (int32_t row = area.t; row < area.b; ++row) {
      const uint16_t* y = src.ConstPixel<uint16_t>(row, area.l, 0);
      const uint16_t* cb = src.ConstPixel<uint16_t>(row, area.l, 1);
      const uint16_t* cr = src.ConstPixel<uint16_t>(row, area.l, 2);
      uint16_t* r = dst.Pixel<uint16_t>(row, area.l, 0);
      uint16_t* g = dst.Pixel<uint16_t>(row, area.l, 1);
      uint16_t* b = dst.Pixel<uint16_t>(row, area.l, 2);
      for (int32_t col = 0; col < static_cast<int32_t>(area.W()); ++col) {
        const auto mean = [col](const uint16_t* plane) { return (plane[col - 1] + plane[col + 1] + 1) >> 1; };
        // If the area starts at column 5, its first pixel averages columns 4 and 6, the former
        // from the margin.
        const bool isOdd = (area.l + col) % 2 != 0;
        const Chroma chroma = isOdd ? Chroma{mean(cb), mean(cr)} : Chroma{cb[col], cr[col]};
        const RGB rgb = Convert(fMode, y[col], chroma);
        r[col] = Pin(rgb.fR);
        g[col] = Pin(rgb.fG);
        b[col] = Pin(rgb.fB);
      }
    }
  }

 private:
  CanonYCCMode fMode;
};

}  // namespace

void CanonYCCtoRGB(dng_host& host, std::unique_ptr<dng_image>& image, CanonYCCMode mode, bool chromaRowBlend) {
  Require(image->Planes() == kPlanes && image->GetPixelType() == PixelType::kUint16);
  auto rgb = host.Make_dng_image(image->Bounds(), kPlanes, PixelType::kUint16);
  {
    zv_pipe pipe("CanonYCCtoRGB");
    AppendStage_GetImage(pipe, *image);
    if (chromaRowBlend) pipe.Append<zv_stage_canon_blur_cc>();
    pipe.Append<zv_stage_canon_ycc2rgb>(mode);
    AppendStage_PutImage(pipe, *rgb);
    pipe.PrepareAndRun(host, rgb->Bounds());
  }
  // Replaced only once the pipe has run and been destroyed, so an exception before this leaves the
  // caller's image in place.
  image = std::move(rgb);
}
