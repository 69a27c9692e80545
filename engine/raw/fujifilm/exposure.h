#pragma once

#include <cstdint>

class zv_negative;
struct zv_raf_values;

/// What a Fujifilm body's picture needs of baseline exposure and shadow scale: for some bodies at some ISO speeds,
/// for the compensation that others record, and for the digital gain of high speeds. `iso` is the EXIF speed;
/// `dynamicRange` the camera's setting (100 to 1600), or 0 where the file gives none.
void SetFujiExposure(zv_negative& negative, uint32_t code, const zv_raf_values& raf, uint32_t iso,
                     uint32_t dynamicRange);
