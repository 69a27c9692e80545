#include "raw/nikon/reader.h"

#include <algorithm>

#include "foundation/core/timer.h"
#include "foundation/host/engine_host.h"
#include "foundation/math/table_1d.h"
#include "foundation/streams/stream.h"
#include "metadata/records/tag_parsing.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/camera_models.h"
#include "raw/camera_data/nikon_bodies.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/nikon/compressed.h"
#include "raw/nikon/curves.h"
#include "raw/nikon/even_odd_image.h"
#include "raw/nikon/geometry.h"
#include "raw/nikon/levels.h"
#include "raw/nikon/small_raw.h"
#include "raw/nikon/warp_maker.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"
#include "settings/adjust/white_balance.h"

namespace {

constexpr uint32_t kCompressionNikon = 34713;
constexpr uint32_t kPhotometricCFA = 32803;
constexpr uint32_t kD100PackedByteCount = 9844736;
constexpr uint32_t kFourColourPattern = 0xb4b4b4b4;
/// Byte counts of tag 0x0096.
constexpr uint64_t kLosslessCurveBlock = 46;
constexpr uint64_t kLossyCurveBlock = 624;
constexpr uint64_t kSplitRowOffset = 562;
constexpr uint64_t kPredictorOffset = 2;
constexpr uint64_t kCurveAfterPredictors = 8;
constexpr uint64_t kOldCurveBlockPredictors = 2112;
constexpr uint32_t kLosslessKind = 3;
/// The maker note's compression of a small raw.
constexpr uint32_t kSmallRawKind = 8;

enum class CurveKind { kNone, kTable, kReferenceOrPoints, kPoints };

enum class Layout {
  kIFD,          ///< The directory reads itself.
  kCompressed,   ///< Huffman-coded.
  kD100Packed,   ///< 12-bit pairs in blocks of ten samples.
  kEvenOdd,      ///< All even rows, then all odd ones.
  kWide16,       ///< 14-bit or 12-bit samples in 16-bit words.
  kBigEndian16,  ///< The same, big-endian whatever the file.
  kBigEndian,    ///< As the directory says, but big-endian.
  kWords12,      ///< 12-bit samples packed eight to three little-endian words.
  kPacked12,     ///< 12-bit samples packed two to three bytes.
};

/// What one read decides before it reads any pixels.
struct Plan {
  uint32_t fCode = 0;
  const zv_nikon_body* fBody = nullptr;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fBits = 12;
  NikonGeometry fGeometry;
  bool fFourColour = false;
  bool fSmallRaw = false;
  Layout fLayout = Layout::kIFD;
  NikonCodedData fCoded;
  uint64_t fPredictorOffset = 0;  ///< Of the coded data's starting values.
  uint32_t fRowPadding = 0;
  CurveKind fCurveKind = CurveKind::kNone;
  uint64_t fCurveOffset = 0;
};

dng_ifd* FindMainIFD(zv_info& info) {
  dng_ifd* main = nullptr;
  for (const auto& ifd : info.fIFD) {
    if (ifd->fNewSubFileType == kSubFileMainImage) main = ifd.get();
  }
  return main;
}

std::optional<NikonGeometry> FindGeometry(const zv_nikon_body& body, uint32_t width, uint32_t height) {
  if (!body.fTallPixels) return FindNikonGeometry(body.fCode, width, height);
  // Its pixels are twice as tall as wide, and its crop falls between them.
  return NikonGeometry{4024, 1324, 0, {NikonCropKind::kOrigin}, 2};
}

/// The maker note's block of predictors, curve and split row, in the file's positions. Older cameras that lack it have
/// the predictors in a block whose size the maker note does not give. The part from `at` to the block's end, in the
/// maker note's byte order.
dng_sub_stream CurveBlockFrom(dng_stream& stream, const zv_nikon_values& nikon, uint64_t at) {
  const bool present = nikon.fLinearization.IsPresent();
  const uint64_t offset = present ? nikon.fLinearization.fOffset : nikon.fLensDataOffset;
  const uint64_t end = present ? nikon.fLinearization.fOffset + nikon.fLinearization.fCount : stream.Length();
  RequireFormat(at >= offset && at <= end && end <= stream.Length(), "Nikon curve outside its block");
  const TempBigEndian order(stream, nikon.fNoteBigEndian);
  return stream.Window(at, end - at);
}

/// Decides how the pixels are stored and which tone curve they carry; false for a curve block of a kind that it does
/// not know. Raises kErrorBadFormat where the maker note lacks the curve.
bool PlanCompression(const zv_shared& shared, dng_stream& stream, Plan& plan) {
  const auto& nikon = shared.fNikon;
  const zv_nikon_body& body = *plan.fBody;
  constexpr uint32_t kPaddedWidth = 4304;
  if (body.fPacked12 != NikonPacked12::kNone && plan.fBits == 12 && !nikon.fLinearization.IsPresent()) {
    plan.fLayout = Layout::kPacked12;
    // Each row is of whole pairs, as the decoder reads it: at an odd width the last pair holds one sample, and a row
    // counted in samples alone would fall short of the padding and its data of the rows' length.
    const uint32_t rowBytes = (plan.fWidth + 1) / 2 * 3;
    if (body.fPacked12 == NikonPacked12::kPaddedRows ||
        (body.fPacked12 == NikonPacked12::kPaddedRowsAt4304 && plan.fWidth == kPaddedWidth)) {
      plan.fRowPadding = ((rowBytes + 15) & ~15u) - rowBytes;
    }
    return true;
  }
  plan.fLayout = Layout::kCompressed;
  plan.fCoded.fBits = plan.fBits;
  const bool fourteen = plan.fBits == 14;
  const bool currentFormat = body.fCoding == NikonCoding::kCurrent || body.fCoding == NikonCoding::kCurrentPoints ||
                             body.fCoding == NikonCoding::kCurrentPointsAt12Bits;
  if (currentFormat) {
    RequireFormat(nikon.fLinearization.IsPresent(), "The maker note gives no curve of the compressed data");
    plan.fPredictorOffset = nikon.fLinearization.fOffset + kPredictorOffset;
    if (nikon.fLinearization.fCount == kLosslessCurveBlock) {
      plan.fCoded.fTableIndex = fourteen ? 5 : 2;
      return true;
    }
    if (nikon.fLinearization.fCount != kLossyCurveBlock) return false;
    plan.fCoded.fTableIndex = fourteen ? 3 : 0;
    plan.fCoded.fSplitRow = CurveBlockFrom(stream, nikon, nikon.fLinearization.fOffset + kSplitRowOffset).Get_uint16();
    plan.fCurveOffset = plan.fPredictorOffset + kCurveAfterPredictors;
    const bool pointsOnly = body.fCoding == NikonCoding::kCurrentPoints ||
                            (!fourteen && body.fCoding == NikonCoding::kCurrentPointsAt12Bits);
    plan.fCurveKind = pointsOnly ? CurveKind::kPoints : CurveKind::kReferenceOrPoints;
    return true;
  }
  if (nikon.fLinearization.IsPresent()) {
    plan.fPredictorOffset = nikon.fLinearization.fOffset + kPredictorOffset;
  } else {
    RequireFormat(nikon.fLensDataOffset != 0, "The maker note gives no curve of the compressed data");
    plan.fPredictorOffset = nikon.fLensDataOffset + kOldCurveBlockPredictors;
  }
  if (body.fCoding == NikonCoding::kEarlyLossless && nikon.fCompression == kLosslessKind) {
    plan.fCoded.fTableIndex = fourteen ? 5 : 2;
    return true;
  }
  plan.fCurveOffset = plan.fPredictorOffset + kCurveAfterPredictors;
  plan.fCurveKind = CurveKind::kTable;
  return true;
}

Layout UncompressedLayout(const zv_nikon_body& body, uint32_t bits) {
  switch (body.fUncompressed) {
    case NikonUncompressed::kEvenOdd: return Layout::kEvenOdd;
    case NikonUncompressed::kBigEndian16: return Layout::kBigEndian16;
    case NikonUncompressed::kBigEndian: return Layout::kBigEndian;
    case NikonUncompressed::kWords12: return Layout::kWords12;
    case NikonUncompressed::kByDepth: break;
  }
  return bits == 14 ? Layout::kWide16 : Layout::kIFD;
}

/// Refuses a file that its maker note names a small raw, of a layout or size that the reader does not read, where its
/// main directory holds raw data: a finished picture of a Nikon body, such as its TIFF, is left to the other readers.
void RefuseUnreadSmallRaw(const zv_shared& shared, const dng_ifd& ifd) {
  if (shared.fNikon.fCompression != kSmallRawKind) return;
  if (!IsRawImage(ifd.fPhotometricInterpretation) && ifd.fCompression != kCompressionNikon) return;
  ThrowDngError(kErrorUnsupportedRawFormat, "Nikon's small raw files of this layout are not read");
}

/// Everything that can be decided from the directories and the maker note; nothing for a file of another kind or a
/// layout that is not read. Raises kErrorBadFormat for a camera's raw data of a size that it does not write, and
/// kErrorUnsupportedRawFormat for a small raw that it does not read.
std::optional<Plan> MakePlan(zv_info& info, dng_stream& stream) {
  if (info.fMagic != kMagicTIFF || !info.fShared) return std::nullopt;
  const auto& shared = static_cast<const zv_shared&>(*info.fShared);
  const uint32_t code = shared.fCameraCode;
  const zv_nikon_body* body = FindNikonBody(code);
  if (!body) return std::nullopt;
  dng_ifd* ifd = FindMainIFD(info);
  if (!ifd) return std::nullopt;
  const uint32_t bits = ifd->fBitsPerSample[0];
  if (ifd->fPhotometricInterpretation != kPhotometricCFA || ifd->fSamplesPerPixel != 1 || (bits != 12 && bits != 14)) {
    RefuseUnreadSmallRaw(shared, *ifd);
    return std::nullopt;
  }
  if (body->fIgnoresCompressionTag) ifd->fCompression = kCompressionNone;
  CheckedRawSize(*ifd, stream);

  Plan plan{.fCode = code, .fBody = body, .fWidth = ifd->fImageWidth, .fHeight = ifd->fImageLength, .fBits = bits};
  const auto geometry = FindGeometry(*body, plan.fWidth, plan.fHeight);
  if (!geometry) {
    RefuseUnreadSmallRaw(shared, *ifd);
    RequireFormat(!HasNikonGeometry(code), "The raw data are not of a size that the camera writes");
    return std::nullopt;
  }
  plan.fGeometry = *geometry;
  plan.fGeometry.fExpectedWidth = geometry->fExpectedWidth != 0 ? geometry->fExpectedWidth : plan.fWidth;
  plan.fGeometry.fExpectedHeight = geometry->fExpectedHeight != 0 ? geometry->fExpectedHeight : plan.fHeight;
  RequireFormat(plan.fHeight >= plan.fGeometry.fExpectedHeight && plan.fWidth >= plan.fGeometry.fExpectedWidth &&
                    plan.fGeometry.fLeftTrim < plan.fGeometry.fExpectedWidth,
                "The raw data are smaller than the camera's frame");
  plan.fFourColour = body->fFourColour;
  plan.fSmallRaw = plan.fWidth < body->fSmallRawsBelowWidth;

  const bool d100Packed = body->fMayPackInBlocks && ifd->fTileByteCount[0] == kD100PackedByteCount;
  if (d100Packed) {
    plan.fLayout = Layout::kD100Packed;
  } else if (ifd->fCompression == kCompressionNikon) {
    if (!PlanCompression(shared, stream, plan)) {
      RefuseUnreadSmallRaw(shared, *ifd);
      return std::nullopt;
    }
  } else {
    plan.fLayout = UncompressedLayout(*body, bits);
  }
  // A small raw's two images are packed one after the other; in another layout its samples would make no picture.
  if (plan.fSmallRaw && plan.fLayout != Layout::kPacked12) {
    RefuseUnreadSmallRaw(shared, *ifd);
    ThrowBadFormat("The small raw's data are not of the layout that the camera writes");
  }
  if (plan.fLayout == Layout::kPacked12) ifd->fCompression = kCompressionNone;
  return plan;
}

}  // namespace

