#include "raw/samsung/reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/camera_models.h"
#include "raw/camera_data/samsung_bodies.h"
#include "raw/file_info.h"
#include "raw/previews.h"
#include "raw/samsung/decoders.h"
#include "raw/samsung/lens_warp.h"
#include "raw/vendor_reader.h"

namespace {

constexpr const char* kMIME = "image/x-samsung-raw";
constexpr uint32_t kLargestSide = 65000;
/// The coding of the NX mini, NX3000 and NX3300, and the others that Samsung's cameras write: uncompressed, packed and
/// row-offset data.
constexpr uint32_t kCompressionNXF1 = 32772;
constexpr std::array<uint32_t, 3> kOtherSamsungCodings = {1, 32769, 32770};

bool HasRangeExpansion(const zv_samsung_body& body, const zv_samsung_values& samsung) {
  switch (body.fRangeExpansion) {
    case SamsungRangeExpansion::kNone: return false;
    case SamsungRangeExpansion::kByte: return samsung.fRangeExpansionByte;
    case SamsungRangeExpansion::kTag: return samsung.fRangeExpansion;
  }
  return false;
}

/// A rectangle whose arithmetic is checked.
dng_rect Rect(int64_t top, int64_t left, int64_t bottom, int64_t right) {
  for (const int64_t v : {top, left, bottom, right}) {
    if (!std::in_range<int32_t>(v)) ThrowProgramError("An area of the raw data is out of range");
  }
  return dng_rect(int32_t(top), int32_t(left), int32_t(bottom), int32_t(right));
}

struct Geometry {
  uint32_t fPhase = 2;
  dng_rect fActive;
  dng_rect fSensor;  ///< The sensor crop rectangle, perhaps moved.
};

struct Sizes {
  uint32_t fX = 0;  ///< The EXIF pixel dimensions.
  uint32_t fY = 0;
  bool Wide() const { return fY != 0 && double(fX) / fY > 1.6; }
  bool Square() const { return fX == fY; }
  bool Is(uint32_t x, uint32_t y) const { return fX == x && fY == y; }
};

void SetCrop(zv_negative& negative, uint32_t w, uint32_t h, uint32_t left, uint32_t top) {
  negative.SetDefaultCropSize(w, h);
  negative.SetDefaultCropOrigin(left, top);
}

/// The crop of codes 511 and 533, from the sensor rectangle. A picture's crop is centred in the rectangle; one that
/// the rectangle cannot hold would reach above it, out of the sensor's area and perhaps the image, so the rectangle
/// itself is the crop then, as it is for a picture size of no crop of its own.
void CropFromSensor(zv_negative& negative, const dng_rect& s, const Sizes& sizes) {
  const uint32_t w = s.W();
  const uint32_t h = s.H();
  const uint32_t l = s.l;
  const uint32_t t = s.t;
  const auto centred = [&](uint32_t width, uint32_t height) {
    if (width > w || height > h) return SetCrop(negative, w, h, l, t);
    SetCrop(negative, width, height, l + (w - width) / 2, t + (h - height) / 2);
  };
  if (sizes.Is(3648, 2432)) return centred(w, 2432);
  if (sizes.Is(3648, 2048)) return centred(w, 2048);
  if (sizes.Is(1920, 1080)) return centred(w, 2052);
  if (sizes.Is(2736, 2736)) return centred(2736, 2736);
  SetCrop(negative, w, h, l, t);
}

bool Takes(const SamsungCrop& crop, const Sizes& sizes) {
  switch (crop.fShape) {
    case SamsungShape::kAny: return true;
    case SamsungShape::kWide: return sizes.Wide();
    case SamsungShape::kSquare: return sizes.Square();
    case SamsungShape::kListed:
      return std::ranges::any_of(crop.fSizes,
                                 [&](const SamsungPictureSize& size) { return sizes.Is(size.fX, size.fY); });
  }
  return false;
}

constexpr double kHighISOExposure = 0.2;
constexpr uint32_t kHighISO = 1600;

/// The picture's sizes for the EX2F's crops by aspect ratio.
constexpr std::array kEX2FSizes = {dng_point(2672, 4000), dng_point(3000, 4000), dng_point(2248, 4000),
                                   dng_point(2832, 2832)};

/// The default crop and user crop of a model's layout, or false for a picture size that the model does not write.
bool PlaceCrop(zv_negative& negative, const zv_samsung_body& body, const Geometry& g, const Sizes& sizes,
               uint32_t iso) {
  const auto row = std::ranges::find_if(body.fCrops, [&](const SamsungCrop& crop) { return Takes(crop, sizes); });
  if (row == body.fCrops.end()) return false;
  switch (row->fPlacement) {
    case SamsungPlacement::kFromSensor: CropFromSensor(negative, g.fSensor, sizes); return true;
    case SamsungPlacement::kForAspectRatio: {
      SetDefaultCropForAspectRatio(negative, g.fSensor, sizes.fX, sizes.fY, kEX2FSizes);
      const double h = std::round(negative.DefaultCropOriginH().As_real64()) + 10;
      const double v = std::round(negative.DefaultCropOriginV().As_real64()) + 10;
      negative.SetDefaultCropOrigin(uint32_t(h), uint32_t(v));
      return true;
    }
    case SamsungPlacement::kSizeOnly: negative.SetDefaultCropSize(row->fWidth, row->fHeight); break;
    case SamsungPlacement::kFixed: SetCrop(negative, row->fWidth, row->fHeight, row->fLeft, row->fTop); break;
  }
  if (row->fUserCrop.fX != 0) {
    negative.SetCenteredUserCrop(row->fUserCrop.fX, row->fUserCrop.fY, row->fWidth, row->fHeight);
  }
  if (row->fHighISOExposure && iso >= kHighISO) {
    negative.SetBaselineExposure(negative.BaselineExposure() + kHighISOExposure);
  }
  return true;
}

Geometry ModelGeometry(const zv_samsung_body& body, int64_t width, int64_t length, const dng_rect& sensor,
                       uint32_t iso) {
  Geometry g;
  g.fActive = Rect(0, 0, length, width);
  g.fSensor = sensor;
  const auto row = std::ranges::find_if(body.fGeometries, [&](const SamsungGeometry& r) { return iso >= r.fFromISO; });
  if (row == body.fGeometries.end()) return g;
  const auto edge = [&](const SamsungEdge& e) {
    switch (e.fFrom) {
      case SamsungEdge::kLength: return length - e.fValue;
      case SamsungEdge::kWidth: return width - e.fValue;
      case SamsungEdge::kStart: break;
    }
    return e.fValue;
  };
  g.fPhase = row->fPhase;
  g.fActive = Rect(edge(row->fActive[0]), edge(row->fActive[1]), edge(row->fActive[2]), edge(row->fActive[3]));
  if (row->fCentresSensor) {
    const dng_rect& a = g.fActive;
    const int64_t top = a.t + (int64_t(a.H()) - sensor.H()) / 2;
    const int64_t left = a.l + (int64_t(a.W()) - sensor.W()) / 2;
    g.fSensor = Rect(top, left, top + sensor.H(), left + sensor.W());
  }
  return g;
}

void SetCalibration(zv_negative& negative, const zv_samsung_body& body, const zv_samsung_values& samsung) {
  const double r = samsung.fCalibration[0];
  const double b = samsung.fCalibration[1];
  if (!(r >= 0 && b >= 0)) return;
  double u = 1;
  double s = 1;
  if (const auto& constants = body.fCalibration) {
    if (r == 0 || b == 0) return;
    u = (*constants)[0] / r;
    s = (*constants)[1] / b;
    if (!(u >= 0.8 && u <= 1.25 && s >= 0.8 && s <= 1.25)) return;
  }
  dng_matrix m(3, 3);
  m[0][0] = u;
  m[1][1] = 1;
  m[2][2] = s;
  negative.SetCameraCalibration(m);
}

void SetLevels(zv_negative& negative, const zv_samsung_body& body, const zv_samsung_values& samsung, uint32_t bits,
               uint32_t iso, uint32_t halvedISO) {
  const auto& b = samsung.fBlackLevels;
  if (body.fLevelsByDepth) {
    double black = 0;
    if (bits == 12) black = iso <= 6400 ? 32 : 128;
    if (bits == 14) black = iso <= 6400 ? 128 : (iso == 51200 ? 1024 : 512);
    negative.SetQuadBlacks(black, black, black, black);
    if (bits != 12 && bits != 14) ThrowBadFormat("The raw data are of a sample depth that the camera does not write");
    negative.SetWhiteLevel(bits == 12 ? 4000 : 16100);
    return;
  }
  negative.SetQuadBlacks(b[0], b[1], b[2], b[3]);
  const bool low = body.fWhiteUpToISO800 != 0 && halvedISO <= 800;
  negative.SetWhiteLevel(low ? body.fWhiteUpToISO800 : body.fWhite);
}

/// The first strip's place, which every decoder starts from.
void RequireStrip(const zv_ifd& raw) {
  RequireFormat(raw.fTileOffsetsTag.fCount != 0 && raw.fTileByteCountsTag.fCount != 0,
                "The raw data's directory has lost its strip");
}

/// The strip's bytes as far as the file holds them, or, where `whole`, only if it holds them all.
std::span<const uint8_t> StripBytes(dng_stream& stream, const zv_ifd& raw, bool whole, std::vector<uint8_t>& storage) {
  const uint64_t offset = raw.fTileOffset[0];
  const uint64_t count = raw.fTileByteCount[0];
  RequireFormat(offset <= stream.Length() && (!whole || count <= stream.Length() - offset),
                "The file ends before its raw data");
  return stream.SubStream(offset, std::min(count, stream.Length() - offset)).AllBytes(storage);
}

void Decode(zv_host& host, dng_stream& stream, const zv_samsung_body& body, const zv_samsung_values& samsung,
            zv_ifd raw, dng_image& image) {
  const TempBigEndian order(stream, false);
  std::vector<uint8_t> storage;
  if (body.fCoding == SamsungCoding::kRowOffsets) {
    RequireStrip(raw);
    if (samsung.fPrivateOffset == 0 || samsung.fPrivateCount == 0) {
      ThrowBadFormat("The raw data's directory has lost the table of where each row begins");
    }
    const uint32_t rows = samsung.fPrivateCount / 4;
    if (rows < image.Height())
      ThrowBadFormat("The table of where each row of the raw data begins holds fewer rows than the picture");
    // The table's count is bounded by the bytes that the file holds.
    RequireFormat(
        samsung.fPrivateOffset <= stream.Length() && uint64_t{rows} * 4 <= stream.Length() - samsung.fPrivateOffset,
        "The file ends before the table of where each row of the raw data begins");
    std::vector<uint32_t> offsets(rows);
    dng_sub_stream view = stream.SubStream(samsung.fPrivateOffset, uint64_t{rows} * 4);
    for (uint32_t& o : offsets) o = view.Get_uint32();
    DecodeSamsungRowOffsets(host, StripBytes(stream, raw, true, storage), offsets, image);
    return;
  }
  if (body.fCoding == SamsungCoding::kNXF1) {
    RequireStrip(raw);
    DecodeSamsungNXF1(host, StripBytes(stream, raw, false, storage), image);
    return;
  }
  if (body.fCoding == SamsungCoding::kMotion) {
    RequireStrip(raw);
    DecodeSamsungMotion(host, StripBytes(stream, raw, true, storage), image);
    return;
  }
  if (body.fCoding == SamsungCoding::kUncompressed && raw.fCompression == 32769) {
    raw.fCompression = 1;
    raw.fSamplesPerPixel = 1;
    raw.fBitsPerSample[0] = 16;
  } else if (body.fCoding == SamsungCoding::kPacked12) {
    raw.fCompression = 1;
    raw.fSamplesPerPixel = 1;
    if (raw.fBitsPerSample[0] == 12) {
      RequireStrip(raw);
      ReadSamsungPacked12(host, StripBytes(stream, raw, false, storage), image);
      return;
    }
    raw.fBitsPerSample[0] = 16;
  }
  ReadImageWithin(host, stream, raw, image);
}

}  // namespace

