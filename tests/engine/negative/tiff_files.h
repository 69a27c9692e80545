#pragma once

#include <tiffio.h>

#include <filesystem>
#include <memory>

#include "foundation/image/image.h"
#include "negative/codecs/tile_buffers.h"
#include "support/files.h"
#include "support/parsed_tiff.h"

namespace test {

/// Interleaved, in the image's own type.
inline Bytes SampleBytes(const dng_image& image) {
  Bytes bytes(image.Bounds().PixelCount() * image.Planes() * image.PixelSize());
  dng_pixel_buffer pixels(image.Bounds(), 0, image.Planes(), image.GetPixelType(), PlanarConfiguration::kInterleaved,
                          bytes.data());
  image.Get(pixels);
  return bytes;
}

inline std::unique_ptr<dng_image> ReadDirectoryImage(dng_host& host, const dng_ifd& ifd, dng_stream& stream) {
  auto image = host.Make_dng_image(ifd.Bounds(), ifd.fSamplesPerPixel, ifd.GetPixelType());
  ifd.ReadImage(host, stream, *image);
  return image;
}

inline std::unique_ptr<dng_image> ReadFirstImage(Bytes file) {
  ParsedTiff tiff(std::move(file));
  return ReadDirectoryImage(tiff.fHost, *tiff.fInfo.fIFD[0], tiff.fStream);
}

/// The samples of an interleaved file of strips, as libtiff reads them; empty if it cannot.
inline Bytes SampleBytesByLibtiff(const std::filesystem::path& path) {
  TIFFSetWarningHandler(nullptr);
  const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
  uint32_t rows = 0;
  if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &rows)) return {};
  const size_t rowBytes = TIFFScanlineSize(tiff.get());
  Bytes bytes(rows * rowBytes);
  for (uint32_t row = 0; row < rows; ++row) {
    if (TIFFReadScanline(tiff.get(), &bytes[row * rowBytes], row) < 0) return {};
  }
  return bytes;
}

}  // namespace test
