#pragma once

// What keeps a picture's XMP in step with the rest of its metadata.

class dng_memory_allocator;
class dng_metadata;
class dng_negative;
class dng_xmp;

/// Takes the metadata's IPTC block into the XMP; the block wins if it changed since the XMP was written.
void SyncIPTCFromMetadata(dng_xmp& xmp, dng_metadata& metadata);
void BuildIPTC(dng_xmp& xmp, dng_metadata& metadata, dng_memory_allocator& allocator, bool padForTIFF);
void SyncOrientation(dng_xmp& xmp, dng_metadata& metadata, bool xmpIsMaster);
void SyncOrientation(dng_xmp& xmp, dng_negative& negative, bool xmpIsMaster);
