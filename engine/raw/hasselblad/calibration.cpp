#include "raw/hasselblad/calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/image/image.h"
#include "foundation/streams/stream.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/bad_pixels.h"
#include "negative/opcodes/gain_map.h"
#include "negative/opcodes/mapping_opcodes.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/hasselblad_bodies.h"
#include "raw/file_info.h"
#include "raw/hasselblad/private_opcodes.h"
#include "raw/kit/block_bytes.h"
#include "stages/stitch/tile_stitch.h"

namespace {

constexpr uint64_t kSizeOffset = 44;
constexpr uint64_t kBadColumnsOffset = 108;
constexpr uint64_t kShadingOffset = 144;
constexpr uint64_t kShadingGridStart = 32;
constexpr long kSeamKindSteps = 1;
constexpr long kSeamKindCurves = 2;
constexpr long kSeamKindRows = 3;
constexpr uint32_t kFirstFormatWithGains = 30;
constexpr uint32_t kBadColumnKindIgnored = 4;
constexpr uint64_t kFlagDarkMeans = uint64_t{1} << 1;
constexpr uint64_t kFlagNoShading = uint64_t{1} << 13;
constexpr uint64_t kFlagSpecialRange = uint64_t{1} << 32;
constexpr uint64_t kFlagsNoBadColumns = (uint64_t{1} << 14) | (uint64_t{1} << 29);

/// Where the halves of a sensor read out through two channels meet; 0 for a sensor of one channel.
int32_t SeamColumn(uint32_t modelCode) {
  const zv_hasselblad_sensor* sensor = FindHasselbladSensor(modelCode);
  return sensor ? sensor->fSeamColumn : 0;
}

/// The first column of the noise strip that lies in the dark, from which its means are taken; 0 for none.
int32_t DarkColumn(uint32_t modelCode) {
  const zv_hasselblad_sensor* sensor = FindHasselbladSensor(modelCode);
  return sensor ? sensor->fDarkColumn : 0;
}

/// The offset in the calibration block that its header gives at `field`, of a record within the block.
uint32_t OffsetField(dng_stream& block, uint64_t field) {
  return block.SubStream(field, sizeof(uint32_t)).Get_uint32();
}

constexpr uint64_t kDiffusionShiftOffset = 41;
constexpr uint64_t kDiffusionOffset = 96;
constexpr uint64_t kDiffusionStrengthsOffset = 200;
constexpr uint32_t kFirstFormatWithWeightRows = 20;
constexpr uint32_t kFirstFormatWithTableHeader = 30;
constexpr uint32_t kCheckedHeaderFormat = 30;
constexpr uint32_t kHeaderRowSize = 10;

using DiffusionRow = dng_opcode_HasselbladDiffusion::RowRecord;

/// The rows of the older tables: the weights of the neighbours above, to the right and below, and the centre
/// weight of each half, which a row shares with the next.
void ReadOlderDiffusionRows(dng_stream& block, double h, std::vector<DiffusionRow>& rows) {
  const size_t count = rows.size();
  std::vector<float> even(count + 1);
  std::vector<float> odd(count + 1);
  for (size_t r = 0; r < count; ++r) {
    std::array<float, 15> v{};
    for (float& value : v) value = static_cast<float>(block.Get_int16() * h);
    DiffusionRow& e = rows[r];
    e[1] = v[0];
    even[r] = v[2];
    e[4] = v[3];
    e[5] = v[4];
    e[11] = v[5];
    odd[r] = v[7];
    e[14] = v[8];
    e[15] = v[9];
    e[6] = v[10];
    e[16] = v[11];
    e[2] = e[12] = e[4];
    e[9] = e[6];
    e[19] = e[16];
  }
  even[count] = even[count - 1];
  odd[count] = odd[count - 1];
  for (size_t r = 0; r < count; ++r) {
    DiffusionRow& e = rows[r];
    if (r % 2 == 0) {
      e[3] = even[r];
      e[13] = (odd[r + 1] + even[r]) / 2;
    } else {
      e[13] = odd[r];
      e[3] = (even[r + 1] + odd[r]) / 2;
    }
  }
}

/// The rows of the newer tables, which give a slope for the neighbours to the left and right too.
void ReadDiffusionRows(dng_stream& block, double h, std::vector<DiffusionRow>& rows) {
  constexpr std::array<size_t, 10> kEntries = {1, 5, 11, 15, 6, 16, 2, 12, 7, 17};
  for (DiffusionRow& e : rows) {
    for (const size_t entry : kEntries) e[entry] = static_cast<float>(block.Get_int16() * h);
    e[4] = e[2];
    e[14] = e[12];
    e[9] = e[6];
    e[19] = e[16];
    e[8] = e[7];
    e[18] = e[17];
    e[3] = e[13] = 1;
  }
}

/// The charge that leaks between neighbours, as weights for each row of the image. A table that does not fit within
/// the block gives none.
void AddDiffusion(dng_stream& block, uint32_t offset, uint32_t format, dng_point size, zv_negative& negative) {
  const double h = std::ldexp(1.0, -(block.SubStream(kDiffusionShiftOffset, 1).Get_uint8() % 32));
  std::array<double, 4> strengths{};
  dng_sub_stream strengthsField = block.SubStream(kDiffusionStrengthsOffset, strengths.size(), sizeof(int16_t));
  for (double& strength : strengths) strength = strengthsField.Get_int16();

  uint64_t start = offset;
  if (format >= kFirstFormatWithTableHeader) {
    std::array<uint32_t, 4> header{};
    if (uint64_t{offset} + sizeof header > block.Length()) return;
    dng_sub_stream headerField = block.SubStream(offset, sizeof header);
    for (uint32_t& value : header) value = headerField.Get_uint32();
    RequireFormat(format != kCheckedHeaderFormat || header[3] == kHeaderRowSize, "Bad diffusion table");
    start += header[2];
  }
  const bool older = format < kFirstFormatWithWeightRows;
  const uint64_t rowBytes = older ? 30 : 20;
  if (start + rowBytes * uint64_t(size.v) > block.Length()) return;
  std::vector<DiffusionRow> rows(size_t(size.v), DiffusionRow{});
  dng_sub_stream table = block.SubStream(start, rowBytes * uint64_t(size.v));
  if (older) {
    ReadOlderDiffusionRows(table, h, rows);
  } else {
    ReadDiffusionRows(table, h, rows);
  }
  const auto slopeUnit = static_cast<float>(std::ldexp(1.0, -17));
  for (size_t r = 0; r < rows.size(); ++r) {
    DiffusionRow& e = rows[r];
    e[0] = static_cast<float>(strengths[2 * (r % 2)] * h);
    e[10] = static_cast<float>(strengths[2 * (r % 2) + 1] * h);
    for (const size_t i : {6, 7, 8, 9, 16, 17, 18, 19}) e[i] *= slopeUnit;
    // So that for the odd columns each slope acts on the column before.
    e[11] -= e[16];
    e[12] -= e[17];
    e[14] -= e[18];
    e[15] -= e[19];
  }
  negative.OpcodeList1().Append(std::make_unique<dng_opcode_HasselbladDiffusion>(std::move(rows)));
}

/// Evens out the colour shading of the sensor: four maps, one for each colour of the 2 x 2 cell, centred on the
/// image and normalised to its centre. A record that does not fit within the block, or any point whose levels sum to
/// 0, gives none; a map with a point of level 0 is left out.
void AddColourShading(dng_stream& block, uint32_t offset, dng_point size, zv_negative& negative) {
  constexpr uint64_t kHeaderSize = 10;
  if (uint64_t{offset} + kHeaderSize > block.Length()) return;
  dng_sub_stream header = block.SubStream(offset, kHeaderSize);
  const uint32_t kind = header.Get_uint16();
  const uint32_t spanH = header.Get_uint16();
  const uint32_t spanV = header.Get_uint16();
  const uint32_t columns = header.Get_uint16();
  const uint32_t rows = header.Get_uint16();
  if (kind != 1 || spanH == 0 || spanV == 0 || columns < 2 || rows < 2) return;
  const uint64_t gridBytes = uint64_t{rows} * columns * 8;
  if (offset + kShadingGridStart + gridBytes > block.Length()) return;

  const dng_point_real64 spacing(double(spanV) / size.v, double(spanH) / size.h);
  const dng_point_real64 origin((1 - spacing.v * (rows - 1)) / 2, (1 - spacing.h * (columns - 1)) / 2);
  const dng_point points(static_cast<int32_t>(rows), static_cast<int32_t>(columns));
  std::vector<dng_gain_map> maps(4, dng_gain_map(points, spacing, origin, 1));
  std::array<bool, 4> usable = {true, true, true, true};
  dng_sub_stream grid = block.SubStream(offset + kShadingGridStart, gridBytes);
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t col = 0; col < columns; ++col) {
      std::array<double, 4> levels{};
      for (double& level : levels) level = grid.Get_uint16();
      const double sum = levels[0] + levels[1] + levels[2] + levels[3];
      if (sum == 0) return;
      for (uint32_t i = 0; i < 4; ++i) {
        maps[i].Entry(row, col, 0) = static_cast<float>(levels[i] / sum);
        usable[i] = usable[i] && levels[i] != 0;
      }
    }
  }
  // Row and column 0 of a one-pixel image lie at the relative centre.
  const dng_rect centreOnly(dng_point(1, 1));
  for (uint32_t i = 0; i < 4; ++i) {
    if (!usable[i]) continue;
    dng_gain_map& map = maps[i];
    const float centre = map.Interpolate(0, 0, 0, centreOnly);
    for (uint32_t row = 0; row < rows; ++row) {
      for (uint32_t col = 0; col < columns; ++col) map.Entry(row, col, 0) = centre / map.Entry(row, col, 0);
    }
    const int32_t top = (i >> 1) & 1;
    const int32_t left = i & 1;
    negative.OpcodeList1().Append(
        std::make_unique<dng_opcode_GainMap>(PitchedArea(dng_rect(top, left, size.v, size.h), 2), std::move(map)));
  }
}

