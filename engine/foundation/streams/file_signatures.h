#pragma once

// The bytes by which published file formats, and the blocks within them, are recognised.

#include <string_view>

namespace signature {

using std::operator""sv;

inline constexpr auto kJPEG = "\xFF\xD8\xFF"sv;
inline constexpr auto kPNG = "\x89PNG\r\n\x1A\n"sv;
inline constexpr auto kPSD = "8BPS"sv;
/// Sigma's X3F raw files.
inline constexpr auto kX3F = "FOVb"sv;

// These open the application segments of a JPEG file.
inline constexpr auto kExifSegment = "Exif\0\0"sv;
inline constexpr auto kXMPSegment = "http://ns.adobe.com/xap/1.0/\0"sv;
inline constexpr auto kExtendedXMPSegment = "http://ns.adobe.com/xmp/extension/\0"sv;
inline constexpr auto kICCSegment = "ICC_PROFILE\0"sv;
inline constexpr auto kResourceSegment = "Photoshop 3.0\0"sv;

inline constexpr auto kPNGXMPKeyword = "XML:com.adobe.xmp"sv;

}  // namespace signature
