#include "raw/fujifilm/raf_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <bzlib.h>

#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/file_info.h"
#include "raw/fujifilm/compressed.h"
#include "raw/fujifilm/exposure.h"
#include "raw/fujifilm/lens_warp.h"
#include "raw/fujifilm/swap_stream.h"
#include "raw/kit/block_bytes.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"

namespace {

constexpr const char* kMIME = "image/x-fuji-raw";
constexpr uint32_t kFormatPlain = 1;       ///< Plain or bzip2-compressed samples.
constexpr uint32_t kFormatCompressed = 2;  ///< Plain or in Fujifilm's own coding.
constexpr uint32_t kSmallestBzip2 = 16;
constexpr uint32_t kPatternBlackLimit = 8192;
/// Mirrored and turned a quarter back: rows become columns, and the first site stays first.
constexpr dng_orientation kStoredTurn = dng_orientation::kMirror90CCW;

enum class Coding { kPlain, kBzip2, kFujiCompressed };

struct Plan {
  const zv_fujifilm_body* fBody = nullptr;
  Coding fCoding = Coding::kPlain;
  const FujiFrame* fFrame = nullptr;  ///< Of the coding and the file's crop.
  dng_point fSize;                    ///< Of the raw data, height and width.
  bool fDoubleWidth = false;
  bool fSecondSet = false;
};

uint32_t CameraCode(const zv_info& info) {
  const auto* shared = dynamic_cast<const zv_shared*>(info.fShared.get());
  return shared ? shared->fCameraCode : kNoCameraCode;
}

/// The frame of a coding: the body's own, its compressed files', or the part of its sensor that the file's crop
/// begins.
const FujiFrame& FrameOf(const zv_fujifilm_body& body, const zv_raf_values& raf, Coding coding) {
  if (coding == Coding::kFujiCompressed && body.fCompressedFrame) return *body.fCompressedFrame;
  if (body.fPartFrame && dng_point(int32_t(raf.fCropTop), int32_t(raf.fCropLeft)) == body.fPartFrame->fCropOrigin) {
    return body.fPartFrame->fFrame;
  }
  return body.fFrame;
}

std::optional<Coding> CodingOf(const zv_fujifilm_body& body, const zv_raf_values& raf, uint64_t count) {
  const dng_point size = FrameOf(body, raf, Coding::kPlain).fSize;
  const uint64_t plainBytes = uint64_t(size.v) * size.h * 2;
  const uint64_t tagBytes = uint64_t(raf.fRawHeight) * raf.fRawWidth * 2;
  switch (raf.fFormat) {
    case kFormatPlain:
      if (plainBytes == count) return Coding::kPlain;
      if (count < kSmallestBzip2) return std::nullopt;
      return Coding::kBzip2;
    case kFormatCompressed: return tagBytes == count ? Coding::kPlain : Coding::kFujiCompressed;
    default:
      if (!body.fStrictFormat || plainBytes == count) return Coding::kPlain;
      return std::nullopt;
  }
}

bool IsSecondSize(const zv_raf_values& raf, FujiSize size) {
  return raf.fSecondRawWidth == size.fWidth && raf.fSecondRawHeight == size.fHeight;
}

/// The sizes that some bodies give besides, which tell their high-resolution files from the others; false for one
/// that fits neither.
bool SecondSizeFits(const zv_fujifilm_body& body, const zv_raf_values& raf) {
  if (!body.fModeSizes) return true;
  return IsSecondSize(raf, body.fModeSizes->fHighResolution) || IsSecondSize(raf, body.fModeSizes->fOther);
}

/// Whether the EXR-type bodies' second size says the file is of their high-resolution mode, in which the two
/// lattices together make the picture.
bool IsHighResolution(const zv_fujifilm_body& body, const zv_raf_values& raf) {
  return body.fModeSizes && IsSecondSize(raf, body.fModeSizes->fHighResolution);
}

/// The sharpness and noise of the high-resolution mode, and of the bodies' plain files.
void SetHighResolutionNoise(zv_negative& negative, const Plan& plan, const zv_raf_values& raf) {
  const zv_fujifilm_body& body = *plan.fBody;
  const bool high = IsHighResolution(body, raf);
  if (high) negative.SetBaselineSharpness(negative.BaselineSharpness() * 2.25);
  if (high && body.fHighResolutionNoiseScale > 0) {
    negative.SetNoiseScaleInfo({.fNoiseScale = body.fHighResolutionNoiseScale});
  }
  if (body.fSingleSetNoiseScale > 0 && !high && !plan.fSecondSet) {
    negative.SetNoiseScaleInfo({.fNoiseScale = body.fSingleSetNoiseScale});
  }
}

/// Null for a file of another kind or of a body that the reader does not know. A known body's file whose sizes do
/// not fit the body is damaged: cut short, or changed. Where its container is damaged, the sizes that it lost are
/// that damage's.
std::optional<Plan> Recognize(const zv_info& info) {
  if (info.fMagic != kMagicFujiRAF) return std::nullopt;
  Plan plan{.fBody = FindFujifilmBody(CameraCode(info))};
  if (!plan.fBody) return std::nullopt;
  const zv_fujifilm_body& body = *plan.fBody;
  const zv_raf_values& raf = info.fRAF;
  const auto coding = CodingOf(body, raf, info.fFujiRawDataCount);
  if (!coding) info.RequireSoundContainer();
  RequireFormat(coding.has_value(), "The raw data do not fill the camera's frame");
  plan.fCoding = *coding;
  plan.fFrame = &FrameOf(body, raf, plan.fCoding);
  plan.fSize = plan.fFrame->fSize;
  const dng_point tags(int32_t(raf.fRawHeight), int32_t(raf.fRawWidth));
  plan.fDoubleWidth = tags == dng_point(plan.fSize.v / 2, plan.fSize.h * 2);
  const bool sized = tags == plan.fSize || plan.fDoubleWidth;
  if (!sized) info.RequireSoundContainer();
  RequireFormat(sized, "The raw data are not of the camera's size");
  RequireFormat(SecondSizeFits(body, raf), "The picture is not of a size that the camera makes");
  plan.fSecondSet = body.fSecondSet == FujiSecondSet::kAlways ||
                    (body.fSecondSet == FujiSecondSet::kMay && raf.fSecondPixels.IsPresent());
  if (plan.fDoubleWidth && plan.fSecondSet) {
    ThrowDngError(kErrorUnsupportedRawFormat,
                  "Fujifilm's raw data of two pixel sets in rows of double width are not read");
  }
  return plan;
}

/// The reader decodes Fujifilm's own coding of one pixel set, and bzip2 that wraps 16-bit words; the others are
/// refused by name.
void RequireDecodable(const Plan& plan) {
  if (plan.fCoding == Coding::kFujiCompressed && plan.fSecondSet) {
    ThrowDngError(kErrorUnsupportedRawFormat, "Fujifilm's compressed raw data of two pixel sets are not read");
  }
  if (plan.fCoding == Coding::kBzip2 && plan.fBody->fStorage != FujiStorage::kWords16) {
    ThrowDngError(kErrorUnsupportedRawFormat, "Fujifilm's bzip2-compressed raw data of packed samples are not read");
  }
}

/// The size that the default crop is centred in: the active area's, exchanged for a picture stored turned, without
/// the rows at its foot that the crop leaves out.
dng_point CropFrame(const zv_fujifilm_body& body, const dng_rect& active) {
  const dng_point frame = body.fStoredTurned ? dng_point(active.W(), active.H()) : active.Size();
  const int32_t rowsBelow = body.fCrop ? body.fCrop->fRowsBelowCentre : 0;
  return {frame.v - rowsBelow, frame.h};
}

/// The part of the frame that holds picture, within the raw size.
dng_rect ActiveArea(const Plan& plan, const zv_raf_values& raf) {
  dng_rect area = dng_rect::OfSize(plan.fSize.v, plan.fSize.h);
  const FujiArea& row = plan.fBody->fArea;
  switch (row.fFrom) {
    case FujiAreaFrom::kFileCrop:
      return dng_rect::OfSize(int32_t(raf.fCropHeight), int32_t(raf.fCropWidth)) +
             dng_point(int32_t(raf.fCropTop), int32_t(raf.fCropLeft));
    case FujiAreaFrom::kEdgesIfPlain:
      if (plan.fCoding == Coding::kFujiCompressed) return area;
      break;
    case FujiAreaFrom::kEdges: break;
  }
  const auto edge = [](int32_t& edge, int32_t value) {
    if (value != kKeepEdge) edge = value;
  };
  edge(area.t, row.fEdges[0]);
  edge(area.l, row.fEdges[1]);
  edge(area.b, row.fEdges[2]);
  edge(area.r, row.fEdges[3]);
  return area;
}

/// The compressed frame's bytes, as far as the file holds them.
BlockBytes CompressedFrame(zv_host& host, dng_stream& stream, const zv_info& info) {
  const uint64_t length = stream.Length();
  const uint64_t offset = info.fFujiRawDataOffset;
  const uint64_t count = info.fFujiRawDataCount;
  RequireFormat(offset != 0 && offset <= length, "The file gives its raw data no place within it");
  RequireFormat(count != 0 && count <= length, "The file gives its raw data no bytes, or more than the file holds");
  RequireFormat(offset < length, "The file ends where its raw data begin");
  return BlockBytes(host, stream, offset, count);
}

/// The default crop of the aspect ratio chosen on the camera, or null for none.
const FujiCrop* CropOf(const zv_fujifilm_body& body, uint32_t mode) {
  for (const FujiModeCrop& crop : body.fCropsByMode) {
    if (crop.fMode != 0 && crop.fMode == mode) return &crop.fCrop;
  }
  return body.fCrop ? &*body.fCrop : nullptr;
}

/// The default crop: its size, width first, and where it lies in the active area.
void SetCrop(zv_negative& negative, const Plan& plan, const zv_raf_values& raf, const dng_rect& active) {
  const zv_fujifilm_body& body = *plan.fBody;
  const FujiCrop* row = CropOf(body, raf.fCropMode);
  if (!row) return;
  switch (row->fSize) {
    case FujiCropSize::kGiven: negative.SetDefaultCropSize(row->fWidth, row->fHeight); break;
    case FujiCropSize::kSecondRaw: negative.SetDefaultCropSize(raf.fSecondRawWidth, raf.fSecondRawHeight); break;
    case FujiCropSize::kFileCrop: negative.SetDefaultCropSize(raf.fCropWidth, raf.fCropHeight); break;
  }
  const bool compressed = plan.fCoding == Coding::kFujiCompressed;
  switch (row->fPlace) {
    case FujiCropPlace::kCentred: CenterDefaultCrop(negative, CropFrame(body, active)); break;
    case FujiCropPlace::kOrigin: negative.SetDefaultCropOrigin(row->fOriginH, row->fOriginV); break;
    case FujiCropPlace::kNone: break;
    case FujiCropPlace::kFileOriginIfCompressed:
      if (compressed) {
        negative.SetDefaultCropOrigin(raf.fCropLeft, raf.fCropTop);
      } else {
        CenterDefaultCrop(negative, CropFrame(body, active));
      }
      break;
  }
  const bool high = row->fHighResolutionScale.fH.d != 0 && IsHighResolution(body, raf);
  const FujiScale& scale = high ? row->fHighResolutionScale : row->fScale;
  if (scale.fH.d == 0) return;
  const auto numerator = [](uint32_t n, uint32_t second) { return n == kSecondRaw ? second : n; };
  negative.SetDefaultScale({numerator(scale.fH.n, raf.fSecondRawWidth), scale.fH.d},
                           {numerator(scale.fV.n, raf.fSecondRawHeight), scale.fV.d});
  if (scale.fBest) negative.SetBestQualityScale({scale.fH.d, scale.fH.n});
}

/// The part of the default crop that the aspect ratio chosen on the camera keeps, as a user crop that can be undone.
/// A ratio that the body does not offer, or a part that does not fit, leaves the whole crop.
void SetUserCrop(zv_negative& negative, const zv_fujifilm_body& body, const zv_raf_values& raf) {
  const auto width = uint32_t(std::lround(negative.DefaultCropSizeH().As_real64()));
  const auto height = uint32_t(std::lround(negative.DefaultCropSizeV().As_real64()));
  const auto crop = std::ranges::find(body.fUserCrops, raf.fCropMode, &FujiUserCrop::fMode);
  if (crop == body.fUserCrops.end()) return;
  const uint32_t partWidth = crop->fSquare ? height : crop->fWidth == 0 ? width : crop->fWidth;
  const uint32_t partHeight = crop->fSquare || crop->fHeight == 0 ? height : crop->fHeight;
  if (partWidth == 0 || partWidth > width || partHeight == 0 || partHeight > height) return;
  if (partWidth == width && partHeight == height) return;
  negative.SetCenteredUserCrop(partWidth, partHeight, width, height);
}

/// The bodies whose files carry the samples of their lens's corrections.
bool HasLensCorrections(const zv_fujifilm_body& body, const dng_exif& exif) {
  const FujiLens& lens = body.fLens;
  if (!lens.fRecorded) return false;
  if (lens.fOnlyAtFocalLengths[0] == 0) return true;
  // A lens of fixed focal lengths, of which only these are corrected.
  const long focal = std::lround(exif.fFocalLength.As_real64());
  return std::ranges::any_of(lens.fOnlyAtFocalLengths, [&](uint32_t length) { return focal == long(length); });
}

/// 12-bit samples, two to three bytes, from `offset` on into one plane.
void UnpackPlane(zv_host& host, dng_stream& stream, uint64_t offset, dng_image& image, uint32_t plane) {
  const uint64_t bytes = uint64_t(image.Width()) * image.Height() * 3 / 2;
  RequireRoom(stream, offset, bytes);
  const BlockBytes samples(host, stream, offset, bytes);
  UnpackPacked12(host, samples.Bytes(), image, plane, 0);
}

/// 12-bit samples, eight to three 32-bit words, from `offset` on into plane 0.
void UnpackWords(zv_host& host, dng_stream& stream, uint64_t offset, dng_image& image, bool bigEndian) {
  const uint64_t bytes = Packed12WordsBytes(image.Size());
  RequireRoom(stream, offset, bytes);
  const BlockBytes samples(host, stream, offset, bytes);
  UnpackPacked12Words(host, samples.Bytes(), bigEndian, image);
}

/// The bzip2 blocks of the samples, decompressed: the first pixel set, then the second where there is one. Each
/// block must give exactly one plane.
std::vector<uint8_t> Decompress(dng_stream& stream, const zv_info& info, const Plan& plan) {
  const uint64_t planeBytes = uint64_t(plan.fSize.v) * uint64_t(plan.fSize.h) * 2;
  std::vector<uint8_t> bytes(planeBytes * (plan.fSecondSet ? 2 : 1));
  const auto block = [&](uint64_t offset, uint64_t count, uint8_t* target) {
    // The block begins after a word of its own.
    RequireFormat(count >= kSmallestBzip2 && count - 4 <= UINT32_MAX, "Bad Fujifilm bzip2 data");
    RequireRoom(stream, offset + 4, count - 4);
    std::vector<char> packed(count - 4);
    stream.SubStream(offset + 4, packed.size()).Get(packed.data(), packed.size());
    auto size = unsigned(planeBytes);
    const int result = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(target), &size, packed.data(),
                                                  unsigned(packed.size()), 0, 0);
    RequireFormat(result == BZ_OK && size == planeBytes, "Bad Fujifilm bzip2 data");
  };
  block(info.fFujiRawDataOffset, info.fFujiRawDataCount, bytes.data());
  if (plan.fSecondSet) {
    const auto& second = info.fRAF.fSecondPixels;
    block(second.fOffset, second.fCount, bytes.data() + planeBytes);
  }
  return bytes;
}

