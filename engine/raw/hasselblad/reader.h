#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Reads the 3FR files of Hasselblad backs and cameras, which are read as the DNG that they nearly are; null for any
/// other file.
std::unique_ptr<zv_negative> ReadHasselblad(zv_host& host, dng_stream& stream, zv_info& info);
