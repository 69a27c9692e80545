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
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "raw/kit/code_set.h"
#include "raw/kodak/decoders.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"
#include "render/operations/statistics.h"
#include "settings/adjust/white_balance.h"

namespace {

using namespace camera;

// The bodies that each reader takes, and those of them that share a sensor or a coding.
/// The professional bodies of the DCR reader.
constexpr CodeSet kPro14n = {kKodakDCSPro14n, kKodakDCSPro14nx, kKodakDCSProSLRN, kKodakDCSProSLRC};
constexpr CodeSet kDCRBodies =
    kPro14n | CodeSet{kKodakDCS720X, kKodakDCS760C, kKodakDCS760M, kKodakProBack, kKodakProBack645};
/// The compact cameras of the KDC reader.
constexpr CodeSet kCompacts = {kKodakP850, kKodakP880, kKodakP712, kKodakZ1015IS, kKodakZ980, kKodakZ981, kKodakZ990};
/// The bodies of the TIFF raw reader whose data are 12-bit lossless JPEG.
constexpr CodeSet kTwelveBit = {kCanonEOSD2000C, kCanonEOSD6000C, kKodakDCS520C, kKodakDCS560C,
                                kKodakDCS620C,   kKodakDCS620X,   kKodakDCS660C, kKodakDCS660M};
/// Those with two masked columns at either side, which give the black.
constexpr CodeSet kMaskedColumns = {kKodakDCS420,   kKodakDCS460,  kKodakDCS460M, kKodakEOSDCS1,
                                    kKodakEOSDCS1M, kKodakEOSDCS3, kKodakNC2000};
constexpr CodeSet kTIFFRawBodies = kTwelveBit | kMaskedColumns | CodeSet{kKodakDCS315C, kKodakDCS330C};

constexpr const char* kMIME = "image/x-kodak-raw";
constexpr uint32_t kCompressionKodak65000 = 65000;
constexpr uint32_t kCompressionKodakHuffman = 262;
constexpr uint32_t kBorder = 4;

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

/// The camera's balance: its preset's neutral, or the white of its temperature.
void ApplyWhiteBalance(zv_shared& shared, uint32_t code) {
  const zv_kodak_values& kodak = shared.fKodak;
  const uint32_t preset = kodak.fPreset;
  const uint32_t temperature = kodak.fColorTemperature;
  if (preset >= kodak.fPresetNeutrals.size()) return;
  if (temperature < 1 || preset > 3) {
    if (kodak.fPresetNeutrals[preset].Count() == 3) shared.fAsShotNeutral = kodak.fPresetNeutrals[preset];
    return;
  }
  constexpr uint32_t kFluorescent = 2;
  if (code == kKodakDCSPro14n || preset != kFluorescent) {
    shared.fAsShotWhiteXY = WhiteBalanceXYFromTemperatureTint(temperature, preset == kFluorescent ? 35 : 0);
  } else {
    shared.fAsShotWhiteXY = WhiteBalancePresetXY(WhiteBalanceMode::kFluorescent);
  }
}

/// The reduced pictures that a preview may be read from in place of the raw data, by directory index.
std::optional<size_t> ReducedCandidate(zv_host& host, const zv_info& info, uint32_t code) {
  if (!host.ForPreview() || host.PreferredSize() == 0 || code == kKodakDCS760M) return std::nullopt;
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

/// The raw directory of a DCR file of one of the bodies that the DCR reader takes, or nothing.
std::optional<zv_ifd> RecogniseDCR(const zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 2) return std::nullopt;
  const uint32_t code = static_cast<const zv_shared&>(*info.fShared).fCameraCode;
  if (!kDCRBodies.Has(code)) return std::nullopt;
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
  return raw;
}

/// The professional bodies' crops leave a border of 8 and 6, and their three sizes have pictures of round sizes; the
/// others' leave kBorder all round.
void SetDCRCrop(zv_negative& negative, uint32_t code, dng_point size) {
  if (kPro14n.Has(code)) {
    negative.SetDefaultCropOrigin(8, 6);
    uint32_t width = size.h - 2 * kBorder, height = size.v - 2 * kBorder;
    if (size == dng_point(3012, 4516)) width = 4500, height = 3000;
    if (size == dng_point(2012, 3016)) width = 3000, height = 2000;
    if (size == dng_point(1512, 2266)) width = 2250, height = 1500;
    negative.SetDefaultCropSize(width, height);
  } else {
    negative.SetDefaultCropOrigin(kBorder, kBorder);
    negative.SetDefaultCropSize(size.h - 2 * kBorder, size.v - 2 * kBorder);
  }
  RequireCropWithin(negative, size);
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
std::unique_ptr<dng_image> DecodeDCR(zv_host& host, dng_stream& stream, const zv_info& info, const zv_ifd& raw,
                                     uint32_t code, bool& reduced) {
  reduced = false;
  if (const auto candidate = ReducedCandidate(host, info, code)) {
    try {
      auto image = ReadKodakDCRImage(host, stream, *info.fIFD[*candidate]);
      reduced = true;
      return image;
    } catch (const dng_exception& error) {
      if (host.IsTransientError(error.ErrorCode())) throw;
    }
  }
  auto image = ReadKodakDCRImage(host, stream, raw);
  Require(image != nullptr, "Bad rawImage in ReadKodakDCR");
  return image;
}

/// The linearisation table of the maker note, and the white that it or the image gives.
void SetDCRLevels(zv_host& host, dng_stream& stream, zv_negative& negative, const zv_kodak_values& kodak,
                  const dng_image& image, uint32_t code) {
  const uint32_t count = kodak.fLinearizationCount;
  std::vector<uint16_t> table;
  if (count != 0) table = ReadTable(stream, kodak.fLinearization, count);
  if (kPro14n.Has(code)) {
    negative.SetWhiteLevel(!table.empty() ? table.back() : count < 1025 ? 1023 : count - 1);
  } else {
    SetWhiteLevelFromMaximum(host, negative, image, image.Bounds(), 3500);
  }
  if (!table.empty()) negative.SetLinearization(std::move(table));
}

/// A picture of three planes, and the DCS760M's, are no mosaic; a reduced one is no raw data at all.
void AdoptDCRImage(zv_negative& negative, std::unique_ptr<dng_image> image, uint32_t code, bool reduced) {
  if (image->Planes() == 3 || code == kKodakDCS760M) {
    if (reduced) {
      negative.SetNonRawImage(std::move(image));
    } else {
      negative.ReplaceStage1Image(std::move(image));
    }
    return;
  }
  negative.AdoptStage1Image(std::move(image));
  negative.SetBayerMosaic(0);
}

}  // namespace

std::unique_ptr<zv_negative> ReadKodakDCR(zv_host& host, dng_stream& stream, zv_info& info) {
  const std::optional<zv_ifd> raw = RecogniseDCR(info);
  if (!raw) return nullptr;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const uint32_t code = shared.fCameraCode;
  const dng_point size = CheckedRawSize(*raw, stream);

  auto negative = MakeRawNegative(host, info, kMIME, code);
  SetDCRCrop(*negative, code, size);
  SetBaseOrientation(*negative, info);
  // The white is the shot's, whether the pixels are read or not.
  if (code != kKodakDCS760M) ApplyWhiteBalance(shared, code);
  if (!host.NeedsImage()) return negative;

  SetDCRExposure(*negative, shared.fKodak);
  if (host.ReadRawCache(*negative)) return negative;
  bool reduced = false;
  auto image = DecodeDCR(host, stream, info, *raw, code, reduced);
  SetDCRLevels(host, stream, *negative, shared.fKodak, *image, code);
  AdoptDCRImage(*negative, std::move(image), code, reduced);
  return negative;
}

std::unique_ptr<zv_negative> ReadKodak(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 2) return nullptr;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const uint32_t code = shared.fCameraCode;
  const zv_kodak_values& kodak = shared.fKodak;
  if (!kCompacts.Has(code) || !kodak.fPresent) return nullptr;
  const uint64_t offset = static_cast<const zv_ifd&>(*info.fIFD[1]).fTag64772Value;
  if (offset == 0) return nullptr;
  const dng_point image = kodak.fImageSize;
  const dng_point sensor = kodak.fSensorSize;
  RequireFormat(image.h >= 8 && image.v >= 8 && sensor.h >= image.h && sensor.v >= image.v,
                "The picture's sizes do not fit its sensor");
  const dng_point size = CheckedRawSize(uint32_t(sensor.v), uint32_t(sensor.h));
  const zv_ifd raw = OneStripFrame(size, 12, offset);

