#pragma once

// A lens profile as an XMP document: an ordered array "CameraProfiles", one item per node, whose fields are in the
// camera-profile namespace.

#include <optional>
#include <string_view>

#include "geometry/lens/lens_profile.h"

class dng_stream;
class dng_xmp;

/// The struct that holds a node's models; raises for a kind other than 0 or 1.
std::string_view LensModelName(int32_t kind);

/// Whether the document held a readable profile; a failed read may leave the profile partly filled.
bool ReadLensProfile(const dng_xmp& xmp, zv_lens_profile& profile, const dng_string& fileName);
/// Fills the info only on success.
bool ReadLensProfileInfo(const dng_xmp& xmp, zv_lens_profile_info& info);
void WriteLensProfile(dng_xmp& xmp, const zv_lens_profile& profile);

/// Parses the whole stream; true only for a valid info.
bool ReadLensProfileInfoFromStream(zv_lens_profile_info& info, dng_stream& stream);

/// The descriptive part from the text with which a file starts, without parsing it as XMP; nothing unless that holds
/// a valid description before its version mark.
std::optional<zv_lens_profile_info> ScanLensProfileHeader(std::string_view text);
/// Reads the first 4096 bytes of the file at the path. False, leaving the info alone, where the scan finds nothing.
bool ReadLensProfileHeader(std::string_view path, zv_lens_profile_info& info);

/// MD5 of the whole stream with its carriage returns left out, so that CR-LF and LF copies of a file agree.
dng_fingerprint ComputeLensProfileTextDigest(dng_stream& stream);
