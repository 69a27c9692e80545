/*
 * Finds JPEG previews, reports their long side and reads them into a negative. For a preview
 * inside the file, FindPreview copies the bytes that a directory points to; ReadPreviewFromIFD
 * then reads only the header, while ReadEmbeddedPreview decodes the picture. For a companion file,
 * the size call also hands its stream or block to the caller, who can pass it on to
 * ReadPreviewFromStream or ReadPreviewFromBlock. Decoding goes through one shared decoder, which
 * InstallPreviewDecoder must have set before.
 */
#include "raw/previews.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/optional_step.h"
#include "foundation/streams/file_signatures.h"
#include "foundation/streams/stream.h"
#include "jpeg/codec.h"
#include "negative/engine_negative.h"
#include "negative/tiff/ifd.h"

namespace {

// Set by plain assignment without a lock, so it must be installed before other threads read
// previews.
constinit zv_preview_decoder gDecoder;

const zv_preview_decoder& PreviewDecoder() {
  Require(gDecoder.fReadPicture && gDecoder.fIPTC, "The preview decoder is not installed");
  return gDecoder;
}

/// Empty unless the directory describes one whole JPEG stream.
std::vector<uint8_t> ReadJPEGOf(dng_stream& stream, const dng_ifd& ifd, const zv_preview_options& options) {
  const bool isInterchange = ifd.fJPEGInterchangeFormatLength != 0;
  const bool isJPEG = ifd.fCompression == kCompressionJPEG || ifd.fCompression == kCompressionOldJPEG;
  // A stated interchange length wins over the compression tag. Otherwise there must be exactly one
  // tile, since several would be separate streams.
  if (!isInterchange && (!isJPEG || ifd.fTileOffsetsTag.fCount != 1)) return {};

  stream.SetReadPosition(isInterchange ? ifd.fJPEGInterchangeFormat : ifd.fTileOffset[0]);
  auto bytes = stream.GetBytes(isInterchange ? ifd.fJPEGInterchangeFormatLength : ifd.fTileByteCount[0]);
  // Patched before the scan, so that the scan can match a signature whose first byte was wrong.
  if (options.fPatchFirstByte && !bytes.empty()) bytes[0] = ZQJPEG::kMarkerPrefix;
  if (options.fScanForHeader) {
    // Drops what precedes the signature; with no match the search yields the end, so everything
    // goes and the result is empty.
    bytes.erase(bytes.begin(), std::ranges::search(bytes, AsBytes(signature::kJPEG)).begin());
  }
  return bytes;
}

/// Zero for a damaged stream.
dng_point SizeOf(const dng_host& host, dng_stream& stream) {
  ZQJPEGHeader header{};
  stream.SetReadPosition(0);
  TryOptionalStep(host, [&] { header = ZQJPEG::Decoder(stream, 1).ReadHeader(); });
  return {header.height, header.width};
}

uint32_t LongSide(dng_point size) { return static_cast<uint32_t>(std::max(size.v, size.h)); }

// The default crop must be set by now. With a ratio of 1.5, a 640 by 424 preview gives 0.994 and
// fits, but 160 by 120 gives 1.125 and does not. The height test keeps out the zero size of a
// damaged stream.
bool HasShapeOf(const zv_negative& negative, dng_point size) {
  constexpr double kTolerance = 0.02;
  return size.v > 0 && std::abs(negative.DefaultCropAspectRatio() * size.v / size.h - 1) < kTolerance;
}

/// Empty when there is none that the options allow.
std::vector<uint8_t> FindPreview(zv_host& host, const zv_negative& negative, dng_stream& stream, const dng_ifd& ifd,
                                 const zv_preview_options& options) {
  std::vector<uint8_t> bytes;
  if (host.fReadPreviews) TryOptionalStep(host, [&] { bytes = ReadJPEGOf(stream, ifd, options); });
  dng_stream jpeg(bytes);
  if (options.fMustFitShape && !HasShapeOf(negative, SizeOf(host, jpeg))) return {};
  return bytes;
}

std::span<const uint8_t> ProfileOf(uint32_t previewSpace) {
  constexpr uint32_t kPreviewSpaceCorvaneRGB = 3;
  constexpr uint32_t kPreviewSpaceProPhoto = 4;
  switch (previewSpace) {
    case kPreviewSpaceGrayGamma22: return dng_space_GrayGamma22::Get().ICCProfile();
    case kPreviewSpaceCorvaneRGB: return dng_space_CorvaneRGB::Get().ICCProfile();
    case kPreviewSpaceProPhoto: return dng_space_ProPhoto::Get().ICCProfile();
    default: return {};
  }
}

bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, std::span<const uint8_t> statedProfile) {
  if (!host.fReadPreviews) return false;
  // Fetched outside the optional step, so that a missing decoder is not taken for a damaged
  // preview.
  const zv_preview_decoder& decoder = PreviewDecoder();
  return TryOptionalStep(host, [&] {
    stream.SetReadPosition(0);
    decoder.fReadPicture(host, stream, statedProfile, negative);
    // Marked only after the picture is read, so a failed decode does not leave the negative
    // flagged as a preview.
    negative.SetIsPreview(true);
    negative.Facts().fReducedResolution = true;
  });
}

}  // namespace

