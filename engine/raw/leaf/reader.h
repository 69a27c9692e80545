#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// The TIFF-built files of Leaf digital backs, and of the Mamiya backs built on them: one 16-bit mosaic, described by
/// the back's private data. Null for any other file.
std::unique_ptr<zv_negative> ReadLeaf(zv_host& host, dng_stream& stream, zv_info& info);
