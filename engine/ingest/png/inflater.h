#pragma once

#include <zlib.h>

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/memory.h"

class dng_stream;

/// One zlib stream. Damaged data raises kErrorBadFormat.
class zv_inflater : dng_uncopyable {
 public:
  zv_inflater();
  ~zv_inflater();

  bool HasEnded() const { return fEnded; }
  /// The bytes must stay until they have been used.
  void SetInput(std::span<const uint8_t> bytes);
  /// Returns how many bytes the input yielded.
  size_t Inflate(std::span<uint8_t> output);

 private:
  z_stream fState{};
  bool fEnded = false;
};

/// A whole stream, which must not yield more than `limit` bytes.
std::vector<uint8_t> InflateAll(std::span<const uint8_t> bytes, size_t limit);

/// The filtered scanlines of a PNG file: one zlib stream that runs through consecutive chunks.
class zv_png_data_reader {
 public:
  zv_png_data_reader(dng_stream& stream, uint64_t firstChunk);

  void Read(std::span<uint8_t> bytes);
  /// Verifies the checksums that follow the last scanline.
  void Finish();

 private:
  /// False after the last chunk.
  bool Refill();

  dng_stream& fStream;
  zv_inflater fInflater;
  dng_memory_data fInput;
  uint32_t fLeftInChunk = 0;
  uint32_t fChecksum = 0;
  bool fHasMoreChunks = true;
};
