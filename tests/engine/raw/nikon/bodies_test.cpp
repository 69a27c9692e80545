// Every body of the Nikon table, at each raw size that its bands give and in each coding that it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/core/errors.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/sensor/linearization_info.h"
#include "negative/tiff/engine_ifd.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/nikon_bodies.h"
#include "raw/nikon/compressed.h"
#include "raw/nikon/curves.h"
#include "raw/nikon/reader.h"
#include "raw/reader_steps.h"
#include "support/nef_files.h"
#include "support/sensor_mosaics.h"

namespace {

using test::Mosaic;
using test::NefKind;

/// The rows of a frame that are coded and compared; the directory of a coded file claims the whole frame. LibRaw takes
/// a D40X's file of 24 rows for one of another kind.
constexpr uint32_t kRows = 26;
constexpr uint32_t kJudgedRows = kRows - 3;
/// How much lower than the last choice's height a size is tried where a choice takes any lower height.
constexpr uint32_t kLower = 16;
constexpr uint32_t kDXWidth = 3584;
constexpr uint32_t kFiveFourDXHeight = 2380;
constexpr uint32_t kFiveFourDXCropHeight = 2368;

struct Size {
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  NikonCrop fCrop;
  uint32_t fKeptWidth = 0;  ///< Of the stage-1 image, from its left trim.
  uint32_t fKeptHeight = 0;
  uint32_t fLeftTrim = 0;
};

/// The raw data's width or height where the band gives neither: the crop's, with its margin on both sides.
uint32_t Around(const NikonCrop& crop, uint32_t origin, uint32_t extent) {
  return crop.fKind == NikonCropKind::kOrigin ? 2 * origin + extent : extent;
}

/// At least `least`, and wide or high enough for a crop from its origin, in whole pairs of the mosaic.
uint32_t Holding(uint32_t least, const NikonCrop& crop, uint32_t origin, uint32_t extent) {
  const uint32_t held = crop.fKind == NikonCropKind::kOrigin ? origin + extent : extent;
  return (std::max(least, held) + 1) & ~1u;
}

/// Each size of a band: its width at each choice's height, or the least beyond them that holds the choice's crop
/// (a band's least width and a choice's least height are where the camera's sizes begin, and its crops may need
/// more). A table's last band, of width 0, takes any other width and gives none.
std::vector<Size> SizesOf(const zv_nikon_body& body) {
  std::vector<Size> sizes;
  // Its crop falls between its pixels, and is not tried.
  if (body.fTallPixels) return {{4024, 1324, {NikonCropKind::kReject}, 4024, 1324}};
  uint32_t narrowest = 0;  ///< The least width of the bands before.
  for (const NikonBand& band : body.fSizes) {
    const bool any = body.fSizes.size() == 1;
    if (band.fMinWidth == 0 && !any && band.fChoices[0].fCrop.fKind == NikonCropKind::kReject) continue;
    uint32_t width = std::max(band.fMinWidth, band.fExpectedWidth);
    // The last band takes any narrower width: one a little narrower, of the shape of the frames.
    if (width == 0 && !any) {
      width = narrowest - kLower;
      for (const NikonChoice& choice : band.fChoices) {
        if (choice.fCrop.fKind == NikonCropKind::kReject) break;
        sizes.push_back({width, width * 2 / 3, choice.fCrop, width, width * 2 / 3});
      }
      continue;
    }
    narrowest = band.fMinWidth;
    if (width == 0) width = Around(band.fChoices[0].fCrop, band.fChoices[0].fCrop.fLeft, band.fChoices[0].fCrop.fWidth);
    uint32_t above = 0;  ///< The lowest height of the choices before.
    for (const NikonChoice& choice : band.fChoices) {
      if (choice.fCrop.fKind == NikonCropKind::kReject) break;
      uint32_t height = std::max(choice.fMinHeight, band.fExpectedHeight);
      if (height == 0 &&
          (choice.fCrop.fKind == NikonCropKind::kOrigin || choice.fCrop.fKind == NikonCropKind::kCentred))
        height = Around(choice.fCrop, choice.fCrop.fTop, choice.fCrop.fHeight);
      if (height == 0 && above != 0) height = above - kLower;
      if (height == 0) continue;
      if (band.fExpectedHeight == 0) height = Holding(height, choice.fCrop, choice.fCrop.fTop, choice.fCrop.fHeight);
      const uint32_t wide = band.fExpectedWidth != 0 ? width
                                                     : Holding(width, choice.fCrop, choice.fCrop.fLeft + band.fLeftTrim,
                                                               choice.fCrop.fWidth);
      const uint32_t kept = band.fExpectedWidth != 0 ? band.fExpectedWidth : wide;
      sizes.push_back({wide, height, choice.fCrop, kept - band.fLeftTrim,
                       band.fExpectedHeight != 0 ? band.fExpectedHeight : height, band.fLeftTrim});
      if (body.fFiveFourDX && band.fMinWidth == kDXWidth) {
        NikonCrop crop = choice.fCrop;
        crop.fHeight = kFiveFourDXCropHeight;
        sizes.push_back({wide, kFiveFourDXHeight, crop, kept, kFiveFourDXHeight});
      }
      if (choice.fMinHeight == 0) break;
      above = choice.fMinHeight;
    }
  }
  return sizes;
}

struct Coding {
  NefKind fKind = NefKind::kLossyTable;
  uint32_t fBits = 12;
  bool fBigEndian = true;

