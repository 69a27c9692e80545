#pragma once

// The coded data of a JPEG scan follow each 0xFF with a zero, so that no marker can be mistaken in them.

#include <cstddef>
#include <cstdint>

class dng_host;

struct UnstuffedBytes {
  size_t fKept = 0;  ///< Of the bytes, moved to their start.
  size_t fUsed = 0;
  bool fEndsInMarker = false;
};

/// Removes the zero after each 0xFF in place, and stops before a marker. A 0xFF that ends the bytes waits for the
/// byte after it where more follow, and is taken as it stands where none do.
UnstuffedBytes UnstuffBytes(uint8_t* bytes, size_t count, bool moreFollow);

/// The same for bytes that nothing follows, on all the host's threads: each part of `partBytes` is searched by one
/// thread, and then moved by it to where the parts before it leave off.
UnstuffedBytes UnstuffBytesOnThreads(dng_host& host, uint8_t* bytes, size_t count, size_t partBytes = size_t{1} << 18);
