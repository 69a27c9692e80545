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

// Kinds of picture that are recognised, so that the user can be told, but not read.
/// A RIFF file, at 0, of the form WEBP, at 8.
inline constexpr auto kRIFF = "RIFF"sv;
inline constexpr auto kWebP = "WEBP"sv;
/// The signature box of a JPEG 2000 file, and the start of a bare codestream: its SOC and SIZ markers.
inline constexpr auto kJPEG2000File = "\0\0\0\x0CjP  \r\n\x87\n"sv;
inline constexpr auto kJPEG2000Codestream = "\xFF\x4F\xFF\x51"sv;
/// The signature box of a JPEG XL file, and the start of a bare codestream.
inline constexpr auto kJPEGXLFile = "\0\0\0\x0CJXL \r\n\x87\n"sv;
inline constexpr auto kJPEGXLCodestream = "\xFF\x0A"sv;

// These open the application segments of a JPEG file.
inline constexpr auto kExifSegment = "Exif\0\0"sv;
inline constexpr auto kXMPSegment = "http://ns.adobe.com/xap/1.0/\0"sv;
inline constexpr auto kExtendedXMPSegment = "http://ns.adobe.com/xmp/extension/\0"sv;
inline constexpr auto kICCSegment = "ICC_PROFILE\0"sv;
inline constexpr auto kResourceSegment = "Photoshop 3.0\0"sv;

inline constexpr auto kPNGXMPKeyword = "XML:com.adobe.xmp"sv;

}  // namespace signature
