#pragma once

#include <cstdint>

class dng_host;
class dng_image;

/// Removes the stripes, seven columns apart, that one camera leaves in its mosaic, and scales the white level to the
/// full 16 bits. Returns false, having written nothing, for an image that has no stripes or cannot be that camera's.
bool NotchFilterA2(dng_host& host, const dng_image& src, dng_image& dst, uint32_t whiteLevel);
