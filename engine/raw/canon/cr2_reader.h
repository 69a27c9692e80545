#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Canon's TIFF-built raw files whose sensor data are one lossless JPEG stream in the fourth directory: the full-size
/// mosaic, or the small and medium raws of luminance and chroma. Null for any other file.
std::unique_ptr<zv_negative> ReadCanonCR2(zv_host& host, dng_stream& stream, zv_info& info);
