// The Pentax reader and its Huffman decoder. The first byte chooses: a whole file, with the maker note's values
// taken from the header that follows, its crop entry among them unless the header keeps the file's own, or the decoder
// alone, with the image's size and a code description in the header.

#include <algorithm>
#include <array>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "image_sum.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/pentax_bodies.h"
#include "raw/file_info.h"
#include "raw/pentax/compressed.h"
#include "raw/pentax/reader.h"

namespace {

constexpr size_t kHeaderSize = 41;

zv_pentax_values::Huffman Description(const uint8_t* bytes) {
  zv_pentax_values::Huffman huffman;
  huffman.fKind = bytes[0] % 2 == 0 ? 1 : 3;
  huffman.fHeader = {uint16_t(bytes[1] << 4), uint16_t(bytes[2] % 2)};
  huffman.fCount = huffman.fKind == 3 ? 15 : 13;
  for (size_t j = 0; j < 15; ++j) {
    huffman.fLengths[j] = bytes[3 + j] % 14;
    huffman.fCodes[j] = uint16_t(bytes[18 + j] << 8 | bytes[3 + j]);
  }
  return huffman;
}

void Decode(zv_host& host, const uint8_t* header, std::span<const uint8_t> data) {
  const uint32_t width = 1 + header[33] % 128;
  const uint32_t height = 1 + header[34] % 64;
  const size_t offset = header[35] % 4;
  auto image = host.Make_dng_image(dng_rect::OfSize(height, width), 1, PixelType::kUint16);
  ReadPentaxCompressed(host, data.subspan(std::min(offset, data.size())), Description(header), *image,
                       8 + header[36] % 9);
  (void)fuzz::Sum(*image);
}

void ReadFile(zv_host& host, const uint8_t* header, std::span<const uint8_t> file) {
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  if (!info.fShared) return;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  auto& pentax = shared.fPentax;
  const std::span<const zv_pentax_body> bodies = PentaxBodies();
  shared.fCameraCode = bodies[header[33] % bodies.size()].fCode;
  // The maker note's crop entry: of any four values, an empty crop among them (0); none, as the older bodies' notes
  // have (1); one that cannot be read (2); or the file's own, as the note's parse left it (3).
  const uint32_t entry = header[40] % 4;
  if (entry != 3) {
    pentax.fCropArea.reset();
    if (entry == 0) pentax.fCropArea = {{header[34], header[35], header[36], header[37]}};
    pentax.fCropDamaged = entry == 2;
  }
  pentax.fPixelShift = header[38] % 3 == 0;
  pentax.fWhiteLevel = uint32_t{header[39]} << 6;
  pentax.fHuffman = Description(header);
  host.fReadPreviews = header[38] % 5 == 0;
  const auto negative = ReadPentax(host, stream, info);
  if (negative && negative->Stage1Image()) (void)fuzz::Sum(*negative->Stage1Image());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunReaderTarget(data, size, kHeaderSize, ReadFile, Decode);
}
