#include "raw/phaseone/reader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "metadata/records/exif.h"
#include "negative/opcodes/area_opcode.h"
#include "negative/opcodes/mapping_opcodes.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/phase_one_bodies.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/phaseone/decoders.h"
#include "raw/previews.h"
#include "raw/vendor_reader.h"

namespace {

constexpr const char* kMIME = "image/x-phaseone-raw";

using G = PhaseOneGroup;

bool HeightFits(const PhaseOneLine& line, uint32_t height) {
  if (line.fLeastHeight != 0) return height >= line.fLeastHeight && height <= line.fHeight;
  return height == line.fHeight;
}

/// The area that the file states, which must lie inside the raw image.
dng_rect AreaFromFile(const zv_phase_one_values& p) {
  const uint64_t top = p.fTopMargin;
  const uint64_t left = p.fLeftMargin;
  const uint64_t bottom = top + p.fHeight;
  const uint64_t right = left + p.fWidth;
  RequireFormat(bottom <= p.fRawHeight && right <= p.fRawWidth, "The active area lies outside the raw image");
  return dng_rect(int32_t(top), int32_t(left), int32_t(bottom), int32_t(right));
}

void SetGain(zv_negative& negative, PhaseOneGroup group, double u) {
  if (!(u > 1)) return;
  negative.SetBaselineExposure(negative.BaselineExposure() + std::log2(u));
  negative.SetBaselineNoise(negative.BaselineNoise() * std::sqrt(u));
  negative.SetShadowScale(dng_urational(1, static_cast<uint32_t>(std::trunc(u + 0.5))));
  if (group == G::kEarly) return;
  zv_noise_scale_info info = negative.NoiseScaleInfo();
  info.fNoiseScale = std::sqrt(u);
  negative.SetNoiseScaleInfo(info);
}

void SetBinnedNoise(zv_negative& negative, PhaseOneGroup group) {
  zv_noise_scale_info info = negative.NoiseScaleInfo();
  if (group == G::kA) {
    info.fMode = 1;
    negative.SetBaselineSharpness(negative.BaselineSharpness() * 0.6);
  } else {
    info.fISOPower = -2.0;
  }
  negative.SetNoiseScaleInfo(info);
}

dng_orientation SensorOrientation(uint32_t code) {
  switch (code) {
    case 1: return dng_orientation::kRotate90CW;
    case 2: return dng_orientation::kRotate90CCW;
    case 3: return dng_orientation::kRotate180;
    default: return dng_orientation::kNormal;
  }
}

/// Reads `count` signed 16-bit values from a block of the file, which must hold them.
std::vector<float> ReadBlacks(dng_stream& stream, const zv_block& block, uint64_t count) {
  RequireFormat(block.fCount >= count * 2, "Too few black levels for the raw data");
  RequireFormat(block.fOffset <= stream.Length() && count * 2 <= stream.Length() - block.fOffset,
                "The black levels run past the file");
  std::vector<float> values(count);
  dng_sub_stream view = stream.SubStream(block.fOffset, count * 2);
  view.SetBigEndian(stream.BigEndian());
  for (float& v : values) v = view.Get_int16();
  return values;
}

void AppendDeltas(zv_negative& negative, OpcodeID id, const dng_rect& area, std::vector<float> deltas) {
  if (area.IsEmpty()) return;
  negative.OpcodeList1().Append(
      std::make_unique<dng_per_line_opcode>(id, dng_area_spec{.fArea = area}, std::move(deltas)));
}

/// The format's mapping to 16 bits and the black deltas, as opcodes; the black level may move into them.
void AddCompressedOpcodes(zv_negative& negative, dng_stream& stream, zv_phase_one_values& p, const dng_rect& bounds) {
  auto& list = negative.OpcodeList1();
  if (p.fRawFormat == 5) {
    std::vector<uint16_t> square(256);
    for (uint32_t i = 0; i < 256; ++i) {
      square[i] = static_cast<uint16_t>(std::trunc(std::max(0.0, i * i * 0.25195263290501385 + 0.5)));
    }
    list.Append(std::make_unique<dng_opcode_MapTable>(dng_area_spec{.fArea = bounds}, square));
  }
  if (p.fRawFormat != 8) {
    const std::array<double, 2> times4 = {0, 4};
    list.Append(std::make_unique<dng_opcode_MapPolynomial>(dng_area_spec{.fArea = bounds}, times4));
  }
  const uint32_t height = bounds.H();
  const uint32_t width = bounds.W();
  if (p.fColumnBlackPairs.fOffset != 0 && p.fSplitRow != 0) {
    const int32_t half = static_cast<int32_t>(p.fBlackLevel / 2);
    p.fBlackLevel -= half;
    const std::vector<float> pairs = ReadBlacks(stream, p.fColumnBlackPairs, uint64_t{width} * 2);
    std::vector<float> upper(width);
    std::vector<float> lower(width);
    for (uint32_t c = 0; c < width; ++c) {
      upper[c] = pairs[2 * c] - float(half);
      lower[c] = pairs[2 * c + 1] - float(half);
    }
    const int32_t split = static_cast<int32_t>(std::min(p.fSplitRow, height));
    AppendDeltas(negative, kOpcodeDeltaPerColumn, dng_rect(0, 0, split, width), std::move(upper));
    AppendDeltas(negative, kOpcodeDeltaPerColumn, dng_rect(split, 0, height, width), std::move(lower));
  }
  const float black = float(p.fBlackLevel);
  if (p.fRowBlacks.fOffset != 0) {
    std::vector<float> deltas = ReadBlacks(stream, p.fRowBlacks, height);
    for (float& d : deltas) d -= black;
    AppendDeltas(negative, kOpcodeDeltaPerRow, bounds, std::move(deltas));
  } else if (p.fRowBlackPairs.fOffset != 0) {
    const std::vector<float> pairs = ReadBlacks(stream, p.fRowBlackPairs, uint64_t{height} * 2);
    std::vector<float> left(height);
    std::vector<float> right(height);
    for (uint32_t r = 0; r < height; ++r) {
      left[r] = pairs[2 * r] - black;
      right[r] = pairs[2 * r + 1] - black;
    }
    const int32_t split = static_cast<int32_t>(std::min(p.fSplitColumn, width));
    AppendDeltas(negative, kOpcodeDeltaPerRow, dng_rect(0, 0, height, split), std::move(left));
    AppendDeltas(negative, kOpcodeDeltaPerRow, dng_rect(0, split, height, width), std::move(right));
  }
}

/// Formats 3, 5 and 8: each row coded on its own, from the raw data's start plus its offset in the strip table. The
/// table's length is what the file says it holds, so a row beyond it has no offset, and every row lies in the raw
/// data's block as far as the file holds it.
void ReadRows(zv_host& host, dng_stream& stream, const zv_phase_one_values& values, dng_image& image) {
  const uint32_t height = image.Height();
  const zv_block& table = values.fStripOffsets;
  RequireFormat(table.fOffset != 0, "The compressed raw data have no strip offsets");
  RequireFormat(table.fCount / 4 >= height, "Too few strip offsets for the raw data");
  RequireFormat(table.fOffset <= stream.Length() && uint64_t{height} * 4 <= stream.Length() - table.fOffset,
                "The strip offsets run past the file");
  std::vector<uint32_t> offsets(height);
  dng_sub_stream view = stream.SubStream(table.fOffset, uint64_t{height} * 4);
  for (uint32_t& offset : offsets) offset = view.Get_uint32();
  RequireFormat(values.fRawData.fOffset <= stream.Length(), "The raw data run past the file");
  const BlockBytes block(host, stream, values.fRawData.fOffset, values.fRawData.fCount);
  ReadPhaseOneRows(host, block.Bytes(), offsets, stream.BigEndian(), image);
}

}  // namespace