  auto operator<=>(const Coding&) const = default;
};

bool IsCoded(NefKind kind) {
  return kind == NefKind::kLossyTable || kind == NefKind::kLossless || kind == NefKind::kLossyPoints;
}

/// What the body writes at a width: a small raw is packed; the compact cameras store their own uncompressed layout
/// alone; the others code as their curve blocks say, at 14 bits too where they have them, and store uncompressed
/// 14-bit words or packed 12-bit pairs. (Their 12-bit samples as TIFF packs them are read as any TIFF's.)
std::vector<Coding> CodingsOf(const zv_nikon_body& body, uint32_t width) {
  if (width < body.fSmallRawsBelowWidth) return {{NefKind::kPacked12}};
  switch (body.fUncompressed) {
    case NikonUncompressed::kEvenOdd: return {{NefKind::kFields}};
    case NikonUncompressed::kWords12: return {{NefKind::kWords12}};
    // Big-endian whatever the file, which the encoder writes only in a big-endian file.
    case NikonUncompressed::kBigEndian16: return {{NefKind::kUncompressed}};
    case NikonUncompressed::kBigEndian: return {{NefKind::kRows12}};
    case NikonUncompressed::kByDepth: break;
  }
  std::vector<Coding> codings;
  switch (body.fCoding) {
    case NikonCoding::kEarly: codings = {{NefKind::kLossyTable}}; break;
    case NikonCoding::kEarlyLossless: codings = {{NefKind::kLossyTable}, {NefKind::kLossless}}; break;
    case NikonCoding::kCurrent:
    case NikonCoding::kCurrentPoints:
    case NikonCoding::kCurrentPointsAt12Bits:
      codings = {{NefKind::kLossyPoints},
                 {NefKind::kLossyPoints, 14},
                 {NefKind::kLossless},
                 {NefKind::kLossless, 14},
                 {NefKind::kUncompressed, 14}};
      break;
  }
  if (body.fPacked12 != NikonPacked12::kNone) codings.push_back({NefKind::kPacked12});
  if (body.fMayPackInBlocks) codings.push_back({NefKind::kBlocks12});
  return codings;
}

const char* NameOf(NefKind kind) {
  switch (kind) {
    case NefKind::kLossyTable: return "lossy with a table";
    case NefKind::kLossless: return "lossless";
    case NefKind::kLossyPoints: return "lossy with points";
    case NefKind::kUncompressed: return "16-bit words";
    case NefKind::kPacked12: return "packed pairs";
    case NefKind::kFields: return "fields";
    case NefKind::kWords12: return "packed words";
    case NefKind::kRows12: return "packed rows";
    case NefKind::kBlocks12: return "packed blocks";
  }
  return "";
}

/// The model as the camera writes it, by which LibRaw knows the body.
std::string ModelOf(const zv_nikon_body& body) {
  const std::string model(body.fModel);
  if (model.starts_with("Coolpix ") && std::isdigit(static_cast<unsigned char>(model[8]))) return "E" + model.substr(8);
  if (model.starts_with("Coolpix ")) return "COOLPIX " + model.substr(8);
  return "NIKON " + model;
}

/// The code table and the options of a coding; the curves are ones that LibRaw and the reader apply alike.
test::NefOptions OptionsOf(const zv_nikon_body& body, const Coding& coding, uint32_t width) {
  test::NefOptions options{.fModel = ModelOf(body), .fKind = coding.fKind, .fBigEndian = coding.fBigEndian};
  options.fCoding.fBits = coding.fBits;
  const bool fourteen = coding.fBits == 14;
  switch (coding.fKind) {
    case NefKind::kLossyTable:
      options.fCoding.fTable = 0;
      for (uint32_t k = 0; k < (1u << coding.fBits); ++k) options.fCurve.push_back(uint16_t(k));
      break;
    case NefKind::kLossyPoints:
      options.fCoding.fTable = fourteen ? 3 : 0;
      options.fCoding.fSplitRow = kRows / 2;
      for (uint32_t k = 0; k < kNikonCurvePoints; ++k) options.fCurve.push_back(uint16_t(k << (coding.fBits - 8)));
      break;
    case NefKind::kLossless: options.fCoding.fTable = fourteen ? 5 : 2; break;
    default: break;
  }
  options.fPaddedRows = body.fPacked12 == NikonPacked12::kPaddedRows ||
                        (body.fPacked12 == NikonPacked12::kPaddedRowsAt4304 && width == 4304);
  // Their directories call the data compressed.
  if (body.fIgnoresCompressionTag) {
    options.fRaw = [](test::TiffDirectory& raw) { raw.Set(kTagCompression, kTypeShort, {34713}); };
  }
  return options;
}

/// Where the table puts the crop in raw data of `size`; nothing where it keeps the one the file's data give.
std::optional<dng_rect> CropOf(const Size& size, const std::array<uint32_t, 6>& resample) {
  const NikonCrop& crop = size.fCrop;
  const auto at = [](uint32_t top, uint32_t left, uint32_t height, uint32_t width) {
    return dng_rect(int32_t(top), int32_t(left), int32_t(top + height), int32_t(left + width));
  };
  switch (crop.fKind) {
    case NikonCropKind::kOrigin: return at(crop.fTop, crop.fLeft, crop.fHeight, crop.fWidth);
    case NikonCropKind::kCentred:
      return at((size.fHeight - crop.fHeight) / 2, (size.fWidth - crop.fWidth) / 2, crop.fHeight, crop.fWidth);
    case NikonCropKind::kCentredInset: return at(4, 4, size.fHeight - 8, size.fWidth - 8);
    case NikonCropKind::kResample: return at(resample[1], resample[0], resample[3], resample[2]);
    // No crop is set before, and these keep the whole of the raw data.
    case NikonCropKind::kUnchanged:
    case NikonCropKind::kCentreCurrent: return at(0, 0, size.fHeight, size.fWidth);
    default: return std::nullopt;
  }
}

/// LibRaw's samples of a body's data: it takes the P330's 16-bit words for 12-bit samples in their high bits, and the
/// P7700's and P7800's as they are.
std::vector<uint16_t> JudgedAs(const zv_nikon_body& body, std::vector<uint16_t> samples) {
  if (body.fCode == camera::kNikonCoolpixP330) {
    for (uint16_t& sample : samples) sample >>= 4;
  }
  return samples;
}

struct Case {
  const zv_nikon_body* fFirst = nullptr;  ///< Its code and name are the file's.
  const zv_nikon_body* fLast = nullptr;
  std::string fBodies;
};

void AddTo(Case& c, const zv_nikon_body& body) {
  if (!c.fFirst) c.fFirst = &body;
  if (c.fLast == &body) return;
  c.fLast = &body;
  c.fBodies += (c.fBodies.empty() ? "" : ", ") + std::string(body.fModel);
}

/// Reads the file as the maker note would have it be read: the camera, its curve block and its compression.
test::RawRead Read(const test::NefFile& file, const zv_nikon_body& body, const test::NefOptions& options,
                   const std::array<uint32_t, 6>& resample, bool pixels) {
  zv_host host;
  host.SetNeedsImage(pixels);
  return test::ReadRaw(
      file.fBytes, ReadNikon,
      [&](zv_info& info) {
        zv_shared& shared = test::SharedOf(info);
        shared.fCameraCode = body.fCode;
        shared.fNikon.fLinearization = {file.fCurveBlockOffset, file.fCurveBlockSize};
        shared.fNikon.fNoteBigEndian = options.fBigEndian;
        shared.fNikon.fCompression = options.fKind == NefKind::kLossless ? 3 : 1;
        shared.fNikon.fResampleCrop = resample;
      },
      &host);
}

/// The first `rows` rows of the mosaic from column `left`, `width` wide.
std::vector<uint16_t> Part(const Mosaic& mosaic, uint32_t left, uint32_t width, uint32_t rows) {
  std::vector<uint16_t> part;
  for (uint32_t row = 0; row < rows; ++row) {
    const auto first = mosaic.fSamples.begin() + ptrdiff_t(size_t{row} * mosaic.fWidth + left);
    part.insert(part.end(), first, first + width);
  }
  return part;
}

/// The coded rows as the decoder makes them, at the width of the raw data.
std::vector<uint16_t> DecodeCoded(const test::NefFile& file, const test::NefOptions& options) {
  zv_host host;
  const Mosaic& mosaic = file.fSamples;
  auto image = host.Make_dng_image(dng_rect::OfSize(int32_t(mosaic.fHeight), mosaic.fWidth), 1, PixelType::kUint16);
  const test::CodedMosaic coded = test::EncodeNikonHuffman(mosaic, options.fCoding);
  ReadNikonCompressed(host, coded.fBytes,
                      {.fPredictors = options.fCoding.fPredictors,
                       .fTableIndex = options.fCoding.fTable,
                       .fSplitRow = options.fCoding.fSplitRow,
                       .fBits = options.fCoding.fBits,
                       .fLastCropRow = int32_t(mosaic.fHeight)},
                      *image);
  std::vector<uint16_t> decoded(mosaic.fSamples.size());
  dng_pixel_buffer buffer(image->Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, decoded.data());
  image->Get(buffer);
  return decoded;
}

/// The packed rows or words as their decoders make them.
std::vector<uint16_t> DecodePacked(const test::NefFile& file, const test::NefOptions& options) {
  zv_host host;
  dng_stream stream(file.fBytes);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  const auto raw =
      std::ranges::find(info.fIFD, kSubFileMainImage, [](const auto& ifd) { return ifd->fNewSubFileType; });
  const auto data = std::span(file.fBytes).subspan(size_t((*raw)->fTileOffset[0]));
  const Mosaic& mosaic = file.fSamples;
  auto image = host.Make_dng_image(dng_rect::OfSize(int32_t(mosaic.fHeight), mosaic.fWidth), 1, PixelType::kUint16);
  if (options.fKind == NefKind::kWords12) {
    UnpackPacked12Words(host, data, false, *image);
  } else if (options.fKind == NefKind::kBlocks12) {
    UnpackPacked12Blocks(host, data, *image, BitOrder::kHighFirst);
  } else {
    const uint32_t pairs = (mosaic.fWidth + 1) / 2 * 3;
    UnpackPacked12(host, data, *image, 0, options.fPaddedRows ? (pairs + 15) / 16 * 16 - pairs : 0);
  }
  std::vector<uint16_t> decoded(mosaic.fSamples.size());
  dng_pixel_buffer buffer(image->Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, decoded.data());
  image->Get(buffer);
  return decoded;
}

TEST(NikonBodies, EveryBodyOpensAtEachSizeOfItsBandsAndDecodesEachCodingAsLibRawDoes) {
  // Bodies of one size, crop and coding are one case; the decoding is tried once for each width and coding.
  std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, Coding>, std::pair<Size, Case>> sized;
  std::map<std::tuple<uint32_t, Coding>, Case> decoded;
  for (const zv_nikon_body& body : NikonBodies()) {
    for (const Size& size : SizesOf(body)) {
      const std::optional<dng_rect> crop = CropOf(size, {});
      const uint32_t cropKey = crop ? uint32_t(crop->t << 16 | crop->l) : UINT32_MAX;
      for (const Coding& coding : CodingsOf(body, size.fWidth)) {
        auto& [first, c] = sized[{size.fWidth, size.fHeight, cropKey, uint32_t(size.fCrop.fKind), coding}];
        if (!c.fFirst) first = size;
        AddTo(c, body);
        if (size.fWidth >= body.fSmallRawsBelowWidth) AddTo(decoded[{size.fWidth, coding}], body);
      }
    }
  }

  /// The ways of storing uncompressed data that have been read whole: a coding, the body's layout and packing, and
  /// whether the frame is trimmed.
  std::set<std::tuple<Coding, NikonUncompressed, NikonPacked12, bool, bool>> wholeRead;
  for (const auto& [key, entry] : sized) {
    const auto& [size, c] = entry;
    const Coding coding = std::get<4>(key);
    SCOPED_TRACE(testing::Message() << c.fBodies << " at " << size.fWidth << " x " << size.fHeight << ", "
                                    << NameOf(coding.fKind) << " " << coding.fBits << " bits"
                                    << (coding.fBigEndian ? "" : ", little-endian"));
    const zv_nikon_body& body = *c.fFirst;
    // Uncompressed data are written whole and read through the reader at the narrowest and lowest size of each way
    // of storing them alone: the frames are large, the crops of the other sizes are those that the coded files try,
    // and the packings are decoded at each width below.
    const bool coded = IsCoded(coding.fKind);
    const bool trimmed = size.fLeftTrim != 0 || size.fKeptWidth != size.fWidth || size.fKeptHeight != size.fHeight;
    const bool pixels =
        !coded &&
        wholeRead.insert({coding, body.fUncompressed, body.fPacked12, body.fIgnoresCompressionTag, trimmed}).second;
    if (!coded && !pixels) continue;
    const bool small = size.fWidth < body.fSmallRawsBelowWidth;
    test::NefOptions options = OptionsOf(body, coding, size.fWidth);
    // A small raw holds its two pictures whole; the other layouts are tried at the frame's size with their first
    // rows coded, the rest of uncompressed data zeros. Coded data are opened without their pixels, and two rows of
    // them do.
    const uint32_t rows = small || coding.fKind == NefKind::kFields ? size.fHeight : coded ? 2 : kRows;
    const Mosaic mosaic = test::StepMosaic(size.fWidth, rows, (1u << coding.fBits) - 1);
    options.fClaimedHeight = size.fHeight;
    if (small) options.fSecond = &mosaic;
    const std::array<uint32_t, 6> resample = {
        4, 4, size.fWidth - 8, size.fHeight - 8, size.fWidth - 16, size.fHeight - 16};
    const test::NefFile file = test::MakeNEF(mosaic, options);
    test::RawRead read;
    try {
      read = Read(file, body, options, resample, pixels);
    } catch (const dng_exception& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    ASSERT_TRUE(read.fNegative);
    if (const std::optional<dng_rect> crop = CropOf(size, resample)) {
      EXPECT_EQ(read.fNegative->DefaultCropArea(), *crop);
    }
    if (!pixels || small) continue;
    // What lies beyond the coded rows is zeros.
    const uint32_t kept = std::min(rows, size.fKeptHeight);
    ASSERT_EQ(read.fSamples.size(), size_t{size.fKeptWidth} * size.fKeptHeight);
    const auto left = int32_t(size.fLeftTrim);
    EXPECT_TRUE(test::SameWithin(mosaic, dng_rect(0, left, int32_t(kept), left + int32_t(size.fKeptWidth)),
                                 {read.fSamples, size.fKeptWidth}, {0, left}));
    EXPECT_TRUE(std::all_of(read.fSamples.begin() + ptrdiff_t(size_t{size.fKeptWidth} * kept), read.fSamples.end(),
                            [](uint16_t sample) { return sample == 0; }));
  }

  for (const auto& [key, c] : decoded) {
    const auto& [width, coding] = key;
    SCOPED_TRACE(testing::Message() << c.fBodies << " at " << width << " wide, " << NameOf(coding.fKind) << " "
                                    << coding.fBits << " bits");
    const test::NefOptions options = OptionsOf(*c.fFirst, coding, width);
    // LibRaw knows the D100's blocks by the byte count of a whole frame alone.
    const uint32_t rows = coding.fKind == NefKind::kBlocks12 ? c.fFirst->fSizes[0].fExpectedHeight : kRows;
    const test::NefFile file = test::MakeNEF(test::StepMosaic(width, rows, (1u << coding.fBits) - 1), options);
    if (IsCoded(coding.fKind)) {
      EXPECT_TRUE(DecodeCoded(file, options) == file.fSamples.fSamples);
    } else if (coding.fKind == NefKind::kPacked12 || coding.fKind == NefKind::kWords12 ||
               coding.fKind == NefKind::kBlocks12) {
      EXPECT_TRUE(DecodePacked(file, options) == file.fSamples.fSamples);
    }
    // LibRaw leaves the last rows of some bodies' data black (two of the 1 J1's, three of the D40X's): the rows
    // above are compared. It takes the 16-bit words of the compact cameras that call them compressed for 12-bit
    // samples in their high bits.
    const Mosaic judged = test::SamplesByLibRaw(file.fBytes);
    // It gives the D100's rows of blocks whole, the columns beyond the frame too.
    EXPECT_EQ(judged.fWidth, coding.fKind == NefKind::kBlocks12 ? (width + 9) / 10 * 10 : width);
    EXPECT_TRUE(Part(judged, 0, width, kJudgedRows) == JudgedAs(*c.fFirst, Part(file.fSamples, 0, width, kJudgedRows)));
  }
}

/// What the reader takes from a body's row to read its pixels in one coding: bodies alike in it are read the same way.
/// LibRaw tells the COOLPIX bodies that store 16-bit words apart by their model, and each of them is a way of its own.
struct Way {
  Coding fCoding;
  NikonCoding fBodyCoding = NikonCoding::kEarly;
  NikonUncompressed fUncompressed = NikonUncompressed::kByDepth;
  bool fPaddedRows = false;
  bool fIgnoresCompressionTag = false;
  uint32_t fCode = 0;

  auto operator<=>(const Way&) const = default;
};

/// What the body's coding decides for data of a coding: the curve of lossy data with points, and whether data with
/// a table or lossless data are of the earlier cameras' format or of the current one.
NikonCoding ChoiceOf(const zv_nikon_body& body, const Coding& coding) {
  const bool current = body.fCoding != NikonCoding::kEarly && body.fCoding != NikonCoding::kEarlyLossless;
  if (!IsCoded(coding.fKind)) return NikonCoding::kEarly;
  if (coding.fKind == NefKind::kLossyPoints || !current) return body.fCoding;
  return NikonCoding::kCurrent;
}

/// The table that a lossy file's curve gives, by the body's coding: the reference points give the built-in table,
/// except to the bodies whose files are read by their points alone (at 12 bits, for some).
std::vector<uint16_t> TableOf(const zv_nikon_body& body, uint32_t bits) {
  const bool points = body.fCoding == NikonCoding::kCurrentPoints ||
                      (body.fCoding == NikonCoding::kCurrentPointsAt12Bits && bits == 12);
  return points ? InterpolateNikonCurve(NikonReferenceCurve(), bits) : NikonReferenceTable(bits);
}

/// A band of the frame's width whose first two samples of each row are the coded data's predictors, so that its rows
/// can be repeated down the frame; other data take the steps as they are.
Mosaic BandOf(uint32_t width, const Coding& coding, const test::NefOptions& options) {
  Mosaic band = test::StepMosaic(width, kRows, (1u << coding.fBits) - 1);
  if (!IsCoded(coding.fKind)) return band;
  for (uint32_t row = 0; row < kRows; ++row) {
    for (uint32_t column = 0; column < 2; ++column) {
      band.fSamples[size_t{row} * width + column] = options.fCoding.fPredictors[2 * (row & 1) + column];
    }
  }
  return band;
}

/// Every body's data are read through the reader, with its choices of layout, packing, code table and curve, in each
/// coding that it writes: each way of reading once, at the smallest frame of the bodies that share it, coded whole.
/// (The frames that are trimmed are read whole in their uncompressed layouts above.)
/// LibRaw reads the band of rows that the frame repeats, in a file of its own: where the tone table is the file's, it
/// applies it too.
TEST(NikonBodies, EachBodysDataAreReadThroughTheReaderAsLibRawReadsThem) {
  struct Frame {
    Size fSize;
    const zv_nikon_body* fBody = nullptr;  ///< The one whose frame is read.
    std::vector<const zv_nikon_body*> fBodies;
  };
  std::map<Way, Frame> ways;
  for (const zv_nikon_body& body : NikonBodies()) {
    for (const Size& size : SizesOf(body)) {
      if (size.fWidth < body.fSmallRawsBelowWidth) continue;
      for (const Coding& coding : CodingsOf(body, size.fWidth)) {
        const test::NefOptions options = OptionsOf(body, coding, size.fWidth);
        const Way way{coding,
                      ChoiceOf(body, coding),
                      body.fUncompressed,
                      coding.fKind == NefKind::kPacked12 && options.fPaddedRows,
                      body.fIgnoresCompressionTag,
                      body.fUncompressed == NikonUncompressed::kBigEndian16 ? body.fCode : 0};
        Frame& frame = ways[way];
        if (std::ranges::find(frame.fBodies, &body) == frame.fBodies.end()) frame.fBodies.push_back(&body);
        // The frame of the fewest samples.
        if (!frame.fBody || uint64_t{size.fWidth} * size.fHeight < uint64_t{frame.fSize.fWidth} * frame.fSize.fHeight) {
          frame.fSize = size;
          frame.fBody = &body;
        }
      }
    }
  }

  for (const auto& [way, entry] : ways) {
    const Size& size = entry.fSize;
    const zv_nikon_body* body = entry.fBody;
    const Coding& coding = way.fCoding;
    std::string names;
    for (const zv_nikon_body* each : entry.fBodies) names += (names.empty() ? "" : ", ") + std::string(each->fModel);
    SCOPED_TRACE(testing::Message() << names << " at " << size.fWidth << " x " << size.fHeight << ", "
                                    << NameOf(coding.fKind) << " " << coding.fBits << " bits, read as "
                                    << body->fModel);
    test::NefOptions options = OptionsOf(*body, coding, size.fWidth);
    // A tone table that is not the identity, which the reader keeps and LibRaw applies.
    if (coding.fKind == NefKind::kLossyTable) {
      for (uint16_t& entry : options.fCurve) entry = uint16_t(entry * 3 / 4 + 100);
    }
    const Mosaic band = BandOf(size.fWidth, coding, options);
    const test::NefFile bandFile = test::MakeNEF(band, options);
    const Mosaic judged = test::SamplesByLibRaw(bandFile.fBytes);
    ASSERT_EQ(judged.fWidth, coding.fKind == NefKind::kBlocks12 ? (size.fWidth + 9) / 10 * 10 : size.fWidth);
    std::vector<uint16_t> coded = Part(bandFile.fSamples, 0, size.fWidth, kJudgedRows);
    if (coding.fKind == NefKind::kLossyTable) {
      for (uint16_t& sample : coded) sample = options.fCurve[sample];
    }
    EXPECT_TRUE(Part(judged, 0, size.fWidth, kJudgedRows) == JudgedAs(*body, coded));

    // The frame, whose lossy curve is the reference, which LibRaw does not know.
    options.fRepeatToHeight = size.fHeight;
    if (coding.fKind == NefKind::kLossyPoints)
      options.fCurve.assign(NikonReferenceCurve().begin(), NikonReferenceCurve().end());
    const test::NefFile file = test::MakeNEF(band, options);
    const std::array<uint32_t, 6> resample = {
        4, 4, size.fWidth - 8, size.fHeight - 8, size.fWidth - 16, size.fHeight - 16};
    test::RawRead read;
    try {
      read = Read(file, *body, options, resample, true);
    } catch (const dng_exception& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    ASSERT_TRUE(read.fNegative);
    const auto left = int32_t(size.fLeftTrim);
    EXPECT_EQ(read.fSamples.size(), size_t{size.fKeptWidth} * size.fKeptHeight);
    EXPECT_TRUE(test::SameWithin(file.fSamples,
                                 dng_rect(0, left, int32_t(size.fKeptHeight), left + int32_t(size.fKeptWidth)),
                                 {read.fSamples, size.fKeptWidth}, {0, left}));
    const dng_linearization_info* linearization = read.fNegative->GetLinearizationInfo();
    const std::vector<uint16_t> table = linearization ? linearization->fLinearizationTable : std::vector<uint16_t>{};
    switch (coding.fKind) {
      case NefKind::kLossyTable: EXPECT_TRUE(table == options.fCurve); break;
      case NefKind::kLossyPoints: EXPECT_TRUE(table == TableOf(*body, coding.fBits)); break;
      default: EXPECT_TRUE(table.empty()); break;
    }
  }
  EXPECT_GE(ways.size(), 20u);
}

}  // namespace

namespace {

/// The decoders at sizes that are no whole number of their groups: the Huffman coding at odd widths and heights, pairs
/// in padded rows at odd widths and in rows that no padding ends, words of eight samples at widths that end inside a
/// group; and the reader at the odd width of a band. Pairs in rows without padding and words at odd widths are left
/// out: LibRaw runs the pairs on from row to row, and ends a row of words early, where the decoders take whole pairs
/// and whole rows, and no body writes such widths.
TEST(NikonBodies, TheDecodersTakeSizesOfNoWholeGroupsAsLibRawDoes) {
  const struct {
    uint32_t fCode;
    Coding fCoding;
    uint32_t fWidth;
    uint32_t fHeight;
  } cases[] = {
      {camera::kNikonD850, {NefKind::kLossyPoints, 14}, 4097, 27},
      {camera::kNikonD850, {NefKind::kLossless}, 4099, 29},
      {camera::kNikonD2H, {NefKind::kLossyTable}, 2489, 27},
      {camera::kNikonD850, {NefKind::kPacked12}, 5521, 27},
      {camera::kNikonD850, {NefKind::kPacked12}, 5522, 27},
      {camera::kNikonCoolpixP7000, {NefKind::kWords12}, 3668, 29},
  };
  for (const auto& c : cases) {
    const zv_nikon_body& body = *FindNikonBody(c.fCode);
    SCOPED_TRACE(testing::Message() << body.fModel << " at " << c.fWidth << " x " << c.fHeight << ", "
                                    << NameOf(c.fCoding.fKind) << " " << c.fCoding.fBits << " bits");
    const test::NefOptions options = OptionsOf(body, c.fCoding, c.fWidth);
    const test::NefFile file =
        test::MakeNEF(test::StepMosaic(c.fWidth, c.fHeight, (1u << c.fCoding.fBits) - 1), options);
    const std::vector<uint16_t> decoded =
        IsCoded(c.fCoding.fKind) ? DecodeCoded(file, options) : DecodePacked(file, options);
    EXPECT_TRUE(decoded == file.fSamples.fSamples);
    const Mosaic judged = test::SamplesByLibRaw(file.fBytes);
    EXPECT_EQ(judged.fWidth, c.fWidth);
    // LibRaw leaves black the sample alone in the last pair of a row of odd width.
    const uint32_t judgedWidth = c.fCoding.fKind == NefKind::kPacked12 ? c.fWidth & ~1u : c.fWidth;
    EXPECT_TRUE(
        test::SameWithin(file.fSamples, dng_rect(0, 0, int32_t(c.fHeight - 3), int32_t(judgedWidth)), judged, {}));
  }

  // The D850's band of 5521 wide, its rows of packed pairs padded to 16 bytes.
  const zv_nikon_body& d850 = *FindNikonBody(camera::kNikonD850);
  test::NefOptions options = OptionsOf(d850, {NefKind::kPacked12}, 5521);
  options.fClaimedHeight = 3600;
  const Mosaic mosaic = test::StepMosaic(5521, kRows, 4095);
  const test::NefFile file = test::MakeNEF(mosaic, options);
  const test::RawRead read = Read(file, d850, options, {}, true);
  ASSERT_TRUE(read.fNegative);
  ASSERT_EQ(read.fSamples.size(), size_t{5521} * 3600);
  EXPECT_TRUE(test::SameWithin(mosaic, dng_rect(0, 0, kRows, 5521), {read.fSamples, 5521}, {}));
}

}  // namespace
