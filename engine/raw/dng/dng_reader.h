#pragma once

#include <memory>

#include "negative/engine_negative.h"

class zv_host;
class zv_info;

/// Like the reader of every camera: null for a file that is not of its kind, else a negative with its stage-1 image,
/// unless the host asks for none or accepts a preview.
std::unique_ptr<zv_negative> ReadDNG(zv_host& host, dng_stream& stream, zv_info& info);