std::optional<zv_phase_one_model> PhaseOneModel(uint32_t code, const zv_phase_one_values& values) {
  const zv_phase_one_body* body = FindPhaseOneBody(code);
  if (!body) return std::nullopt;
  const bool binned = values.fBinning == 1 && body->fBinnedLine;
  const PhaseOneLine& line = binned ? *body->fBinnedLine : body->fLine;
  RequireFormat(values.fRawWidth == line.fWidth && HeightFits(line, values.fRawHeight),
                "The raw data are not of the back's size");
  const PhaseOneArea& area = line.fActiveArea;
  const bool fromFile = area.fTop == 0 && area.fLeft == 0 && area.fBottom == 0 && area.fRight == 0;
  zv_phase_one_model model;
  model.fGroup = body->fGroup;
  model.fBinned = binned;
  model.fActiveArea = fromFile ? AreaFromFile(values) : dng_rect(area.fTop, area.fLeft, area.fBottom, area.fRight);
  model.fPhase = line.fPhase;
  model.fCropOrigin = line.fCropOrigin;
  model.fCropAdjustment = line.fCropAdjustment;
  model.fRowSeams.assign(line.fRowSeams.begin(), line.fRowSeams.end());
  model.fColumnSeams.assign(line.fColumnSeams.begin(), line.fColumnSeams.end());
  return model;
}

