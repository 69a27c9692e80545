#pragma once

// Colours painted through a mask, which has a value for each pixel, into pixels of three 16-bit channels.
//
// Weights and modes have 32768 for 1. A mode runs from 0, which multiplies by the colour, to 1, which covers with it.

#include <span>

#include "color/routines/rows/repeated_pixels.h"

/// For each mask value, the share of the pixel that survives.
using HuxMaskWeights = std::array<uint16_t, 256>;

void HuxFillThroughMask(const uint8_t* mask, std::span<HuxPixel16> pixels, HuxPixel16 color,
                        const HuxMaskWeights& weights);
void HuxTintThroughMask(const uint8_t* mask, std::span<HuxPixel16> pixels, HuxPixel16 color, uint16_t mode,
                        const HuxMaskWeights& weights);

/// The mask runs from 0 to 32768, and the weights are interpolated.
void HuxTintThroughMask16(const uint16_t* mask, std::span<HuxPixel16> pixels, HuxPixel16 color, uint16_t mode,
                          const HuxMaskWeights& weights);

/// Each mask value has its own colour, whose padding holds that colour's share. In mode 0 any share counts as all.
void HuxBlendThroughMaskTable(const uint8_t* mask, std::span<HuxPixel16> pixels,
                              const std::array<HuxPixel16, 256>& entries, uint16_t mode);

struct HuxCheckerboard {
  /// The second colour is where row and column differ in one of these bits: 8 gives squares of 8 pixels.
  int32_t fCheckMask;
  std::array<HuxPixel16, 2> fColors;
};

/// Lays the pixels over a checkerboard, with the mask as their opacity. They are whole rows of `cols`, and the first is
/// at `top` and `left` of the board.
void HuxCheckerThroughMask(const uint8_t* mask, std::span<HuxPixel16> pixels, uint32_t cols, int32_t top, int32_t left,
                           const HuxCheckerboard& board);
