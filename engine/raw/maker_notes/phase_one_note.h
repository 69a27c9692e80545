#pragma once

// The maker block of Phase One's and Leaf's IIQ files, which follows the TIFF header.

#include <cstdint>

class dng_exif;
class dng_stream;
class zv_shared;

/// Where the block starts in the file.
inline constexpr uint64_t kPhaseOneBlockOffset = 8;

/// Whether the file holds the block: its byte-order mark right after the TIFF header.
bool HasPhaseOneBlock(dng_stream& stream);

/// Reads the block's directory into the record's Phase One values, its offsets made positions in the file, and gives
/// the EXIF record the block's ISO speed where it has none. Entries that leave the block are skipped; a damaged block
/// leaves what was read so far and never raises for what the file holds.
void ParsePhaseOneBlock(dng_stream& stream, zv_shared& shared, dng_exif& exif);