double PhaseOneISOGain(PhaseOneGroup group, uint32_t iso, const zv_phase_one_values& values) {
  const double i = iso;
  switch (group) {
    case G::kA: return iso == 50 ? 1.4 : 2.8;
    case G::kB:
      if (iso < 50) return 1.06;
      return iso <= 100 ? 1.06 * i / 35 : 3.028571428571429;
    case G::kC: {
      if (iso < 200) {
        const double base = std::clamp<double>(values.fBaseISO, 50, 12800);
        return std::max(1.0, std::max(i, 50.0) / base);
      }
      if (iso == 6400) return 4.3;
      return iso == 12800 ? 8.5 : 2.0;
    }
    case G::kD: return iso <= 100 ? 0 : 1.7;
    case G::kEarly: return iso <= 100 ? 0 : i / 100;
  }
  return 0;
}

namespace {

/// The crop within the active area, and the exposure and noise of the ISO, of which a binned shot has a quarter.
void SetCropAndExposure(zv_negative& negative, const zv_phase_one_model& model, const zv_phase_one_values& p) {
  const dng_rect& active = model.fActiveArea;
  const int32_t cropWidth = active.W() + model.fCropAdjustment;
  const int32_t cropHeight = active.H() + model.fCropAdjustment;
  RequireFormat(cropWidth > 0 && cropHeight > 0, "The active area leaves no crop");
  negative.SetDefaultCropOrigin(model.fCropOrigin, model.fCropOrigin);
  negative.SetDefaultCropSize(uint32_t(cropWidth), uint32_t(cropHeight));

  uint32_t iso = negative.ExifRecord().fISOSpeedRatings[0];
  if (model.fBinned) iso /= 4;
  SetGain(negative, model.fGroup, PhaseOneISOGain(model.fGroup, iso, p));
  if (model.fBinned) SetBinnedNoise(negative, model.fGroup);
  negative.SetSensorOrientation(SensorOrientation(p.fOrientation));
}

/// The samples of the raw format, uncompressed or coded row by row, with the opcodes that the coded rows' blacks
/// need.
std::unique_ptr<dng_image> DecodePhaseOne(zv_host& host, dng_stream& stream, zv_negative& negative,
                                          zv_phase_one_values& p, dng_point size, bool bigEndian) {
  const uint32_t format = p.fRawFormat;
  if (format == 0 || format == 2) {
    // The samples must be in the file before an image of their size is made.
    RequireRoom(stream, p.fRawData.fOffset, SafeUnsignedMult<uint64_t>(2, size.h, size.v));
  }
  auto image = MakeStage1Image(host, size);
  // Samples, tables and blacks are in the TIFF file's byte order.
  const TempBigEndian order(stream, bigEndian);
  switch (format) {
    case 0:
    case 2: {
      const BlockBytes samples(host, stream, p.fRawData.fOffset, SafeUnsignedMult<uint64_t>(2, size.h, size.v));
      ReadPhaseOneUncompressed(host, samples.Bytes(), stream.BigEndian(), p, *image);
      break;
    }
    default:
      AddCompressedOpcodes(negative, stream, p, image->Bounds());
      ReadRows(host, stream, p, *image);
      break;
  }
  return image;
}

/// The sensor's corrections and seams, the levels, and the trim to the active area, which the opcodes apply always.
void SetCorrectionsAndLevels(zv_negative& negative, dng_stream& stream, const zv_phase_one_values& p,
                             const zv_phase_one_model& model, const dng_rect& bounds, bool bigEndian) {
  {
    const TempBigEndian order(stream, bigEndian);
    ReadPhaseOneSensorCalibration(negative, stream, p, bounds, model.fPhase);
  }
  AddPhaseOneStitchOpcodes(negative, model.fGroup, model.fRowSeams, model.fColumnSeams);
  negative.SetWhiteLevel(model.fGroup == G::kB ? 64000 : 65535);
  if (model.fGroup == G::kC || model.fGroup == G::kD) negative.SetBlackLevel(p.fBlackLevel);
  const dng_rect& active = model.fActiveArea;
  if (!active.IsEmpty()) negative.OpcodeList1().Append(std::make_unique<dng_opcode_TrimBounds>(active));
  negative.OpcodeList1().SetAlwaysApply();
}

[[noreturn]] void ThrowUnreadRawFormat(uint32_t format) {
  ThrowDngError(kErrorUnsupportedRawFormat, "Phase One's raw format " + std::to_string(format) + " is not read");
}

/// The backs write formats 0 to 8, of which 1, 4 and 7 are not read and are refused by name, with or without the
/// pixels; a larger one is damage. Format 6 is refused only where its pixels are wanted (RequireDecodedRawFormat).
void RequireReadRawFormat(uint32_t format) {
  constexpr uint32_t kLastWritten = 8;
  RequireFormat(format <= kLastWritten, "The file's raw format is not one that a back writes");
  if (format == 1 || format == 4 || format == 7) ThrowUnreadRawFormat(format);
}

/// Format 6 is not decoded, but its file still gives its preview and its metadata.
void RequireDecodedRawFormat(uint32_t format) {
  if (format == 6) ThrowUnreadRawFormat(format);
}

}  // namespace

