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
#include "raw/file_info.h"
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
constexpr uint64_t kFlagNoShading = uint64_t{1} << 13;
constexpr uint64_t kFlagsNoBadColumns = (uint64_t{1} << 14) | (uint64_t{1} << 29);

int32_t SeamColumn(uint32_t modelCode) {
  switch (modelCode) {
    case 8: return 3271;
    case 9: return 3631;
    default: return 0;
  }
}

dng_area_spec Area(const dng_rect& rect, uint32_t pitch) {
  dng_area_spec spec;
  spec.fArea = rect;
  spec.fRowPitch = pitch;
  spec.fColPitch = pitch;
  return spec;
}

/// Evens out the colour shading of the sensor: four maps, one for each colour of the 2 x 2 cell, centred on the
/// image and normalised to its centre. A record that does not fit within the block, or any point whose levels sum to
/// 0, gives none; a map with a point of level 0 is left out.
void AddColourShading(dng_stream& block, uint32_t offset, dng_point size, zv_negative& negative) {
  if (uint64_t{offset} + 10 > block.Length()) return;
  block.SetReadPosition(offset);
  const uint32_t kind = block.Get_uint16();
  const uint32_t spanH = block.Get_uint16();
  const uint32_t spanV = block.Get_uint16();
  const uint32_t columns = block.Get_uint16();
  const uint32_t rows = block.Get_uint16();
  if (kind != 1 || spanH == 0 || spanV == 0 || columns < 2 || rows < 2) return;
  const uint64_t gridBytes = uint64_t{rows} * columns * 8;
  if (offset + kShadingGridStart + gridBytes > block.Length()) return;

  const dng_point_real64 spacing(double(spanV) / size.v, double(spanH) / size.h);
  const dng_point_real64 origin((1 - spacing.v * (rows - 1)) / 2, (1 - spacing.h * (columns - 1)) / 2);
  const dng_point points(static_cast<int32_t>(rows), static_cast<int32_t>(columns));
  std::vector<dng_gain_map> maps(4, dng_gain_map(points, spacing, origin, 1));
  std::array<bool, 4> usable = {true, true, true, true};
  block.SetReadPosition(offset + kShadingGridStart);
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t col = 0; col < columns; ++col) {
      std::array<double, 4> levels{};
      for (double& level : levels) level = block.Get_uint16();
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
        std::make_unique<dng_opcode_GainMap>(Area(dng_rect(top, left, size.v, size.h), 2), std::move(map)));
  }
}

/// Columns that are bad from a row to the bottom, each its own opcode. A list that does not fit within the block
/// gives none.
void AddBadColumns(dng_stream& block, uint32_t offset, dng_point size, zv_negative& negative) {
  if (uint64_t{offset} + 2 > block.Length()) return;
  block.SetReadPosition(offset);
  const uint32_t count = block.Get_uint16();
  if (offset + 2 + uint64_t{count} * 8 > block.Length()) return;
  for (uint32_t index = 0; index < count; ++index) {
    const int32_t column = block.Get_uint16();
    const uint32_t kind = block.Get_uint16();
    const int32_t row = block.Get_uint16();
    block.Skip(2);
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
      negative.OpcodeList1().Append(
          std::make_unique<dng_opcode_MapPolynomial>(Area(dng_rect(crop.t + j, crop.l + k, crop.b, seam), 2), left));
      negative.OpcodeList1().Append(
          std::make_unique<dng_opcode_MapPolynomial>(Area(dng_rect(crop.t + j, seam + k, crop.b, crop.r), 2), right));
    }
  }
}

/// A step that depends on the level, and fades out towards the highlights.
void AddSeamCurves(const std::array<double, 3>& c, const dng_rect& left, const dng_rect& right, zv_negative& negative) {
  constexpr uint32_t kLevels = 65536;
  constexpr uint32_t kFirstUnchanged = 2048;
  std::vector<uint16_t> leftTable(kLevels);
  std::vector<uint16_t> rightTable(kLevels);
  const auto level = [](double value) { return static_cast<uint16_t>(std::clamp(std::round(value), 0.0, 65535.0)); };
  for (uint32_t m = 0; m < kLevels; ++m) {
    if (m >= kFirstUnchanged) {
      leftTable[m] = rightTable[m] = static_cast<uint16_t>(m);
      continue;
    }
    const double x = m;
    const double offset = (c[2] * x * x + c[1] * x + c[0]) / 2;
    const double weight = x * x * std::ldexp(1.0, -22);
    leftTable[m] = level((x - offset) * (1 - weight) + weight * x);
    rightTable[m] = level((x + offset) * (1 - weight) + weight * x);
  }
  negative.OpcodeList1().Append(std::make_unique<dng_opcode_MapTable>(Area(left, 1), leftTable));
  negative.OpcodeList1().Append(std::make_unique<dng_opcode_MapTable>(Area(right, 1), rightTable));
}

