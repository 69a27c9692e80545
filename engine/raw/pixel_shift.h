#pragma once

// The four frames of a pixel-shift capture, which Pentax's bodies write into a PEF or a DNG, merged into a picture of
// red, green and blue.

#include <array>
#include <memory>

#include "foundation/core/point.h"

class dng_host;
class dng_image;
class zv_host;
class zv_negative;

/// The four frames of a pixel-shift capture, each a one-plane mosaic of the same size, and the picture they make.
struct PixelShiftFrames {
  std::array<const dng_image*, 4> fFrames{};
  dng_image* fOutput = nullptr;  ///< Three planes, of the frames' bounds.
  /// A sample of the first frame under a red filter, from the top left of the bounds; only the parity of its row and
  /// column counts.
  dng_point fRed;
};

/// Each pixel takes red, green and blue from the frames whose filter put that colour over it: the sensor moved by one
/// pixel down, then right, then up between the frames, and green is the mean of the two frames that saw it. The last
/// row and column repeat their neighbours. The frames must have the output's bounds (kErrorBadFormat).
void MergePentaxPixelShift(dng_host& host, const PixelShiftFrames& frames);

/// Merges the four frames into the negative's stage-1 image, of three colour channels. `red` as in PixelShiftFrames.
void AdoptPixelShift(zv_host& host, zv_negative& negative, const std::array<std::unique_ptr<dng_image>, 4>& frames,
                     dng_point red);
