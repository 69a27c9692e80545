#pragma once

// Between the working space, linear ProPhoto RGB, and CIE L*a*b* (D50) held as L* / 100, a* / 256 + 0.5 and
// b* / 256 + 0.5. With a black level above 0 in the RGB, the lightness has the one that LogEncodeOffset gives.

#include <cstdint>

#include "render/stages/functions.h"

class zv_pipe;

void AppendStage_XYZToLab(zv_pipe& pipe, double blackLevel = 0.0,
                          const dng_1d_function& encode = zv_encode_lab_gamma::Get());
void AppendStage_LabToXYZ(zv_pipe& pipe, double blackLevel = 0.0,
                          const dng_1d_function& decode = zv_decode_lab_gamma::Get());

/// How a file wants a and b.
struct zv_lab_encoding {
  /// For 8 bits: neutral becomes 128 of 255.
  bool fExpand = false;
  /// Two's complement, neutral being 0.
  bool fSignedAB = false;
};

/// Appends nothing for the engine's own encoding.
void AppendStage_FixLabEncoding(zv_pipe& pipe, uint32_t planes, zv_lab_encoding encoding);
