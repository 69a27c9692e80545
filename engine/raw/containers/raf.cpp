// Fujifilm's RAF files: a header of fixed fields, big-endian, that gives where the embedded JPEG, the directory of
// the raw data's tags and the raw data lie. The JPEG's EXIF data describe the camera.

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "foundation/streams/tag_type.h"
#include "metadata/records/exif.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_models.h"
#include "raw/containers/containers.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/vendor_reader.h"

namespace {

constexpr uint64_t kHeaderSize = 0x70;
/// The camera's model, in a field of its own padded with zeros.
constexpr uint64_t kModelField = 0x1C;
constexpr uint32_t kModelLength = 32;
constexpr const char* kMake = "FUJIFILM";
/// Offset and length of the JPEG, of the tags and of the raw data, then the format, to the header's end.
constexpr uint64_t kPreviewField = 0x54;
/// Files with a second, less sensitive pixel set give its tags' and its data's offsets and lengths here, before the
/// JPEG.
constexpr uint64_t kSecondSetField = 0x78;
constexpr uint64_t kSecondSetEnd = 0x88;

enum RAFTag : uint16_t {
  kTagRAFFullSize = 0x0100,  ///< Height, width.
  kTagRAFCropTopLeft = 0x0110,
  kTagRAFCroppedSize = 0x0111,
  kTagRAFAspectRatio = 0x0115,     ///< Of the picture chosen on the camera: height, width, as in 2, 3.
  kTagRAFImageSize = 0x0121,       ///< Height, width of the picture the camera makes of the data.
  kTagRAFDaylightLevels = 0x2100,  ///< Green, red, green, blue.
  kTagRAFLevels = 0x2ff0,          ///< The same, as shot.
  kTagRAFExposureBias = 0x9650,    ///< A signed numerator and an unsigned denominator, in stops.
};

/// Red and blue relative to green, from levels given as green, red, green, blue; untouched when green is 0.
void ReadRelativeLevels(dng_stream& value, uint16_t first, uint16_t second, std::array<double, 2>& levels) {
  const uint16_t red = second;
  const uint16_t green = first;
  value.Get_uint16();
  const uint16_t blue = value.Get_uint16();
  if (green != 0) levels = {double(red) / green, double(blue) / green};
}

/// The aspect ratio chosen on the camera as the readers number it: 3:2, 4:3, 16:9, 5:4, 1:1, 65:24, 7:6 are 1 to 7;
/// 0 for another.
uint32_t CropModeOf(uint32_t height, uint32_t width) {
  constexpr std::array<std::pair<uint32_t, uint32_t>, 7> kRatios = {
      {{3, 2}, {4, 3}, {16, 9}, {5, 4}, {1, 1}, {65, 24}, {7, 6}}};
  for (uint32_t mode = 1; mode <= kRatios.size(); ++mode) {
    if (kRatios[mode - 1] == std::pair{width, height}) return mode;
  }
  return 0;
}

/// A far bound on the entries of the directory.
constexpr uint32_t kMaxEntries = 1000;

/// Walks the directory from its start: a count, then entries of a tag, a size and a value of that size.
void ParseTags(dng_stream& tags, zv_raf_values& raf) {
  const uint32_t count = std::min(tags.Get_uint32(), kMaxEntries);
  for (uint32_t i = 0; i < count && tags.BytesLeft() >= 4; ++i) {
    const uint16_t tag = tags.Get_uint16();
    const uint16_t size = tags.Get_uint16();
    // A value that the directory cuts short is read as far as it goes, and ends the walk.
    const bool whole = size <= tags.BytesLeft();
    dng_sub_stream value = tags.TakeSubStream(std::min<uint64_t>(size, tags.BytesLeft()));
    if (size >= 4) {
      const uint16_t first = value.Get_uint16();
      const uint16_t second = value.Get_uint16();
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
        case kTagRAFAspectRatio: raf.fCropMode = CropModeOf(first, second); break;
        case kTagRAFImageSize:
          raf.fSecondRawHeight = first;
          raf.fSecondRawWidth = second;
          break;
        case kTagRAFDaylightLevels:
          if (size >= 8) ReadRelativeLevels(value, first, second, raf.fDaylight);
          break;
        case kTagRAFLevels:
          if (size >= 8) ReadRelativeLevels(value, first, second, raf.fWhiteBalance);
          break;
        case kTagRAFExposureBias:
          if (second != 0) {
            raf.fExposureCompensation = double(int16_t(first)) / second;
            raf.fHasExposureCompensation = true;
          }
          break;
        default: break;
      }
    }
    if (!whole) break;
  }
}

