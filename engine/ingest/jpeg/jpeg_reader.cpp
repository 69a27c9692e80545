/*
 * Turns a JPEG file into a negative. The header gives the size and the colour model, the
 * application segments give the metadata, and the pixels are decoded only when the host wants an
 * image. Metadata is installed before the pixels because the choice of linearizer consults the
 * negative's EXIF. ReadJPEGPixels also serves the JPEG previews in raw files.
 */
#include <string>
#include <utility>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/jpeg/jpeg_pixels.h"
#include "ingest/jpeg/segments.h"
#include "ingest/pixels/picture_builder.h"
#include "ingest/pixels/source_color.h"
#include "ingest/readers.h"
#include "metadata/xmp/xmp.h"
#include "negative/picture_limits.h"
#include "negative/tiff/jpeg_frame.h"
#include "raw/file_info.h"

namespace {

/// A block of 64 samples takes at least a bit, and a sample stands for at most 4 x 4 pixels.
constexpr uint64_t kMostPixelsPerByte = 8 * 64 * 16;

// Four channels are taken as CMYK with inverted values. Two channels, or more than four, are
// refused.
SourceModel ModelOf(const ZQJPEGHeader& header) {
  switch (header.channelCount) {
    case 1: return SourceModel::kGray;
    case 3: return SourceModel::kRGB;
    case 4: return SourceModel::kInvertedCMYK;
    default: ThrowDngError(kErrorUnsupportedColorMode);
  }
}

// Needs the standard XMP in place, since that names the digest of its continuation. The name is
// removed whether or not the merge succeeds, because the record no longer has a separate
// continuation to refer to.
void MergeExtendedXMP(dng_host& host, zv_jpeg_segments segments, dng_xmp& xmp) {
  const auto digest = xmp.GetString(kNamespaceXMPNote, "HasExtendedXMP");
  if (!digest) return;
  const std::vector<uint8_t> packet = CollectExtendedXMP(segments, *digest);
  TryOptionalStep(host, [&] {
    const auto extended = host.Make_dng_xmp();
    extended->Parse(host, packet);
    xmp.MergeFromJPEG(*extended);
  });
  xmp.Remove(kNamespaceXMPNote, "HasExtendedXMP");
}

using namespace ZQJPEG;

/// The words for a frame that the codec does not decode, from the frame header.
std::string UnreadCodingOf(dng_stream& stream) {
  // A separate stream over the whole file lets the search for the frame begin at the start,
  // wherever the decoder stopped.
  dng_sub_stream file = stream.SubStream(0, stream.Length());
  const auto frame = FindJPEGFrame(file, file.Length());
  const std::string coding = frame ? UnreadJPEGCoding(*frame, "files") : std::string();
  return coding.empty() ? "This kind of JPEG is not supported" : coding;
}

/// The standard's lossless, hierarchical and arithmetic-coded processes and its 12-bit samples make sound files that
/// the codec does not decode; they are refused as such, by the coding's name, not taken for damaged ones.
ZQJPEGHeader ReadHeaderOfReadableKind(Decoder& decoder, dng_stream& stream) {
  try {
    return decoder.ReadHeader();
  } catch (const ZQJPEG::Exception& error) {
    // Only the codec's verdict of an unsupported kind is reworded; damage and other errors pass
    // through unchanged.
    if (error.CodecError() != eZQJPEGErrorUnsupported) throw;
    ThrowDngError(kErrorUnsupportedCompression, UnreadCodingOf(stream));
  }
}

}  // namespace

void ReadJPEGPixels(dng_host& host, ZQJPEG::Decoder& decoder, uint64_t streamLength, std::span<const uint8_t> profile,
                    zv_negative& negative) {
  // The preview reader arrives here without having read the header, so it is asked for here too.
  const ZQJPEGHeader header = decoder.ReadHeader();
  const dng_point size = CheckedPictureSize(header.height, header.width);
  // Stops a tiny file from claiming a huge picture before memory is set aside. At 8192 pixels a
  // byte, 10000 x 10000 pixels need a file of at least 12207 bytes.
  RequireFormat(dng_rect(size).PixelCount() / kMostPixelsPerByte <= streamLength, "The file is too short for its size");

  zv_picture_builder builder(host, size, ChooseLinearizer(host, {ModelOf(header)}, profile, negative.GetExif()));
  decoder.ReadContentInParallel(eZQJPEGColorSpaceDefault, host.Sniffer(),
                                [&](const dng_pixel_buffer& rows) { builder.Put(rows); });
  std::move(builder).Install(negative);
}

std::unique_ptr<zv_negative> ReadJPEG(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fFormat != FileFormat::kJPEG) return nullptr;

  // The decoder must start at the file's first byte, whatever has been read from the stream
  // before.
  stream.SetReadPosition(0);
  ZQJPEG::Decoder decoder(stream, host.PerformAreaTaskThreads());
  const ZQJPEGHeader header = ReadHeaderOfReadableKind(decoder, stream);
  auto negative = MakeNegativeFor(host, SourceKind::kJPEG, "image/jpeg");
  negative->SetRenderedPicture(CheckedPictureSize(header.height, header.width), NegativeChannelsOf(ModelOf(header)));

  const auto segments = decoder.MetaData();
  const zv_embedded_metadata metadata = CollectMetadata(segments);
  InstallMetadata(host, metadata, *negative);
  MergeExtendedXMP(host, segments, negative->GetXMP());

  // Without this step the negative still has its size, channels and metadata.
  if (host.NeedsImage()) ReadJPEGPixels(host, decoder, stream.Length(), metadata.fICCProfile, *negative);
  return negative;
}
