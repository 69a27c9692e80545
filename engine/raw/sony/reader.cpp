/*
 * Turns Sony raw files built on TIFF into negatives, through four readers that share the helpers
 * for crops, previews and calibration. Each reader first checks the parsed directories and maker
 * note, and returns null where the file is not its own. It then makes the negative, sets crop and
 * orientation, and tries the previews; only if the host still needs pixels does it decode them.
 * Black and white levels that are measured from the pixels must be set before the image is moved
 * into the negative, which is why adoption comes late.
 */
#include "raw/sony/reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/read_image.h"
#include "raw/band_writer.h"
#include "raw/camera_data/camera_models.h"
#include "raw/camera_data/sony_bodies.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/previews.h"
#include "raw/sony/cipher.h"
#include "raw/sony/decoders.h"
#include "raw/sony/lens_warp.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"

namespace {

constexpr const char* kRawMIME = "image/x-sony-raw";
constexpr const char* kArwMIME = "image/x-sony-arw";
constexpr zv_preview_options kBuiltModelPreviews = {.fScanForHeader = true, .fMustFitShape = true};
constexpr zv_preview_options kEarlyPreviews = {.fScanForHeader = true};

// A dng_point has its vertical part first, so the two arguments change places.
dng_point Size(int32_t width, int32_t height) { return {height, width}; }

/// Candidate 1 the preview of the directory, where there is one, and 2 a JPEG file beside the raw file.
bool ReadPreviews(zv_host& host, zv_negative& negative, dng_stream& stream, const dng_ifd* ifd,
                  const zv_preview_options& options) {
  // False tells the caller that no preview was taken and that it should go on towards the raw
  // data.
  if (!host.fReadPreviews) return false;
  constexpr uint32_t kEmbedded = 1;
  constexpr uint32_t kCompanion = 2;
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  if (ifd) choice.Add(kEmbedded, ReadPreviewFromIFD(host, negative, stream, *ifd, options));
  // Declared at this level because the companion's stream is needed again after the choice, when
  // its JPEG is read.
  std::unique_ptr<dng_stream> companion;
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  // With no candidate the value is 0, which is neither number, and the default case reports that
  // nothing was read. The embedded case may dereference the directory, since that candidate is
  // added only when there is one.
  switch (choice.Best().value_or(0)) {
    case kEmbedded: return ReadEmbeddedPreview(host, negative, stream, *ifd, options);
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    default: return false;
  }
}

void SetCrop(zv_negative& negative, uint32_t width, uint32_t height, uint32_t left, uint32_t top) {
  negative.SetDefaultCropSize(width, height);
  negative.SetDefaultCropOrigin(left, top);
}

void SetCrop(zv_negative& negative, const SonyCropBox& box) {
  SetCrop(negative, box.fWidth, box.fHeight, box.fLeft, box.fTop);
}

dng_rect RectOf(const SonyArea& area) { return dng_rect(area.fTop, area.fLeft, area.fBottom, area.fRight); }

/// diag(U / r, 1, S / b) where both lie within [0.8, 1.25]; the identity for the bodies whose ratios need none.
void SetCalibration(zv_negative& negative, const zv_sony_body& body, const zv_sony_values& sony) {
  const auto [r, b] = sony.fCalibration;
  // A negative value in either place leaves the negative's calibration untouched, even for a body
  // that takes the identity.
  if (r < 0 || b < 0) return;
  if (body.fIdentityCalibration) {
    negative.SetCameraCalibration(dng_matrix::Identity(3));
    return;
  }
  // Zeros are turned away before the divisions below.
  if (!body.fCalibration || r == 0 || b == 0) return;
  const double u = (*body.fCalibration)[0] / r;
  const double s = (*body.fCalibration)[1] / b;
  const auto within = [](double x) { return x >= 0.8 && x <= 1.25; };
  // Both ratios have to pass, or neither is used. With a reference of 1000, a file value of 800
  // gives 1.25 and passes, while 790 gives about 1.266 and drops the whole calibration.
  if (within(u) && within(s)) negative.SetCameraCalibration(dng_vector_3(u, 1, s).AsDiagonal());
}

// The change is added to what the negative already holds, so a second call for the same file would
// count it twice.
void AddToBaseline(zv_negative& negative, double change) {
  negative.SetBaselineExposure(negative.BaselineExposure() + change);
}

/// The sensor crop as a rectangle within the raw data, or none.
std::optional<dng_rect> SensorCrop(const zv_sony_values& sony, const dng_ifd& raw) {
  // The maker note's order is left, top, right, bottom, whereas dng_rect takes the top first.
  // Right and bottom are exclusive and may equal the raw size. A crop of four zeros is empty and
  // gives none.
  const auto& [left, top, right, bottom] = sony.fSensorCrop;
  if (bottom <= top || right <= left || right > raw.fImageWidth || bottom > raw.fImageLength) return std::nullopt;
  return dng_rect(static_cast<int32_t>(top), static_cast<int32_t>(left), static_cast<int32_t>(bottom),
                  static_cast<int32_t>(right));
}

/// The crop of a body of fixed crops.
void SetFixedCrop(zv_negative& negative, const SonyFixedCrop& crop, const dng_ifd& raw, uint32_t pixelY, bool wanted) {
  // The picture height in the EXIF tells a wide picture, with both bounds included. Some bodies
  // take the wide crop only when metadata or image are wanted. It is tried before the reduced
  // crop, so it wins where both would fit.
  const bool wide = crop.fWide && pixelY >= crop.fWideHeights[0] && pixelY <= crop.fWideHeights[1] &&
                    (wanted || !crop.fWideOnlyWhenRead);
  if (wide) {
    SetCrop(negative, *crop.fWide);
  } else if (crop.fReduced && raw.fImageWidth == crop.fReducedRawWidth) {
    SetCrop(negative, *crop.fReduced);
  } else {
    SetCrop(negative, crop.fFull);
  }
}

/// The default crop of ReadSonyBuiltModel; false where the file's crop does not fit its raw data.
bool SetBuiltModelCrop(zv_negative& negative, const zv_sony_body& body, const zv_sony_values& sony,
                       const zv_shared& shared, const dng_ifd& raw, const dng_exif& exif, bool wanted) {
  const uint32_t pixelY = exif.fPixelYDimension;
  switch (body.fCropRule) {
    case SonyCropRule::kFixed: SetFixedCrop(negative, body.fFixedCrop, raw, pixelY, wanted); return true;
    case SonyCropRule::kFromFile:
      // Where neither metadata nor image is wanted, the crop stays unset and the answer is still
      // true, because the caller raises a format error on false.
      if (!wanted) return true;
      negative.SetDefaultCropOrigin(raw.fDefaultCropOriginH, raw.fDefaultCropOriginV);
      negative.SetDefaultCropSize(raw.fDefaultCropSizeH, raw.fDefaultCropSizeV);
      // The user crop is worked out against the same default crop as was just set, so both must
      // come from the same directory.
      SetSonyUserCrop(shared, raw, negative);
      return true;
    case SonyCropRule::kSensor:
    case SonyCropRule::kForAspectRatio: break;
  }
  if (!wanted) return true;
  const auto rect = SensorCrop(sony, raw);
  if (!rect) return false;
  if (body.fCropRule == SonyCropRule::kSensor) {
    const uint32_t m = body.fWideHeight;
    // A wide picture is centred in the sensor crop: with a crop 4000 high and a picture of 3376,
    // the top moves down by 312. The height test also keeps the unsigned difference from wrapping.
    if (pixelY == m && rect->H() >= m) {
      SetCrop(negative, rect->W(), m, static_cast<uint32_t>(rect->l),
              static_cast<uint32_t>(rect->t) + (rect->H() - m) / 2);
    } else {
      SetCrop(negative, rect->W(), rect->H(), static_cast<uint32_t>(rect->l), static_cast<uint32_t>(rect->t));
    }
    return true;
  }
  const uint32_t pixelX = exif.fPixelXDimension;
  // The EXIF picture size selects the aspect ratio, so it must be present and must fit in the
  // sensor crop. Otherwise the caller treats the file as damaged.
  if (pixelX == 0 || pixelY == 0 || rect->W() < pixelX || rect->H() < pixelY) return false;
  const std::vector<dng_point> sizes = SonyAspectSizes(body.fCode, raw.fImageWidth);
  if (sizes.empty()) return false;
  SetDefaultCropForAspectRatio(negative, *rect, pixelX, pixelY, sizes);
  return true;
}

/// The body's change of the baseline exposure at low ISO speeds, or the maker note's exposure word.
void ChangeBaseline(zv_negative& negative, const zv_sony_body& body, const zv_sony_values& sony, uint32_t iso) {
  if (body.fExposureFromNote) {
    // The word counts from 128 as no change: 64 lowers the baseline by one stop and 255 raises it
    // by almost one. The lower bound of 4 limits the drop to five stops and keeps zero out of the
    // logarithm.
    uint32_t n = std::min(sony.fExposureWord, 255u);
    if (n <= 4) n = 4;
    if (n != 128) AddToBaseline(negative, std::log2(n / 128.0));
  } else if (body.fLowISO.fBelowISO != 0 && iso < body.fLowISO.fBelowISO) {
    AddToBaseline(negative, body.fLowISO.fChange);
  }
}

void SetNoise(zv_negative& negative, const zv_sony_body& body, uint32_t mode, uint32_t iso) {
  if (mode >= 1 && mode <= 3) negative.SetNoiseScaleInfo({.fISOPower = 0, .fNoiseScale = 1, .fMode = mode});
  // Below ISO 1600 nothing is reported about noise reduction, though the scale above is already
  // set.
  if (body.fNoise == SonyNoiseReport::kNone || iso < 1600) return;
  const dng_urational applied(1, 1);
  const dng_urational none(0, 1);
  // The report is 1/1 for applied and 0/1 for none. Under kUnlessOff modes 1 to 3 count as applied
  // and 0 as none; under kByMode only 2 and 0 say anything. Other modes leave the field unset,
  // which is different from reporting none.
  switch (body.fNoise) {
    case SonyNoiseReport::kAlways: negative.SetNoiseReductionApplied(applied); break;
    case SonyNoiseReport::kUnlessOff:
      if (mode <= 3) negative.SetNoiseReductionApplied(mode == 0 ? none : applied);
      break;
    case SonyNoiseReport::kByMode:
      if (mode == 2 || mode == 0) negative.SetNoiseReductionApplied(mode == 2 ? applied : none);
      break;
    case SonyNoiseReport::kNone: break;
  }
}

/// The raw IFD's white level rounded, where it gives one.
void SetWhiteFromIFD(zv_negative& negative, const dng_ifd& raw) {
  const double white = std::floor(raw.fWhiteLevel[0] + 0.5);
  if (white > 0) negative.SetWhiteLevel(white);
}

// What the decoding tells SetBuiltModelLevels and the mosaic: the white level of the decoded
// samples, the factor that brings the maker note's blacks to their scale, and the Bayer phase
// after trimming. The white level is not used for bodies with integer blacks.
struct RawKind {
  uint32_t fWhite;
  double fBlackScale;
  uint32_t fPhase;
};

RawKind DecodeBuiltModel(zv_host& host, dng_stream& stream, zv_ifd& raw, const zv_sony_body& body,
                         const zv_sony_values& sony, dng_image& image) {
  switch (sony.fRawFileType) {
    case 0: {
      // The samples are read as 16-bit little-endian words, whatever depth the directory states.
      // This changes the caller's copy of the directory.
      raw.fBitsPerSample[0] = 16;
      const TempLittleEndian order(stream);
      ReadImageWithin(host, stream, raw, image);
      return {body.fWhite, 1, 1};
    }
    case 1: {
      const uint64_t bytes = SonyPacked12Bytes(image);
      // The packed size follows from the image alone, so a file too short for it is found before
      // the block is read.
      RequireRoom(stream, raw.fTileOffset[0], bytes);
      const BlockBytes samples(host, stream, raw.fTileOffset[0], bytes);
      ReadSonyPacked12(host, samples.Bytes(), image);
      // These samples have 12 bits, so the maker note's blacks shrink to a quarter: 512 becomes
      // 128 against a white of 4095.
      return {4095, 0.25, 1};
    }
    case 2: {
      const uint64_t bytes = SonyCompressedBytes(image);
      RequireRoom(stream, raw.fTileOffset[0], bytes);
      const BlockBytes samples(host, stream, raw.fTileOffset[0], bytes);
      // These knees serve unless the maker note has exactly eight values. Any other count is
      // ignored, which also keeps the copy within the array.
      SonyToneCurve curve = {16383, 16383, 16383, 16383, 0, 0, 0, 0};
      if (sony.fToneCurve.size() == curve.size()) std::ranges::copy(sony.fToneCurve, curve.begin());
      ReadSonyCompressed(host, samples.Bytes(), image, curve);
      return {body.fWhite, 1, 1};
    }
    // The coded length is not known beforehand, so the block is sized by the most that the codes
    // can take. There is no RequireRoom here, because a whole picture may need fewer bytes than
    // that.
    case 3: {
      // The codes run on to where the picture is whole.
      const BlockBytes data(host, stream, raw.fTileOffset[0], SonyColumnsMostBytes(image));
      if (body.fColumns4600) {
        DecodeSonyColumns4600(host, data.Bytes(), image);
        return {4095, 1, 1};
      }
      DecodeSonyColumns3880(host, data.Bytes(), image);
      // The caller trims the first column of this kind, which swaps the mosaic's columns; hence
      // phase 0 where the other kinds have 1.
      return {4095, 1, 0};
    }
    default: ThrowDngError(kErrorBadFormat, "Unknown Sony raw file type");
  }
}

void SetBuiltModelLevels(zv_negative& negative, const zv_sony_body& body, const zv_sony_values& sony,
                         const dng_ifd& raw, const RawKind& kind) {
  const double s = kind.fBlackScale;
  if (body.fIntegerBlacks) {
    const auto& b = sony.fBlackLevels;
    // A first black of zero means the note gives none, and then the directory's white is not taken
    // either.
    if (b[0] == 0) return;
    negative.SetQuadBlacks(b[0] * s, b[1] * s, b[2] * s, b[3] * s);
    SetWhiteFromIFD(negative, raw);
    return;
  }
  const auto& b = sony.fRealBlackLevels;
  if (b[0] > 0) {
    if (kind.fPhase == 1) {
      negative.SetQuadBlacks(b[0] * s, b[1] * s, b[2] * s, b[3] * s);
    } else {
      // In the other phase the columns are swapped, and the blacks change places within each row:
      // 512, 513, 514, 515 are set as 513, 512, 515, 514.
      negative.SetQuadBlacks(b[1] * s, b[0] * s, b[3] * s, b[2] * s);
    }
  }
  negative.SetWhiteLevel(kind.fWhite);
}

const dng_ifd* LastFullResolution(const zv_info& info) {
  const dng_ifd* found = nullptr;
  // The loop does not stop at the first match, so the last main image wins. The pointer stays
  // owned by info and is null if no directory qualifies.
  for (const auto& ifd : info.fIFD) {
    if (ifd->fNewSubFileType == kSubFileMainImage) found = ifd.get();
  }
  return found;
}

bool IsHasselbladBody(const dng_exif& exif) {
  if (!exif.fMake.Matches("Hasselblad", false)) return false;
  return std::ranges::any_of(std::initializer_list<const char*>{"Lunar", "Stellar", "Stellar2", "HV"},
                             [&](const char* model) { return exif.fModel.Matches(model, false); });
}

/// Whether the file is of the format that ReadSonyBuiltModel reads. The maker note gives the version of the file's
/// format, which every body of these writes; Hasselblad's bodies built on them are read whatever it gives. The later
/// formats are refused by their number and one that no camera writes is damage; the earlier are other readers'.
bool IsBuiltModelFormat(const zv_sony_values& sony, const dng_exif& exif) {
  // The top byte is the version: 0x03000000 gives 3 and is read here. Versions 4 and 5 raise the
  // unsupported error and 6 upwards a format error, while 1 and 2 return false, so that the caller
  // answers null. Hasselblad's bodies must be let through before the test for a zero word.
  const uint32_t version = sony.fFileFormat >> 24;
  if (version == 3 || IsHasselbladBody(exif)) return true;
  RequireFormat(sony.fFileFormat != 0, "The file has lost its maker note");
  constexpr uint32_t kLastWritten = 5;
  RequireFormat(version <= kLastWritten, "The maker note gives a file format that no camera writes");
  if (version > 3) {
    ThrowDngError(kErrorUnsupportedRawFormat,
                  "Sony's raw files of format " + std::to_string(version) + " are not read");
  }
  return false;
}

bool Matches(const dng_ifd& ifd, dng_point size) {
  return ifd.fImageWidth == static_cast<uint32_t>(size.h) && ifd.fImageLength == static_cast<uint32_t>(size.v);
}

// Gives write access to the shared values that the readers otherwise see as const. The caller must
// have made sure that fShared is set.
zv_shared& MutableShared(zv_info& info) { return static_cast<zv_shared&>(*info.fShared); }

}  // namespace

