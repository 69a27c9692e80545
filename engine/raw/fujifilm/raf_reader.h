#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Fujifilm's RAF files of the Bayer and X-Trans bodies whose samples are stored uncompressed (16-bit, 14-bit in
/// swapped words or 12-bit packed) or in Fujifilm's own coding. Null for any other file, and for the SuperCCD bodies,
/// the second pixel set, the double-width form and bzip2 data, which it does not read yet.
std::unique_ptr<zv_negative> ReadFuji(zv_host& host, dng_stream& stream, zv_info& info);
