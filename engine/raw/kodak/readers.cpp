#include "raw/kodak/readers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "negative/tiff/read_image.h"
#include "raw/camera_data/kodak_bodies.h"
#include "raw/file_info.h"
#include "raw/kodak/decoders.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"
#include "settings/adjust/white_balance.h"

namespace {

constexpr const char* kMIME = "image/x-kodak-raw";
constexpr uint32_t kCompressionKodak65000 = 65000;
constexpr uint32_t kCompressionKodakHuffman = 262;
/// The columns, and the rows, that a crop leaves out in all.
constexpr uint32_t kCropMargins = 8;

/// Whether a directory holds a picture that ReadKodakDCRImage can read: 16-bit samples, or 12-bit ones of the 65000
/// coding with its chunk table, of one plane or three, 16 to 30000 pixels a side.
bool CheckKodakIFD(const dng_ifd& ifd) {
  constexpr uint32_t kMinSide = 16;
  constexpr uint32_t kMaxSide = 30000;
  if (ifd.fTileOffsetsTag.fCount == 0 || ifd.fImageWidth < kMinSide || ifd.fImageWidth > kMaxSide ||
      ifd.fImageLength < kMinSide || ifd.fImageLength > kMaxSide) {
    return false;
  }
  const uint32_t samples = ifd.fSamplesPerPixel;
  if (ifd.fCompression == kCompressionNone) return ifd.fBitsPerSample[0] == 16 && (samples == 1 || samples == 3);
  if (ifd.fCompression != kCompressionKodak65000 || ifd.fBitsPerSample[0] != 12) return false;
  const auto* engineIFD = dynamic_cast<const zv_ifd*>(&ifd);
  if (!engineIFD || engineIFD->fTag65001Offset == 0) return false;
  return ifd.fPhotometricInterpretation == kPhotometricYCbCr ? samples == 1 || samples == 3 : samples == 1;
}

/// The directory's picture, 16-bit, of three planes for RGB and YCbCr and of one otherwise, by the decoder that its
/// compression and colour space call for. Its chunk table lies at the directory's entry 65001.
std::unique_ptr<dng_image> ReadKodakDCRImage(dng_host& host, dng_stream& stream, const dng_ifd& ifd) {
  const uint32_t photometric = ifd.fPhotometricInterpretation;
  const uint32_t planes = photometric == kPhotometricRGB || photometric == kPhotometricYCbCr ? 3 : 1;
  const dng_point size = CheckedRawSize(ifd, stream);
  auto image = host.Make_dng_image(dng_rect(size), planes, PixelType::kUint16);
  if (ifd.fCompression != kCompressionKodak65000) {
    ReadImageWithin(host, stream, ifd, *image);
    return image;
  }
  const auto* engineIFD = dynamic_cast<const zv_ifd*>(&ifd);
  RequireFormat(engineIFD && engineIFD->fTag65001Offset != 0, "Kodak data without their chunk table");
  const uint64_t table = engineIFD->fTag65001Offset;
  const uint64_t data = ifd.fTileOffset[0];
  const bool ycbcr = photometric == kPhotometricYCbCr;
  const KodakChunks chunks = ReadKodakChunks(host, stream, table, data, *image, ycbcr);
  if (ycbcr) {
    DecodeKodakYCbCr65000(host, chunks, *image);
  } else {
    DecodeKodakCompressed65000(host, chunks, *image);
  }
  return image;
}

/// The body of the file's camera, where the reader takes it.
const zv_kodak_body* BodyOf(const zv_info& info, KodakReader reader) {
  const zv_kodak_body* body = FindKodakBody(static_cast<const zv_shared&>(*info.fShared).fCameraCode);
  return body && body->fReader == reader ? body : nullptr;
}

/// The crop that leaves out the body's margins of raw data of `size`, or the round size that the body gives it.
void SetMarginCrop(zv_negative& negative, const zv_kodak_body& body, dng_point size) {
  negative.SetDefaultCropOrigin(body.fCropLeft, body.fCropTop);
  uint32_t width = size.h - kCropMargins, height = size.v - kCropMargins;
  for (const KodakRoundCrop& round : body.fRoundCrops) {
    if (size == dng_point(round.fRawHeight, round.fRawWidth)) width = round.fWidth, height = round.fHeight;
  }
  negative.SetDefaultCropSize(width, height);
  RequireCropWithin(negative, size);
}

/// The first directory below the first that says it holds the full picture.
std::optional<size_t> RawDirectory(const zv_info& info) {
  for (size_t i = 0; i < info.fIFD.size(); ++i) {
    const dng_ifd& ifd = *info.fIFD[i];
    if (ifd.fHasNewSubFileType && ifd.fNewSubFileType == kSubFileMainImage) {
      if (i == 0) return std::nullopt;
      return i;
    }
  }
  return std::nullopt;
}

/// `count` 16-bit values at `offset`; none when an identity table, which changes nothing.
std::vector<uint16_t> ReadTable(dng_stream& stream, uint64_t offset, uint32_t count) {
  RequireRoom(stream, offset, uint64_t{count} * 2);
  dng_sub_stream view = stream.SubStream(offset, uint64_t{count} * 2);
  std::vector<uint16_t> table(count);
  bool identity = true;
  for (uint32_t i = 0; i < count; ++i) {
    table[i] = view.Get_uint16();
    identity = identity && table[i] == i;
  }
  if (identity) table.clear();
  return table;
}

/// The camera's balance: its preset's neutral, or the white of its temperature, as the body takes them.
void ApplyWhiteBalance(zv_shared& shared, const zv_kodak_body& body) {
  if (body.fShotWhite == KodakShotWhite::kNone) return;
  const zv_kodak_values& kodak = shared.fKodak;
  const uint32_t preset = kodak.fPreset;
  const uint32_t temperature = kodak.fColorTemperature;
  if (preset >= kodak.fPresetNeutrals.size()) return;
  if (temperature < 1 || preset > 3) {
    if (kodak.fPresetNeutrals[preset].Count() == 3) shared.fAsShotNeutral = kodak.fPresetNeutrals[preset];
    return;
  }
  constexpr uint32_t kFluorescent = 2;
  if (body.fShotWhite == KodakShotWhite::kTemperatureEvenFluorescent || preset != kFluorescent) {
    shared.fAsShotWhiteXY = WhiteBalanceXYFromTemperatureTint(temperature, preset == kFluorescent ? 35 : 0);
  } else {
    shared.fAsShotWhiteXY = WhiteBalancePresetXY(WhiteBalanceMode::kFluorescent);
  }
}

/// The reduced pictures that a preview may be read from in place of the raw data, by directory index.
std::optional<size_t> ReducedCandidate(zv_host& host, const zv_info& info, const zv_kodak_body& body) {
  if (!host.ForPreview() || host.PreferredSize() == 0 || !body.fReducedPreviews) return std::nullopt;
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kScaledByCropFactor);
  for (size_t i = 0; i < info.fIFD.size(); ++i) {
    const dng_ifd& ifd = *info.fIFD[i];
    if (ifd.fHasNewSubFileType && ifd.fNewSubFileType == kSubFilePreview && CheckKodakIFD(ifd)) {
      choice.Add(uint32_t(i), std::max(ifd.fImageWidth, ifd.fImageLength));
    }
  }
  const auto best = choice.Best();
  return best ? std::optional<size_t>(*best) : std::nullopt;
}

}  // namespace

