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

std::unique_ptr<zv_negative> ReadKodakDCR(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 2) return nullptr;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const uint32_t code = shared.fCameraCode;
  if (!InRange(code, kKodakDCS720X, kKodakDCSProSLRC)) return nullptr;
  const auto rawIndex = RawDirectory(info);
  if (!rawIndex) return nullptr;
  const zv_ifd raw = static_cast<const zv_ifd&>(*info.fIFD[*rawIndex]);
  const uint32_t photometric = raw.fPhotometricInterpretation;
  if (!CheckKodakIFD(raw) || raw.fCompression != kCompressionKodak65000 || raw.fImageWidth > 10000 ||
      raw.fImageLength > 10000) {
    return nullptr;
  }
  const bool mosaic = photometric == kPhotometricCFA && raw.fSamplesPerPixel == 1;
  if (!mosaic && photometric != kPhotometricYCbCr) return nullptr;
  const dng_point size = CheckedRawSize(raw, stream);

  auto negative = MakeRawNegative(host, info, kMIME, code);
  if (InRange(code, kKodakDCSPro14n, kKodakDCSProSLRC)) {
    negative->SetDefaultCropOrigin(8, 6);
    uint32_t width = size.h - 2 * kBorder, height = size.v - 2 * kBorder;
    if (size == dng_point(3012, 4516)) width = 4500, height = 3000;
    if (size == dng_point(2012, 3016)) width = 3000, height = 2000;
    if (size == dng_point(1512, 2266)) width = 2250, height = 1500;
    negative->SetDefaultCropSize(width, height);
  } else {
    negative->SetDefaultCropOrigin(kBorder, kBorder);
    negative->SetDefaultCropSize(size.h - 2 * kBorder, size.v - 2 * kBorder);
  }
  RequireCropWithin(*negative, size);
  SetBaseOrientation(*negative, info);
  // The white is the shot's, whether the pixels are read or not.
  if (code != kKodakDCS760M) ApplyWhiteBalance(shared, code);
  if (!host.NeedsImage()) return negative;

  const zv_kodak_values& kodak = shared.fKodak;
  const uint32_t iso = negative->ExifRecord().fISOSpeedRatings[0];
  if (kodak.fExposureIndex > 0 && iso > 0) {
    const double stops = std::clamp(std::log2(double(iso) / kodak.fExposureIndex), 0.0, 4.0);
    negative->SetBaselineExposure(negative->BaselineExposure() + stops);
  }
  if (host.ReadRawCache(*negative)) return negative;

  std::unique_ptr<dng_image> image;
  bool reduced = false;
  if (const auto candidate = ReducedCandidate(host, info, code)) {
    try {
      image = ReadKodakDCRImage(host, stream, *info.fIFD[*candidate]);
      reduced = true;
    } catch (const dng_exception& error) {
      if (host.IsTransientError(error.ErrorCode())) throw;
    }
  }
  if (!image) image = ReadKodakDCRImage(host, stream, raw);
  Require(image != nullptr, "Bad rawImage in ReadKodakDCR");

  const uint32_t count = kodak.fLinearizationCount;
  std::vector<uint16_t> table;
  if (count != 0) table = ReadTable(stream, kodak.fLinearization, count);
  if (InRange(code, kKodakDCSPro14n, kKodakDCSProSLRC)) {
    negative->SetWhiteLevel(!table.empty() ? table.back() : count < 1025 ? 1023 : count - 1);
  } else {
    SetWhiteLevelFromMaximum(host, *negative, *image, image->Bounds(), 3500);
  }
  if (!table.empty()) negative->SetLinearization(std::move(table));
  if (image->Planes() == 3 || code == kKodakDCS760M) {
    if (reduced) {
      negative->SetNonRawImage(std::move(image));
    } else {
      negative->ReplaceStage1Image(std::move(image));
    }
    return negative;
  }
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(0);
  return negative;
}

std::unique_ptr<zv_negative> ReadKodak(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 2) return nullptr;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  const uint32_t code = shared.fCameraCode;
  const zv_kodak_values& kodak = shared.fKodak;
  if (!InRange(code, kKodakP850, kKodakZ990) || !kodak.fPresent) return nullptr;
  zv_ifd raw = static_cast<const zv_ifd&>(*info.fIFD[1]);
  if (raw.fTag64772Value == 0) return nullptr;
  const dng_point image = kodak.fImageSize;
  const dng_point sensor = kodak.fSensorSize;
  RequireFormat(image.h >= 8 && image.v >= 8 && sensor.h >= image.h && sensor.v >= image.v,
                "The picture's sizes do not fit its sensor");
  const dng_point size = CheckedRawSize(uint32_t(sensor.v), uint32_t(sensor.h));
  raw.fImageWidth = uint32_t(size.h);
  raw.fImageLength = uint32_t(size.v);
  raw.fBitsPerSample[0] = 12;
  raw.fSamplesPerPixel = 1;
  raw.fCompression = kCompressionNone;
  raw.fPhotometricInterpretation = kPhotometricCFA;
  raw.SetSingleStrip();
  raw.fTileOffset[0] = raw.fTag64772Value;
  const uint64_t rowBytes = (uint64_t(size.h) * 12 + 7) / 8;
  raw.fTileByteCount[0] = static_cast<uint32_t>(std::min<uint64_t>(rowBytes * uint64_t(size.v), UINT32_MAX));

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

bool IsTIFFRawCode(uint32_t code) {
  return code == kCanonEOSD2000C || code == kCanonEOSD6000C || InRange(code, kKodakDCS315C, kKodakDCS660M);
}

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