/// The TIFF data of the JPEG's EXIF segment, or an empty block.
zv_block FindExif(dng_stream& stream, const zv_block& preview) {
  constexpr uint16_t kStartOfImage = 0xFFD8;
  constexpr uint16_t kExifSegment = 0xFFE1;
  // A file cut inside the JPEG keeps what it holds of the EXIF data.
  const uint64_t held =
      preview.fOffset < stream.Length() ? std::min<uint64_t>(preview.fCount, stream.Length() - preview.fOffset) : 0;
  if (held < 12) return {};
  dng_sub_stream jpeg = stream.Window(preview.fOffset, held);
  jpeg.SetBigEndian(true);
  if (jpeg.Get_uint16() != kStartOfImage || jpeg.Get_uint16() != kExifSegment) return {};
  const uint16_t length = jpeg.Get_uint16();
  if (length < 8 || jpeg.GetText(6) != std::string("Exif\0\0", 6)) return {};
  return {jpeg.Position(), std::min<uint64_t>(length - 8u, jpeg.BytesLeft())};
}

/// The directory that newer bodies put before their samples: a TIFF header, a first directory that points to it,
/// and values whose offsets count from the block's start.
enum FujiDirectoryTag : uint16_t {
  kTagFujiDirectory = 0xF000,
  kTagFujiStripOffset = 0xF007,
  kTagFujiStripByteCount = 0xF008,
  kTagFujiBlackLevel = 0xF00A,    ///< One value, one of each of the 2 x 2 cell, or one of each of the 6 x 6 one.
  kTagFujiDistortion = 0xF00B,    ///< Signed rationals: a reference radius, then the radii and the percentages.
  kTagFujiLevels = 0xF00E,        ///< Green, red, blue, as shot.
  kTagFujiLateralColor = 0xF00F,  ///< The same with the radii, then red's and blue's magnifications less 1.
  kTagFujiVignetting = 0xF010,    ///< The same as the distortion, the percentages of light that reach each radius.
};
/// Far more than any lens correction holds.
constexpr uint32_t kMaxLensValues = 100;
constexpr uint32_t kMaxFujiEntries = 100;

constexpr uint64_t kFujiEntrySize = 12;

/// Walks one directory of the block, calling `visit` with each tag, its count, its type and a view of its value, which
/// holds what the block holds of it.
template <class Visit>
void WalkFujiDirectory(dng_stream& block, uint64_t offset, Visit visit) {
  dng_sub_stream head = block.SubStream(offset, 2);
  const uint32_t count = std::min<uint32_t>(head.Get_uint16(), kMaxFujiEntries);
  for (uint32_t i = 0; i < count; ++i) {
    dng_sub_stream entry = UpTo(block, offset + 2 + uint64_t{i} * kFujiEntrySize, kFujiEntrySize);
    const uint16_t tag = entry.Get_uint16();
    const uint16_t type = entry.Get_uint16();
    const uint32_t values = entry.Get_uint32();
    const uint64_t size = uint64_t{values} * TagTypeSize(type);
    if (size > 4) {
      dng_sub_stream value = UpTo(block, entry.Get_uint32(), size);
      visit(tag, values, type, value);
    } else {
      // The value lies in the entry's last four bytes.
      visit(tag, values, type, entry);
    }
  }
}

/// Samples of a lens correction: a reference radius, then the radii, then `series` values for each radius. Returns the
/// reference radius; samples of another type, or too few, are left absent.
double ReadLensSamples(dng_stream& block, uint32_t count, uint16_t type, uint32_t series,
                       zv_fuji_lens_samples& samples) {
  if (type != kTypeSRational || count < 1 + series || count > kMaxLensValues) return 0;
  std::vector<dng_srational> values(count);
  for (dng_srational& value : values) {
    const int32_t numerator = block.Get_int32();
    value = dng_srational(numerator, block.Get_int32());
  }
  const uint32_t n = (count - 1) / series;
  const auto part = [&](uint32_t index) {
    const auto first = values.begin() + 1 + long(index) * n;
    return std::vector<dng_srational>(first, first + n);
  };
  samples.fPresent = true;
  samples.fCount = n;
  samples.fRadius = part(0);
  samples.fValue = part(1);
  if (series == 3) samples.fBlue = part(2);
  return values[0].As_real64();
}