namespace {

/// What recognising a DCR file finds.
struct DCR {
  zv_ifd fRaw;
  const zv_kodak_body& fBody;
};

/// The raw directory of a DCR file of one of the bodies that the DCR reader takes, or nothing.
std::optional<DCR> RecogniseDCR(const zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 2) return std::nullopt;
  const zv_kodak_body* body = BodyOf(info, KodakReader::kDCR);
  if (!body) return std::nullopt;
  const auto rawIndex = RawDirectory(info);
  if (!rawIndex) return std::nullopt;
  const zv_ifd raw = static_cast<const zv_ifd&>(*info.fIFD[*rawIndex]);
  const uint32_t photometric = raw.fPhotometricInterpretation;
  if (!CheckKodakIFD(raw) || raw.fCompression != kCompressionKodak65000 || raw.fImageWidth > 10000 ||
      raw.fImageLength > 10000) {
    return std::nullopt;
  }
  const bool mosaic = photometric == kPhotometricCFA && raw.fSamplesPerPixel == 1;
  if (!mosaic && photometric != kPhotometricYCbCr) return std::nullopt;
  return DCR{raw, *body};
}

/// A shot at an ISO above its exposure index is that many stops darker, up to 4.
void SetDCRExposure(zv_negative& negative, const zv_kodak_values& kodak) {
  const uint32_t iso = negative.ExifRecord().fISOSpeedRatings[0];
  if (kodak.fExposureIndex > 0 && iso > 0) {
    const double stops = std::clamp(std::log2(double(iso) / kodak.fExposureIndex), 0.0, 4.0);
    negative.SetBaselineExposure(negative.BaselineExposure() + stops);
  }
}