/// One row of plane 0 of `source` into a row of `target`'s `plane`.
void CopyRow(const dng_image& source, int32_t from, dng_image& target, int32_t to, uint32_t plane,
             std::vector<uint16_t>& row) {
  const auto width = int32_t(target.Bounds().W());
  dng_pixel_buffer buffer(dng_rect(from, 0, from + 1, width), 0, 1, PixelType::kUint16,
                          PlanarConfiguration::kInterleaved, row.data());
  source.Get(buffer);
  buffer.fArea = dng_rect(to, 0, to + 1, width);
  buffer.fPlane = plane;
  target.Put(buffer);
}

/// Both pixel sets, read as one plane of twice the rows, into two planes: the second set's rows follow the first's
/// (`separate`) or alternate with them.
std::unique_ptr<dng_image> SplitSets(zv_host& host, const dng_image& both, dng_point size, bool separate) {
  auto image = MakeStage1Image(host, size, 2);
  std::vector<uint16_t> row(size_t(size.h));
  for (int32_t y = 0; y < size.v; ++y) {
    for (uint32_t plane = 0; plane < 2; ++plane) {
      const int32_t from = separate ? int32_t(plane) * size.v + y : 2 * y + int32_t(plane);
      CopyRow(both, from, *image, y, plane, row);
    }
  }
  return image;
}

