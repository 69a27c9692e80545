/*
 * Writes a whole TIFF file, its image before its directory. WriteTIFF first collects the tags,
 * whose sizes tell how much room the header, the directory and the EXIF data need, and writes the
 * image behind that gap. The header and the directory go to the start afterwards, when the places
 * of the tiles are known. The stream must therefore allow a return to position 0.
 */
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/streams/memory_stream.h"
#include "negative/metadata.h"
#include "negative/writer/basic_tag_set.h"
#include "negative/writer/exif_tag_set.h"
#include "negative/writer/image_layout.h"
#include "negative/writer/image_resources.h"
#include "negative/writer/image_writer.h"

namespace {

uint32_t ExtraSampleCount(uint32_t photometricInterpretation, uint32_t planes) {
  // Fewer planes than colours give 0 instead of wrapping round, and 4 planes of RGB give 1.
  const auto beyond = [&](uint32_t colors) { return planes > colors ? planes - colors : 0; };
  switch (photometricInterpretation) {
    case kPhotometricBlackIsZero: return beyond(1);
    case kPhotometricRGB:
    case kPhotometricCIELab:
    case kPhotometricICCLab: return beyond(3);
    case kPhotometricCMYK: return beyond(4);
    default: return 0;
  }
}

dng_ifd DescribeTIFFImage(const dng_image& image, const dng_tiff_options& options) {
  dng_ifd ifd = DescribeImage(image, options.fPhotometricInterpretation);
  ifd.fCompression = options.fCompression;
  if (ifd.fCompression != kCompressionNone) ifd.FindStripSize(kLosslessTileBytes);
  if (ifd.fCompression == kCompressionLZW || ifd.fCompression == kCompressionDeflate)
    ifd.fPredictor = PredictorFor(ifd);
  ifd.fExtraSamplesCount = ExtraSampleCount(options.fPhotometricInterpretation, image.Planes());
  if (options.fHasTransparency) ifd.fExtraSamples[0] = kExtraSampleAssociatedAlpha;
  return ifd;
}

void AddEmbeddedBlocks(dng_tiff_directory& directory, const dng_metadata* metadata, const dng_tiff_options& options) {
  directory.AddUnlessEmpty(tag_icc_profile(options.fICCProfile));
  if (metadata) {
    directory.AddUnlessEmpty(tag_xmp(metadata->XMP()));
    directory.AddUnlessEmpty(tag_iptc(metadata->IPTCData()));
  }
  dng_memory_stream resources;
  WriteImageResources(resources, metadata, options.fThumbnail, options.fImageResources);
  // Buffered bytes must reach the memory before AsVector reads it.
  resources.Flush();
  directory.AddUnlessEmpty(tag_uint8(kTagImageResources, resources.AsVector()));
}

}  // namespace

void BeginTIFFDirectories(dng_stream& stream, dng_error_code errorIfTooLarge) {
  // The position must be the end of the data, for whatever the stream held beyond it is cut off
  // here. The length is checked next because TIFF offsets have 32 bits.
  stream.SetLength(stream.Position());
  if (stream.Length() > UINT32_MAX) ThrowDngError(errorIfTooLarge);
  stream.SetWritePosition(0);
  PutTIFFHeader(stream);
}

void dng_image_writer::WriteTIFF(dng_host& host, dng_stream& stream, const dng_image& image,
                                 const dng_tiff_options& options) {
  // The clean-up changes the metadata, so it works on a clone and leaves the caller's as it was.
  const auto metadata = options.fMetadata ? options.fMetadata->Clone(host.Allocator()) : nullptr;
  if (metadata) {
    CleanUpMetadata(host, *metadata, {.fSubset = options.fSubset, .fMIMEType = kMIMETypeTIFF});
    UpdateExifColorSpace(*metadata, options.fICCProfile);
  }

  const dng_ifd ifd = DescribeTIFFImage(image, options);
  dng_tiff_directory directory;
  dng_basic_tag_set basic(directory, ifd);
  if (options.fResolution) AddResolutionTags(directory, *options.fResolution);
  AddEmbeddedBlocks(directory, metadata.get(), options);
  dng_exif_tag_set exif(directory, metadata.get(), dng_exif_tag_set::Container::kTIFF);

  // The directory must be complete by now: a tag added later would make it grow into the data
  // placed behind it.
  stream.SetWritePosition(exif.Locate(SafeAdd(kTIFFHeaderSize, directory.Size())));
  WriteImage(host, ifd, basic, stream, image);

  BeginTIFFDirectories(stream, kErrorTIFFTooLarge);
  directory.Put(stream);
  exif.Put(stream);
  stream.Flush();
}

void dng_image_writer::EncodeJPEGPreview(dng_host&, const dng_image&, dng_jpeg_preview&, int32_t) {
  // There is no encoder here, so a call fails and leaves the preview as it was.
  ThrowProgramError("No JPEG encoder");
}
