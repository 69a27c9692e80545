/*
 * Packs a raw file and its companion thumbnail into one big-endian memory block. Each of the two
 * is cut into pieces of 64 KiB that are deflated independently, behind a table of offsets that is
 * first reserved as zeros and filled in once the compressed sizes are known. The two records stand
 * directly one after the other, so each must leave the write position at its own end.
 */
#include "raw/dng/original_file.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/streams/memory_stream.h"

namespace {

constexpr uint32_t kBlockSize = 65536;

/// The length, a table of where each block begins and the last ends, and the blocks, each deflated by itself.
void PutFork(dng_host& host, dng_stream& source, dng_stream& out) {
  const auto length = SafeCast<uint32_t>(source.Length());
  const uint64_t start = out.Position();
  out.Put_uint32(length);
  if (length == 0) return;

  const uint64_t table = out.Position();
  std::vector<uint32_t> offsets;
  // One entry for each block and one for the end: 100000 bytes make 2 blocks and 3 entries, so the
  // first offset is 4 + 12 = 16, counted from the length word.
  out.PutZeros(sizeof(uint32_t) * (SafeCeilDivide(length, kBlockSize) + 1));
  std::vector<uint8_t> packed(compressBound(kBlockSize));
  for (source.SetReadPosition(0); source.BytesLeft() > 0;) {
    host.SniffForAbort();
    const std::vector<uint8_t> block = source.GetBytes(std::min<uint64_t>(source.BytesLeft(), kBlockSize));
    uLongf size = packed.size();
    if (compress(packed.data(), &size, block.data(), block.size()) != Z_OK) ThrowDngError(kErrorMemoryFull);
    offsets.push_back(SafeCast<uint32_t>(out.Position() - start));
    out.Put(packed.data(), size);
  }
  offsets.push_back(SafeCast<uint32_t>(out.Position() - start));

  out.SetWritePosition(table);
  for (const uint32_t offset : offsets) out.Put_uint32(offset);
  out.SetWritePosition(start + offsets.back());
}

void PutFile(dng_host& host, dng_stream& source, dng_stream& out) {
  PutFork(host, source, out);
  // No resource fork, file type or creator.
  out.PutZeros(3 * sizeof(uint32_t));
}

}  // namespace

std::unique_ptr<dng_memory_block> PackOriginalFile(zv_host& host, dng_stream& stream) {
  dng_memory_stream out(host.Allocator());
  out.SetBigEndian();
  PutFile(host, stream, out);

  const auto thumbnail = host.ReadCompanionTHMBlock();
  // Without a thumbnail the stream is empty, and its record is 16 zero bytes.
  dng_stream thumbnailStream(thumbnail ? thumbnail->Span() : std::span<uint8_t>());
  PutFile(host, thumbnailStream, out);
  out.Flush();
  return out.AsMemoryBlock(host.Allocator());
}