/// The reduced picture that a preview may take, where one is near its size and reads, or else the raw data; `reduced`
/// says which.
std::unique_ptr<dng_image> DecodeDCR(zv_host& host, dng_stream& stream, const zv_info& info, const DCR& file,
                                     bool& reduced) {
  reduced = false;
  if (const auto candidate = ReducedCandidate(host, info, file.fBody)) {
    try {
      auto image = ReadKodakDCRImage(host, stream, *info.fIFD[*candidate]);
      reduced = true;
      return image;
    } catch (const dng_exception& error) {
      if (host.IsTransientError(error.ErrorCode())) throw;
    }
  }
  auto image = ReadKodakDCRImage(host, stream, file.fRaw);
  Require(image != nullptr, "The raw image was not made");
  return image;
}

/// The linearisation table of the maker note, and the white that it or the image gives.
void SetDCRLevels(zv_host& host, dng_stream& stream, zv_negative& negative, const zv_kodak_values& kodak,
                  const dng_image& image, const zv_kodak_body& body) {
  const uint32_t count = kodak.fLinearizationCount;
  std::vector<uint16_t> table;
  if (count != 0) table = ReadTable(stream, kodak.fLinearization, count);
  if (body.fWhiteOfTable) {
    negative.SetWhiteLevel(!table.empty() ? table.back() : count < 1025 ? 1023 : count - 1);
  } else {
    SetWhiteLevelFromMaximum(host, negative, image, image.Bounds(), 3500);
  }
  if (!table.empty()) negative.SetLinearization(std::move(table));
}

/// A picture of three planes, and a monochrome body's, are no mosaic; a reduced one is no raw data at all.
void AdoptDCRImage(zv_negative& negative, std::unique_ptr<dng_image> image, const zv_kodak_body& body, bool reduced) {
  if (image->Planes() == 3 || body.fMonochrome) {
    if (reduced) {
      negative.SetNonRawImage(std::move(image));
    } else {
      negative.ReplaceStage1Image(std::move(image));
    }
    return;
  }
  negative.AdoptStage1Image(std::move(image));
  negative.SetBayerMosaic(body.fBayerPhase);
}

}  // namespace

std::unique_ptr<zv_negative> ReadKodakDCR(zv_host& host, dng_stream& stream, zv_info& info) {
  const std::optional<DCR> file = RecogniseDCR(info);
  if (!file) return nullptr;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const dng_point size = CheckedRawSize(file->fRaw, stream);

  auto negative = MakeRawNegative(host, info, kMIME, file->fBody.fCode);
  SetMarginCrop(*negative, file->fBody, size);
  SetBaseOrientation(*negative, info);
  // The white is the shot's, whether the pixels are read or not.
  ApplyWhiteBalance(shared, file->fBody);
  if (!host.NeedsImage()) return negative;

  SetDCRExposure(*negative, shared.fKodak);
  if (host.ReadRawCache(*negative)) return negative;
  bool reduced = false;
  auto image = DecodeDCR(host, stream, info, *file, reduced);
  SetDCRLevels(host, stream, *negative, shared.fKodak, *image, file->fBody);
  AdoptDCRImage(*negative, std::move(image), file->fBody, reduced);
  return negative;
}

std::unique_ptr<zv_negative> ReadKodak(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 2) return nullptr;
  const zv_kodak_body* body = BodyOf(info, KodakReader::kKDC);
  const zv_kodak_values& kodak = static_cast<const zv_shared&>(*info.fShared).fKodak;
  if (!body || !kodak.fPresent) return nullptr;
  const uint64_t offset = static_cast<const zv_ifd&>(*info.fIFD[1]).fTag64772Value;
  if (offset == 0) return nullptr;
  const dng_point image = kodak.fImageSize;
  const dng_point sensor = kodak.fSensorSize;
  RequireFormat(image.h >= 8 && image.v >= 8 && sensor.h >= image.h && sensor.v >= image.v,
                "The picture's sizes do not fit its sensor");
  const dng_point size = CheckedRawSize(uint32_t(sensor.v), uint32_t(sensor.h));
  const zv_ifd raw = OneStripFrame(size, body->fBits, offset);

  auto negative = MakeRawNegative(host, info, kMIME, body->fCode);
  negative->SetDefaultCropSize(uint32_t(image.h), uint32_t(image.v));
  CenterDefaultCrop(*negative, size);
  SetBaseOrientation(*negative, info);
  if (host.fReadPreviews && ReadEmbeddedPreview(host, *negative, stream, *info.fIFD[0], {.fScanForHeader = true})) {
    return negative;
  }
  if (!NeedsRawPixels(host, *negative)) return negative;
  RequireRoom(stream, raw.fTileOffset[0], raw.fTileByteCount[0]);
  auto pixels = MakeStage1Image(host, size);
  ReadImageWithin(host, stream, raw, *pixels);
  negative->SetWhiteLevel(body->fWhite);
  negative->AdoptStage1Image(std::move(pixels));
  negative->SetBayerMosaic(body->fBayerPhase);
  return negative;
}

