#pragma once

#include <cstdint>
#include <vector>

#include "negative/opcodes/area_opcode.h"

/// Gains on a coarse grid: bilinear between its points, and constant beyond them. The spacing and the origin are
/// fractions of the image's height and width.
class dng_gain_map {
 public:
  /// All gains are 1.
  dng_gain_map(dng_point points, dng_point_real64 spacing, dng_point_real64 origin, uint32_t planes);
  explicit dng_gain_map(dng_stream& stream);

  uint64_t DataSize() const;
  void Put(dng_stream& stream) const;

  uint32_t Planes() const { return fPlanes; }
  float& Entry(uint32_t row, uint32_t col, uint32_t plane) { return fGains[Index(row, col, plane)]; }

  /// Where a row or column of the image lies between two of the grid.
  struct Position {
    uint32_t fBefore, fAfter;
    float fFraction;
  };
  Position RowPosition(int32_t row, const dng_rect& imageBounds) const;
  Position ColumnPosition(int32_t col, const dng_rect& imageBounds) const;

  float Interpolate(const Position& row, const Position& col, uint32_t plane) const;
  float Interpolate(int32_t row, int32_t col, uint32_t plane, const dng_rect& imageBounds) const;

 private:
  size_t Index(uint32_t row, uint32_t col, uint32_t plane) const {
    return (size_t{row} * fPoints.h + col) * fPlanes + plane;
  }
  /// Returns the number of gains.
  uint32_t SettleGrid();

  dng_point fPoints;
  dng_point_real64 fSpacing;
  dng_point_real64 fOrigin;
  uint32_t fPlanes;
  std::vector<float> fGains;
};

/// Evens out the shading of a lens or a sensor. The map's last plane serves all further planes of the image.
class dng_opcode_GainMap final : public dng_area_opcode {
 public:
  dng_opcode_GainMap(const dng_area_spec& areaSpec, dng_gain_map map);
  explicit dng_opcode_GainMap(dng_stream& stream);

  const dng_gain_map& GainMap() const { return fMap; }
  void PutData(dng_stream& stream) const override;

 private:
  void ProcessPlane(const PlaneWork& work) const override;

  dng_gain_map fMap;
};