void InstallPreviewDecoder(const zv_preview_decoder& decoder) { gDecoder = decoder; }

uint32_t ReadPreviewFromIFD(zv_host& host, const zv_negative& negative, dng_stream& stream, const dng_ifd& ifd,
                            const zv_preview_options& options) {
  const std::vector<uint8_t> bytes = FindPreview(host, negative, stream, ifd, options);
  dng_stream jpeg(bytes);
  return LongSide(SizeOf(host, jpeg));
}

bool ReadEmbeddedPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const dng_ifd& ifd,
                         const zv_preview_options& options) {
  const std::vector<uint8_t> bytes = FindPreview(host, negative, stream, ifd, options);
  dng_stream jpeg(bytes);
  return ReadPreview(host, negative, jpeg, ProfileOf(ifd.fPreviewInfo.fColorSpace));
}

// The stream is handed over even when its header is damaged and the size is 0; it is null when
// previews are off.
uint32_t ReadCompanionJPEG(zv_host& host, std::unique_ptr<dng_stream>& stream) {
  stream = host.fReadPreviews ? host.OpenCompanionJPEG() : nullptr;
  return stream ? LongSide(SizeOf(host, *stream)) : 0;
}

bool ReadPreviewFromStream(zv_host& host, zv_negative& negative, dng_stream& stream) {
  return ReadPreview(host, negative, stream, {});
}

uint32_t ReadCompanionTHM(zv_host& host, zv_negative& negative, std::unique_ptr<dng_memory_block>& block) {
  block = host.ReadCompanionTHMBlock();
  if (!block) return 0;

  dng_stream jpeg(block->Buffer(), block->LogicalSize());
  // Needed even when previews are off, because the IPTC data are taken either way.
  const zv_preview_decoder& decoder = PreviewDecoder();
  TryOptionalStep(host, [&] {
    const std::vector<uint8_t> iptc = decoder.fIPTC(jpeg);
    // IPTC data already in the negative win; this return leaves only the step, and the size is
    // still reported.
    if (iptc.empty() || negative.Metadata().IPTCLength() != 0) return;
    negative.Metadata().SetIPTC(host.Allocator().AllocateCopy(iptc));
  });
  return host.fReadPreviews ? LongSide(SizeOf(host, jpeg)) : 0;
}

bool ReadPreviewFromBlock(zv_host& host, zv_negative& negative, std::span<const uint8_t> block) {
  dng_stream jpeg(block);
  return ReadPreviewFromStream(host, negative, jpeg);
}