namespace {

/// Reads `count` 16-bit values at `offset`, negated, as black offsets, and smooths them.
std::vector<double> ReadBlackOffsets(zv_host& host, dng_stream& stream, uint64_t offset, uint32_t count) {
  RequireRoom(stream, offset, uint64_t{count} * 2);
  dng_sub_stream view = stream.SubStream(offset, uint64_t{count} * 2);
  std::vector<double> values(count);
  for (double& value : values) value = -double(static_cast<int16_t>(view.Get_uint16()));
  SmoothKodakBlacks(host, values);
  return values;
}

/// The mean of the table's levels of the two leftmost and the two rightmost columns: the sensor's masked black.
double MaskedBlack(zv_host& host, const dng_image& image, const std::vector<uint16_t>& table) {
  const dng_rect bounds = image.Bounds();
  const uint32_t width = bounds.W();
  std::vector<uint16_t> row(width);
  double sum = 0;
  for (int32_t v = bounds.t; v < bounds.b; ++v) {
    host.SniffForAbort();
    dng_pixel_buffer buffer(dng_rect(v, bounds.l, v + 1, bounds.r), 0, 1, PixelType::kUint16,
                            PlanarConfiguration::kInterleaved, row.data());
    image.Get(buffer);
    for (const uint32_t col : {0u, 1u, width - 2, width - 1}) sum += table[std::min<uint32_t>(row[col], 255)];
  }
  return sum / (4.0 * bounds.H());
}

}  // namespace

namespace {

/// What recognising an early TIFF raw finds.
struct TIFFRaw {
  zv_ifd fRaw;
  const zv_kodak_body& fBody;  ///< The camera's, or its monochrome form's where the file has no colour thumbnail.
  bool fHuffman;               ///< Kodak's own coding of 8-bit samples.
};

/// Whether the raw directory holds the data of the body's files: 12-bit lossless JPEG of a mosaic, or 8-bit samples
/// with a table of 256 levels in the first directory or their own.
bool HoldsBodysData(const zv_info& info, const zv_ifd& raw, const zv_kodak_body& body) {
  if (raw.fSamplesPerPixel != 1 || raw.fBitsPerSample[0] != body.fBits) return false;
  if (body.fBits == 12) {
    return raw.fCompression == kCompressionJPEG && raw.fPhotometricInterpretation == kPhotometricCFA;
  }
  const TagLocation& table = body.fMaskedColumns ? info.fIFD[0]->fLinearizationTable : raw.fLinearizationTable;
  const uint32_t photometric = body.fMaskedColumns ? kPhotometricBlackIsZero : kPhotometricCFA;
  return body.fBits == 8 && raw.fPhotometricInterpretation == photometric && table.fType == kTypeShort &&
         table.fCount == 256;
}

/// The raw directory of an early TIFF raw of a body that the reader takes, in a form that it reads, or nothing.
/// Raises kErrorUnsupportedRawFormat for the data of a body's monochrome form that the tables do not list.
std::optional<TIFFRaw> RecogniseTIFFRaw(const zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 2) return std::nullopt;
  const zv_kodak_body* body = BodyOf(info, KodakReader::kTIFFRaw);
  if (!body) return std::nullopt;
  const auto rawIndex = RawDirectory(info);
  if (!rawIndex) return std::nullopt;
  bool thumbnail = false;
  for (size_t i = 0; i < info.fIFD.size(); ++i) {
    thumbnail = thumbnail || (i != *rawIndex && info.fIFD[i]->fSamplesPerPixel == 3);
  }
  const zv_ifd& raw = static_cast<const zv_ifd&>(*info.fIFD[*rawIndex]);
  const bool huffman =
      raw.fCompression == kCompressionKodakHuffman && raw.fSamplesPerPixel == 1 && raw.fBitsPerSample[0] == 8;
  if (!(raw.CanRead() || huffman) || raw.fImageWidth < 16 || raw.fImageWidth > 10000 || raw.fImageLength < 16 ||
      raw.fImageLength > 10000 || !HoldsBodysData(info, raw, *body)) {
    return std::nullopt;
  }
  // Without a colour thumbnail, the body's data are of its form that has no colour filter, which only some bodies'
  // rows describe.
  if (body->fNeedsColourThumbnail && !thumbnail) {
    ThrowDngError(kErrorUnsupportedRawFormat, "Kodak's raw files of this camera's monochrome form are not read");
  }
  const zv_kodak_values& kodak = static_cast<const zv_shared&>(*info.fShared).fKodak;
  const bool offsetBlacks = !body->fMaskedColumns && !body->fFixedBlack;
  if (offsetBlacks && (kodak.fColumnBlacks == 0 || kodak.fRowBlacks == 0)) return std::nullopt;
  // Without a colour thumbnail, the file is of the body's form that has no colour filter.
  if (const zv_kodak_body* form = FindKodakBody(body->fMonochromeForm); form && !thumbnail) body = form;
  return TIFFRaw{raw, *body, huffman};
}