std::optional<zv_sony_sizes> SonyRawSizes(uint32_t code) {
  const zv_sony_body* body = FindSonyBody(code);
  // An empty answer covers both an unknown code and a body with no raw size in the table;
  // ReadSonyBuiltModel passes such files by.
  if (!body || !body->fRawSize) return std::nullopt;
  const auto point = [](const SonySize& size) {
    return Size(static_cast<int32_t>(size.fWidth), static_cast<int32_t>(size.fHeight));
  };
  std::optional<dng_point> alternate;
  if (body->fAlternateRawSize) alternate = point(*body->fAlternateRawSize);
  return zv_sony_sizes{point(*body->fRawSize), alternate};
}

std::vector<dng_point> SonyAspectSizes(uint32_t code, uint32_t rawWidth) {
  const zv_sony_body* body = FindSonyBody(code);
  if (!body) return {};
  std::vector<dng_point> sizes;
  // Each tier that the raw width reaches replaces the one before, so tiers must stand in rising
  // order of width. With tiers from 1 and from 6000, a raw width of 5000 keeps the first and 7000
  // ends with the second. A first size of zero width marks an unused tier.
  for (const SonyAspectTier& tier : body->fAspect) {
    if (tier.fSizes[0].fWidth == 0 || rawWidth < tier.fFromRawWidth) continue;
    sizes.clear();
    for (const SonySize& size : tier.fSizes) {
      if (size.fWidth != 0)
        sizes.push_back(Size(static_cast<int32_t>(size.fWidth), static_cast<int32_t>(size.fHeight)));
    }
  }
  return sizes;
}

