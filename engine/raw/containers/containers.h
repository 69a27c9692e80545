#pragma once

// The makers' own containers of raw data, beside TIFF. Each parser fills the description of the file: its kind, the
// values of its container, and an EXIF and a shared record as far as the container gives them, with the camera code.
// Each raises kErrorBadFormat or kErrorEndOfFile for a container that is damaged where it matters, and reads only
// within bounded views of the stream.

#include <cstdint>
#include <string_view>

class dng_host;
class dng_stream;
class zv_info;

/// Canon's CIFF files (CRW). The stream begins with the byte order and "HEAPCCDR" follows at byte 6.
void ParseCIFF(dng_host& host, dng_stream& stream, zv_info& info);

/// The Contax N Digital's raw files, whose header holds its text byte-reversed.
void ParseContax(dng_host& host, dng_stream& stream, zv_info& info);
bool IsContaxHeader(std::string_view head);

/// Fujifilm's RAF files, which begin "FUJIFILM".
void ParseRAF(dng_host& host, dng_stream& stream, zv_info& info);

/// Minolta's MRW files, which begin with the block "\0MRM".
void ParseMRW(dng_host& host, dng_stream& stream, zv_info& info);
/// The blocks of such a header at `start`, as some Sony files hold one. Returns whether they all end before the raw
/// data: a block that runs past them is not read, nor any after it.
bool ParseMinoltaBlocks(dng_host& host, dng_stream& stream, uint64_t start, zv_info& info);

/// Canon's CR3 files, boxes of the ISO base media format whose brand is "crx ".
void ParseCR3(dng_host& host, dng_stream& stream, zv_info& info);