/// A double-width frame holds two rows side by side, sample by sample: row y's samples 2x and 2x + 1 are the
/// picture's (2y, x) and (2y + 1, x).
std::unique_ptr<dng_image> Unfold(zv_host& host, const dng_image& wide, dng_point size) {
  auto image = MakeStage1Image(host, size, 1);
  const auto width = int32_t(wide.Bounds().W());
  std::vector<uint16_t> pair(static_cast<size_t>(width));
  std::vector<uint16_t> row(size_t(size.h));
  for (int32_t y = 0; y < int32_t(wide.Bounds().H()); ++y) {
    dng_pixel_buffer source(dng_rect(y, 0, y + 1, width), 0, 1, PixelType::kUint16, PlanarConfiguration::kInterleaved,
                            pair.data());
    wide.Get(source);
    for (int32_t i = 0; i < 2; ++i) {
      for (size_t x = 0; x < row.size(); ++x) row[x] = pair[2 * x + size_t(i)];
      dng_pixel_buffer target(dng_rect(2 * y + i, 0, 2 * y + i + 1, size.h), 0, 1, PixelType::kUint16,
                              PlanarConfiguration::kInterleaved, row.data());
      image->Put(target);
    }
  }
  return image;
}

/// The samples of one plane of `size` from `offset` on, stored as 16-bit words or as 12 bits in little-endian words.
std::unique_ptr<dng_image> ReadPlane(zv_host& host, dng_stream& stream, uint64_t offset, dng_point size,
                                     FujiStorage storage) {
  auto image = MakeStage1Image(host, size, 1);
  if (storage == FujiStorage::kPacked12InWords) {
    UnpackWords(host, stream, offset, *image, false);
  } else {
    const zv_ifd frame = OneStripFrame(size, 16, offset);
    RequireRoom(stream, offset, frame.fTileByteCount[0]);
    ReadImageWithin(host, stream, frame, *image);
  }
  return image;
}

