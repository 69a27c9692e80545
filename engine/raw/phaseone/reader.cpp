#include "raw/phaseone/reader.h"

#include <string>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"
#include "raw/file_info.h"

namespace {

constexpr uint64_t kBlockOffset = 8;  ///< The maker block starts right after the TIFF header.
constexpr const char* kLittleEndianBlock = "IIII";
constexpr const char* kBigEndianBlock = "MMMM";

bool HasPhaseOneBlock(dng_stream& stream) {
  if (stream.Length() < kBlockOffset + 4) return false;
  const std::string mark = stream.SubStream(kBlockOffset, 4).GetText(4);
  return mark == kLittleEndianBlock || mark == kBigEndianBlock;
}

}  // namespace

std::unique_ptr<zv_negative> ReadPhaseOne(zv_host&, dng_stream& stream, zv_info& info) {
  if (info.fFormat != FileFormat::kTIFF || !HasPhaseOneBlock(stream)) return nullptr;
  ThrowDngError(kErrorUnsupportedRawFormat, "Phase One and Leaf IIQ raw data are not supported");
}
