#pragma once

// How metadata lies in the application segments of a JPEG file.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ingest/embedded_metadata.h"
#include "jpeg/codec.h"

using zv_jpeg_segments = std::span<const ZQJPEG::Decoder::Segment>;

/// A profile of which a piece is missing counts as absent.
zv_embedded_metadata CollectMetadata(zv_jpeg_segments segments);

/// The packet that continues the XMP, which names it by its MD5 in hexadecimal digits; empty unless it is complete.
std::vector<uint8_t> CollectExtendedXMP(zv_jpeg_segments segments, std::string_view digest);