void SetSonyUserCrop(const zv_shared& shared, const dng_ifd& raw, zv_negative& negative) {
  // The range is tested before the cast, since converting a double that does not fit is undefined;
  // a NaN fails the test too. Fractions of a pixel are cut off.
  const auto edge = [](double value) {
    Require(value >= 0 && value <= INT32_MAX, "The file's crop is out of range");
    return static_cast<int64_t>(value);
  };
  const int64_t aTop = edge(raw.fDefaultCropOriginV.As_real64());
  const int64_t aLeft = edge(raw.fDefaultCropOriginH.As_real64());
  const int64_t aBottom = aTop + edge(raw.fDefaultCropSizeV.As_real64());
  const int64_t aRight = aLeft + edge(raw.fDefaultCropSizeH.As_real64());
  const zv_sony_values& sony = shared.fSony;
  const int64_t bLeft = sony.fUserCropPosition[0];
  const int64_t bTop = sony.fUserCropPosition[1];
  const int64_t bRight = bLeft + sony.fUserCropSize[0];
  const int64_t bBottom = bTop + sony.fUserCropSize[1];
  // The sums are made in 64 bits, where two values of the 32-bit range cannot overflow, and only
  // then held to that range.
  for (const int64_t side : {aBottom, aRight, bTop, bLeft, bBottom, bRight}) {
    Require(side <= INT32_MAX, "The file's crop is out of range");
  }
  const int64_t height = aBottom - aTop;
  const int64_t width = aRight - aLeft;
  if (height <= 0 || width <= 0) return;
  // A user crop that is empty or reaches outside the default crop is dropped without an error, and
  // the negative keeps the crop it has.
  if (bTop < aTop || bLeft < aLeft || bBottom > aBottom || bRight > aRight || bBottom <= bTop || bRight <= bLeft) {
    return;
  }
  const auto fraction = [](int64_t part, int64_t whole) {
    return dng_urational(static_cast<uint32_t>(part), static_cast<uint32_t>(whole));
  };
  // The edges are fractions of the default crop, not of the raw image. With a default crop from
  // row 10 and 4000 high, a user crop of rows 510 to 3510 becomes 500/4000 to 3500/4000.
  negative.SetDefaultUserCrop(fraction(bTop - aTop, height), fraction(bLeft - aLeft, width),
                              fraction(bBottom - aTop, height), fraction(bRight - aLeft, width));
}