std::unique_ptr<zv_negative> ReadPhaseOne(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fFormat != FileFormat::kTIFF || info.fMagic != kMagicTIFF || !info.fShared) return nullptr;
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  zv_phase_one_values& p = shared.fPhaseOne;
  if (!p.fPresent) return nullptr;
  const uint32_t code = shared.fCameraCode;
  // An IIQ file of a back that is not read is still a raw file, and not the small picture of its directories; one
  // that has lost its camera, or whose camera's name is garbled, is damaged.
  info.RequireCameraName();
  const auto model = PhaseOneModel(code, p);
  if (!model) ThrowDngError(kErrorUnsupportedRawFormat, "This Phase One or Leaf back's raw data are not supported");
  RequireReadRawFormat(p.fRawFormat);
  RequireFormat(p.fRawData.fOffset != 0, "The file has lost its raw data");
  const dng_point size = CheckedRawSize(p.fRawHeight, p.fRawWidth);

  auto negative = MakeRawNegative(host, info, kMIME, code);
  SetCropAndExposure(*negative, *model, p);
  shared.fMakerNote = {};
  SetBaseOrientation(*negative, info);

  if (host.fReadPreviews && !info.fIFD.empty()) {
    const zv_preview_options options{.fMustFitShape = true};
    if (ReadEmbeddedPreview(host, *negative, stream, *info.fIFD[0], options)) return negative;
  }
  if (!host.NeedsImage()) return negative;
  ReadPhaseOneColorCalibration(*negative, stream, p, code);
  if (host.ReadRawCache(*negative)) return negative;
  RequireDecodedRawFormat(p.fRawFormat);

  auto image = DecodePhaseOne(host, stream, *negative, p, size, info.fBigEndian);
  SetCorrectionsAndLevels(*negative, stream, p, *model, image->Bounds(), info.fBigEndian);
  negative->AdoptStage1Image(std::move(image));
  const dng_rect& active = model->fActiveArea;
  negative->SetBayerMosaic(model->fPhase ^ (2 * (active.t & 1) + (active.l & 1)));
  return negative;
}
