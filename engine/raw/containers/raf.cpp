// Fujifilm's RAF files: a header of fixed fields, big-endian, that gives where the embedded JPEG, the directory of
// the raw data's tags and the raw data lie. The JPEG's EXIF data describe the camera.

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "negative/tiff/engine_shared.h"
#include "raw/containers/containers.h"
#include "raw/file_info.h"
#include "raw/vendor_reader.h"

namespace {

constexpr uint64_t kHeaderSize = 0x70;
constexpr uint64_t kPreviewField = 0x54;  ///< Offset and length of the JPEG, of the tags and of the raw data.

enum RAFTag : uint16_t {
  kTagRAFFullSize = 0x0100,  ///< Height, width.
  kTagRAFCropTopLeft = 0x0110,
  kTagRAFCroppedSize = 0x0111,
};

/// A far bound on the entries of the directory.
constexpr uint32_t kMaxEntries = 1000;

void ParseTags(dng_stream& tags, zv_raf_values& raf) {
  tags.SetReadPosition(tags.FirstPosition());
  const uint32_t count = std::min(tags.Get_uint32(), kMaxEntries);
  for (uint32_t i = 0; i < count && tags.BytesLeft() >= 4; ++i) {
    const uint16_t tag = tags.Get_uint16();
    const uint16_t size = tags.Get_uint16();
    const uint64_t next = tags.Position() + size;
    if (size >= 4) {
      const uint16_t first = tags.Get_uint16();
      const uint16_t second = tags.Get_uint16();
      switch (tag) {
        case kTagRAFFullSize:
          raf.fRawHeight = first;
          raf.fRawWidth = second;
          break;
        case kTagRAFCropTopLeft:
          raf.fCropTop = first;
          raf.fCropLeft = second;
          break;
        case kTagRAFCroppedSize:
          raf.fCropHeight = first;
          raf.fCropWidth = second;
          break;
        default: break;
      }
    }
    if (next > tags.Length()) break;
    tags.SetReadPosition(next);
  }
}

/// The TIFF data of the JPEG's EXIF segment, or an empty block.
zv_block FindExif(dng_stream& stream, const zv_block& preview) {
  constexpr uint16_t kStartOfImage = 0xFFD8;
  constexpr uint16_t kExifSegment = 0xFFE1;
  if (preview.fCount < 12) return {};
  dng_sub_stream jpeg = stream.Window(preview.fOffset, preview.fCount);
  jpeg.SetBigEndian(true);
  jpeg.SetReadPosition(preview.fOffset);
  if (jpeg.Get_uint16() != kStartOfImage || jpeg.Get_uint16() != kExifSegment) return {};
  const uint16_t length = jpeg.Get_uint16();
  if (length < 8 || jpeg.GetText(6) != std::string("Exif\0\0", 6)) return {};
  return {jpeg.Position(), std::min<uint64_t>(length - 8u, jpeg.BytesLeft())};
}

}  // namespace

void ParseRAF(dng_host& host, dng_stream& stream, zv_info& info) {
  dng_sub_stream header = stream.SubStream(0, kHeaderSize);
  header.SetBigEndian(true);
  header.SetReadPosition(kPreviewField);
  zv_raf_values& raf = info.fRAF;
  raf.fPreview = {header.Get_uint32(), header.Get_uint32()};
  const zv_block tags = {header.Get_uint32(), header.Get_uint32()};
  info.fFujiRawDataOffset = header.Get_uint32();
  info.fFujiRawDataCount = header.Get_uint32();
  raf.fFormat = header.Get_uint32();

  if (const zv_block exif = FindExif(stream, raf.fPreview); exif.IsPresent()) {
    dng_sub_stream tiff = stream.Window(exif.fOffset, exif.fCount);
    tiff.SetReadPosition(exif.fOffset);
    // The description of the camera is worth having even when the rest is damaged.
    try {
      info.dng_info::Parse(host, tiff);
    } catch (const dng_exception& error) {
      if (error.ErrorCode() != kErrorBadFormat && error.ErrorCode() != kErrorEndOfFile) throw;
    }
  }
  if (!info.fExif) info.fExif = host.Make_dng_exif();
  if (!info.fShared) info.fShared = host.Make_dng_shared();
  if (tags.IsPresent()) {
    dng_sub_stream directory = stream.Window(tags.fOffset, tags.fCount);
    directory.SetBigEndian(true);
    ParseTags(directory, raf);
  }
  info.fMagic = kMagicFujiRAF;
  info.fBigEndian = true;
  AssignCameraCode(*info.fExif, *info.fShared);
}