  auto negative = MakeRawNegative(host, info, kMIME, code);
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
  negative->SetWhiteLevel(code == kKodakP712 ? 4030 : code == kKodakZ990 ? 4000 : 4095);
  negative->AdoptStage1Image(std::move(pixels));
  negative->SetBayerMosaic(code == kKodakZ980 ? 1 : code == kKodakZ981 ? 0 : 2);
  return negative;
}

namespace {

bool IsTIFFRawCode(uint32_t code) { return kTIFFRawBodies.Has(code); }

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
  uint32_t fCode;  ///< The monochrome form of a body that has no colour thumbnail.
  bool fHuffman;   ///< Kodak's own coding of 8-bit samples.
  bool fMasked;    ///< Two masked columns at either side give the black.
};

/// The raw directory of an early TIFF raw of a body that the reader takes, in a form that it reads, or nothing.
std::optional<TIFFRaw> RecogniseTIFFRaw(const zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 2) return std::nullopt;
  const auto& shared = static_cast<const zv_shared&>(*info.fShared);
  uint32_t code = shared.fCameraCode;
  if (!IsTIFFRawCode(code)) return std::nullopt;
  const auto rawIndex = RawDirectory(info);
  if (!rawIndex) return std::nullopt;
  bool thumbnail = false;
  for (size_t i = 0; i < info.fIFD.size(); ++i) {
    thumbnail = thumbnail || (i != *rawIndex && info.fIFD[i]->fSamplesPerPixel == 3);
  }
  if ((code == kKodakDCS420 || code == kKodakEOSDCS3) && !thumbnail) return std::nullopt;
  const zv_ifd& raw = static_cast<const zv_ifd&>(*info.fIFD[*rawIndex]);
  const bool huffman =
      raw.fCompression == kCompressionKodakHuffman && raw.fSamplesPerPixel == 1 && raw.fBitsPerSample[0] == 8;
  if (!(raw.CanRead() || huffman) || raw.fImageWidth < 16 || raw.fImageWidth > 10000 || raw.fImageLength < 16 ||
      raw.fImageLength > 10000) {
    return std::nullopt;
  }
  const bool oneByte = raw.fSamplesPerPixel == 1 && raw.fBitsPerSample[0] == 8;
  const bool tableOf256 = [&](const dng_ifd& ifd) {
    return ifd.fLinearizationTable.fType == kTypeShort && ifd.fLinearizationTable.fCount == 256;
  }(code == kKodakDCS315C || code == kKodakDCS330C ? static_cast<const dng_ifd&>(raw) : *info.fIFD[0]);
  const bool twelveBit = kTwelveBit.Has(code);
  bool fits = false;
  if (twelveBit) {
    fits = raw.fSamplesPerPixel == 1 && raw.fBitsPerSample[0] == 12 && raw.fCompression == kCompressionJPEG &&
           raw.fPhotometricInterpretation == kPhotometricCFA;
  } else if (code == kKodakDCS315C || code == kKodakDCS330C) {
    fits = oneByte && raw.fPhotometricInterpretation == kPhotometricCFA && tableOf256;
  } else {
    fits = oneByte && raw.fPhotometricInterpretation == kPhotometricBlackIsZero && tableOf256;
  }
  if (!fits) return std::nullopt;
  const bool offsetBlacks = twelveBit || code == kKodakDCS330C;
  if (offsetBlacks && (shared.fKodak.fColumnBlacks == 0 || shared.fKodak.fRowBlacks == 0)) return std::nullopt;
  // Without a colour thumbnail, these bodies had no colour filter.
  if (code == kKodakDCS460 && !thumbnail) code = kKodakDCS460M;
  if (code == kKodakEOSDCS1 && !thumbnail) code = kKodakEOSDCS1M;
  return TIFFRaw{raw, code, huffman, kMaskedColumns.Has(code)};
}

