/*
 * Writes a picture as a JPEG file, with its metadata in application segments ahead of the pixels.
 * An image that is not 8 bits deep is first dithered, and then handed out band by band through the
 * same row callback that a caller can supply directly. The segments are built whole in memory: the
 * source's record is cloned and adapted to the new picture, and its EXIF, XMP and IPTC, the colour
 * profile and the size asked for follow in that order. The caller's metadata is never changed,
 * because edits go to the clone.
 */
#include "ingest/export/jpeg_export.h"

#include <algorithm>
#include <vector>

#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/image.h"
#include "foundation/streams/file_signatures.h"
#include "foundation/streams/memory_stream.h"
#include "ingest/export/engine_image_writer.h"
#include "jpeg/codec.h"
#include "metadata/records/exif.h"
#include "metadata/xmp/xmp.h"
#include "negative/metadata.h"
#include "negative/signatures.h"
#include "negative/writer/image_resources.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"

namespace {

using Bytes = std::span<const uint8_t>;
using ZQJPEG::kLongestPayload;

/// Gathers the application segments of a file.
class SegmentWriter {
 public:
  // JPEG stores its numbers with the high byte first, and so do the fields placed after the
  // signatures.
  SegmentWriter() { fStream.SetBigEndian(); }

  void PutExif(Bytes block) {
    if (!block.empty()) Put(ZQJPEG::kMarkerAPP1, signature::kExifSegment, block);
  }

  void PutXMP(const dng_xmp_jpeg_packets& packets, JPEGXMPMode mode) {
    if (packets.fStandard.empty()) return;
    // Put makes a single segment, so the standard packet has to fit into one; only the extended
    // packet is divided.
    Put(ZQJPEG::kMarkerAPP1, signature::kXMPSegment, AsBytes(packets.fStandard));
    if (mode == JPEGXMPMode::kStandardOnly) return;

    // The digest is part of the head that is repeated in front of every piece. CollectExtendedXMP
    // uses it to pick out the pieces of the packet that the standard XMP names.
    const std::string head = std::string(signature::kExtendedXMPSegment) + packets.fExtendedDigest;
    const Bytes extended = AsBytes(packets.fExtended);
    // Eight bytes of fields follow the head: the length of the whole packet, then the offset of
    // this piece. An empty extended packet yields no segment.
    PutPieces(ZQJPEG::kMarkerAPP1, head, 2 * sizeof(uint32_t), extended, [&](size_t, size_t, size_t offset) {
      fStream.Put_uint32(static_cast<uint32_t>(extended.size()));
      fStream.Put_uint32(static_cast<uint32_t>(offset));
    });
  }

  void PutIPTC(const dng_metadata& metadata) {
    if (metadata.IPTCData().empty()) return;
    dng_memory_stream resources;
    PutImageResource(resources, kResourceIPTC, metadata.IPTCData());
    WriteImageResources(resources, &metadata, nullptr);
    // These pieces carry no number or offset, so a reader can only join them in file order.
    PutPieces(ZQJPEG::kMarkerAPP13, signature::kResourceSegment, 0, resources.AsVector(),
              [](size_t, size_t, size_t) {});
  }

  void PutProfile(Bytes profile) {
    PutPieces(ZQJPEG::kMarkerAPP2, signature::kICCSegment, 2, profile, [&](size_t index, size_t count, size_t) {
      // Pieces are numbered from 1, and number and count have one byte each, which limits a
      // profile to 255 pieces. The checked cast of the count covers the number too, as that is
      // never larger.
      fStream.Put_uint8(static_cast<uint8_t>(index + 1));
      fStream.Put_uint8(SafeCast<uint8_t>(count));
    });
  }

  /// Our signature, a zero byte, the width and the height.
  void PutReferenceSize(dng_point size) {
    Begin(ZQJPEG::kMarkerAPP15, kPrivateDataSignature, 1 + 2 * sizeof(int32_t));
    fStream.Put_uint8(0);
    fStream.Put_int32(size.h);
    fStream.Put_int32(size.v);
  }

  std::vector<uint8_t> Result() { return fStream.AsVector(); }

