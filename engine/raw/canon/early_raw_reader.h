#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// The TIFF-built raw files of Canon's first two professional bodies, whose sensor data are one lossless JPEG stream
/// that the maker note locates. Null for any other file.
std::unique_ptr<zv_negative> ReadCanonRaw(zv_host& host, dng_stream& stream, zv_info& info);
