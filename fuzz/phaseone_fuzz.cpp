// The Phase One reader, with its maker block, sensor corrections and row decoder. The first byte chooses: a whole
// file, whose camera code and raw format the header that follows may replace, or the row decoder alone, with the
// row's width in the header.

#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "image_sum.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "raw/phaseone/decoders.h"
#include "raw/phaseone/reader.h"

namespace {

constexpr size_t kHeaderSize = 4;
constexpr uint32_t kCodes[] = {camera::kPhaseOneH20,   camera::kPhaseOneP45Plus, camera::kLeafCredo40,
                               camera::kPhaseOneIQ180, camera::kPhaseOneIQ150,   camera::kPhaseOneIQ3100MP};

void Decode(zv_host&, const uint8_t* header, std::span<const uint8_t> data) {
  const uint32_t width = 1 + (header[0] | header[1] << 8) % 4096;
  std::vector<uint16_t> row(width);
  // Rows that begin at even shares of the data, in either byte order.
  const uint32_t rows = 1 + header[2] % 8u;
  for (uint32_t i = 0; i < rows; ++i) DecodePhaseOneRow(data.subspan(data.size() * i / rows), header[3] % 2 == 0, row);
}

void ReadFile(zv_host& host, const uint8_t* header, std::span<const uint8_t> file) {
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  if (!info.fShared) return;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  if (header[0] % 2 == 1) {
    shared.fCameraCode = kCodes[header[1] % std::size(kCodes)];
    shared.fPhaseOne.fRawFormat = header[2] % 9;
    shared.fPhaseOne.fBinning = header[3] % 2;
  }
  host.fReadPreviews = header[0] % 8 == 2;
  const auto negative = ReadPhaseOne(host, stream, info);
  if (negative && negative->Stage1Image()) (void)fuzz::Sum(*negative->Stage1Image());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunReaderTarget(data, size, kHeaderSize, ReadFile, Decode);
}
