/*
 * Extends the plain TIFF directory with further tags and with JPEG data that the base does not
 * accept. ParseTag takes the tags it knows and passes the rest to the base. ParseJPEGHeader can
 * then rewrite the directory from an embedded stream's own frame header, using the offsets and
 * lengths that the tags gave. CanRead and ReadImage each hand the directory to a new
 * zv_read_image, so no reader state lasts between calls.
 */
#include "negative/tiff/engine_ifd.h"

#include <optional>

#include "jpeg/common/format.h"
#include "metadata/records/tag_reader.h"
#include "negative/tiff/jpeg_frame.h"
#include "negative/tiff/read_image.h"

namespace {

constexpr uint32_t kTagCR2Slices = 50752;
constexpr uint32_t kTagPrivate64772 = 64772;
constexpr uint32_t kTagPrivate65001 = 65001;

/// Of a coding that one of the engine's decoders reads, sequential, progressive or lossless, and whole.
bool IsUsable(const JPEGFrame& frame) {
  // A height of zero, which JPEG allows when the line count follows later in the stream, is
  // refused. The limit on components also bounds the fill of fBitsPerSample in ParseJPEGHeader.
  return frame.fMarker <= ZQJPEG::kMarkerSOF3 && frame.fPrecision >= 8 && frame.fPrecision <= 16 &&
         frame.fHeight != 0 && frame.fWidth != 0 && frame.fComponents >= 1 && frame.fComponents <= kMaxSamplesPerPixel;
}

}  // namespace

std::unique_ptr<dng_ifd> zv_ifd::Clone() const { return std::make_unique<zv_ifd>(*this); }

bool zv_ifd::ParseTag(dng_stream& stream, const TagEntry& tag) {
  const TagReader read(stream, tag);
  switch (tag.fCode) {
    case kTagGrayResponseCurve: return read(fGrayResponseCurve);
    case kTagWhitePoint: return tag.fType == kTypeRational && read.Exactly(fWhitePoint);
    case kTagPrimaryChromaticities: return tag.fType == kTypeRational && read.Exactly(fPrimaryChromaticities);
    case kTagColorMap: return tag.fType == kTypeShort && read(fColorMap);
    case kTagCR2Slices: return tag.fType == kTypeShort && tag.fCount <= fCR2Slices.size() && read.UpTo(fCR2Slices);
    case kTagICCProfile:
      // Only the place is kept, not the profile. The count is turned into bytes whatever the tag's
      // type, so 100 shorts become 200.
      fICCProfile = {kTypeUndefined, SaturateTo<uint32_t>(tag.ByteCount()), tag.fOffset};
      return true;
    case kTagPrivate64772:
      // More than 64 bytes of 4-byte values means at least 68, so the number read just after the
      // header lies inside the block.
      if (constexpr uint32_t kHeaderSize = 64;
          tag.fType == kTypeLong && tag.ByteCount() > kHeaderSize && tag.fParent == kParentFirstSubIFD) {
        stream.SetReadPosition(tag.fOffset + kHeaderSize);
        fTag64772Value = stream.Get_uint32() + kHeaderSize;
        // The tag is reported as not taken even though its value was noted, so the stream goes
        // back to the start of the data.
        stream.SetReadPosition(tag.fOffset);
      }
      return false;
    case kTagPrivate65001:
      if (tag.fType == kTypeLong) fTag65001Offset = tag.fOffset;
      [[fallthrough]];
    default: return dng_ifd::ParseTag(stream, tag);
  }
}

bool zv_ifd::IsBaselineJPEG() const {
  const bool isLab =
      fPhotometricInterpretation == kPhotometricCIELab || fPhotometricInterpretation == kPhotometricICCLab;
  // Stored as RGB, and coded so without a colour transform, as other programs write a TIFF of RGB photometric.
  const bool isRGB = fPhotometricInterpretation == kPhotometricRGB;
  const bool isCMYK = fPhotometricInterpretation == kPhotometricCMYK;
  const bool isByteJPEG = fCompression == kCompressionJPEG && fBitsPerSample[0] == 8 &&
                          fSampleFormat[0] == kSampleFormatUnsigned &&
                          fPlanarConfiguration == PlanarConfiguration::kInterleaved;
  // These cases only add to what the base accepts.
  return (isByteJPEG && (((isLab || isRGB) && fSamplesPerPixel == 3) || (isCMYK && fSamplesPerPixel == 4))) ||
         dng_ifd::IsBaselineJPEG();
}

bool zv_ifd::CanRead() const { return zv_read_image().CanRead(*this); }

void zv_ifd::ReadImage(dng_host& host, dng_stream& stream, dng_image& image, dng_jpeg_image* jpegImage,
                       dng_fingerprint* jpegDigest, const zv_area_function* tileRead) const {
  zv_read_image().Read(host, *this, stream, image, jpegImage, jpegDigest, tileRead);
}

bool zv_ifd::ParseJPEGHeader(dng_stream& stream, FirstByte firstByte) {
  const bool isInterchange = fJPEGInterchangeFormatLength != 0;
  const bool isOldStrip =
      fCompression == kCompressionOldJPEG && fTileOffsetsTag.fCount == 1 && fTileByteCountsTag.fCount == 1;
  const uint64_t start = isInterchange ? fJPEGInterchangeFormat : fTileOffset[0];
  const uint32_t length = isInterchange ? fJPEGInterchangeFormatLength : fTileByteCount[0];
  // Comparing with what is left after the start avoids a sum that could wrap. In a stream of 1000
  // bytes, a start of 900 leaves 100, so a length of 200 fails.
  if (!(isInterchange || isOldStrip) || start > stream.Length() || length > stream.Length() - start) return false;

  dng_sub_stream data = stream.SubStream(start, length);
  const auto frame = FindJPEGFrame(data, length, firstByte == FirstByte::kStrict);
  // The last way out: the fields are assigned only below, which keeps a failed call from changing
  // the directory.
  if (!frame || !IsUsable(*frame)) return false;

  fCompression = kCompressionJPEG;
  fImageWidth = frame->fWidth;
  fImageLength = frame->fHeight;
  fSamplesPerPixel = frame->fComponents;
  std::fill_n(fBitsPerSample.begin(), fSamplesPerPixel, frame->fPrecision);
  SetSingleStrip();
  fTileOffsetsTag = fTileByteCountsTag = {.fType = kTypeLong, .fCount = 1};
  fTileOffset[0] = start;
  fTileByteCount[0] = length;
  // With these cleared and the compression no longer the old kind, a second call finds no source
  // and returns false.
  fJPEGInterchangeFormat = 0;
  fJPEGInterchangeFormatLength = 0;
  fActiveArea = {};
  return true;
}