namespace {

/// The size of the raw data once trimmed, within which the crop must lie.
dng_point TrimmedSize(const Plan& plan) {
  const NikonGeometry& geometry = plan.fGeometry;
  return {static_cast<int32_t>(geometry.fExpectedHeight),
          static_cast<int32_t>(geometry.fExpectedWidth - geometry.fLeftTrim)};
}

void SetResampleCrop(zv_negative& negative, const zv_shared& shared, const Plan& plan) {
  const auto [left, top, width, height, targetWidth, targetHeight] = shared.fNikon.fResampleCrop;
  // An empty crop or target would make a scale without meaning, and one that reaches past the edge reads nothing.
  RequireFormat(width != 0 && height != 0 && targetWidth != 0 && targetHeight != 0, "Empty resample crop");
  RequireFormat(left + width <= plan.fWidth && top + height <= plan.fHeight, "Crop outside the image");
  negative.SetDefaultCropOrigin(left, top);
  negative.SetDefaultCropSize(width, height);
  negative.SetDefaultScale({targetWidth, width}, {targetHeight, height});
}

void SetCrop(zv_negative& negative, const zv_shared& shared, const Plan& plan) {
  const NikonCrop& crop = plan.fGeometry.fCrop;
  const dng_point size(static_cast<int32_t>(plan.fHeight), static_cast<int32_t>(plan.fWidth));
  if (plan.fBody->fTallPixels) {
    negative.SetDefaultCropOrigin({16, 3}, {20, 3});
    negative.SetDefaultCropSize({12032, 3}, {3920, 3});
    negative.SetDefaultScale({3, 4}, {3, 2});
    negative.SetBestQualityScale({4, 3});
    return;
  }
  switch (crop.fKind) {
    case NikonCropKind::kOrigin:
      negative.SetDefaultCropOrigin(crop.fLeft, crop.fTop);
      negative.SetDefaultCropSize(crop.fWidth, crop.fHeight);
      break;
    case NikonCropKind::kCentred:
      negative.SetDefaultCropSize(crop.fWidth, crop.fHeight);
      CenterDefaultCrop(negative, size);
      break;
    case NikonCropKind::kCentredInset:
      RequireFormat(plan.fWidth > 8 && plan.fHeight > 8, "Crop outside the image");
      negative.SetDefaultCropSize(plan.fWidth - 8, plan.fHeight - 8);
      CenterDefaultCrop(negative, size);
      break;
    case NikonCropKind::kResample: SetResampleCrop(negative, shared, plan); break;
    case NikonCropKind::kCentreCurrent:
    case NikonCropKind::kUnchanged:
      // Nothing before has set a crop for a Nikon body, and an empty one would refuse every file of these sizes: the
      // picture is the whole of the raw data.
      if (negative.DefaultCropArea().IsEmpty()) negative.SetDefaultCropSize(plan.fWidth, plan.fHeight);
      if (crop.fKind == NikonCropKind::kCentreCurrent) CenterDefaultCrop(negative, size);
      break;
    case NikonCropKind::kReject: break;
  }
}

/// A preset's white, for the files whose colour balance is enciphered, and for the four-colour bodies, whose levels
/// of the shot are of a red and a blue that their mosaic does not have.
void SetPresetWhite(zv_shared& shared, uint32_t colours) {
  const dng_string& text = shared.fNikon.fWhiteBalance;
  if (shared.fAsShotNeutral.Count() == colours || text.IsEmpty()) return;
  const struct {
    const char* fName;
    WhiteBalanceMode fMode;
  } presets[] = {{"SUNNY", WhiteBalanceMode::kDaylight},
                 {"CLOUDY", WhiteBalanceMode::kCloudy},
                 {"SHADE", WhiteBalanceMode::kShade},
                 {"INCANDESCENT", WhiteBalanceMode::kTungsten},
                 {"FLUORESCENT", WhiteBalanceMode::kFluorescent},
                 {"FLASH", WhiteBalanceMode::kFlash}};
  for (const auto& preset : presets) {
    if (text.StartsWith(preset.fName)) shared.fAsShotWhiteXY = WhiteBalancePresetXY(preset.fMode);
  }
}

void SetOrientation(zv_negative& negative, const zv_info& info, const zv_shared& shared) {
  SetBaseOrientation(negative, info);
  switch (shared.fNikon.fCaptureRotation) {
    case 90: negative.SetSensorOrientation(dng_orientation(dng_orientation::kRotate90CW)); break;
    case 180: negative.SetSensorOrientation(dng_orientation(dng_orientation::kRotate180)); break;
    case 270: negative.SetSensorOrientation(dng_orientation(dng_orientation::kRotate90CCW)); break;
    default: break;
  }
}

bool ReadPreview(zv_host& host, dng_stream& stream, const zv_info& info, const zv_shared& shared,
                 zv_negative& negative) {
  constexpr uint32_t kFirstIFD = 0;
  constexpr uint32_t kSecondIFD = 1;
  constexpr uint32_t kCompanion = 2;
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  choice.Add(kFirstIFD, ReadPreviewFromIFD(host, negative, stream, *info.fIFD.front(), {.fMustFitShape = true}));
  const bool secondIsPreview = info.fIFD.size() > 1 && info.fIFD[1]->fNewSubFileType == kSubFilePreview;
  if (secondIsPreview && shared.fNikon.fCaptureRotation == 0) {
    choice.Add(kSecondIFD, ReadPreviewFromIFD(host, negative, stream, *info.fIFD[1], {.fScanForHeader = true}));
  }
  std::unique_ptr<dng_stream> companion;
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  switch (choice.Best().value_or(UINT32_MAX)) {
    case kFirstIFD: return ReadEmbeddedPreview(host, negative, stream, *info.fIFD.front(), {.fMustFitShape = true});
    case kSecondIFD: return ReadEmbeddedPreview(host, negative, stream, *info.fIFD[1], {.fScanForHeader = true});
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    default: return false;
  }
}

std::vector<uint16_t> ReadCurve(dng_stream& stream, const zv_shared& shared, const Plan& plan) {
  dng_sub_stream block = CurveBlockFrom(stream, shared.fNikon, plan.fCurveOffset);
  const uint32_t count = block.Get_uint16();
  if (plan.fCurveKind == CurveKind::kTable) {
    block.RequireBytesLeft(count, sizeof(uint16_t));
    std::vector<uint16_t> table(count);
    for (uint16_t& entry : table) entry = block.Get_uint16();
    return table;
  }
  RequireFormat(count == kNikonCurvePoints, "Bad Nikon curve");
  std::array<uint16_t, kNikonCurvePoints> points{};
  for (uint16_t& point : points) point = block.Get_uint16();
  if (plan.fCurveKind == CurveKind::kReferenceOrPoints && std::ranges::equal(points, NikonReferenceCurve())) {
    return NikonReferenceTable(plan.fBits);
  }
  return InterpolateNikonCurve(points, plan.fBits);
}

void ReadWithCopy(dng_host& host, dng_stream& stream, const dng_ifd& ifd, dng_image& image, uint32_t bits,
                  std::optional<bool> bigEndian) {
  const auto copy = ifd.Clone();
  for (uint32_t& each : copy->fBitsPerSample) each = each != 0 ? bits : 0;
  const TempBigEndian order(stream, bigEndian.value_or(stream.BigEndian()));
  ReadImageWithin(host, stream, *copy, image);
}

void ReadEvenOdd(dng_host& host, dng_stream& stream, const dng_ifd& ifd, dng_image& image) {
  const uint32_t height = image.Height();
  const auto even = ifd.Clone();
  even->fImageLength = (height + 1) / 2;
  EvenOddImage evenRows(image, true);
  ReadImageWithin(host, stream, *even, evenRows);

  const auto odd = ifd.Clone();
  odd->fImageLength = height / 2;
  odd->fTileOffset[0] += even->TileByteCount(dng_rect::OfSize((height + 1) / 2, image.Width()));
  EvenOddImage oddRows(image, false);
  ReadImageWithin(host, stream, *odd, oddRows);
}

std::unique_ptr<dng_image> ReadSmallRaw(zv_host& host, std::span<const uint8_t> bytes, dng_image& first,
                                        const Plan& plan) {
  auto second = MakeStage1Image(host, first.Size());
  UnpackNikonSmallRaw(host, bytes, first, *second, plan.fRowPadding);
  auto rgb = MakeStage1Image(host, first.Size(), 3);
  ConvertNikonSmallRaw(host, first, *second, *rgb);
  return rgb;
}

std::unique_ptr<dng_image> ReadPixels(zv_host& host, dng_stream& stream, const dng_ifd& ifd, const zv_shared& shared,
                                      const dng_negative& negative, Plan& plan) {
  auto image = MakeStage1Image(host, {static_cast<int32_t>(plan.fHeight), static_cast<int32_t>(plan.fWidth)});
  const uint64_t firstStrip = ifd.fTileOffset[0];
  switch (plan.fLayout) {
    case Layout::kCompressed: {
      if (plan.fGeometry.fExpectedHeight < plan.fHeight) {
        image->Trim(dng_rect::OfSize(plan.fGeometry.fExpectedHeight, plan.fWidth));
      }
      const TempBigEndian order(stream, shared.fNikon.fNoteBigEndian);
      plan.fCoded.fPredictors = ReadNikonPredictors(stream, plan.fPredictorOffset);
      plan.fCoded.fByteCount = ifd.fTileByteCount[0];
      plan.fCoded.fLastCropRow = negative.DefaultCropArea().b;
      const dng_timer timer("ReadNikonCompressed_Scalar");
      const BlockBytes codes(host, stream, firstStrip, NikonMostCodedBytes(*image));
      ReadNikonCompressed(host, codes.Bytes(), plan.fCoded, *image);
      break;
    }
    case Layout::kD100Packed: {
      const BlockBytes data = DataUpTo(host, stream, firstStrip, Packed12BlocksBytes(image->Size()));
      UnpackPacked12Blocks(host, data.Bytes(), *image, BitOrder::kHighFirst);
      break;
    }
    case Layout::kEvenOdd: ReadEvenOdd(host, stream, ifd, *image); break;
    case Layout::kWide16: ReadWithCopy(host, stream, ifd, *image, 16, std::nullopt); break;
    case Layout::kBigEndian16: ReadWithCopy(host, stream, ifd, *image, 16, true); break;
    case Layout::kBigEndian: ReadWithCopy(host, stream, ifd, *image, plan.fBits, true); break;
    case Layout::kWords12: {
      const BlockBytes data = DataUpTo(host, stream, firstStrip, Packed12WordsBytes(image->Size()));
      UnpackPacked12Words(host, data.Bytes(), false, *image);
      break;
    }
    case Layout::kPacked12: {
      // A small raw's second image follows the first.
      const uint64_t bytes = Packed12Bytes(image->Size(), plan.fRowPadding);
      const BlockBytes data = DataUpTo(host, stream, firstStrip, plan.fSmallRaw ? 2 * bytes : bytes);
      if (plan.fSmallRaw) {
        image = ReadSmallRaw(host, data.Bytes(), *image, plan);
      } else {
        UnpackPacked12(host, data.Bytes(), *image, 0, plan.fRowPadding);
      }
      break;
    }
    case Layout::kIFD: {
      ReadImageWithin(host, stream, ifd, *image);
      break;
    }
  }
  return image;
}

void SetSmallRawStage1(zv_negative& negative, std::unique_ptr<dng_image> image) {
  const dng_1d_table curve(zv_nikon_small_raw_linearization_curve{}, dng_1d_table::kDefaultTableSize);
  std::vector<uint16_t> table(1 << 16);
  curve.Expand16(table);
  negative.SetLinearization(std::move(table));
  negative.ReplaceStage1Image(std::move(image));
}

void ReadImageData(zv_host& host, dng_stream& stream, zv_info& info, zv_shared& shared, const dng_ifd& ifd,
                   zv_negative& negative, Plan& plan) {
  const NikonFacts facts{plan.fCode, plan.fBits, negative.ISOSpeedRating(), plan.fSmallRaw, plan.fFourColour};
  if (!NeedsRawPixels(host, negative)) return;

  std::unique_ptr<dng_image> image = ReadPixels(host, stream, ifd, shared, negative, plan);
  const NikonGeometry& geometry = plan.fGeometry;
  const dng_rect kept(0, static_cast<int32_t>(geometry.fLeftTrim), static_cast<int32_t>(geometry.fExpectedHeight),
                      static_cast<int32_t>(geometry.fExpectedWidth));
  if (kept != image->Bounds()) image->Trim(kept);

  if (plan.fBody->fBuiltInLens || shared.fNikon.fLensDistortion.fValid) {
    // Centred on the trimmed picture, which is what stage 1 holds.
    zv_nikon_warp_maker(negative, shared).MakeWarpOpcode(negative, shared, info, image->Bounds());
  }

  if (plan.fCurveKind != CurveKind::kNone) negative.SetLinearization(ReadCurve(stream, shared, plan));
  SetNikonBlackAndWhite(negative, shared, facts);

  if (plan.fSmallRaw) {
    SetSmallRawStage1(negative, std::move(image));
    return;
  }
  negative.AdoptStage1Image(std::move(image));
  if (plan.fFourColour) {
    negative.SetQuadMosaic(kFourColourPattern);
  } else {
    negative.SetBayerMosaic(plan.fGeometry.fPhase);
  }
}

void SetExposure(zv_negative& negative, const zv_shared& shared, const Plan& plan) {
  const NikonFacts facts{plan.fCode, plan.fBits, negative.ISOSpeedRating(), plan.fSmallRaw, plan.fFourColour};
  const double change = NikonBaselineExposureChange(facts, shared.fNikon.fActiveDLighting);
  if (change != 0) negative.SetBaselineExposure(negative.BaselineExposure() + change);
  if (plan.fSmallRaw) negative.SetNoiseScaleInfo({0.0, 0.5, 0});
  if (plan.fBody->fNoiseScaledAt14Bits && plan.fBits == 14) negative.SetNoiseScaleInfo({0.0, 1.0, 1});
}

}  // namespace

