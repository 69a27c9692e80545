/*
 * Fills in the directory fields that say how an image is stored. DescribeImage starts with one
 * uncompressed strip, and the tile functions then change such a directory to a compressed, tiled
 * layout.
 */
#include "negative/writer/image_layout.h"

#include "foundation/image/image.h"

dng_ifd DescribeImage(const dng_image& image, uint32_t photometricInterpretation) {
  dng_ifd ifd;
  ifd.fImageWidth = image.Width();
  ifd.fImageLength = image.Height();
  ifd.fSamplesPerPixel = image.Planes();
  ifd.fPhotometricInterpretation = photometricInterpretation;
  // PixelSize counts bytes, so 2-byte samples give 16 bits.
  ifd.fBitsPerSample.fill(8 * image.PixelSize());
  if (image.GetPixelType() == PixelType::kFloat) ifd.fSampleFormat.fill(kSampleFormatFloat);
  ifd.SetSingleStrip();
  return ifd;
}

uint32_t PredictorFor(const dng_ifd& ifd, uint32_t period) {
  const bool isFloat = ifd.IsFloatingPoint();
  if (period == 2) return isFloat ? kPredictorFloatingPointX2 : kPredictorHorizontalX2;
  if (period == 4) return isFloat ? kPredictorFloatingPointX4 : kPredictorHorizontalX4;
  // Any period other than 2 or 4 gets the plain predictor.
  return isFloat ? kPredictorFloatingPoint : kPredictorHorizontal;
}

void UseDeflatedTiles(dng_ifd& ifd, uint32_t tileBytes) {
  ifd.fCompression = kCompressionDeflate;
  // Reads the sample format, which must therefore be set before.
  ifd.fPredictor = PredictorFor(ifd);
  ifd.FindTileSize(tileBytes);
}

void UseLossyJPEGTiles(dng_ifd& ifd) {
  constexpr uint32_t kTileBytesPerPlane = 512 * 512;
  ifd.fCompression = kCompressionLossyJPEG;
  // Three planes give 3 * 262144 = 786432 bytes.
  ifd.FindTileSize(SafeUnsignedMult(ifd.fSamplesPerPixel, kTileBytesPerPlane));
}