std::unique_ptr<zv_negative> ReadSonyBuiltModel(zv_host& host, dng_stream& stream, zv_info& info) {
  // Recognition uses only what is already parsed and leaves the stream alone, so a null answer
  // lets another reader start afresh.
  if (info.fMagic != kMagicTIFF || !info.fShared || !info.fExif || info.fIFD.empty()) return nullptr;
  const zv_shared& shared = info.Shared();
  const zv_sony_values& sony = shared.fSony;
  const uint32_t code = shared.fCameraCode;
  if (sony.fPrivateOffset == 0) return nullptr;
  const auto sizes = SonyRawSizes(code);
  if (!sizes) return nullptr;
  // The lookup can be dereferenced because SonyRawSizes has just found a body under the same code.
  const zv_sony_body& body = *FindSonyBody(code);
  if (!IsBuiltModelFormat(sony, *info.fExif)) return nullptr;
  // From here on the file is the raw file of a camera that the reader knows, and damaged where it does not fit.
  const dng_ifd* found = LastFullResolution(info);
  const bool mosaic = found && found->fPhotometricInterpretation == kPhotometricCFA && found->fSamplesPerPixel == 1;
  RequireFormat(mosaic, "The file has lost the directory of its raw data");
  // A copy, as the decoding may change the sample depth and the parsed directory should stay as it
  // was.
  zv_ifd raw;
  raw = static_cast<const zv_ifd&>(*found);
  const bool sized = Matches(raw, sizes->fPrimary) || (sizes->fAlternate && Matches(raw, *sizes->fAlternate));
  RequireFormat(sized, "The raw data are not of the camera's size");

  auto negative = MakeRawNegative(host, info, kArwMIME, code);
  const bool wanted = host.NeedsMetadata() || host.NeedsImage();
  const dng_exif& exif = negative->ExifRecord();
  const uint32_t iso = exif.fISOSpeedRatings[0];
  // The body's flag decides which of the two ChangeBaseline calls runs, so the change is made at
  // most once. Flagged bodies get it even when the host wants neither metadata nor image.
  if (body.fLowISO.fEvenWhenUnread) ChangeBaseline(*negative, body, sony, iso);
  RequireFormat(SetBuiltModelCrop(*negative, body, sony, shared, raw, exif, wanted),
                "The crop of the sensor does not fit the raw data");
  if (wanted && !body.fLowISO.fEvenWhenUnread) ChangeBaseline(*negative, body, sony, iso);
  SetNoise(*negative, body, sony.fNoiseReduction, iso);
  SetBaseOrientation(*negative, info);
  // Crop, baseline, noise and orientation are set by now, so a negative returned with only a
  // preview has them as well.
  if (ReadPreviews(host, *negative, stream, info.fIFD[0].get(), kBuiltModelPreviews)) return negative;
  if (wanted && sony.fLensProfile) negative->Facts().fDefaultLensProfile = true;
  if (!host.NeedsImage()) return negative;

  SetCalibration(*negative, body, sony);
  dng_rect area(0, 0, static_cast<int32_t>(raw.fImageLength), static_cast<int32_t>(raw.fImageWidth));
  // Column-coded pictures lose their last column, and those not of the 4600 kind their first too:
  // of 3880 columns, 1 to 3878 remain. The lost first column goes together with the phase that
  // DecodeBuiltModel returns.
  if (sony.fRawFileType == 3) {
    area.r -= 1;
    if (!body.fColumns4600) area.l = 1;
  }
  const auto [rawWidth, activeWidth] = body.fActiveWidth;
  // A raw width of zero marks a body without this rule. The comparison is with the right edge as
  // the step above left it, so the order of the two matters.
  if (rawWidth != 0 && area.r == static_cast<int32_t>(rawWidth)) area.r = static_cast<int32_t>(activeWidth);
  // The corrections need the metadata and the area but no pixels, so they are made before the
  // return for hosts that do not read the raw data.
  ApplySonyLensCorrections(*negative, shared, info, area);
  if (!NeedsRawPixels(host, *negative)) return negative;

  auto image = MakeStage1Image(host, CheckedRawSize(raw, stream));
  const RawKind kind = DecodeBuiltModel(host, stream, raw, body, sony, *image);
  // The decoders need the image at its full raw size, so the unwanted columns come off only
  // afterwards.
  if (area != image->Bounds()) image->Trim(area);
  SetBuiltModelLevels(*negative, body, sony, raw, kind);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(kind.fPhase);
  return negative;
}