/// 14-bit samples packed into 32-bit words whose bytes are stored in reverse order. The stream that swaps them back
/// reads whole words, so it is given the words that hold the strip.
std::unique_ptr<dng_image> ReadSwapped14(zv_host& host, dng_stream& stream, uint64_t offset, dng_point size) {
  auto image = MakeStage1Image(host, size, 1);
  const zv_ifd frame = OneStripFrame(size, 14, offset);
  RequireRoom(stream, offset, frame.fTileByteCount[0]);
  dng_sub_stream words = SwappedWordsWindow(stream, offset, frame.fTileByteCount[0]);
  swap_buffer_stream swapped(words);
  swapped.SetBigEndian(stream.BigEndian());
  ReadImageWithin(host, swapped, frame, *image);
  return image;
}

std::unique_ptr<dng_image> Decode(zv_host& host, dng_stream& stream, const zv_info& info, const Plan& plan) {
  const uint64_t offset = info.fFujiRawDataOffset;
  const FujiStorage storage = plan.fBody->fStorage;
  if (plan.fCoding == Coding::kBzip2) {
    const std::vector<uint8_t> bytes = Decompress(stream, info, plan);
    dng_stream samples(bytes.data(), bytes.size());
    samples.SetBigEndian(stream.BigEndian());
    const dng_point frame = plan.fDoubleWidth ? dng_point(plan.fSize.v / 2, plan.fSize.h * 2)
                                              : dng_point(plan.fSize.v * (plan.fSecondSet ? 2 : 1), plan.fSize.h);
    auto image = ReadPlane(host, samples, 0, frame, storage);
    if (plan.fSecondSet) return SplitSets(host, *image, plan.fSize, true);
    return plan.fDoubleWidth ? Unfold(host, *image, plan.fSize) : std::move(image);
  }
  if (plan.fSecondSet && storage == FujiStorage::kPacked12) {
    auto image = MakeStage1Image(host, plan.fSize, 2);
    // The main data hold the second lattice.
    UnpackPlane(host, stream, offset, *image, 1);
    UnpackPlane(host, stream, info.fRAF.fSecondPixels.fOffset, *image, 0);
    return image;
  }
  if (plan.fSecondSet) {
    const auto both = ReadPlane(host, stream, offset, dng_point(plan.fSize.v * 2, plan.fSize.h), storage);
    return SplitSets(host, *both, plan.fSize, plan.fBody->fSecondSetFollows);
  }
  if (plan.fCoding == Coding::kFujiCompressed) {
    auto image = MakeStage1Image(host, plan.fSize, 1);
    RequireFormat(FujiTMCDecoder::Decode(host, CompressedFrame(host, stream, info).Bytes(), *image),
                  "The compressed data are not of the camera's size");
    return image;
  }
  const dng_point frame = plan.fDoubleWidth ? dng_point(plan.fSize.v / 2, plan.fSize.h * 2) : plan.fSize;
  std::unique_ptr<dng_image> image;
  switch (storage) {
    case FujiStorage::kWords16:
    case FujiStorage::kPacked12InWords: image = ReadPlane(host, stream, offset, frame, storage); break;
    case FujiStorage::kSwapped14: image = ReadSwapped14(host, stream, offset, frame); break;
    case FujiStorage::kPacked12:
      image = MakeStage1Image(host, frame, 1);
      UnpackPlane(host, stream, offset, *image, 0);
      break;
    case FujiStorage::kPacked12Words:
      image = MakeStage1Image(host, frame, 1);
      UnpackWords(host, stream, offset, *image, stream.BigEndian());
      break;
  }
  return plan.fDoubleWidth ? Unfold(host, *image, plan.fSize) : std::move(image);
}

