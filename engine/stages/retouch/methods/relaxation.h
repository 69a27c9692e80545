#pragma once

// Sweeps that move one float plane toward a smooth membrane. A mask is an 8-bit image whose samples other than 0 mark
// the pixels to be solved; it must outlive the pipe's runs.

#include <cstdint>

#include "foundation/core/rect.h"

class dng_image;
class dng_simple_image;
class zv_pipe;

/// The sides on which an area meets the picture's edge.
struct zv_edge_flags {
  bool fTop = false;
  bool fLeft = false;
  bool fBottom = false;
  bool fRight = false;

  bool operator==(const zv_edge_flags&) const = default;
};

/// One sweep within the mask's bounds. Beyond a flagged side nothing is known, so the outermost row or column of those
/// bounds stands in for what lies there.
void AppendStage_Harmonic(zv_pipe& pipe, const dng_simple_image& mask, zv_edge_flags edges);
void AppendStage_Biharmonic(zv_pipe& pipe, const dng_simple_image& mask, zv_edge_flags edges);

/// One sweep over every pixel of `area`.
void AppendStage_BiharmonicNoMask(zv_pipe& pipe, const dng_rect& area);

/// A sink that writes the masked pixels only, into `planes` planes of a float image from `firstPlane` on. It must be
/// run within the mask's bounds.
void AppendStage_PutMasked(zv_pipe& pipe, dng_image& image, uint32_t firstPlane, uint32_t planes,
                           const dng_simple_image& mask);