/// Columns that are bad from a row to the bottom, each its own opcode. A list that does not fit within the block
/// gives none.
void AddBadColumns(dng_stream& block, uint32_t offset, dng_point size, zv_negative& negative) {
  constexpr uint64_t kColumnSize = 8;
  if (uint64_t{offset} + 2 > block.Length()) return;
  const uint32_t count = block.SubStream(offset, 2).Get_uint16();
  if (offset + 2 + uint64_t{count} * kColumnSize > block.Length()) return;
  dng_sub_stream list = block.SubStream(offset + 2, count, kColumnSize);
  for (uint32_t index = 0; index < count; ++index) {
    const int32_t column = list.Get_uint16();
    const uint32_t kind = list.Get_uint16();
    const int32_t row = list.Get_uint16();
    list.Skip(2);
    if (kind == kBadColumnKindIgnored || column >= size.h || row >= size.v) continue;
    dng_bad_pixel_list list({}, {dng_rect(row, column, size.v, column + 1)});
    negative.OpcodeList1().Append(std::make_unique<dng_opcode_FixBadPixelsList>(std::move(list), 1));
  }
}

/// A measured step between the two halves of a stitched sensor: a constant for each colour of the cell.
void AddSeamSteps(const std::array<double, 4>& steps, const dng_rect& crop, int32_t seam, zv_negative& negative) {
  for (int32_t j = 0; j < 2; ++j) {
    for (int32_t k = 0; k < 2; ++k) {
      const double x = steps[2 * ((crop.t + j) % 2) + (crop.l + k) % 2];
      if (std::abs(x) < 1) continue;
      const std::array<double, 2> left = {-x / 2, 1};
      const std::array<double, 2> right = {x / 2, 1};
      negative.OpcodeList1().Append(std::make_unique<dng_opcode_MapPolynomial>(
          PitchedArea(dng_rect(crop.t + j, crop.l + k, crop.b, seam), 2), left));
      negative.OpcodeList1().Append(std::make_unique<dng_opcode_MapPolynomial>(
          PitchedArea(dng_rect(crop.t + j, seam + k, crop.b, crop.r), 2), right));
    }
  }
}