namespace {

bool Matches(const dng_ifd& ifd, const SonySize& size) {
  return ifd.fImageWidth == size.fWidth && ifd.fImageLength == size.fHeight;
}

/// The early body's frame of the raw directory.
struct EarlyRaw {
  // fFrame points into the frames of fBody, so both are good for as long as that table entry is.
  // The directory is held by value.
  const zv_sony_body* fBody;
  const SonyFrame* fFrame;
  zv_ifd fRaw;
};

/// The raw directory of a file of the earliest bodies or of a four-shot capture, and its frame, or nothing.
std::optional<EarlyRaw> RecogniseEarly(const zv_info& info) {
  // The raw data are described by the second directory, hence the demand for at least two; the
  // first serves as the preview.
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 2) return std::nullopt;
  const zv_shared& shared = info.Shared();
  const zv_sony_body* body = FindSonyBody(shared.fCameraCode);
  // Ciphered bodies are left to ReadSonyVariant. The null test must precede the reads of the
  // body's fields.
  if (shared.fSony.fPrivateOffset == 0 || !body || body->fCiphered || !body->fFrames[0]) return std::nullopt;
  const zv_ifd& raw = static_cast<const zv_ifd&>(*info.fIFD[1]);
  for (const std::optional<SonyFrame>& frame : body->fFrames) {
    if (!frame || !Matches(raw, frame->fRaw)) continue;
    // A four-shot file has four samples to each pixel, the others a one-sample mosaic. A frame of
    // the right size but the wrong shape is passed over and the next one tried.
    const bool shaped = body->fFourShot
                            ? raw.fSamplesPerPixel == 4
                            : raw.fPhotometricInterpretation == kPhotometricCFA && raw.fSamplesPerPixel == 1;
    if (shaped) return EarlyRaw{body, &*frame, raw};
  }
  return std::nullopt;
}