/// The levels of the body; a white measured from the picture is measured within the active area, whose edges may
/// hold samples that no light made.
void SetLevels(zv_host& host, zv_negative& negative, const dng_image& image, const dng_rect& active, const Plan& plan,
               const zv_raf_values& raf) {
  const zv_fujifilm_body& body = *plan.fBody;
  const FujiLevels& levels = body.fLevels;
  negative.SetWhiteLevel(levels.fWhite);
  if (levels.fBlacks == FujiBlacks::kPattern && raf.fHasBlackPattern) {
    std::array<double, 36> blacks{};
    for (size_t i = 0; i < blacks.size(); ++i) blacks[i] = std::min(raf.fBlackPattern[i], kPatternBlackLimit);
    negative.SetBlackLevel6x6(blacks);
  } else if (levels.fBlacks == FujiBlacks::kQuad) {
    const auto& b = raf.fBlackLevels;
    negative.SetQuadBlacks(b[0], b[1], b[2], b[3]);
  } else if (levels.fBlacks == FujiBlacks::kHeader) {
    // The SuperCCD bodies' two sets carry no black.
    if (plan.fSecondSet && body.fLayout == FujiLayout::kSuperCCD) return;
    if (raf.fHeaderBlack != 0 || plan.fSecondSet) {
      negative.SetBlackLevel(raf.fHeaderBlack);
    } else {
      // Without a black the white is measured, but never below 95 % of the sensor's.
      const auto floor = uint32_t(std::lround(0.95 * levels.fWhite));
      if (levels.fEstimatesWhite) {
        negative.SetWhiteLevel(EstimateWhiteLevel(host, image, active,
                                                  {.fMinimum = floor,
                                                   .fMaximum = levels.fWhite,
                                                   .fFraction = 0.005,
                                                   .fMaximumDrop = uint32_t(std::lround(0.05 * levels.fWhite))}));
        return;
      }
      const uint32_t brightest = FindMaxValue(host, image, active, 0, 1);
      negative.SetWhiteLevel(std::max(floor, std::min(levels.fWhite, brightest)));
    }
  } else {
    negative.SetBlackLevel(levels.fBlack);
  }
}

