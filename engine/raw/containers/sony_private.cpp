// Sony's raw files name, in IFD 0's DNGPrivateData, either a private directory or, in the earliest ARW files, a
// header of Minolta's blocks. The private directory gives where an enciphered directory lies and its key; that one
// holds the levels, the crops and the lens data that the reader needs.

#include <vector>

#include "foundation/core/errors.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "raw/containers/containers.h"
#include "raw/file_info.h"
#include "raw/sony/cipher.h"

namespace {

/// Far above what any camera writes; a bound on what a damaged directory can make us read.
constexpr uint32_t kMaxEncipheredLength = 1 << 20;
constexpr uint32_t kMinDirectoryLength = 6;

bool IsSonyMake(const dng_exif& exif) { return exif.fMake.StartsWith("SONY") || exif.fMake.StartsWith("HASSELBLAD"); }

}  // namespace

void zv_info::ParseSonyDirectories(dng_host& host, dng_stream& stream) {
  if (!fExif || !fShared || !IsSonyMake(*fExif)) return;
  auto& shared = static_cast<zv_shared&>(*fShared);
  zv_sony_values& sony = shared.fSony;
  const TagLocation data = shared.fDNGPrivateData;
  if (data.fCount != 4) return;
  const TempBigEndian order(stream, fBigEndian);
  try {
    dng_sub_stream pointer = stream.Window(data.fOffset, 4);
    const uint64_t offset = fTIFFBlockOffset + pointer.Get_uint32();
    dng_sub_stream head = stream.Window(offset, 3);
    const uint32_t start = uint32_t{head.Get_uint8()} << 16 | uint32_t{head.Get_uint8()} << 8 | head.Get_uint8();
    if (start == ('M' << 8 | 'R')) {
      sony.fMinoltaOffset = offset;
      ParseMinoltaBlocks(host, stream, offset, *this);
      return;
    }
    sony.fPrivateOffset = offset;
    ParseSonyPrivateIFD(host, stream, offset, OffsetBase());
  } catch (const dng_exception& error) {
    // Damaged private data leave the values unread; the reader decides whether it can do without them.
    if (error.ErrorCode() != kErrorBadFormat && error.ErrorCode() != kErrorEndOfFile) throw;
  }
}

// A converted file keeps the private directory with the bytes that followed it in the camera's file, enciphered
// directory included; their offsets are still those of that file.
void zv_info::ParseSonyPrivateData(dng_host& host, dng_stream& stream, uint64_t size, uint64_t originalOffset,
                                   uint64_t offset) {
  if (!fExif || !fShared || size < kMinDirectoryLength) return;
  try {
    dng_sub_stream block = stream.Window(offset, size);
    ParseSonyPrivateIFD(host, block, offset, static_cast<int64_t>(offset) - static_cast<int64_t>(originalOffset));
  } catch (const dng_exception& error) {
    if (error.ErrorCode() != kErrorBadFormat && error.ErrorCode() != kErrorEndOfFile) throw;
  }
}

void zv_info::ParseSonyPrivateIFD(dng_host& host, dng_stream& stream, uint64_t offset, int64_t base) {
  auto& shared = static_cast<zv_shared&>(*fShared);
  zv_sony_values& sony = shared.fSony;
  if (!ValidateIFD(stream, offset, base)) return;
  ParseIFD(host, stream, FileRecords(), offset, base, kParentSonyPrivate);

  const uint32_t length = sony.fEncipheredLength;
  // The offset is a LONG of the file.
  if (sony.fEncipheredOffset == 0 || sony.fEncipheredOffset > UINT32_MAX) return;
  const int64_t at = base + static_cast<int64_t>(sony.fEncipheredOffset);
  if (at < 0 || length < kMinDirectoryLength || length > kMaxEncipheredLength) return;
  const auto position = static_cast<uint64_t>(at);
  std::vector<uint8_t> bytes = stream.Window(position, length).GetBytes(length);
  SonyDecryptPad pad;
  SonyDecryptInit(pad, sony.fEncipheredKey);
  SonyDecryptWords(pad, bytes);
  // The directory's offsets are those of the file it came from.
  dng_stream directory(bytes, position);
  directory.SetBigEndian(stream.BigEndian());
  const int64_t directoryBase = base - at;
  if (ValidateIFD(directory, 0, directoryBase)) {
    ParseIFD(host, directory, FileRecords(), 0, directoryBase, kParentSonyEnciphered);
  }
  const auto& [red, green1, green2, blue] = sony.fWhiteBalance;
  if (red > 0 && green1 > 0 && green2 > 0 && blue > 0 && shared.fAsShotNeutral.IsEmpty()) {
    const double green = (green1 + green2) / 2;
    shared.fAsShotNeutral = dng_vector_3(green / red, 1, green / blue);
  }
}
