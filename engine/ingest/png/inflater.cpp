/*
 * Unpacks zlib data in portions that the caller chooses. The pixels of a PNG file are one zlib
 * stream cut at arbitrary places into consecutive IDAT chunks, so the data reader refills the
 * inflater across chunk borders and checks each checksum as it goes. It continues from the
 * stream's current position, which nobody else may move between its calls.
 */
#include "ingest/png/inflater.h"

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"

namespace {

constexpr uint32_t kInputSize = 64 * 1024;
constexpr std::string_view kDataChunkType = "IDAT";

}  // namespace

zv_inflater::zv_inflater() {
  if (inflateInit(&fState) != Z_OK) ThrowDngError(kErrorMemoryFull);
}

zv_inflater::~zv_inflater() { inflateEnd(&fState); }

void zv_inflater::SetInput(std::span<const uint8_t> bytes) {
  // zlib's pointer is not const, though inflate only reads through it. The bytes are not copied
  // and must stay in place until they are used up.
  fState.next_in = const_cast<uint8_t*>(bytes.data());
  fState.avail_in = static_cast<uInt>(bytes.size());
}

size_t zv_inflater::Inflate(std::span<uint8_t> output) {
  fState.next_out = output.data();
  fState.avail_out = static_cast<uInt>(output.size());
  const int result = inflate(&fState, Z_NO_FLUSH);
  if (result == Z_MEM_ERROR) ThrowDngError(kErrorMemoryFull);
  // Z_BUF_ERROR only means that no progress was possible, usually for lack of input, so the caller
  // may supply more and go on.
  RequireFormat(result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR, "Damaged compressed data");
  fEnded = result == Z_STREAM_END;
  return output.size() - fState.avail_out;
}

std::vector<uint8_t> InflateAll(std::span<const uint8_t> bytes, size_t limit) {
  zv_inflater inflater;
  inflater.SetInput(bytes);
  std::vector<uint8_t> whole;
  for (std::array<uint8_t, 4096> piece; !inflater.HasEnded();) {
    const size_t count = inflater.Inflate(piece);
    // No output before the end means that the data was cut short, and the loop would never finish.
    // The limit is tested before the piece is added.
    RequireFormat((count > 0 || inflater.HasEnded()) && whole.size() + count <= limit, "Damaged compressed data");
    whole.insert(whole.end(), piece.begin(), piece.begin() + count);
  }
  return whole;
}

zv_png_data_reader::zv_png_data_reader(dng_stream& stream, uint64_t firstChunk) : fStream(stream), fInput(kInputSize) {
  fStream.SetReadPosition(firstChunk);
}

// Called only when the last input is used up, since the buffer is overwritten. An empty chunk
// still has its checksum compared and gives true with no input, so the caller simply asks again.
bool zv_png_data_reader::Refill() {
  if (fLeftInChunk == 0 && fHasMoreChunks) {
    fLeftInChunk = fStream.Get_uint32();
    // At the first chunk of another type this becomes false and stays so, and nothing more is
    // read.
    fHasMoreChunks = fStream.GetText(kDataChunkType.size()) == kDataChunkType;
    fChecksum = crc32_z(0, AsBytes(kDataChunkType).data(), kDataChunkType.size());
  }
  if (!fHasMoreChunks) return false;

  const std::span input(fInput.Buffer(), std::min(fLeftInChunk, kInputSize));
  fStream.Get(input);
  fChecksum = crc32_z(fChecksum, input.data(), input.size());
  fLeftInChunk -= input.size();
  if (fLeftInChunk == 0) RequireFormat(fStream.Get_uint32() == fChecksum, "Wrong checksum in the pixel data");
  fInflater.SetInput(input);
  return true;
}

void zv_png_data_reader::Read(std::span<uint8_t> bytes) {
  while (true) {
    // Inflate may fill only part of the request; the loop narrows the span to what is left.
    bytes = bytes.subspan(fInflater.Inflate(bytes));
    if (bytes.empty()) return;
    RequireFormat(!fInflater.HasEnded() && Refill(), "The pixel data ends too soon");
  }
}

void zv_png_data_reader::Finish() {
  // Surplus scanlines do no harm, but are not worth unpacking for the sake of their checksum.
  std::array<uint8_t, 1> surplus;
  bool isUnpacking = true;
  do {
    // Unpacking stops at the end of the stream or at the first surplus byte, but Refill goes on,
    // so the checksums of the remaining chunks are still compared.
    isUnpacking = isUnpacking && fInflater.Inflate(surplus) == 0 && !fInflater.HasEnded();
  } while (Refill());
}