void CheckNikonResampleCrop(const dng_ifd& ifd, const zv_shared& shared) {
  const auto [left, top, width, height, targetWidth, targetHeight] = shared.fNikon.fResampleCrop;
  const uint32_t imageWidth = ifd.fImageWidth;
  const uint32_t imageHeight = ifd.fImageLength;
  RequireFormat(left < imageWidth && top < imageHeight && width < imageWidth && height < imageHeight &&
                    targetWidth < imageWidth && targetHeight < imageHeight,
                "A Nikon resample crop reaches past the raw data");
}

std::unique_ptr<zv_negative> ReadNikon(zv_host& host, dng_stream& stream, zv_info& info) {
  std::optional<Plan> plan = MakePlan(info, stream);
  if (!plan) return nullptr;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  dng_ifd& ifd = *FindMainIFD(info);

  if (plan->fBody->fChecksResampleCrop) CheckNikonResampleCrop(ifd, shared);
  constexpr uint32_t kRGB = 3;
  constexpr uint32_t kCMYG = 4;
  const uint32_t colours = plan->fFourColour ? kCMYG : kRGB;
  auto negative = MakeRawNegative(host, info, "image/x-nikon-nef", plan->fCode, colours);
  SetCrop(*negative, shared, *plan);
  if (plan->fSmallRaw && !dng_rect::OfSize(plan->fHeight, plan->fWidth).Contains(negative->DefaultCropArea())) {
    CenterDefaultCrop(*negative, dng_point(static_cast<int32_t>(plan->fHeight), static_cast<int32_t>(plan->fWidth)));
  }
  RequireCropWithin(*negative, TrimmedSize(*plan));
  SetExposure(*negative, shared, *plan);
  SetOrientation(*negative, info, shared);
  SetPresetWhite(shared, colours);

  if (host.fReadPreviews && ReadPreview(host, stream, info, shared, *negative)) return negative;
  // Read without pixels, the picture keeps the balance that it has with them.
  SetNikonBalance(*negative, shared,
                  {plan->fCode, plan->fBits, negative->ISOSpeedRating(), plan->fSmallRaw, plan->fFourColour});
  if (host.NeedsImage()) ReadImageData(host, stream, info, shared, ifd, *negative, *plan);
  return negative;
}
