#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// The raw files of Contax's one digital body: a fixed frame of 12-bit samples after a 2048-byte header. Null for any
/// other file.
std::unique_ptr<zv_negative> ReadContax(zv_host& host, dng_stream& stream, zv_info& info);
