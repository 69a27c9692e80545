/*
 * Gives tests the samples of TIFF files as plain interleaved bytes, read either by the engine or
 * by libtiff, so that the two can be compared with ==. It also writes planar files through
 * libtiff. Samples are in the machine's own byte order on both sides, whatever the order in the
 * file.
 */
#pragma once

#include <tiffio.h>

#include <algorithm>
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
  // The buffer only describes the memory of bytes, and Get fills it through that pointer.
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

/// The samples of a file of strips, as libtiff reads them, interleaved; empty if it cannot.
inline Bytes SampleBytesByLibtiff(const std::filesystem::path& path) {
  // The handlers are global to the process. With them off, a file that libtiff cannot read shows
  // up just as an empty result.
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
  uint32_t rows = 0;
  uint16_t planes = 1;
  uint16_t layout = PLANARCONFIG_CONTIG;
  uint16_t bits = 0;
  if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &rows)) return {};
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &planes);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &layout);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  // A scanline covers all samples of a row in the interleaved layout, but those of one plane in
  // the planar layout.
  const size_t rowBytes = TIFFScanlineSize(tiff.get());
  if (layout == PLANARCONFIG_CONTIG) {
    Bytes bytes(rows * rowBytes);
    for (uint32_t y = 0; y < rows; ++y) {
      if (TIFFReadScanline(tiff.get(), &bytes[y * rowBytes], y) < 0) return {};
    }
    return bytes;
  }
  // Each sample of a plane goes to its place among the others of its pixel.
  const size_t sampleBytes = bits / 8;
  // Samples of fewer than eight bits would give 0 here and a division by zero below.
  if (sampleBytes == 0) return {};
  const size_t width = rowBytes / sampleBytes;
  Bytes row(rowBytes);
  Bytes bytes(rows * rowBytes * planes);
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint16_t plane = 0; plane < planes; ++plane) {
      if (TIFFReadScanline(tiff.get(), row.data(), y, plane) < 0) return {};
      for (size_t x = 0; x < width; ++x) {
        // For 16-bit samples in three planes, the sample at y = 0, x = 2 of plane 1 goes to byte
        // (2 * 3 + 1) * 2 = 14.
        std::copy_n(&row[x * sampleBytes], sampleBytes, &bytes[((y * width + x) * planes + plane) * sampleBytes]);
      }
    }
  }
  return bytes;
}

/// Writes interleaved samples as one plane after another, in strips of a few rows, uncompressed.
inline bool WritePlanarByLibtiff(const std::filesystem::path& path, const Bytes& samples, dng_point size,
                                 uint16_t planes, uint16_t bits, bool isFloat) {
  const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
  if (!tiff) return false;
  TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(size.h));
  TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(size.v));
  TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, planes);
  TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tiff.get(), TIFFTAG_SAMPLEFORMAT, isFloat ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, planes == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
  // An image of 83 rows gets 11 strips for each plane, the last one of three rows.
  TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, 8U);
  const size_t sampleBytes = bits / 8;
  const size_t width = static_cast<size_t>(size.h);
  Bytes row(width * sampleBytes);
  // Planes are the outer loop here, so that libtiff receives the strips in the order in which they
  // are numbered.
  for (uint16_t plane = 0; plane < planes; ++plane) {
    for (int32_t y = 0; y < size.v; ++y) {
      for (size_t x = 0; x < width; ++x) {
        std::copy_n(&samples[((y * width + x) * planes + plane) * sampleBytes], sampleBytes, &row[x * sampleBytes]);
      }
      if (TIFFWriteScanline(tiff.get(), row.data(), static_cast<uint32_t>(y), plane) < 0) return false;
    }
  }
  // TIFFClose runs as the function is left and writes the directory, so the file is complete only
  // after the return.
  return true;
}

}  // namespace test