void ParseFujiDirectory(dng_stream& stream, zv_info& info) {
  constexpr uint64_t kTIFFHeader = 8;
  const uint64_t start = info.fFujiRawDataOffset;
  if (info.fFujiRawDataCount < kTIFFHeader) return;
  dng_sub_stream block = stream.SubStream(start, info.fFujiRawDataCount);
  const uint16_t order = block.Get_uint16();
  if (order != 0x4D4D && order != 0x4949) return;
  block.SetBigEndian(order == 0x4D4D);
  if (block.Get_uint16() != 42) return;
  uint64_t directory = 0;
  WalkFujiDirectory(block, block.Get_uint32(), [&](uint16_t tag, uint32_t, uint16_t, dng_stream& data) {
    if (tag == kTagFujiDirectory) directory = data.Get_uint32();
  });
  if (directory == 0) return;
  zv_raf_values& raf = info.fRAF;
  uint64_t stripOffset = 0;
  uint64_t stripBytes = 0;
  WalkFujiDirectory(block, directory, [&](uint16_t tag, uint32_t count, uint16_t type, dng_stream& data) {
    const auto value = [&] { return type == kTypeShort ? data.Get_uint16() : data.Get_uint32(); };
    switch (tag) {
      case kTagFujiStripOffset: stripOffset = value(); break;
      case kTagFujiStripByteCount: stripBytes = value(); break;
      case kTagFujiBlackLevel:
        if (count == raf.fBlackPattern.size()) {
          for (uint32_t& black : raf.fBlackPattern) black = value();
          raf.fHasBlackPattern = true;
        } else if (count == raf.fBlackLevels.size()) {
          for (uint32_t& black : raf.fBlackLevels) black = value();
        } else if (count == 1) {
          raf.fHeaderBlack = value();
        }
        break;
      case kTagFujiDistortion: ReadLensSamples(data, count, type, 2, raf.fDistortion); break;
      case kTagFujiLateralColor: ReadLensSamples(data, count, type, 3, raf.fLateralColor); break;
      case kTagFujiVignetting: raf.fVignetteRadius = ReadLensSamples(data, count, type, 2, raf.fVignetting); break;
      case kTagFujiLevels:
        if (count >= 3) {
          const double green = value();
          const double red = value();
          const double blue = value();
          if (green > 0) raf.fWhiteBalance = {red / green, blue / green};
        }
        break;
      default: break;
    }
  });
  if (stripOffset == 0 || stripBytes == 0 || stripOffset > info.fFujiRawDataCount) return;
  info.fFujiRawDataOffset = uint32_t(start + stripOffset);
  info.fFujiRawDataCount = uint32_t(std::min<uint64_t>(stripBytes, info.fFujiRawDataCount - stripOffset));
}

}  // namespace

void ParseRAF(dng_host& host, dng_stream& stream, zv_info& info) {
  dng_sub_stream header = stream.SubStream(kPreviewField, kHeaderSize - kPreviewField);
  header.SetBigEndian(true);
  zv_raf_values& raf = info.fRAF;
  raf.fPreview = {header.Get_uint32(), header.Get_uint32()};
  const zv_block tags = {header.Get_uint32(), header.Get_uint32()};
  info.fFujiRawDataOffset = header.Get_uint32();
  info.fFujiRawDataCount = header.Get_uint32();
  raf.fFormat = header.Get_uint32();
  if (raf.fPreview.fOffset >= kSecondSetEnd) {
    dng_sub_stream second = stream.SubStream(kSecondSetField, kSecondSetEnd - kSecondSetField);
    second.SetBigEndian(true);
    const zv_block secondTags = {second.Get_uint32(), second.Get_uint32()};
    const zv_block secondPixels = {second.Get_uint32(), second.Get_uint32()};
    if (secondTags.IsPresent()) raf.fSecondPixels = secondPixels;
  }

  if (const zv_block exif = FindExif(stream, raf.fPreview); exif.IsPresent()) {
    dng_sub_stream tiff = stream.Window(exif.fOffset, exif.fCount);
    // The description of the camera is worth having even when the rest is damaged.
    try {
      info.dng_info::Parse(host, tiff);
    } catch (const dng_exception& error) {
      if (error.ErrorCode() != kErrorBadFormat && error.ErrorCode() != kErrorEndOfFile) throw;
    }
  }
  // Known before the rest is read: a file damaged beyond here is still a camera's, which its reader judges.
  info.fMagic = kMagicFujiRAF;
  info.fBigEndian = true;
  if (!info.fExif) info.fExif = host.Make_dng_exif();
  if (!info.fShared) info.fShared = host.Make_dng_shared();
  if (info.fExif->fModel.IsEmpty()) {
    // A file cut inside its JPEG has lost the EXIF data; the header still names the camera.
    dng_sub_stream model = stream.SubStream(kModelField, kModelLength);
    info.fExif->fMake.Set(kMake);
    info.fExif->fModel.Set(model.GetCString(kModelLength));
  }
  AssignCameraCode(*info.fExif, *info.fShared);
  if (tags.IsPresent()) {
    dng_sub_stream directory = stream.SubStream(tags.fOffset, tags.fCount);
    directory.SetBigEndian(true);
    ParseTags(directory, raf);
  }
  try {
    ParseFujiDirectory(stream, info);
  } catch (const dng_exception& error) {
    // Without it the samples are taken to begin where the header says.
    if (error.ErrorCode() != kErrorBadFormat && error.ErrorCode() != kErrorEndOfFile) throw;
  }
}