/// The levels: a masked body's black is its table's level of the masked columns; the others' is their fixed one, or
/// varies by column and by row.
void SetTIFFRawLevels(zv_host& host, dng_stream& stream, zv_negative& negative, const TIFFRaw& file,
                      const zv_info& info, const dng_image& image, const dng_rect& active) {
  const zv_kodak_values& kodak = static_cast<const zv_shared&>(*info.fShared).fKodak;
  const dng_point size = image.Size();
  const zv_kodak_body& body = file.fBody;
  const TagLocation& location = body.fMaskedColumns ? info.fIFD[0]->fLinearizationTable : file.fRaw.fLinearizationTable;
  std::vector<uint16_t> table = ReadTable(stream, location.fOffset, location.fCount);
  if (body.fMaskedColumns) {
    if (table.empty()) {
      table.resize(256);
      for (uint32_t i = 0; i < 256; ++i) table[i] = uint16_t(i);
    }
    negative.SetWhiteLevel(table[255]);
    negative.SetBlackLevel(MaskedBlack(host, image, table));
    const dng_rect areas[] = {dng_rect(0, 0, size.v, 2), dng_rect(0, size.h - 2, size.v, size.h)};
    negative.SetMaskedAreas(areas);
    negative.SetActiveArea(active);
  } else if (body.fFixedBlack) {
    negative.SetBlackLevel(*body.fFixedBlack);
    negative.SetWhiteLevel(body.fWhite);
  } else {
    negative.SetBlackLevelDeltaH(ReadBlackOffsets(host, stream, kodak.fColumnBlacks, uint32_t(size.h)));
    negative.SetBlackLevelDeltaV(ReadBlackOffsets(host, stream, kodak.fRowBlacks, uint32_t(size.v)));
    negative.SetWhiteLevel(body.fWhite);
  }
  if (!table.empty()) negative.SetLinearization(std::move(table));
}

}  // namespace

std::unique_ptr<zv_negative> ReadKodakTIFFRaw(zv_host& host, dng_stream& stream, zv_info& info) {
  const std::optional<TIFFRaw> file = RecogniseTIFFRaw(info);
  if (!file) return nullptr;
  const dng_point size = CheckedRawSize(file->fRaw, stream);
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const zv_kodak_body& body = file->fBody;
  shared.fCameraCode = body.fCode;
  const zv_kodak_values& kodak = shared.fKodak;

  auto negative = MakeRawNegative(host, info, "", body.fCode);
  const dng_rect active = body.fMaskedColumns ? dng_rect(0, 2, size.v, size.h - 2) : dng_rect(size);
  SetMarginCrop(*negative, body, active.Size());
  SetBaseOrientation(*negative, info);
  if (kodak.fPresetNeutrals[kodak.fPreset].Count() == 3) shared.fAsShotNeutral = kodak.fPresetNeutrals[kodak.fPreset];
  if (!host.NeedsImage()) return negative;

  if (host.ReadRawCache(*negative)) return negative;
  auto image = MakeStage1Image(host, size);
  if (file->fHuffman) {
    DecodeKodakHuffman(host, ReadKodakHuffmanBands(host, stream, file->fRaw.fTileOffset[0], *image), *image);
  } else {
    ReadImageWithin(host, stream, file->fRaw, *image);
  }
  SetTIFFRawLevels(host, stream, *negative, *file, info, *image, active);
  if (body.fMonochrome) {
    negative->ReplaceStage1Image(std::move(image));
    return negative;
  }
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(body.fBayerPhase);
  return negative;
}
