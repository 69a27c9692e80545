/*
 * Expands and compresses blocks of bytes held in memory, leaving deflate to zlib and decoding
 * PackBits by hand. The expanders take the size of `output` as the exact amount to produce and
 * raise an error if the input cannot fill it.
 */
#include "negative/codecs/byte_compression.h"

#include <zlib.h>

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"

void Inflate(std::span<const uint8_t> input, std::span<uint8_t> output) {
  uLongf produced = output.size();
  const int result = uncompress(output.data(), &produced, input.data(), input.size());
  // Other zlib errors are not raised by their code; the count of bytes produced decides below.
  if (result == Z_MEM_ERROR) ThrowDngError(kErrorMemoryFull);
  // Some writers botch the checksum, or store a whole last strip where the image needs only part of one.
  RequireFormat(produced == output.size(), "Damaged deflate data");
}

std::span<uint8_t> Deflate(std::span<const uint8_t> input, std::span<uint8_t> output, int32_t level) {
  // Level 0, which zlib would take as storing without compression, also becomes the default.
  if (level < Z_BEST_SPEED || level > Z_BEST_COMPRESSION) level = Z_DEFAULT_COMPRESSION;
  uLongf produced = output.size();
  const int result = compress2(output.data(), &produced, input.data(), input.size(), level);
  if (result == Z_BUF_ERROR) ThrowOverflow("Compression output buffer overflow");
  if (result != Z_OK) ThrowDngError(kErrorMemoryFull);
  return output.first(produced);
}

void ExpandPackBits(std::span<const uint8_t> input, std::span<uint8_t> output) {
  constexpr int8_t kNoOperation = -128;
  dng_stream runs(input);
  while (!output.empty()) {
    RequireFormat(runs.BytesLeft() != 0, "PackBits data ends too soon");
    const int8_t header = runs.Get_int8();
    if (header == kNoOperation) continue;

    const bool isLiteral = header >= 0;
    // A header of 2 announces three literal bytes, and -2 three copies of the one byte that
    // follows.
    const size_t length = isLiteral ? 1 + header : 1 - header;
    // Checked before anything is read or written, so a run can neither pass the end of `output`
    // nor outrun the input.
    RequireFormat(length <= output.size() && runs.BytesLeft() >= (isLiteral ? length : 1), "Damaged PackBits data");
    if (isLiteral) {
      runs.Get(output.first(length));
    } else {
      std::ranges::fill(output.first(length), runs.Get_uint8());
    }
    output = output.subspan(length);
  }
}
