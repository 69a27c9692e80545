#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// The MAMIYA ZD's TIFF-built files: a 12-bit mosaic in the second directory. Null for any other file.
std::unique_ptr<zv_negative> ReadMamiya(zv_host& host, dng_stream& stream, zv_info& info);