/// The step between the two halves of a stitched sensor, as the camera measured it. An unknown kind or a degree
/// above 2 gives nothing.
void AddSeamCorrection(dng_stream& file, uint64_t position, const dng_rect& crop, int32_t seam, zv_negative& negative) {
  // At most a kind, a degree and three coefficients, or a kind and four steps; a view of fewer raises once it ends.
  constexpr uint64_t kMostBytes = 5 * 8;
  dng_sub_stream stream = UpTo(file, position, kMostBytes);
  const auto next = [&] {
    const int32_t numerator = stream.Get_int32();
    const int32_t denominator = stream.Get_int32();
    return denominator == 0 ? 0.0 : double(numerator) / denominator;
  };
  const long kind = std::lround(next());
  if (kind == kSeamKindSteps) {
    std::array<double, 4> steps{};
    for (double& step : steps) step = next();
    AddSeamSteps(steps, crop, seam, negative);
    return;
  }
  if (kind != kSeamKindCurves && kind != kSeamKindRows) return;
  const long degree = std::lround(next());
  if (degree < 0 || degree > 2) return;
  std::array<double, 3> coefficients{};
  for (long i = 0; i <= degree; ++i) coefficients[i] = next();
  const dng_rect left(crop.t, crop.l, crop.b, seam);
  const dng_rect right(crop.t, seam, crop.b, crop.r);
  if (kind == kSeamKindCurves) {
    AppendSeamCurve(negative.OpcodeList1(), coefficients, left, right);
  } else {
    AppendSeamRows(negative.OpcodeList1(), coefficients, crop.t, left, right);
  }
}

