#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/core/rational.h"
#include "foundation/core/rect.h"
#include "metadata/records/tag_values.h"

class dng_host;
class dng_image;
class dng_info;
class dng_negative;
class dng_stream;

/// How stored samples become linear light: through the table, less the black level, scaled to the white level.
class dng_linearization_info {
 public:
  virtual ~dng_linearization_info() = default;

  virtual void Parse(dng_host& host, dng_stream& stream, const dng_info& info);
  /// Makes an empty active area the whole of stage 1.
  virtual void PostParse(dng_host& host, dng_negative& negative);

  /// Fills stage 2 from the active area of stage 1. May give the negative a stage-3 black level, so that noise below
  /// black survives until the demosaic has averaged it.
  virtual void Linearize(dng_host& host, dng_negative& negative, const dng_image& stage1, dng_image& stage2);
  /// The same within a 16-bit image that holds just the active area, so that no second image is needed.
  void LinearizeInPlace(dng_host& host, dng_negative& negative, dng_image& image);

  /// The highest black anywhere in the plane, deltas included.
  double MaxBlackLevel(uint32_t plane) const;

  /// Rounds all blacks to what a file can hold, so that a negative renders the same after it is saved.
  void QuantizeBlackLevels();
  dng_urational BlackLevelAsRational(uint32_t row, uint32_t col, uint32_t plane) const;
  dng_srational ColumnBlackAsRational(uint32_t col) const;
  dng_srational RowBlackAsRational(uint32_t row) const;
  uint32_t ColumnBlackCount() const { return static_cast<uint32_t>(fBlackDeltaH.size()); }
  uint32_t RowBlackCount() const { return static_cast<uint32_t>(fBlackDeltaV.size()); }

  dng_rect fActiveArea;
  std::vector<dng_rect> fMaskedAreas;         ///< Shielded from light; at most kMaxMaskedAreas.
  std::vector<uint16_t> fLinearizationTable;  ///< Empty for none. Its last entry serves all higher samples.

  /// The pattern is anchored at the top left of the active area.
  uint32_t fBlackLevelRepeatRows = 1;
  uint32_t fBlackLevelRepeatCols = 1;
  BlackLevelPattern fBlackLevel{};
  std::vector<double> fBlackDeltaH;  ///< Empty, or one for each column of the active area.
  std::vector<double> fBlackDeltaV;  ///< Empty, or one for each row.

  std::array<double, kMaxSamplesPerPixel> fWhiteLevel = {65535, 65535, 65535, 65535};

 private:
  void Perform(dng_host& host, dng_negative& negative, const dng_image& stage1, dng_image& stage2,
               const dng_rect& area);

  int32_t fBlackDenominator = 256;
};