std::optional<double> SamsungRangeExposure(uint32_t code, uint32_t iso) {
  const zv_samsung_body* body = FindSamsungBody(code);
  if (!body || !body->fRangeStops) return std::nullopt;
  const SamsungRangeStops& stops = *body->fRangeStops;
  switch (iso) {
    case 200: return stops[0];
    case 400:
    case 800:
    case 1600: return stops[1];
    case 3200: return stops[2];
    case 6400: return stops[3];
    case 12800: return stops[4];
    case 25600: return stops[5];
    case 51200: return stops[6];
    default: return 0.0;
  }
}

namespace {

/// What recognising a file finds: the camera and its raw directory as the decoders read it.
struct Recognised {
  const zv_samsung_body* fBody;
  zv_ifd fRaw;
  dng_rect fSensor;
  uint32_t fBits;
};

/// A file of one of Samsung's cameras whose data a decoder takes, or nothing. Raises kErrorUnsupportedRawFormat for
/// a coding of Samsung's that the body's decoder does not take, and kErrorBadFormat for a sensor crop or a raw size
/// that cannot be.
std::optional<Recognised> Recognise(const zv_info& info) {
  if (info.fFormat != FileFormat::kTIFF || info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 3) {
    return std::nullopt;
  }
  const auto& shared = static_cast<const zv_shared&>(*info.fShared);
  const zv_samsung_body* body = FindSamsungBody(shared.fCameraCode);
  if (!body) return std::nullopt;
  zv_ifd raw = static_cast<const zv_ifd&>(*info.fIFD[2]);
  const zv_edges& crop = shared.fSamsung.fSensorCrop;
  const dng_rect sensor(crop.fTop, crop.fLeft, crop.fBottom, crop.fRight);
  RequireFormat(sensor.NotEmpty() && crop.fTop >= 0 && crop.fLeft >= 0 && uint32_t(crop.fRight) <= raw.fImageWidth &&
                    uint32_t(crop.fBottom) <= raw.fImageLength,
                "The sensor's crop lies outside the raw data");
  if (raw.fImageWidth < 1 || raw.fImageWidth > kLargestSide) {
    ThrowBadFormat("The raw data's directory gives them no width, or one of more than 65000 pixels");
  }
  if (raw.fImageLength < 1 || raw.fImageLength > kLargestSide) {
    ThrowBadFormat("The raw data's directory gives them no height, or one of more than 65000 pixels");
  }
  const uint32_t bits = raw.fBitsPerSample[0];
  if (bits != 12 && bits != 14) return std::nullopt;
  // These bodies' decoder takes only their own coding; Samsung's other codings are refused by their number, and a
  // compression that no Samsung camera writes is left as damage.
  if (body->fCoding == SamsungCoding::kNXF1 && raw.fCompression != kCompressionNXF1) {
    if (std::ranges::find(kOtherSamsungCodings, raw.fCompression) == kOtherSamsungCodings.end()) return std::nullopt;
    ThrowDngError(kErrorUnsupportedRawFormat,
                  "Samsung's raw compression " + std::to_string(raw.fCompression) + " is not read for this camera");
  }

  if (body->fUncompressedCFA) raw.fCompression = 1;
  if (body->fUncompressedCFA || body->fCFA) raw.fPhotometricInterpretation = kPhotometricCFA;
  return Recognised{body, std::move(raw), sensor, bits};
}

/// The crops and the orientation; the geometry's active area and phase are the image's. Raises kErrorBadFormat for a
/// crop or an area that the raw data cannot hold.
Geometry SetGeometry(zv_negative& negative, const Recognised& file, const zv_info& info, uint32_t iso,
                     uint32_t halved) {
  const zv_ifd& raw = file.fRaw;
  const Geometry geometry = ModelGeometry(*file.fBody, raw.fImageWidth, raw.fImageLength, file.fSensor, iso);
  const Sizes sizes{negative.ExifRecord().fPixelXDimension, negative.ExifRecord().fPixelYDimension};
  RequireFormat(PlaceCrop(negative, *file.fBody, geometry, sizes, halved),
                "The picture's size is not one that the camera writes");
  RequireFormat((geometry.fSensor & geometry.fActive) == geometry.fSensor,
                "The sensor's crop lies outside the model's active area");
  // Some models' areas are fixed whatever the file's raw size: a smaller raw cannot hold them.
  const dng_rect rawArea = Rect(0, 0, raw.fImageLength, raw.fImageWidth);
  if ((geometry.fActive & rawArea) != geometry.fActive) {
    ThrowBadFormat("The model's active area lies outside the raw data");
  }
  SetBaseOrientation(negative, info);
  return geometry;
}

/// The exposure of a shot whose range was expanded, by ISO where the model has a table, and of the WB2000's factor.
void SetExposure(zv_negative& negative, const zv_samsung_body& body, const zv_samsung_values& samsung, uint32_t iso,
                 bool expanded) {
  if (expanded) {
    if (const auto change = SamsungRangeExposure(body.fCode, iso)) {
      negative.SetBaselineExposure(negative.BaselineExposure() + *change);
    } else {
      negative.SetBaselineExposure(negative.BaselineExposure() + 1);
      negative.SetShadowScale(dng_urational(1, 2));
    }
  }
  if (body.fExposureFactor && samsung.fExposureFactor > 1) {
    const double stops = std::log2(samsung.fExposureFactor);
    negative.SetBaselineExposure(negative.BaselineExposure() + stops);
    dng_urational scale;
    scale.Set_real64(negative.ShadowScale() * std::exp2(-stops), 1000000);
    negative.SetShadowScale(scale);
  }
}

/// Whether the negative took the better of the two camera previews, the first chained directory's or the first
/// sub-directory's.
bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_info& info) {
  const zv_preview_options options{.fScanForHeader = true, .fMustFitShape = true};
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  std::optional<zv_ifd> first;
  std::optional<zv_ifd> second;
  if (info.fIFD.size() > 1) {
    first = static_cast<const zv_ifd&>(*info.fIFD[1]);
    choice.Add(1, ReadPreviewFromIFD(host, negative, stream, *first, options));
  }
  if (!info.fChainedSubIFD.empty() && !info.fChainedSubIFD[0].empty()) {
    second = static_cast<const zv_ifd&>(*info.fChainedSubIFD[0][0]);
    choice.Add(2, ReadPreviewFromIFD(host, negative, stream, *second, options));
  }
  const auto best = choice.Best();
  if (best == 1) return ReadEmbeddedPreview(host, negative, stream, *first, options);
  if (best == 2) return ReadEmbeddedPreview(host, negative, stream, *second, options);
  return false;
}

