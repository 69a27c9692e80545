/*
 * Keeps a grid of gains and multiplies the samples of an image plane by them, measured from black.
 * Both constructors settle the grid before they size the gains, and Put writes the fields in the
 * order in which the stream constructor reads them. For each piece of a plane, the column
 * positions are worked out once and then combined with the position of each row.
 */
#include "negative/opcodes/gain_map.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/image/pixel_buffer.h"
#include "negative/read_block.h"

namespace {

void SettleAxis(int32_t points, double& spacing, double& origin) {
  // A single point applies everywhere, so its stored spacing and origin have no effect. Replacing
  // them lets even a zero spacing pass the check below.
  if (points == 1) {
    spacing = 1;
    origin = 0;
  }
  RequireFormat(points >= 1 && spacing > 0 && std::isfinite(spacing) && std::isfinite(origin), "Bad gain map");
}

dng_gain_map::Position PositionOnAxis(double fractionOfImage, int32_t points, double spacing, double origin) {
  const auto last = static_cast<uint32_t>(points - 1);
  // Clamping comes before the cast, since converting a negative number to unsigned is undefined.
  // With 5 points, a spacing of 0.25 and an origin of 0, a fraction of 0.4 gives 1.6: between
  // points 1 and 2, at 0.6. At the last point both neighbours are the same.
  const double position = Clamp((fractionOfImage - origin) / spacing, 0, last);
  const auto before = static_cast<uint32_t>(position);
  return {before, std::min(before + 1, last), static_cast<float>(position - before)};
}

}  // namespace

dng_gain_map::dng_gain_map(dng_point points, dng_point_real64 spacing, dng_point_real64 origin, uint32_t planes)
    : fPoints(points), fSpacing(spacing), fOrigin(origin), fPlanes(planes) {
  fGains.assign(SettleGrid(), 1);
}

// The braces matter: they make the reads run from left to right, which function arguments would
// not guarantee.
dng_gain_map::dng_gain_map(dng_stream& stream)
    : fPoints{stream.Get_int32(), stream.Get_int32()},
      fSpacing{stream.Get_real64(), stream.Get_real64()},
      fOrigin{stream.Get_real64(), stream.Get_real64()},
      fPlanes(stream.Get_uint32()) {
  fGains = ReadValues<float>(stream, SettleGrid());
}

uint32_t dng_gain_map::SettleGrid() {
  SettleAxis(fPoints.v, fSpacing.v, fOrigin.v);
  SettleAxis(fPoints.h, fSpacing.h, fOrigin.h);
  RequireFormat(fPlanes != 0, "Bad gain map");
  return SafeUnsignedMult(fPoints.v, fPoints.h, fPlanes);
}

uint64_t dng_gain_map::DataSize() const {
  return 3 * sizeof(uint32_t) + 4 * sizeof(double) + fGains.size() * sizeof(float);
}

void dng_gain_map::Put(dng_stream& stream) const {
  stream.Put_int32(fPoints.v);
  stream.Put_int32(fPoints.h);
  for (const double value : {fSpacing.v, fSpacing.h, fOrigin.v, fOrigin.h}) stream.Put_real64(value);
  stream.Put_uint32(fPlanes);
  for (const float gain : fGains) stream.Put_real32(gain);
}

dng_gain_map::Position dng_gain_map::RowPosition(int32_t row, const dng_rect& imageBounds) const {
  // The half takes the centre of the pixel. The bounds are those of the whole image, so that
  // neighbouring tiles agree on the gains.
  return PositionOnAxis((row + 0.5 - imageBounds.t) / imageBounds.H(), fPoints.v, fSpacing.v, fOrigin.v);
}

dng_gain_map::Position dng_gain_map::ColumnPosition(int32_t col, const dng_rect& imageBounds) const {
  return PositionOnAxis((col + 0.5 - imageBounds.l) / imageBounds.W(), fPoints.h, fSpacing.h, fOrigin.h);
}

float dng_gain_map::Interpolate(const Position& row, const Position& col, uint32_t plane) const {
  const auto alongRow = [&](uint32_t gridRow) {
    return Lerp(fGains[Index(gridRow, col.fBefore, plane)], fGains[Index(gridRow, col.fAfter, plane)], col.fFraction);
  };
  return Lerp(alongRow(row.fBefore), alongRow(row.fAfter), row.fFraction);
}

float dng_gain_map::Interpolate(int32_t row, int32_t col, uint32_t plane, const dng_rect& imageBounds) const {
  // The overload that takes positions leaves this to its caller; ProcessPlane meets it by limiting
  // the plane to the map's last.
  Require(plane < fPlanes);
  return Interpolate(RowPosition(row, imageBounds), ColumnPosition(col, imageBounds), plane);
}

dng_opcode_GainMap::dng_opcode_GainMap(const dng_area_spec& areaSpec, dng_gain_map map)
    : dng_area_opcode(kOpcodeGainMap, areaSpec), fMap(std::move(map)) {}

dng_opcode_GainMap::dng_opcode_GainMap(dng_stream& stream) : dng_area_opcode(kOpcodeGainMap, stream), fMap(stream) {
  // The size depends on the number of gains, which is known only once the map has been read.
  RequireDataSize(fMap.DataSize());
}

void dng_opcode_GainMap::PutData(dng_stream& stream) const {
  PutSizeAndArea(stream, fMap.DataSize());
  fMap.Put(stream);
}

void dng_opcode_GainMap::ProcessPlane(const PlaneWork& work) const {
  const dng_rect& area = work.fArea;
  const size_t colPitch = AreaSpec().fColPitch;
  const uint32_t mapPlane = std::min(work.fPlane, fMap.Planes() - 1);
  const float black = static_cast<float>(work.fBlackLevel) / UINT16_MAX;

  std::vector<dng_gain_map::Position> columns;
  // The 64-bit counter cannot overflow when the pitch carries it past the right edge.
  for (int64_t col = area.l; col < area.r; col += AreaSpec().fColPitch) {
    columns.push_back(fMap.ColumnPosition(static_cast<int32_t>(col), work.fImageBounds));
  }
  for (int64_t row = area.t; row < area.b; row += AreaSpec().fRowPitch) {
    const auto position = fMap.RowPosition(static_cast<int32_t>(row), work.fImageBounds);
    float* const samples = work.fBuffer.Pixel<float>(static_cast<int32_t>(row), area.l, work.fPlane);
    for (size_t i = 0; i < columns.size(); ++i) {
      float& sample = samples[i * colPitch];
      // Black stays fixed: with black at 0.1, a gain of 2 takes 0.3 to 0.5. Only the top is
      // limited, so samples below black stay below it.
      sample = std::min(1.0F, (sample - black) * fMap.Interpolate(position, columns[i], mapPlane) + black);
    }
  }
}
