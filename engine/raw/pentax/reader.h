#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Pentax's PEF files, and those of the Samsung bodies built on them. Null for any other file.
std::unique_ptr<zv_negative> ReadPentax(zv_host& host, dng_stream& stream, zv_info& info);
