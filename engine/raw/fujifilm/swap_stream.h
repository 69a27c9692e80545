#pragma once

#include <cstdint>
#include <span>

#include "foundation/streams/stream.h"

/// A read-only view of another stream with the four bytes of every 32-bit word, aligned to a multiple of 4 in that
/// stream, in reverse order: Fujifilm's uncompressed 14-bit files store their packed samples so. The wrapped stream
/// must outlive it; a window of a file must begin on a word, and what lies before it reads as zeros.
class swap_buffer_stream final : public dng_stream {
 public:
  explicit swap_buffer_stream(dng_stream& wrapped);

 protected:
  uint64_t DoGetLength() override;
  /// Raises kErrorProgram for a read that begins within the first word, where no whole word lies before it, and
  /// kErrorEndOfFile for one whose last word runs past the wrapped stream.
  void DoRead(std::span<uint8_t> bytes, uint64_t offset) override;

 private:
  dng_stream& fWrapped;
};

/// The window of `stream` that a swap_buffer_stream over it reads for the bytes [offset, offset + count): those bytes
/// widened to whole aligned words at either end, as far as the stream goes, so that the read still raises where its
/// last word runs past the stream. Raises kErrorBadFormat where the bytes themselves lie outside the stream.
dng_sub_stream SwappedWordsWindow(dng_stream& stream, uint64_t offset, uint64_t count);