void SetMosaic(zv_negative& negative, const Plan& plan) {
  const uint32_t phase = plan.fFrame->fPhase;
  switch (plan.fBody->fLayout) {
    case FujiLayout::kSuperCCD: negative.SetFujiMosaic(0); break;
    case FujiLayout::kXTrans: negative.SetFujiMosaic6x6(phase); break;
    case FujiLayout::kBayer: negative.SetBayerMosaic(phase); break;
  }
}

/// What the SuperCCD and EXR bodies' pictures need of baseline exposure and shadow scale: a SuperCCD's second set
/// extends the highlights, as the dynamic range setting does at high speeds, and an EXR sensor's two sets are merged
/// at the scale of the less sensitive one.
void SetSuperCCDExposure(zv_negative& negative, const Plan& plan, const zv_raf_values& raf, uint32_t iso,
                         uint32_t dynamicRange) {
  const zv_fujifilm_body& body = *plan.fBody;
  const auto set = [&](double stops, double shadow) {
    negative.SetBaselineExposure(stops);
    negative.SetShadowScale(dng_urational::FromReal64(shadow));
  };
  if (body.fSecondSetExtendsHighlights && plan.fSecondSet) set(3.5, 1.0 / 12);
  if (body.fHighSpeedDynamicRange && !plan.fSecondSet && iso >= 1250 && dynamicRange > 100) set(1.75, 0.25);
  if (body.fDynamicRangeInExposure && dynamicRange == 200) set(negative.BaselineExposure() + 1, 0.5);
  if (body.fDynamicRangeInExposure && dynamicRange == 400) set(negative.BaselineExposure() + 2, 0.25);
  if (body.fTwoSetExposure && plan.fSecondSet && !IsHighResolution(body, raf)) {
    if (body.fTwoSetExposure->fShadow > 0) set(body.fTwoSetExposure->fStops, body.fTwoSetExposure->fShadow);
    // A reduced raw made of the merged sets is not one of the same file read before they were lifted.
    ++negative.Facts().fPreviewCacheVersion;
  }
}