 private:
  void Begin(ZQJPEG::Marker marker, std::string_view head, size_t restLength) {
    fStream.Put_uint8(ZQJPEG::kMarkerPrefix);
    fStream.Put_uint8(marker);
    // The length counts its own two bytes but not the two of the marker. For the reference size it
    // is 2, plus the signature, plus 9. The checked cast guards the 16-bit field.
    fStream.Put_uint16(SafeCast<uint16_t>(sizeof(uint16_t) + head.size() + restLength));
    fStream.PutText(head);
  }

  void Put(ZQJPEG::Marker marker, std::string_view head, Bytes data) {
    Begin(marker, head, data.size());
    fStream.Put(data);
  }

  /// As many segments as the data needs. `putFields(index, count, offset)` writes what follows the head of each.
  void PutPieces(ZQJPEG::Marker marker, std::string_view head, size_t fieldsLength, Bytes data, auto putFields) {
    // Head and fields are repeated in each segment, so they reduce the room for data in every one.
    const size_t room = kLongestPayload - head.size() - fieldsLength;
    // Rounds up. With a room of 100, 250 bytes give 349 / 100 = 3 pieces, of 100, 100 and 50 bytes
    // at offsets 0, 100 and 200. Empty data gives none.
    const size_t count = (data.size() + room - 1) / room;
    for (size_t index = 0; index < count; ++index) {
      const Bytes piece = data.subspan(index * room, std::min(room, data.size() - index * room));
      Begin(marker, head, fieldsLength + piece.size());
      putFields(index, count, index * room);
      fStream.Put(piece);
    }
  }

  dng_memory_stream fStream;
};

/// The source's record, for the new pixels, which are upright.
std::unique_ptr<dng_metadata> MetadataFor(dng_host& host, const dng_metadata& source, dng_point size, Bytes profile) {
  auto metadata = source.Clone(host.Allocator());
  dng_xmp& xmp = metadata->XMP();
  // Whatever settings the source carried are in the pixels now, or were overruled.
  xmp.Remove(kNamespaceZVS, "AlreadyApplied");
  // The pixels are already upright, so an orientation left over from the source would make a
  // viewer turn them again. The clean-up below is told to keep this value.
  xmp.SetOrientation(dng_orientation::kNormal);
  if (dng_exif* exif = metadata->GetExif()) {
    exif->fPixelXDimension = uint32_t(size.h);
    exif->fPixelYDimension = uint32_t(size.v);
  }

  zv_image_writer writer;
  writer.CleanUpMetadata(host, *metadata, {.fMIMEType = "image/jpeg", .fKeepOrientation = true});
  // Comes after the clean-up, and only when a profile goes into the file; MakeSegments passes an
  // empty one otherwise.
  if (!profile.empty()) writer.UpdateExifColorSpace(*metadata, profile);
  return metadata;
}

/// EXIF cannot continue in a second segment, so what is longest and matters least is given up until it fits.
std::vector<uint8_t> FittedExifBlock(dng_host& host, dng_metadata& metadata, double dotsPerInch) {
  constexpr uint32_t kLongestText = 2000;
  dng_exif* exif = metadata.GetExif();
  if (!exif) return {};

  const auto perInch = dng_urational::FromReal64(dotsPerInch);
  const dng_resolution resolution = {perInch, perInch, kResolutionUnitInch};
  const auto build = [&] { return metadata.BuildExifBlock(host.Allocator(), dotsPerInch > 0 ? &resolution : nullptr); };
  const auto fits = [](const auto& block) {
    // The signature shares the segment's payload with the block, so it counts towards the limit.
    return signature::kExifSegment.size() + block->LogicalSize() <= kLongestPayload;
  };

  auto block = build();
  if (!fits(block)) {
    // Drops the maker note whole and cuts four free texts to 2000 each. This alters the clone from
    // MetadataFor, not the caller's record.
    metadata.SetMakerNote(nullptr);
    for (dng_string* text : {&exif->fUserComment, &exif->fImageDescription, &exif->fArtist, &exif->fCopyright}) {
      text->Truncate(kLongestText);
    }
    // The first block was built before the cuts, so it has to be built anew.
    block = build();
  }
  // If the block is still too long the file gets no EXIF at all; PutExif skips an empty block, and
  // the other metadata is still written.
  if (!fits(block)) return {};
  return {block->Span().begin(), block->Span().end()};
}

std::vector<uint8_t> MakeSegments(dng_host& host, const zv_jpeg_export_options& options, const dng_metadata* source,
                                  dng_point size, Bytes profile) {
  // Must precede MetadataFor, or the EXIF colour space would be updated from a profile that the
  // file does not contain.
  if (!options.fWriteICCProfile) profile = {};
  SegmentWriter segments;
  if (source) {
    const auto metadata = MetadataFor(host, *source, size, profile);
    if (options.fWriteEXIF) segments.PutExif(FittedExifBlock(host, *metadata, options.fDotsPerInch));
    if (options.fWriteXMP) segments.PutXMP(metadata->XMP().PackageForJPEG(), options.fXMPMode);
    if (options.fWriteIPTC) segments.PutIPTC(*metadata);
  }
  segments.PutProfile(profile);
  if (options.fReferenceSize.v > 0 && options.fReferenceSize.h > 0) segments.PutReferenceSize(options.fReferenceSize);
  return segments.Result();
}

void RequireSavableSize(const dng_rect& bounds) {
  // The frame header of a JPEG holds each side in 16 bits: 65535 passes, 65536 raises.
  if (std::max(bounds.W(), bounds.H()) > UINT16_MAX) {
    ThrowDngError(kErrorTooLargeForJPEG, "Image is too big to save as JPEG");
  }
}

// The pipe reads only the given number of planes, so a two-plane image comes out grey, and planes
// after the third are left out.
std::unique_ptr<dng_image> DitherTo8Bits(dng_host& host, const dng_image& image, uint32_t planes) {
  auto result = MakeImage(host, image.Bounds(), planes, PixelType::kUint8);
  zv_pipe pipe("DitherTo8Bits");
  AppendStage_GetImage(pipe, image, planes);
  AppendStage_PutImage(pipe, *result);
  pipe.PrepareAndRun(host, image.Bounds(), PipeBufferType(image));
  return result;
}

}  // namespace

