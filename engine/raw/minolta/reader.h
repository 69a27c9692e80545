#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Minolta's and Konica Minolta's MRW files: a mosaic of 12-bit samples, packed or one to a 16-bit word, after the
/// container's blocks. Null for any other file.
std::unique_ptr<zv_negative> ReadMinolta(zv_host& host, dng_stream& stream, zv_info& info);