/// A step that changes along the seam, as a polynomial in the row.
void AddSeamRows(const std::array<double, 3>& c, const dng_rect& left, const dng_rect& right, zv_negative& negative) {
  std::vector<float> lower;
  std::vector<float> upper;
  for (int32_t y = left.t; y < left.b; ++y) {
    const double v = c[0] + c[1] * y + c[2] * double(y) * y;
    lower.push_back(static_cast<float>(-v / 2));
    upper.push_back(static_cast<float>(v / 2));
  }
  using DeltaPerRow = dng_per_line_opcode_of<kOpcodeDeltaPerRow>;
  negative.OpcodeList1().Append(std::make_unique<DeltaPerRow>(Area(left, 1), std::move(lower)));
  negative.OpcodeList1().Append(std::make_unique<DeltaPerRow>(Area(right, 1), std::move(upper)));
}

/// The step between the two halves of a stitched sensor, as the camera measured it. An unknown kind or a degree
/// above 2 gives nothing.
void AddSeamCorrection(dng_stream& file, uint64_t position, const dng_rect& crop, int32_t seam, zv_negative& negative) {
  // At most a kind, a degree and three coefficients, or a kind and four steps; a view of fewer raises once it ends.
  constexpr uint64_t kMostBytes = 5 * 8;
  const uint64_t length = file.Length();
  dng_sub_stream stream =
      file.SubStream(position, position <= length ? std::min(kMostBytes, length - position) : kMostBytes);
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
    AddSeamCurves(coefficients, left, right, negative);
  } else {
    AddSeamRows(coefficients, left, right, negative);
  }
}

}  // namespace

void BuildHasselbladOpcodes(zv_host&, zv_negative& negative, dng_stream& stream, const zv_info& info,
                            const dng_rect& crop) {
  const zv_shared& shared = info.Shared();
  const zv_hasselblad_values& values = shared.fHasselblad;
  const dng_image& image = *negative.Stage1Image();
  const dng_point size(static_cast<int32_t>(image.Height()), static_cast<int32_t>(image.Width()));

  if (values.fCalibration.fCount != 0) {
    dng_sub_stream block = stream.SubStream(values.fCalibration.fOffset, values.fCalibration.fCount);
    block.SetReadPosition(kSizeOffset);
    const int32_t width = block.Get_uint16();
    const int32_t height = block.Get_uint16();
    RequireFormat(width == size.h && height == size.v, "The calibration is of another image size");
    if ((values.fFlags & kFlagNoShading) == 0) {
      block.SetReadPosition(kShadingOffset);
      if (const uint32_t offset = block.Get_uint32(); offset != 0) AddColourShading(block, offset, size, negative);
    }
    if ((values.fFlags & kFlagsNoBadColumns) != kFlagsNoBadColumns) {
      block.SetReadPosition(kBadColumnsOffset);
      if (const uint32_t offset = block.Get_uint32(); offset != 0) AddBadColumns(block, offset, size, negative);
    }
  }

  const int32_t seam = SeamColumn(values.fModelCode);
  const bool hasCrop = crop.t < crop.b && crop.l < crop.r;
  if (hasCrop && crop.l + 16 <= seam && seam <= crop.r - 16 && values.fSeamCorrection != 0) {
    AddSeamCorrection(stream, values.fSeamCorrection, crop, seam, negative);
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
  negative.OpcodeList2().Append(std::make_unique<dng_opcode_MapPolynomial>(Area(area, 2), coefficients));
  negative.OpcodeList2().SetAlwaysApply();
}

void AddHasselbladTileStitch(const zv_shared& shared, zv_negative& negative) {
  const uint32_t code = shared.fHasselblad.fModelCode;
  if (code != 11 && code != 12) return;
  auto params = std::make_unique<StitchModelParams>();
  params->fMinLevel = 0;
  if (code == 11) {
    params->fColBoundaries = {4092};
    params->fMaxLevel = 0.03125;
  } else {
    params->fColBoundaries = {4482};
    params->fRowBoundaries = {3358};
    params->fMaxLevel = 0.125;
  }
  params->SetSeamThreshold(3);
  params->SetModelThreshold(2);
  negative.OpcodeList2().Append(MakeAdaptiveTileStitchOpcode(params));
  negative.OpcodeList2().SetAlwaysApply();
}
