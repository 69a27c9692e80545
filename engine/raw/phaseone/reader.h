#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Phase One's and Leaf's IIQ files: TIFF files whose maker block follows the TIFF header. Their raw data are not
/// read, so such a file is refused as a raw file rather than opened as the small picture its directories describe.
/// Null for any other file.
std::unique_ptr<zv_negative> ReadPhaseOne(zv_host& host, dng_stream& stream, zv_info& info);