/// The noise of the sensor, as the deviation of the samples of the masked strip that lie under the image's columns,
/// less the means of its dark columns where the camera asks for them; 1 where there is no such strip.
double NoiseStripSigma(dng_stream& stream, const zv_hasselblad_values& values, int32_t width) {
  constexpr uint32_t kSkippedRows = 4;
  constexpr uint32_t kUnusedRows = 2;  ///< At the end of what is read.
  const auto [rows, rowLength] = values.fNoiseStripSize;
  if (values.fNoiseStrip == 0 || rows < kSkippedRows + kUnusedRows + 1 || int64_t{rowLength} < width) return 1;
  const uint64_t start = values.fNoiseStrip + uint64_t{kSkippedRows} * rowLength * 2;
  const uint64_t count = uint64_t{rows - kSkippedRows} * rowLength;
  // A strip that the file does not hold whole is no measure.
  if (start > stream.Length() || count * 2 > stream.Length() - start) return 1;
  std::vector<uint16_t> samples(count);
  dng_sub_stream strip = stream.SubStream(start, count, sizeof(uint16_t));
  for (uint16_t& sample : samples) sample = strip.Get_uint16();
  const uint32_t used = rows - kSkippedRows - kUnusedRows;
  const auto at = [&](uint32_t row, int64_t col) { return double(samples[size_t{row} * rowLength + size_t(col)]); };

  std::array<double, 2> darkMeans{};
  const int32_t dark = DarkColumn(values.fModelCode);
  if ((values.fFlags & kFlagDarkMeans) != 0 && dark != 0) {
    for (int32_t parity = 0; parity < 2; ++parity) {
      double sum = 0;
      uint64_t medians = 0;
      for (uint32_t row = 0; row < used; ++row) {
        for (int64_t col = dark + parity; col + 4 <= int64_t{rowLength} - 1; col += 2) {
          std::array<double, 3> three = {at(row, col), at(row, col + 2), at(row, col + 4)};
          std::ranges::sort(three);
          sum += three[1];
          ++medians;
        }
      }
      if (medians != 0) darkMeans[size_t(parity)] = sum / double(medians);
    }
  }

  const int64_t first = (int64_t{values.fNoiseStripColumns[1]} - values.fNoiseStripColumns[0]) * 2;
  if (first < 0 || first + width > int64_t{rowLength}) return 1;
  double n = 0;
  double s1 = 0;
  double s2 = 0;
  for (uint32_t row = 0; row < used; ++row) {
    for (int64_t col = first; col < first + width; ++col) {
      const double x = at(row, col) - darkMeans[size_t(col % 2)];
      n += 1;
      s1 += x;
      s2 += x * x;
    }
  }
  if (n < 2) return 1;
  return std::sqrt(std::max(0.0, (n * s2 - s1 * s1) / ((n - 1) * n)));
}

/// The black level of the raw directory, where it gives one.
double RawBlack(const zv_info& info) {
  if (info.fIFD.size() < 2) return 0;
  const dng_ifd& raw = *info.fIFD[1];
  if (raw.fNewSubFileType != kSubFileMainImage || raw.fBlackLevelRepeatRows == 0 || raw.fBlackLevelRepeatCols == 0)
    return 0;
  return raw.fBlackLevel[0][0][0];
}

}  // namespace