/// The samples as 16-bit words; a four-shot capture's four planes become three colours.
std::unique_ptr<dng_image> DecodeEarly(zv_host& host, dng_stream& stream, zv_ifd raw, bool fourShot) {
  // The earliest models store big-endian samples whatever the file's order; the order is the reader's alone.
  const TempBigEndian order(stream, true);
  // The directory came by value, so the depth set here does not reach SetEarlyLevels, which still
  // needs the file's own depth to choose the white.
  raw.fBitsPerSample[0] = 16;
  auto image = MakeStage1Image(host, CheckedRawSize(raw, stream), fourShot ? 3 : 1);
  // Four-shot samples are little-endian, so this order overrides the one set above. The repacker
  // writes straight into the three-plane image and holds a reference to it, so the image must
  // outlive it.
  if (fourShot) {
    const TempLittleEndian little(stream);
    SonyARQRepacker repacker(*image);
    ReadImageWithin(host, stream, raw, repacker);
  } else {
    ReadImageWithin(host, stream, raw, *image);
  }
  return image;
}

/// The blacks of the maker note, or of the masked area; the white of the depth, or of the directory.
void SetEarlyLevels(zv_host& host, zv_negative& negative, const zv_sony_body& body, const zv_sony_values& sony,
                    const zv_ifd& raw, const dng_image& image, const std::optional<dng_rect>& masked) {
  const bool fourShot = body.fFourShot;
  // The sources are tried in order: the integer blacks of a four-shot file, then the real ones,
  // then the mean of the masked pixels. If none is there, the black level is not set here.
  if (fourShot && sony.fBlackLevels[0] > 0) {
    const auto& b = sony.fBlackLevels;
    negative.SetQuadBlacks(b[0], b[1], b[2], b[3]);
  } else if (sony.fRealBlackLevels[0] > 0) {
    const auto& b = sony.fRealBlackLevels;
    negative.SetQuadBlacks(b[0], b[1], b[2], b[3]);
  } else if (masked) {
    negative.SetBlackLevel(ImagePlaneMean(host, image, *masked, 0));
  }
  if (body.fWhiteByDepth) {
    // A directory depth of 14 gives 16383; any other depth gives 4095.
    negative.SetWhiteLevel(raw.fBitsPerSample[0] == 14 ? 16383 : 4095);
  } else if (fourShot) {
    SetWhiteFromIFD(negative, raw);
  } else {
    negative.SetWhiteLevel(16383);
  }
}

}  // namespace