/// Decodes the raw data into the stage-1 image, with the lens correction that the body's data allow, the areas and the
/// levels.
void ReadPixels(zv_host& host, dng_stream& stream, zv_negative& negative, const Recognised& file, zv_info& info,
                const Geometry& geometry, uint32_t iso, uint32_t halved) {
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const zv_samsung_body& body = *file.fBody;
  // The strips must be in the file before an image of their size is made.
  auto image = MakeStage1Image(host, CheckedRawSize(file.fRaw, stream));
  Decode(host, stream, body, shared.fSamsung, file.fRaw, *image);

  const std::string lens(negative.ExifLensID().Str());
  if (body.fLensCorrected && !(lens == "1" || lens == "2" || lens == "3")) {
    zv_samsung_warp_maker(shared, body.fCode).MakeWarpOpcode(negative, shared, info, geometry.fActive);
  }
  negative.SetActiveArea(geometry.fActive);
  SetLevels(negative, body, shared.fSamsung, file.fBits, iso, halved);
  negative.AdoptStage1Image(std::move(image));
  negative.SetBayerMosaic(geometry.fPhase);
}

}  // namespace

std::unique_ptr<zv_negative> ReadSamsung(zv_host& host, dng_stream& stream, zv_info& info) {
  const std::optional<Recognised> file = Recognise(info);
  if (!file) return nullptr;
  const zv_samsung_values& samsung = static_cast<const zv_shared&>(*info.fShared).fSamsung;

  const zv_samsung_body& body = *file->fBody;
  auto negative = MakeRawNegative(host, info, kMIME, body.fCode);
  const uint32_t iso = negative->ExifRecord().fISOSpeedRatings[0];
  const bool expanded = HasRangeExpansion(body, samsung);
  const uint32_t halved = expanded ? iso >> 1 : iso;
  const Geometry geometry = SetGeometry(*negative, *file, info, iso, halved);
  SetExposure(*negative, body, samsung, iso, expanded);

  if (host.fReadPreviews && ReadPreview(host, *negative, stream, info)) return negative;
  if (!host.NeedsImage()) return negative;
  SetCalibration(*negative, body, samsung);
  if (host.ReadRawCache(*negative)) return negative;
  ReadPixels(host, stream, *negative, *file, info, geometry, iso, halved);
  return negative;
}