enum PreviewSource : uint32_t { kEmbedded = 1, kCompanion = 2 };

/// The embedded JPEG or the camera's JPEG beside the file, where the host takes one in place of the raw data.
bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_raf_values& raf) {
  if (!host.fReadPreviews) return false;
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  zv_ifd embedded;
  const zv_preview_options options = {.fScanForHeader = true};
  if (raf.fPreview.IsPresent()) {
    embedded.fJPEGInterchangeFormat = raf.fPreview.fOffset;
    embedded.fJPEGInterchangeFormatLength = uint32_t(std::min<uint64_t>(raf.fPreview.fCount, UINT32_MAX));
    choice.Add(kEmbedded, ReadPreviewFromIFD(host, negative, stream, embedded, options));
  }
  std::unique_ptr<dng_stream> companion;
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  switch (choice.Best().value_or(0)) {
    case kEmbedded: return ReadEmbeddedPreview(host, negative, stream, embedded, options);
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    default: return false;
  }
}

/// A diagonal calibration that brings the body's daylight to the levels its colour data expect, where the two are
/// close enough for the difference to be the body's own.
void SetCalibration(zv_negative& negative, const zv_fujifilm_body& body, const zv_raf_values& raf) {
  const auto [red, blue] = raf.fDaylight;
  if (red < 0 || blue < 0) return;
  const auto [expectedRed, expectedBlue] = body.fDaylight;
  if (expectedRed == 0) return;
  const double y = red / expectedRed;
  const double x = blue / expectedBlue;
  const auto plausible = [&](double v) { return body.fWideCalibration ? v > 0.25 && v < 4 : v >= 0.8 && v <= 1.25; };
  if (!plausible(x) || !plausible(y)) return;
  dng_matrix calibration(3, 3);
  calibration[0][0] = 1 / y;
  calibration[1][1] = 1;
  calibration[2][2] = 1 / x;
  negative.SetCameraCalibration(calibration);
}

}  // namespace

