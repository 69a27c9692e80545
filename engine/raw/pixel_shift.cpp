/*
 * Merges four one-plane mosaics, taken with the sensor shifted by whole pixels, into one
 * three-plane picture. AdoptPixelShift makes the output image, has MergePentaxPixelShift fill it
 * band by band, and only then changes the negative. The merge works out a pixel's row and column
 * parity against a red sample, and from that which frame holds which colour there.
 */
#include "raw/pixel_shift.h"

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "negative/engine_negative.h"
#include "raw/band_writer.h"
#include "raw/vendor_reader.h"

void MergePentaxPixelShift(dng_host& host, const PixelShiftFrames& frames) {
  dng_image& output = *frames.fOutput;
  const dng_rect bounds = output.Bounds();
  for (const dng_image* frame : frames.fFrames) {
    RequireFormat(frame && frame->Bounds() == bounds && output.Planes() == 3, "Pixel-shift frames of unequal sizes");
  }
  const uint32_t width = bounds.W();
  // Each frame's band reaches one row and one column beyond the output's, repeating its last.
  const size_t frameSamples = size_t{kBandRows + 1} * (width + 1);
  // One block holds the four frames' bands, frame f from f * frameSamples on. It is reused from
  // band to band, so two bands must not be filled at the same time.
  const auto frameMemory = host.Allocate(sizeof(uint16_t) * 4 * frameSamples);
  PutBands(host, output, {.fArea = bounds, .fPlanes = 3}, [&](const dng_rect& band, dng_pixel_buffer& out) {
    const dng_rect wide(band.t, band.l, band.b + 1, band.r + 1);
    std::array<dng_pixel_buffer, 4> in;
    for (size_t f = 0; f < 4; ++f) {
      in[f] = dng_pixel_buffer(wide, 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar,
                               frameMemory->Buffer<uint16_t>() + f * frameSamples);
      frames.fFrames[f]->Get(in[f], EdgeOption::kRepeat);
    }
    // The frames as seen from each output pixel: f0 there, f1 one row down, f2 one down and right, f3 one right.
    const auto at = [&](size_t f, int32_t row, int32_t col) -> int32_t {
      static constexpr std::array<std::array<int32_t, 2>, 4> kOffsets = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
      return *in[f].ConstPixel<uint16_t>(row + kOffsets[f][0], col + kOffsets[f][1]);
    };
    for (int32_t row = band.t; row < band.b; ++row) {
      // The difference can be negative; & 1 still gives its parity, where % 2 could give -1.
      const bool oddRow = ((row - bounds.t - frames.fRed.v) & 1) != 0;
      uint16_t* pixel = out.Pixel<uint16_t>(row, band.l);
      for (int32_t col = band.l; col < band.r; ++col, pixel += 3) {
        const bool oddCol = ((col - bounds.l - frames.fRed.h) & 1) != 0;
        // Red's frame for this parity; blue's is two frames on, and the greens are the other two.
        const size_t red = oddRow ? (oddCol ? 2 : 1) : (oddCol ? 3 : 0);
        // On an odd row and even column, red is frame 1, blue frame 3, and the greens frames 2 and
        // 0.
        const size_t blue = (red + 2) % 4;
        pixel[0] = static_cast<uint16_t>(at(red, row, col));
        // The sum is taken in 32 bits, so it cannot overflow; the shift rounds down, so 100 and
        // 103 give 101.
        pixel[1] = static_cast<uint16_t>((at((red + 1) % 4, row, col) + at((red + 3) % 4, row, col)) >> 1);
        pixel[2] = static_cast<uint16_t>(at(blue, row, col));
      }
    }
  });
}

void AdoptPixelShift(zv_host& host, zv_negative& negative, const std::array<std::unique_ptr<dng_image>, 4>& frames,
                     dng_point red) {
  // The first frame is used here before the merge checks the pointers, so it must not be null.
  auto merged = MakeStage1Image(host, frames[0]->Size(), 3);
  MergePentaxPixelShift(host, {.fFrames = {frames[0].get(), frames[1].get(), frames[2].get(), frames[3].get()},
                               .fOutput = merged.get(),
                               .fRed = red});
  negative.SetColorChannels(3);
  negative.SetColorKeys(0, 1, 2);
  negative.AdoptStage1Image(std::move(merged));
}
