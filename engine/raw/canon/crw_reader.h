#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Canon's CIFF files: Huffman-coded blocks of differences, with or without two low bits a sample, or two 10-bit
/// packings of the earliest compact cameras. Null for any other file.
std::unique_ptr<zv_negative> ReadCanonCRW(zv_host& host, dng_stream& stream, zv_info& info);
