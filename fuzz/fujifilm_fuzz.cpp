// The Fujifilm RAF reader and its sample routines. The first byte chooses: a whole file, with the camera code taken
// from the bytes that follow the file (the reader is tested here, whatever the camera's name in the file); the
// unpacking routines alone on a small frame whose size the next bytes give; or the compressed decoder alone, on a
// frame of the size its header gives.

#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/file_info.h"
#include "raw/fujifilm/compressed.h"
#include "raw/fujifilm/raf_reader.h"
#include "raw/fujifilm/swap_stream.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"
#include "raw_reader_input.h"

namespace {

constexpr size_t kHeaderSize = 4;
constexpr uint32_t kLargestSide = 128;

/// Reads every sample, so that the sanitisers see them all.
uint32_t Sum(const dng_image& image) {
  std::vector<uint16_t> samples(size_t{image.Width()} * image.Height() * image.Planes());
  dng_pixel_buffer buffer(image.Bounds(), 0, image.Planes(), PixelType::kUint16, PlanarConfiguration::kInterleaved,
                          samples.data());
  image.Get(buffer);
  uint32_t sum = 0;
  for (const uint16_t sample : samples) sum += sample;
  return sum;
}

void ReadFile(const uint8_t* data, size_t size) {
  const RawReaderInput input(data, size);
  zv_host host;
  dng_stream stream(input.fFile);
  zv_info info;
  if (!ParseRawFile(host, stream, info)) return;
  info.fMagic = kMagicFujiRAF;
  const std::span<const zv_fujifilm_body> bodies = FujifilmBodies();
  static_cast<zv_shared&>(*info.fShared).fCameraCode = bodies[input.Word(0) % bodies.size()].fCode;
  if (const auto negative = ReadFuji(host, stream, info); negative && negative->Stage1Image()) {
    (void)Sum(*negative->Stage1Image());
  }
}

void ReadSamples(const uint8_t* header, std::span<const uint8_t> data) {
  zv_host host;
  host.SetThreadCount(1);
  const uint32_t width = 1 + header[0] % kLargestSide;
  const uint32_t height = 1 + header[1] % kLargestSide;
  dng_stream stream(data);
  stream.SetBigEndian(header[2] % 2 == 0);
  auto image = host.Make_dng_image(dng_rect::OfSize(height, width), 1, PixelType::kUint16);
  switch (header[3] % 3) {
    case 0: {
      swap_buffer_stream swapped(stream);
      zv_ifd ifd;
      ifd.fImageWidth = width;
      ifd.fImageLength = height;
      ifd.fBitsPerSample[0] = 14;
      ifd.fUsesTiles = true;
      ifd.fTileWidth = width;
      ifd.fTileLength = height;
      ifd.fTileOffsetsTag = ifd.fTileByteCountsTag = {.fType = kTypeLong, .fCount = 1};
      ifd.fTileOffset[0] = 4;
      ifd.fTileByteCount[0] = uint64_t{width} * height * 14 / 8;
      RequireRoom(swapped, ifd.fTileOffset[0], ifd.fTileByteCount[0]);
      ifd.ReadImage(host, swapped, *image);
      break;
    }
    case 1: UnpackPacked12(host, data, *image, 0, 0); break;
    default: UnpackPacked12Words(host, data, stream.BigEndian(), *image); break;
  }
  (void)Sum(*image);
}

void DecodeCompressed(std::span<const uint8_t> data) {
  constexpr uint32_t kLargestFrame = 1 << 20;
  if (data.size() < 16) return;
  const uint32_t height = uint32_t(data[5]) << 8 | data[6];
  const uint32_t width = uint32_t(data[9]) << 8 | data[10];
  if (height == 0 || width == 0 || uint64_t{width} * height > kLargestFrame) return;
  zv_host host;
  host.SetThreadCount(2);
  auto image = host.Make_dng_image(dng_rect::OfSize(int32_t(height), int32_t(width)), 1, PixelType::kUint16);
  if (FujiTMCDecoder::Decode(host, data, *image)) (void)Sum(*image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + kHeaderSize) return 0;
  try {
    switch (data[0] % 3) {
      case 0: ReadFile(data + 1, size - 1); break;
      case 1: ReadSamples(data + 1, std::span(data + 1 + kHeaderSize, size - 1 - kHeaderSize)); break;
      default: DecodeCompressed(std::span(data + 1, size - 1)); break;
    }
  } catch (const dng_exception&) {
  }
  return 0;
}