void BuildHasselbladOpcodes(zv_host&, zv_negative& negative, dng_stream& stream, const zv_info& info,
                            const dng_rect& crop) {
  const zv_shared& shared = info.Shared();
  const zv_hasselblad_values& values = shared.fHasselblad;
  const dng_image& image = *negative.Stage1Image();
  const dng_point size(static_cast<int32_t>(image.Height()), static_cast<int32_t>(image.Width()));

  if ((values.fFlags & kFlagSpecialRange) != 0) {
    negative.OpcodeList1().Append(std::make_unique<dng_opcode_HasselbladSignedSpecialRange>());
  }
  const bool hasCalibration = values.fCalibration.fCount != 0;
  if (hasCalibration) {
    dng_sub_stream block = stream.SubStream(values.fCalibration.fOffset, values.fCalibration.fCount);
    dng_sub_stream sizes = block.SubStream(kSizeOffset, 2, sizeof(uint16_t));
    const int32_t width = sizes.Get_uint16();
    const int32_t height = sizes.Get_uint16();
    RequireFormat(width == size.h && height == size.v, "The calibration is of another image size");
    if ((values.fFlags & kFlagNoShading) == 0) {
      if (const uint32_t offset = OffsetField(block, kDiffusionOffset); offset != 0) {
        AddDiffusion(block, offset, values.fCalibrationFormat, size, negative);
      }
      if (const uint32_t offset = OffsetField(block, kShadingOffset); offset != 0) {
        AddColourShading(block, offset, size, negative);
      }
    }
    if ((values.fFlags & kFlagsNoBadColumns) != kFlagsNoBadColumns) {
      if (const uint32_t offset = OffsetField(block, kBadColumnsOffset); offset != 0) {
        AddBadColumns(block, offset, size, negative);
      }
    }
  }

  const int32_t seam = SeamColumn(values.fModelCode);
  const bool hasCrop = crop.t < crop.b && crop.l < crop.r;
  if (hasCrop && crop.l + 16 <= seam && seam <= crop.r - 16) {
    if (values.fSeamCorrection != 0) {
      AddSeamCorrection(stream, values.fSeamCorrection, crop, seam, negative);
    } else if (hasCalibration) {
      // Without the camera's own measure, the step is measured on the image.
      const double sigma = NoiseStripSigma(stream, values, size.h);
      negative.OpcodeList1().Append(std::make_unique<dng_opcode_HasselbladStitch>(
          dng_rect(crop.t, crop.l, crop.b, seam), dng_rect(crop.t, seam, crop.b, crop.r), sigma, RawBlack(info),
          values.fModelCode));
    }
  }
  if (hasCrop) negative.OpcodeList1().Append(std::make_unique<dng_opcode_TrimBounds>(crop));
  AddHasselbladChannelGains(shared, crop, negative);
  AddHasselbladTileStitch(shared, negative);
  negative.OpcodeList1().SetAlwaysApply();
}

void AddHasselbladChannelGains(const zv_shared& shared, const dng_rect& crop, zv_negative& negative) {
  const zv_hasselblad_values& values = shared.fHasselblad;
  if (values.fCalibrationFormat < kFirstFormatWithGains) return;
  const int32_t h = crop.H();
  const int32_t w = crop.W();
  // A gain of 0 is one that the camera did not measure.
  const auto measured = [](double gain) { return gain != 1 && gain != 0; };
  const auto& gains = values.fChannelGains;
  if (measured(gains[0])) AddHasselbladGainOpcode(dng_rect(0, 0, h, w), gains[0], negative);
  if (measured(gains[1])) {
    AddHasselbladGainOpcode(dng_rect(0, 1, h, w), gains[1], negative);
    AddHasselbladGainOpcode(dng_rect(1, 0, h, w), gains[1], negative);
  }
  if (measured(gains[2])) AddHasselbladGainOpcode(dng_rect(1, 1, h, w), gains[2], negative);
}

void AddHasselbladGainOpcode(const dng_rect& area, double gain, zv_negative& negative) {
  const std::array<double, 2> coefficients = {0, gain};
  negative.OpcodeList2().Append(std::make_unique<dng_opcode_MapPolynomial>(PitchedArea(area, 2), coefficients));
  negative.OpcodeList2().SetAlwaysApply();
}

void AddHasselbladTileStitch(const zv_shared& shared, zv_negative& negative) {
  const zv_hasselblad_sensor* sensor = FindHasselbladSensor(shared.fHasselblad.fModelCode);
  if (!sensor || !sensor->fTiles) return;
  const HasselbladTiles& tiles = *sensor->fTiles;
  auto params = std::make_unique<StitchModelParams>();
  params->fMinLevel = 0;
  params->fColBoundaries = {tiles.fColumn};
  if (tiles.fRow != 0) params->fRowBoundaries = {tiles.fRow};
  params->fMaxLevel = tiles.fMaxLevel;
  params->SetSeamThreshold(3);
  params->SetModelThreshold(2);
  negative.OpcodeList2().Append(MakeAdaptiveTileStitchOpcode(params));
  negative.OpcodeList2().SetAlwaysApply();
}
