#pragma once

// The readers of finished pictures. Each gives null for a file that is not of its kind, and raises for one that is but
// cannot be read. The negative has its full image if the host asks for one.

#include <memory>

#include "negative/engine_negative.h"

class zv_host;
class zv_info;

std::unique_ptr<zv_negative> ReadTIFF(zv_host& host, dng_stream& stream, zv_info& info);
std::unique_ptr<zv_negative> ReadJPEG(zv_host& host, dng_stream& stream, zv_info& info);
std::unique_ptr<zv_negative> ReadPNG(zv_host& host, dng_stream& stream, zv_info& info);

/// These two tell the kind of the file, and give no pixels.
std::unique_ptr<zv_negative> ReadPSD(zv_host& host, dng_stream& stream, zv_info& info);
std::unique_ptr<zv_negative> ReadHEIF(zv_host& host, dng_stream& stream, zv_info& info);
/// Raises kErrorUnsupportedCompression, naming the kind, for a picture of a kind that is known by its signature but not
/// read: WebP, JPEG 2000 and JPEG XL; null for any other file.
std::unique_ptr<zv_negative> RefuseUnreadPictureKind(zv_host& host, dng_stream& stream, zv_info& info);

/// A new negative for a file of that kind.
std::unique_ptr<zv_negative> MakeNegativeFor(zv_host& host, SourceKind source, const char* mimeType);