std::unique_ptr<zv_negative> ReadKodakTIFFRaw(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicTIFF || !info.fShared || info.fIFD.size() < 2) return nullptr;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  uint32_t code = shared.fCameraCode;
  if (!IsTIFFRawCode(code)) return nullptr;
  const auto rawIndex = RawDirectory(info);
  if (!rawIndex) return nullptr;
  bool thumbnail = false;
  for (size_t i = 0; i < info.fIFD.size(); ++i) {
    thumbnail = thumbnail || (i != *rawIndex && info.fIFD[i]->fSamplesPerPixel == 3);
  }
  if ((code == kKodakDCS420 || code == kKodakEOSDCS3) && !thumbnail) return nullptr;
  zv_ifd raw = static_cast<const zv_ifd&>(*info.fIFD[*rawIndex]);
  const bool huffman =
      raw.fCompression == kCompressionKodakHuffman && raw.fSamplesPerPixel == 1 && raw.fBitsPerSample[0] == 8;
  if (!(raw.CanRead() || huffman) || raw.fImageWidth < 16 || raw.fImageWidth > 10000 || raw.fImageLength < 16 ||
      raw.fImageLength > 10000) {
    return nullptr;
  }
  const dng_ifd& first = *info.fIFD[0];
  const bool oneByte = raw.fSamplesPerPixel == 1 && raw.fBitsPerSample[0] == 8;
  const bool tableOf256 = [&](const dng_ifd& ifd) {
    return ifd.fLinearizationTable.fType == kTypeShort && ifd.fLinearizationTable.fCount == 256;
  }(code == kKodakDCS315C || code == kKodakDCS330C ? raw : first);
  const bool twelveBit =
      code == kCanonEOSD2000C || code == kCanonEOSD6000C || InRange(code, kKodakDCS520C, kKodakDCS660M);
  bool fits = false;
  if (twelveBit) {
    fits = raw.fSamplesPerPixel == 1 && raw.fBitsPerSample[0] == 12 && raw.fCompression == kCompressionJPEG &&
           raw.fPhotometricInterpretation == kPhotometricCFA;
  } else if (code == kKodakDCS315C || code == kKodakDCS330C) {
    fits = oneByte && raw.fPhotometricInterpretation == kPhotometricCFA && tableOf256;
  } else {
    fits = oneByte && raw.fPhotometricInterpretation == kPhotometricBlackIsZero && tableOf256;
  }
  if (!fits) return nullptr;
  const zv_kodak_values& kodak = shared.fKodak;
  const bool offsetBlacks = twelveBit || code == kKodakDCS330C;
  if (offsetBlacks && (kodak.fColumnBlacks == 0 || kodak.fRowBlacks == 0)) return nullptr;
  const dng_point size = CheckedRawSize(raw, stream);
  // Without a colour thumbnail, these bodies had no colour filter.
  if (code == kKodakDCS460 && !thumbnail) code = kKodakDCS460M;
  if (code == kKodakEOSDCS1 && !thumbnail) code = kKodakEOSDCS1M;
  shared.fCameraCode = code;
  const bool masked = InRange(code, kKodakDCS420, kKodakNC2000);

  auto negative = MakeRawNegative(host, info, "", code);
  dng_rect active(size);
  if (masked) active = dng_rect(0, 2, size.v, size.h - 2);
  negative->SetDefaultCropOrigin(kBorder, kBorder);
  negative->SetDefaultCropSize(active.W() - 2 * kBorder, active.H() - 2 * kBorder);
  RequireCropWithin(*negative, active.Size());
  SetBaseOrientation(*negative, info);
  if (kodak.fPresetNeutrals[kodak.fPreset].Count() == 3) shared.fAsShotNeutral = kodak.fPresetNeutrals[kodak.fPreset];
  if (!host.NeedsImage()) return negative;

  if (host.ReadRawCache(*negative)) return negative;
  auto image = MakeStage1Image(host, size);
  if (huffman) {
    DecodeKodakHuffman(host, ReadKodakHuffmanBands(host, stream, raw.fTileOffset[0], *image), *image);
  } else {
    ReadImageWithin(host, stream, raw, *image);
  }

  const TagLocation& location = masked ? first.fLinearizationTable : raw.fLinearizationTable;
  std::vector<uint16_t> table = ReadTable(stream, location.fOffset, location.fCount);
  if (masked) {
    // The black of these bodies is the table's level of their masked columns.
    if (table.empty()) {
      table.resize(256);
      for (uint32_t i = 0; i < 256; ++i) table[i] = uint16_t(i);
    }
    negative->SetWhiteLevel(table[255]);
    negative->SetBlackLevel(MaskedBlack(host, *image, table));
    const dng_rect areas[] = {dng_rect(0, 0, size.v, 2), dng_rect(0, size.h - 2, size.v, size.h)};
    negative->SetMaskedAreas(areas);
    negative->SetActiveArea(active);
  } else if (code == kKodakDCS315C) {
    negative->SetBlackLevel(32);
    negative->SetWhiteLevel(1023);
  } else {
    negative->SetBlackLevelDeltaH(ReadBlackOffsets(host, stream, kodak.fColumnBlacks, uint32_t(size.h)));
    negative->SetBlackLevelDeltaV(ReadBlackOffsets(host, stream, kodak.fRowBlacks, uint32_t(size.v)));
    negative->SetWhiteLevel(4095);
  }
  if (!table.empty()) negative->SetLinearization(std::move(table));
  if (code == kKodakDCS460M || code == kKodakEOSDCS1M || code == kKodakDCS660M) {
    negative->ReplaceStage1Image(std::move(image));
    return negative;
  }
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(0);
  return negative;
}
