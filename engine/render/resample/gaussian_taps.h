#pragma once

#include <cstdint>
#include <span>

// Fill the centre tap and one for each distance with exp(-(x / width)^2), averaged over each pixel and summing to 1.
// They return the radius: the distance of the last tap that is not 0. A width of 0 gives the identity.

/// In 2.14 fixed point.
uint32_t BuildGaussianKernel16(std::span<int16_t> taps, double width);
/// The very same values, so that 16-bit and float tiles blur alike.
uint32_t BuildGaussianKernel32(std::span<float> taps, double width);
