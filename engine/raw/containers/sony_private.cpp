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
    if (!ValidateIFD(stream, offset, OffsetBase())) return;
    ParseIFD(host, stream, FileRecords(), offset, OffsetBase(), kParentSonyPrivate);

    const uint64_t at = fTIFFBlockOffset + sony.fEncipheredOffset;
    const uint32_t length = sony.fEncipheredLength;
    if (sony.fEncipheredOffset == 0 || length < kMinDirectoryLength || length > kMaxEncipheredLength) return;
    std::vector<uint8_t> bytes = stream.Window(at, length).GetBytes(length);
    SonyDecryptPad pad;
    SonyDecryptInit(pad, sony.fEncipheredKey);
    SonyDecryptWords(pad, bytes);
    // The directory's offsets are those of the file.
    dng_stream block(bytes, at);
    block.SetBigEndian(fBigEndian);
    const int64_t base = -static_cast<int64_t>(at);
    if (ValidateIFD(block, 0, base)) ParseIFD(host, block, FileRecords(), 0, base, kParentSonyEnciphered);
    const auto& [red, green1, green2, blue] = sony.fWhiteBalance;
    if (red > 0 && green1 > 0 && green2 > 0 && blue > 0 && shared.fAsShotNeutral.IsEmpty()) {
      const double green = (green1 + green2) / 2;
      shared.fAsShotNeutral = dng_vector_3(green / red, 1, green / blue);
    }
  } catch (const dng_exception& error) {
    // Damaged private data leave the values unread; the reader decides whether it can do without them.
    if (error.ErrorCode() != kErrorBadFormat && error.ErrorCode() != kErrorEndOfFile) throw;
  }
}
