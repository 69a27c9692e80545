#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;
class zv_info;

/// Kodak's professional DCR files, whose raw data are of the 65000 coding; a preview may come from a reduced picture,
/// of that coding or of 16-bit samples. Null for any other file.
std::unique_ptr<zv_negative> ReadKodakDCR(zv_host& host, dng_stream& stream, zv_info& info);

/// The compact cameras' KDC files, whose mosaic lies where a Kodak entry says. Null for any other file.
std::unique_ptr<zv_negative> ReadKodak(zv_host& host, dng_stream& stream, zv_info& info);

/// The older bodies' TIFF-built raws, some of Kodak's 8-bit Huffman coding. Null for any other file.
std::unique_ptr<zv_negative> ReadKodakTIFFRaw(zv_host& host, dng_stream& stream, zv_info& info);