std::unique_ptr<zv_negative> ReadFuji(zv_host& host, dng_stream& stream, zv_info& info) {
  const auto plan = Recognize(info);
  if (!plan) return nullptr;
  RequireDecodable(*plan);
  CheckedRawSize(uint64_t(plan->fSize.v), uint64_t(plan->fSize.h));
  const zv_fujifilm_body& body = *plan->fBody;
  auto negative = MakeRawNegative(host, info, kMIME, body.fCode);
  const zv_raf_values& raf = info.fRAF;
  dng_rect active = ActiveArea(*plan, raf);
  if (active.IsEmpty() || !dng_rect::OfSize(plan->fSize.v, plan->fSize.h).Contains(active))
    ThrowBadFormat("Bad RAF crop");
  SetCrop(*negative, *plan, raf, active);
  RequireCropWithin(*negative, CropFrame(body, active));
  SetUserCrop(*negative, body, raf);
  SetHighResolutionNoise(*negative, *plan, raf);
  const auto& shared = static_cast<const zv_shared&>(*info.fShared);
  SetSuperCCDExposure(*negative, *plan, raf, negative->ExifRecord().fISOSpeedRatings[0],
                      shared.fFujifilm.fDynamicRange);
  SetFujiExposure(*negative, body.fCode, raf, negative->ExifRecord().fISOSpeedRatings[0],
                  shared.fFujifilm.fDynamicRange);
  SetBaseOrientation(*negative, info);
  if (HasLensCorrections(body, negative->ExifRecord())) {
    BuildFujiVignetteOpcode(info, body.fCode, active, *negative);
    zv_fuji_warp_maker(info, body.fCode).MakeWarpOpcode(*negative, shared, info, active);
  }
  if (ReadPreview(host, *negative, stream, raf)) return negative;
  // The raw picture, which the camera's JPEG is not, is shown turned from how it is stored.
  negative->SetSensorOrientation(body.fStoredTurned ? dng_orientation(kStoredTurn) : body.fSensorOrientation);
  if (!host.NeedsImage()) return negative;

  SetCalibration(*negative, body, raf);
  if (host.ReadRawCache(*negative)) return negative;
  auto image = Decode(host, stream, info, *plan);
  SetLevels(host, *negative, *image, active, *plan, raf);
  if (body.fStoredTurned) {
    // The picture is turned into the layout of the other SuperCCD bodies once it is cut to its active area, which it
    // then fills, and turned back when it is shown.
    image->Trim(active);
    image->Rotate(kStoredTurn);
    active = image->Bounds();
  }
  negative->AdoptStage1Image(std::move(image));
  SetMosaic(*negative, *plan);
  if (plan->fSecondSet && body.fSecondSetExtendsHighlights) {
    // The last column of the two sets is not matched.
    active.r -= 1;
  }
  if (body.fPictureArea) {
    // The columns at both sides of the active area hold no picture.
    active = active & *body.fPictureArea;
  }
  negative->SetActiveArea(active);
  return negative;
}