zv_jpeg_quality::zv_jpeg_quality(uint32_t level) : fExplicit(true), fLevel(level) {
  Require(level <= kMaxLevel, "JPEG quality out of range");
}

void WriteJPEGWithMetadata(dng_host& host, dng_stream& stream, const dng_image& image,
                           const zv_jpeg_export_options& options, const dng_metadata* metadata, Bytes iccProfile) {
  const uint32_t planes = image.Planes() < 3 ? 1 : 3;
  // Checked before dithering, so that an oversized image fails before a second image is allocated
  // for it.
  RequireSavableSize(image.Bounds());
  const auto dithered = image.GetPixelType() == PixelType::kUint8 ? nullptr : DitherTo8Bits(host, image, planes);
  const dng_image& pixels = dithered ? *dithered : image;
  const auto getRows = [&](dng_pixel_buffer& band) {
    ParallelForTiles(host, band.Area(), pixels.RepeatingTile(), [&](const dng_rect& tile, uint32_t) {
      // The piece is a view into the band, so reading the image into it fills the band itself, and
      // the tiles can be done in parallel.
      dng_pixel_buffer piece = band.View(tile);
      pixels.Get(piece);
    });
  };
  WriteJPEGWithMetadata(host, stream, image.Bounds(), planes, getRows, options, metadata, iccProfile);
}

void WriteJPEGWithMetadata(dng_host& host, dng_stream& stream, const dng_rect& bounds, uint32_t planes,
                           const zv_jpeg_rows& getRows, const zv_jpeg_export_options& options,
                           const dng_metadata* metadata, Bytes iccProfile) {
  Require(planes == 1 || planes == 3, "A JPEG has 1 or 3 planes");
  // Callers can enter here directly with their own rows, so the size is checked here as well.
  RequireSavableSize(bounds);
  ZQJPEG::Encoder encoder(stream, static_cast<int32_t>(options.fQuality.Level()), host.PerformAreaTaskThreads());
  // The segments must be written before the content, as a JPEG reader expects them ahead of the
  // compressed data.
  encoder.BulkWriteMetaData(MakeSegments(host, options, metadata, bounds.Size(), iccProfile));
  encoder.WriteTiledContent(planes == 1 ? eZQJPEGColorSpaceGrey : eZQJPEGColorSpaceRGB, bounds, planes, getRows);
  stream.Flush();
}