/// The levels: a masked body's black is its table's level of the masked columns; the others' blacks vary by column and
/// by row, but for the DCS315C's fixed one.
void SetTIFFRawLevels(zv_host& host, dng_stream& stream, zv_negative& negative, const TIFFRaw& file,
                      const zv_info& info, const dng_image& image, const dng_rect& active) {
  const zv_kodak_values& kodak = static_cast<const zv_shared&>(*info.fShared).fKodak;
  const dng_point size = image.Size();
  const TagLocation& location = file.fMasked ? info.fIFD[0]->fLinearizationTable : file.fRaw.fLinearizationTable;
  std::vector<uint16_t> table = ReadTable(stream, location.fOffset, location.fCount);
  if (file.fMasked) {
    if (table.empty()) {
      table.resize(256);
      for (uint32_t i = 0; i < 256; ++i) table[i] = uint16_t(i);
    }
    negative.SetWhiteLevel(table[255]);
    negative.SetBlackLevel(MaskedBlack(host, image, table));
    const dng_rect areas[] = {dng_rect(0, 0, size.v, 2), dng_rect(0, size.h - 2, size.v, size.h)};
    negative.SetMaskedAreas(areas);
    negative.SetActiveArea(active);
  } else if (file.fCode == kKodakDCS315C) {
    negative.SetBlackLevel(32);
    negative.SetWhiteLevel(1023);
  } else {
    negative.SetBlackLevelDeltaH(ReadBlackOffsets(host, stream, kodak.fColumnBlacks, uint32_t(size.h)));
    negative.SetBlackLevelDeltaV(ReadBlackOffsets(host, stream, kodak.fRowBlacks, uint32_t(size.v)));
    negative.SetWhiteLevel(4095);
  }
  if (!table.empty()) negative.SetLinearization(std::move(table));
}

}  // namespace

std::unique_ptr<zv_negative> ReadKodakTIFFRaw(zv_host& host, dng_stream& stream, zv_info& info) {
  const std::optional<TIFFRaw> file = RecogniseTIFFRaw(info);
  if (!file) return nullptr;
  const dng_point size = CheckedRawSize(file->fRaw, stream);
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  shared.fCameraCode = file->fCode;
  const zv_kodak_values& kodak = shared.fKodak;

  auto negative = MakeRawNegative(host, info, "", file->fCode);
  const dng_rect active = file->fMasked ? dng_rect(0, 2, size.v, size.h - 2) : dng_rect(size);
  negative->SetDefaultCropOrigin(kBorder, kBorder);
  negative->SetDefaultCropSize(active.W() - 2 * kBorder, active.H() - 2 * kBorder);
  RequireCropWithin(*negative, active.Size());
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
  if (IsOneOf(file->fCode, {kKodakDCS460M, kKodakEOSDCS1M, kKodakDCS660M})) {
    negative->ReplaceStage1Image(std::move(image));
    return negative;
  }
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(0);
  return negative;
}
