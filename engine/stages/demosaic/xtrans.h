#pragma once

#include <cstdint>

class dng_host;
class dng_image;
class dng_vector;
class zv_negative;

/// The full-size demosaic of an X-Trans mosaic whose pattern starts at row 0 and column 0 as the reference one does.
/// Writes red, green and blue in the camera's own colour. The neutral must have three positive entries.
void InterpolateFuji6x6(dng_host& host, const zv_negative& negative, const dng_image& src, dng_image& dst,
                        uint32_t srcPlane, const dng_vector& neutral);
