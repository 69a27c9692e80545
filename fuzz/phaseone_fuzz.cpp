// The Phase One reader, with its maker block, sensor corrections and row decoder. The first byte chooses: a whole
// file, whose camera code and raw format the header that follows may replace, or the row decoder alone, with the
// row's width in the header.

#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "image_sum.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/phase_one_bodies.h"
#include "raw/file_info.h"
#include "raw/phaseone/decoders.h"
#include "raw/phaseone/reader.h"

namespace {

constexpr size_t kHeaderSize = 4;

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
    const auto bodies = PhaseOneBodies();
    shared.fCameraCode = bodies[header[1] % bodies.size()].fCode;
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
