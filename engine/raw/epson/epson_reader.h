#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Epson's TIFF-built raw files: a mosaic of 12-bit samples packed ten to sixteen bytes. Null for any other file.
std::unique_ptr<zv_negative> ReadEpson(zv_host& host, dng_stream& stream, zv_info& info);
