#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class dng_stream;

/// A JPEG stream's frame header: the marker, which names the coding, and the fields that follow its length.
struct JPEGFrame {
  uint8_t fMarker;
  uint32_t fPrecision;
  uint32_t fHeight;  ///< 0 where the stream gives it after the first scan.
  uint32_t fWidth;
  uint32_t fComponents;
};

/// Walks the segments of the JPEG stream from the stream's position to `end` to its frame header; none where a scan,
/// the stream's end or a damaged segment comes first. Without `trustFirstByte` any byte stands for the first marker's
/// prefix, as some writers of old-style JPEG in TIFF get it wrong.
std::optional<JPEGFrame> FindJPEGFrame(dng_stream& stream, uint64_t end, bool trustFirstByte = true);

/// Why the engine's JPEG codec does not decode data of the frame, in words that name the coding, `what` naming the
/// data: "Arithmetic-coded JPEG files are not supported", "JPEG strips of 12-bit samples are not supported"; empty
/// for a frame that it decodes.
std::string UnreadJPEGCoding(const JPEGFrame& frame, std::string_view what);