std::unique_ptr<zv_negative> ReadSony(zv_host& host, dng_stream& stream, zv_info& info) {
  const std::optional<EarlyRaw> early = RecogniseEarly(info);
  if (!early) return nullptr;
  const zv_sony_values& sony = info.Shared().fSony;
  const zv_sony_body& body = *early->fBody;
  // Points into early, which therefore has to live until the pixels are decoded and the levels
  // set.
  const zv_ifd* raw = &early->fRaw;
  const bool fourShot = body.fFourShot;

  auto negative = MakeRawNegative(host, info, kRawMIME, body.fCode);
  SetCrop(*negative, early->fFrame->fCrop);
  const dng_rect active = RectOf(early->fFrame->fActive);
  std::optional<dng_rect> masked;
  if (early->fFrame->fMasked) masked = RectOf(*early->fFrame->fMasked);
  SetBaseOrientation(*negative, info);
  if (ReadPreviews(host, *negative, stream, info.fIFD[0].get(), kEarlyPreviews)) return negative;
  if (!host.NeedsImage()) return negative;
  SetCalibration(*negative, body, sony);
  if (!NeedsRawPixels(host, *negative)) return negative;

  auto image = DecodeEarly(host, stream, *raw, fourShot);
  // The masked area is measured in the image itself, so this must come before the image is moved
  // away below.
  SetEarlyLevels(host, *negative, body, sony, *raw, *image, masked);
  if (fourShot) {
    // The repacked image has full colour at every pixel, so it gets three colour keys and no
    // mosaic.
    negative->SetColorChannels(3);
    negative->SetColorKeys(0, 1, 2, kColorKeyNone);
    negative->AdoptStage1Image(std::move(image));
  } else {
    negative->AdoptStage1Image(std::move(image));
    negative->SetBayerMosaic(0);
  }
  negative->SetActiveArea(active);
  if (masked) negative->SetMaskedAreas(std::span(&*masked, 1));
  return negative;
}

namespace {

/// The F828's and V3's 16-bit samples, big-endian and enciphered with the key of the maker note.
std::unique_ptr<dng_image> DecodeCiphered(zv_host& host, dng_stream& stream, const zv_sony_values& sony,
                                          const dng_ifd& first) {
  // Without the key the data would decipher to noise.
  RequireFormat(sony.fRawOffset != 0 && sony.fHasKey, "The file has lost the key to its raw data");
  const dng_point size = CheckedRawSize(first.fImageLength, first.fImageWidth);
  auto image = MakeStage1Image(host, size);
  const uint32_t width = first.fImageWidth;
  const uint64_t rowBytes = uint64_t{width} * 2;
  // The byte count is reckoned in 64 bits, and a file too short for it is refused before the first
  // row is read.
  RequireRoom(stream, sony.fRawOffset, rowBytes * first.fImageLength);
  dng_sub_stream rows = stream.SubStream(sony.fRawOffset, rowBytes * first.fImageLength);
  const dng_stream_read_buffer_hint hint(rows, host.Allocator(), 0, rows.Length());
  SonyDecryptPad pad;
  SonyDecryptInit(pad, sony.fKey);
  std::vector<uint8_t> row(rowBytes);
  // The stream and the cipher pad both move on with each row. The rows must therefore be taken
  // from the top, one after another; a row skipped or taken out of turn would spoil those after
  // it.
  PutRows(host, *image, {.fArea = image->Bounds()}, [&](int32_t, std::span<uint16_t> samples) {
    rows.Get(row);
    SonyDecryptWords(pad, row);
    // The words are deciphered first and joined afterwards, high byte first: 0x12 and 0x34 become
    // 0x1234.
    for (uint32_t h = 0; h < width; ++h) samples[h] = static_cast<uint16_t>(row[2 * h] << 8 | row[2 * h + 1]);
  });
  return image;
}

}  // namespace

