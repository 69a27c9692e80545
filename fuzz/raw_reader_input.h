#pragma once

// The inputs of the fuzz targets of the camera readers: a file, followed by the values that the camera's name and
// maker note would give, so that the targets reach the readers whatever the maker-note parsers make of the file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "raw/file_info.h"

struct RawReaderInput {
  static constexpr size_t kKnobBytes = 16;

  /// The file is all but the last kKnobBytes; with fewer bytes there are no knobs.
  RawReaderInput(const uint8_t* data, size_t size)
      : fFile(data, size >= kKnobBytes ? size - kKnobBytes : size),
        fKnobs(size >= kKnobBytes ? std::span(data + size - kKnobBytes, kKnobBytes) : std::span<const uint8_t>()) {}

  uint32_t Byte(size_t index) const { return index < fKnobs.size() ? fKnobs[index] : 0; }
  uint32_t Word(size_t index) const { return Byte(index) | Byte(index + 1) << 8; }

  std::span<const uint8_t> fFile;
  std::span<const uint8_t> fKnobs;
};

/// Parses the file as the reader dispatch would; false when it has no directories, and so no record to fill.
inline bool ParseRawFile(zv_host& host, dng_stream& stream, zv_info& info) {
  host.SetThreadCount(1);
  info.Parse(host, stream);
  info.PostParse(host);
  return info.fShared != nullptr;
}
