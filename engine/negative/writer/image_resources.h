#pragma once

#include <cstdint>
#include <span>
#include <string_view>

class dng_metadata;
class dng_stream;
struct dng_jpeg_preview;

/// Opens each resource of the block that TIFF and JPEG files carry for older programs.
inline constexpr std::string_view kImageResourceSignature = "8BIM";

enum ImageResourceID : uint16_t {
  kResourceIPTC = 1028,
  kResourceCopyrightFlag = 1034,
  kResourceURL = 1035,
  kResourceThumbnail = 1036,
  kResourceIPTCDigest = 1061,
};

/// Appends one nameless resource. Resources are big-endian in every file.
void PutImageResource(dng_stream& stream, ImageResourceID id, std::span<const uint8_t> data);

/// Appends the copyright flag and address, the thumbnail, the digest of the IPTC block, and then `extraResources`.
/// The pointers may be null.
void WriteImageResources(dng_stream& stream, const dng_metadata* metadata, const dng_jpeg_preview* thumbnail,
                         std::span<const uint8_t> extraResources = {});
