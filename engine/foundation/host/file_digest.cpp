/*
 * Computes MD5 fingerprints that stand for a file's state or for the picture inside it. The state
 * digest is cheap and serves as the cache key for the content digest, which is costlier to obtain.
 * The content digest prefers an identifier stored in the TIFF directory and falls back to hashing
 * samples of the stream. All reading moves the stream's position, so each step sets the position
 * it needs first.
 */
#include "foundation/host/file_digest.h"

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/host/fingerprint_cache.h"
#include "foundation/platform/file_system.h"
#include "foundation/streams/stream.h"

namespace {

void ProcessRange(dng_md5_printer& printer, dng_stream& stream, uint64_t offset, uint64_t count) {
  stream.SetReadPosition(offset);
  printer.Process(stream.GetBytes(count));
}

dng_fingerprint FindRawDataUniqueID(dng_stream& stream) {
  constexpr uint16_t kLittleEndianMark = 0x4949;
  constexpr uint16_t kBigEndianMark = 0x4D4D;
  constexpr uint16_t kTIFFMagic = 42;
  constexpr uint16_t kRawDataUniqueIDTag = 50781;
  constexpr uint16_t kByteType = 1;

  dng_fingerprint id;
  stream.SetReadPosition(0);
  const uint16_t mark = stream.Get_uint16();
  // Both bytes of either mark are equal, so the mark reads the same in any byte order and can be
  // read before the order is chosen. Everything after it depends on that choice.
  const TempBigEndian byteOrder(stream, mark == kBigEndianMark);
  if ((mark != kLittleEndianMark && mark != kBigEndianMark) || stream.Get_uint16() != kTIFFMagic) return id;

  stream.SetReadPosition(stream.Get_uint32());
  for (uint32_t entries = stream.Get_uint16(); entries > 0; --entries) {
    const uint16_t tag = stream.Get_uint16();
    const uint16_t type = stream.Get_uint16();
    const uint32_t count = stream.Get_uint32();
    const uint32_t offset = stream.Get_uint32();
    // All four fields are read before this test, so skipping an entry leaves the stream at the
    // start of the next. A 16-byte value doesn't fit in the entry's last four bytes, which
    // therefore hold its offset.
    if (tag != kRawDataUniqueIDTag || type != kByteType || count != id.data.size()) continue;
    stream.SetReadPosition(offset);
    stream.Get(id.data);
    break;
  }
  return id;
}

}  // namespace

dng_fingerprint CalculateFileDigest(const zv_file& file, bool includeTail) {
  constexpr uint64_t kTailSize = 256;
  dng_md5_printer printer;
  printer.Process(file.Path().View());
  printer.ProcessValues(file.CreationTime(), file.ModificationTime());
  if (includeTail) {
    const auto stream = file.Open();
    const uint64_t length = stream->Length();
    // A file shorter than the tail is hashed whole: 100 bytes give a tail of 100 at offset 0.
    const uint64_t tail = std::min(length, kTailSize);
    printer.ProcessValues(length);
    ProcessRange(printer, *stream, length - tail, tail);
  }
  return printer.Result();
}

dng_fingerprint ReadRawDataUniqueID(dng_stream& stream) {
  try {
    return FindRawDataUniqueID(stream);
  } catch (const dng_exception&) {
    return {};
  }
}

dng_fingerprint CalculateStreamDigest(dng_stream& stream, bool useRawDataID) {
  constexpr uint64_t kConsideredBytes = 16 << 20;
  constexpr uint64_t kSampleCount = 4;
  constexpr uint64_t kSampleSize = 64 << 10;
  constexpr uint64_t kSampleAlignment = 4096;

  if (useRawDataID) {
    if (const dng_fingerprint id = ReadRawDataUniqueID(stream); id.IsValid()) return id;
  }
  dng_md5_printer printer;
  const uint64_t length = std::min(stream.Length(), kConsideredBytes);
  // Up to 256 KB is hashed in full. Beyond that a quarter is at least one sample long, so the
  // subtraction below cannot wrap.
  if (length <= kSampleCount * kSampleSize) {
    ProcessRange(printer, stream, 0, length);
    return printer.Result();
  }
  // One sample from the middle of each quarter.
  const uint64_t quarter = length / kSampleCount;
  for (uint64_t i = 0; i < kSampleCount; ++i) {
    const uint64_t offset = (quarter - kSampleSize) / 2 + i * quarter;
    // Offsets are rounded down to the alignment. For 1,000,000 bytes a quarter is 250,000, and the
    // first sample, centred at offset 92,232, starts at 90,112.
    ProcessRange(printer, stream, offset - offset % kSampleAlignment, kSampleSize);
  }
  return printer.Result();
}

dng_fingerprint CalculateFileContentDigest(const zv_file& file) {
  // Without a cache the key stays null, which saves opening the file for its tail; the lookup and
  // the store then do nothing.
  const dng_fingerprint identity = zv_fingerprint_cache::Exists() ? CalculateFileDigest(file, true) : dng_fingerprint();
  if (const auto known = zv_fingerprint_cache::Lookup(identity)) return *known;
  const dng_fingerprint content = CalculateStreamDigest(*file.Open(), true);
  zv_fingerprint_cache::Store(identity, content);
  return content;
}