std::unique_ptr<zv_negative> ReadSonyVariant(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.empty()) return nullptr;
  const zv_shared& shared = info.Shared();
  const zv_sony_body* body = FindSonyBody(shared.fCameraCode);
  if (!body || !body->fCiphered) return nullptr;
  // Each ciphered body in the table must have a first frame, and that frame a masked area, since
  // both are used below.
  const SonyFrame& frame = *body->fFrames[0];
  const dng_ifd& first = *info.fIFD[0];
  // The first directory gives the raw size but must have no tile offsets: the place of the data
  // comes from the maker note, which therefore has to be present.
  if (!Matches(first, frame.fRaw) || first.fTileOffsetsTag.fCount != 0 || !shared.fMakerNote.IsPresent()) {
    return nullptr;
  }

  // Four planes are red, green, blue and emerald.
  constexpr uint32_t kRGBE = 4;
  const bool emerald = body->fColourPlanes == kRGBE;
  auto negative = MakeRawNegative(host, info, kRawMIME, body->fCode, body->fColourPlanes);
  SetCrop(*negative, frame.fCrop);
  SetBaseOrientation(*negative, info);
  // The embedded preview is in the first chained directory. Without one, only a companion JPEG can
  // serve.
  const dng_ifd* preview = info.fChainedIFD.empty() ? nullptr : info.fChainedIFD[0].get();
  if (ReadPreviews(host, *negative, stream, preview, kEarlyPreviews)) return negative;
  if (!NeedsRawPixels(host, *negative)) return negative;

  auto image = DecodeCiphered(host, stream, shared.fSony, first);
  const dng_rect active = RectOf(frame.fActive);
  const dng_rect masked = RectOf(*frame.fMasked);
  // Measured while the image is still held here, before it is handed to the negative.
  negative->SetBlackLevel(ImagePlaneMean(host, *image, masked, 0));
  negative->SetWhiteLevel(16383);
  negative->AdoptStage1Image(std::move(image));
  // A Bayer phase can describe three colours only, so the four-colour body needs a mosaic pattern
  // of its own.
  if (emerald) {
    negative->SetQuadMosaic(0x9c9c9c9c);
  } else {
    negative->SetBayerMosaic(1);
  }
  negative->SetActiveArea(active);
  negative->SetMaskedAreas(std::span(&masked, 1));
  return negative;
}

std::unique_ptr<zv_negative> ReadModelCodeTIFFRaw(zv_host& host, dng_stream& stream, zv_info& info) {
  constexpr uint32_t kVersion2187 = 0x32313837;
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.empty()) return nullptr;
  zv_shared& shared = MutableShared(info);
  // The file is known by its Minolta block rather than by a camera code, so all three marks must
  // be there before anything in the shared values is changed.
  if (shared.fSony.fMinoltaOffset == 0 || info.fMRW.fRawDataOffset == 0 || info.fMRW.fVersion != kVersion2187) {
    return nullptr;
  }
  const zv_sony_body& body = SonyMinoltaFrameBody();
  // The code is written into the shared values before the negative is made, and it stays there for
  // whoever uses info afterwards.
  shared.fCameraCode = body.fCode;
  auto negative = MakeRawNegative(host, info, "", body.fCode);
  SetCrop(*negative, body.fFrames[0]->fCrop);
  SetBaseOrientation(*negative, info);
  // The white is the shot's, whether a preview, the pixels or neither are read.
  const auto& g = info.fMRW.fWhiteBalance;
  // A single zero gain leaves the neutral as it was, which keeps the divisions sound. Gains of
  // 512, 256, 256 and 384 give a neutral of 0.5, 1 and about 0.667, the two greens being averaged.
  if (std::ranges::all_of(g, [](uint16_t gain) { return gain != 0; })) {
    shared.fAsShotNeutral = dng_vector_3(256.0 / g[0], 512.0 / (g[1] + g[2]), 256.0 / g[3]);
  }
  if (ReadPreviews(host, *negative, stream, info.fIFD[0].get(), kBuiltModelPreviews)) return negative;
  if (!host.NeedsImage()) return negative;
  if (!NeedsRawPixels(host, *negative)) return negative;
  // The frame size comes from the body's table, not from a directory, and has to be the one size
  // that DecodeSonyColumnsA100 accepts.
  const SonySize size = *body.fMinoltaFrame;
  auto image = MakeStage1Image(host, Size(static_cast<int32_t>(size.fWidth), static_cast<int32_t>(size.fHeight)));
  const BlockBytes data(host, stream, info.fMRW.fRawDataOffset, SonyColumnsMostBytes(*image));
  DecodeSonyColumnsA100(host, data.Bytes(), *image);
  negative->SetWhiteLevel(4095);
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(0);
  return negative;
}
