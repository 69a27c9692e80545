#pragma once

#include <cstdint>

#include "foundation/image/plane_view.h"

/// Three planes of 16-bit levels that a float routine reads, and three that it writes, each sample converted on the
/// way as the pipe converts between a 16-bit and a float stage: levels 0..65535 stand for 0..1, and a float goes back
/// rounded and pinned, NaN to black. So the routine gives the very samples of the three steps, without a tile of
/// floats between them. A signed sample is its level with the top bit flipped: a flip is 0x8000 for that form, 0 for
/// the unsigned one. The destination may be the source's memory: a routine reads the source of a run before it writes
/// any of it.
struct Levels16 {
  PlaneSet<const uint16_t, 3> fSrc;
  PlaneSet<uint16_t, 3> fDst;
  uint16_t fSrcFlip = 0;
  uint16_t fDstFlip = 0;
};
