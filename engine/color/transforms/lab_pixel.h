#pragma once

#include <cstdint>

#include "color/routines/samples.h"

/// A pixel of `HuxLayout::kLab16`; black unless set.
struct HuxLabPixel {
  uint16_t fPadding = 0;
  uint16_t fL = 0;
  uint16_t fA = kHuxNeutral16;
  uint16_t fB = kHuxNeutral16;
};
