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
#include "raw/file_info.h"

namespace {

/// A block of 64 samples takes at least a bit, and a sample stands for at most 4 x 4 pixels.
constexpr uint64_t kMostPixelsPerByte = 8 * 64 * 16;

SourceModel ModelOf(const ZQJPEGHeader& header) {
  switch (header.channelCount) {
    case 1: return SourceModel::kGray;
    case 3: return SourceModel::kRGB;
    case 4: return SourceModel::kInvertedCMYK;
    default: ThrowDngError(kErrorUnsupportedColorMode);
  }
}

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

bool IsFrameMarker(uint8_t marker) {
  const bool isStartOfFrame = marker >= kMarkerSOF0 && marker <= kMarkerSOF15 && marker != kMarkerDHT &&
                              marker != kMarkerJPG && marker != kMarkerDAC;
  return isStartOfFrame || marker == kMarkerDHP;
}

/// The words for a frame that the codec does not decode, from its marker and its header's first bytes.
std::string UnreadFrameName(uint8_t marker, uint8_t precision, uint16_t height, uint8_t components) {
  // The frame markers count their processes: bit 3 is arithmetic coding, bit 2 the hierarchical mode, and 3 in the two
  // low bits lossless coding.
  const uint8_t process = marker - kMarkerSOF0;
  if (marker == kMarkerDHP || (process & 4) != 0) return "Hierarchical JPEG files are not supported";
  if ((process & 3) == 3) return "Lossless JPEG files are not supported";
  if ((process & 8) != 0) return "Arithmetic-coded JPEG files are not supported";
  if (precision != 8) return "JPEG files of " + std::to_string(precision) + "-bit samples are not supported";
  if (height == 0) return "JPEG files that give their height after the first scan are not supported";
  if (components > kMaxComponents)
    return "JPEG files of " + std::to_string(components) + " components are not supported";
  return "This kind of JPEG is not supported";
}

/// Walks the segments before the first scan to the frame header, whose coding the codec does not decode.
std::string UnreadCodingOf(dng_stream& stream) {
  const TempBigEndian bigEndian(stream);
  try {
    stream.SetReadPosition(2);
    for (;;) {
      if (stream.Get_uint8() != kMarkerPrefix) break;
      uint8_t marker = stream.Get_uint8();
      while (marker == kMarkerPrefix) marker = stream.Get_uint8();
      if (marker == kMarkerTEM || (marker >= kMarkerRST0 && marker <= kMarkerRST7)) continue;
      if (marker == kMarkerSOS || marker == kMarkerEOI) break;
      const uint16_t length = stream.Get_uint16();
      if (length < sizeof(uint16_t)) break;
      if (!IsFrameMarker(marker)) {
        stream.Skip(length - sizeof(uint16_t));
        continue;
      }
      const uint8_t precision = stream.Get_uint8();
      const uint16_t height = stream.Get_uint16();
      stream.Skip(sizeof(uint16_t));
      return UnreadFrameName(marker, precision, height, stream.Get_uint8());
    }
  } catch (const dng_exception&) {
  }
  return "This kind of JPEG is not supported";
}

/// The standard's lossless, hierarchical and arithmetic-coded processes and its 12-bit samples make sound files that
/// the codec does not decode; they are refused as such, by the coding's name, not taken for damaged ones.
ZQJPEGHeader ReadHeaderOfReadableKind(Decoder& decoder, dng_stream& stream) {
  try {
    return decoder.ReadHeader();
  } catch (const ZQJPEG::Exception& error) {
    if (error.CodecError() != eZQJPEGErrorUnsupported) throw;
    ThrowDngError(kErrorUnsupportedCompression, UnreadCodingOf(stream));
  }
}

}  // namespace

void ReadJPEGPixels(dng_host& host, ZQJPEG::Decoder& decoder, uint64_t streamLength, std::span<const uint8_t> profile,
                    zv_negative& negative) {
  const ZQJPEGHeader header = decoder.ReadHeader();
  const dng_point size = CheckedPictureSize(header.height, header.width);
  RequireFormat(dng_rect(size).PixelCount() / kMostPixelsPerByte <= streamLength, "The file is too short for its size");

  zv_picture_builder builder(host, size, ChooseLinearizer(host, {ModelOf(header)}, profile, negative.GetExif()));
  decoder.ReadContentInParallel(eZQJPEGColorSpaceDefault, host.Sniffer(),
                                [&](const dng_pixel_buffer& rows) { builder.Put(rows); });
  std::move(builder).Install(negative);
}

std::unique_ptr<zv_negative> ReadJPEG(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fFormat != FileFormat::kJPEG) return nullptr;

  stream.SetReadPosition(0);
  ZQJPEG::Decoder decoder(stream, host.PerformAreaTaskThreads());
  const ZQJPEGHeader header = ReadHeaderOfReadableKind(decoder, stream);
  auto negative = MakeNegativeFor(host, SourceKind::kJPEG, "image/jpeg");
  negative->SetRenderedPicture(CheckedPictureSize(header.height, header.width), NegativeChannelsOf(ModelOf(header)));

  const auto segments = decoder.MetaData();
  const zv_embedded_metadata metadata = CollectMetadata(segments);
  InstallMetadata(host, metadata, *negative);
  MergeExtendedXMP(host, segments, negative->GetXMP());

  if (host.NeedsImage()) ReadJPEGPixels(host, decoder, stream.Length(), metadata.fICCProfile, *negative);
  return negative;
}
