/*
 * Paints colours into 16-bit pixels in fixed point. Each entry point turns a mask value into a
 * share, then mixes the old pixel with a tint that itself lies between the product with the colour
 * and the colour alone. Except where the checkerboard copies a whole pixel, the padding in element
 * 0 is left alone.
 */
#include "color/routines/rows/overlays.h"

#include "color/routines/samples.h"

namespace {

/// The weight is at most 32768, where the result is `to`.
uint16_t Blend(int32_t from, int32_t to, int32_t weight) {
  return static_cast<uint16_t>(from + ((int64_t{to - from} * weight + 16384) >> 15));
}

// When both exceed 32768 the product could pass 16 bits, so the larger is taken: 40000 and 50000
// give 50000. Otherwise it fits: 40000 and 16384 give 20000.
uint16_t Multiply(uint32_t a, uint32_t b) {
  return static_cast<uint16_t>(std::min(a, b) > kHuxOne16 ? std::max(a, b) : (a * b + 16384) >> 15);
}

uint16_t Tint(uint16_t sample, uint16_t color, uint16_t mode) {
  return Blend(Multiply(sample, color), color, Pin15(mode));
}

void TintPixel(HuxPixel16& pixel, const HuxPixel16& color, uint16_t mode, uint16_t surviving) {
  if (surviving >= kHuxOne16) return;
  for (size_t c = 1; c < pixel.size(); ++c) pixel[c] = Blend(Tint(pixel[c], color[c], mode), pixel[c], surviving);
}

}  // namespace

void HuxFillThroughMask(const uint8_t* mask, std::span<HuxPixel16> pixels, HuxPixel16 color,
                        const HuxMaskWeights& weights) {
  HuxTintThroughMask(mask, pixels, color, kHuxOne16, weights);
}

void HuxTintThroughMask(const uint8_t* mask, std::span<HuxPixel16> pixels, HuxPixel16 color, uint16_t mode,
                        const HuxMaskWeights& weights) {
  for (HuxPixel16& pixel : pixels) TintPixel(pixel, color, mode, weights[*mask++]);
}

void HuxTintThroughMask16(const uint16_t* mask, std::span<HuxPixel16> pixels, HuxPixel16 color, uint16_t mode,
                          const HuxMaskWeights& weights) {
  for (HuxPixel16& pixel : pixels) {
    // A mask of 16384 gives index 127 and a remainder of 16384, halfway between weights 127 and
    // 128. At 32768 the index is 255 with no remainder, so `weights[256]` isn't read.
    const int32_t position = Pin15(*mask++) * UINT8_MAX, index = position / kHuxOne16, fraction = position % kHuxOne16;
    TintPixel(pixel, color, mode, Blend(weights[index], weights[index + (fraction != 0)], fraction));
  }
}

void HuxBlendThroughMaskTable(const uint8_t* mask, std::span<HuxPixel16> pixels,
                              const std::array<HuxPixel16, 256>& entries, uint16_t mode) {
  for (HuxPixel16& pixel : pixels) {
    const HuxPixel16& entry = entries[*mask++];
    if (entry[0] == 0) continue;
    const uint16_t share = mode == 0 ? kHuxOne16 : Pin15(entry[0]);
    for (size_t c = 1; c < pixel.size(); ++c) pixel[c] = Blend(pixel[c], Tint(pixel[c], entry[c], mode), share);
  }
}

void HuxCheckerThroughMask(const uint8_t* mask, std::span<HuxPixel16> pixels, uint32_t cols, int32_t top, int32_t left,
                           const HuxCheckerboard& board) {
  for (size_t i = 0; i < pixels.size(); ++i) {
    // A negative top or left wraps when made unsigned, but keeps the low bits that the check mask
    // tests, so the pattern continues across 0.
    const size_t row = top + i / cols, col = left + i % cols;
    const HuxPixel16& color = board.fColors[((row ^ col) & board.fCheckMask) != 0];
    if (mask[i] == 0) {
      pixels[i] = color;
    } else {
      TintPixel(pixels[i], color, kHuxOne16, Widen8To15(mask[i]));
    }
  }
}
