#pragma once

#include "kernels/levels.h"
#include "kernels/slot.h"

class dng_1d_table;
class dng_matrix;

/// The colour space in which a table works. Without both matrices it is the picture's own.
struct TableSpace {
  const dng_matrix* fToTable = nullptr;
  const dng_matrix* fFromTable = nullptr;
  /// Adds back, after the table, what was clipped on the way into its space.
  bool fPreserveGamut = false;
};

struct RGBTable3DParams {
  /// At least 2.
  uint32_t fDivisions = 0;
  /// Four entries per node, the last unused; the first plane's axis is the outermost. 65535 stands for 1.0.
  const uint16_t* fNodes = nullptr;
  float fAmount = 1.0f;
  TableSpace fSpace;
  /// Used only when both are given.
  const dng_1d_table* fEncode = nullptr;
  const dng_1d_table* fDecode = nullptr;
};

namespace portable {

/// One row through a table of levels.
void MapTable16(const uint16_t* src, uint16_t* dst, uint32_t count, LevelTable table);
void MapTableSigned16(const int16_t* src, int16_t* dst, uint32_t count, LevelTable table);
/// One row through two tables that take turns, `even` at the first column, as the colours of a mosaic's row do.
void MapTablePairs16(const uint16_t* src, uint16_t* dst, uint32_t count, LevelTable even, LevelTable odd);

void MapAreaInPlace16(PlaneView<int16_t> plane, AreaSize size, LevelTable table);

/// Maps the largest and the smallest channel; the middle one keeps its place between them, and so the hue stays.
void RGBTone16(PlaneSet<int16_t, 3> image, AreaSize size, LevelTable table);
/// The same for unsigned samples.
void RGBToneUnsigned16(PlaneSet<uint16_t, 3> image, AreaSize size, LevelTable table);
/// The same from one buffer into another, in the destination's form whichever the source's.
void RGBToneLevels16(const Levels16& levels, AreaSize size, LevelTable table);

/// Tetrahedral interpolation in a three-dimensional table. Colours beyond 0..1 continue its edge cells.
void RGBTable3D32(PlaneSet<float, 3> image, AreaSize size, const RGBTable3DParams& params);

/// A curve for each plane.
void ToneTables32(PlaneSet<float, 3> image, AreaSize size, std::array<const dng_1d_table*, 3> tables,
                  const TableSpace& space);

}  // namespace portable

struct TableKernels {
  KERNEL_SLOT(0, MapTable16);
  KERNEL_SLOT(1, MapTableSigned16);
  KERNEL_SLOT(272, MapTablePairs16);
  KERNEL_SLOT(92, MapAreaInPlace16);
  KERNEL_SLOT(93, RGBTone16);
  KERNEL_SLOT(271, RGBToneUnsigned16);
  KERNEL_SLOT(390, RGBToneLevels16);
  KERNEL_SLOT_SHARING(117, MapSplitTone16, MapAreaInPlace16);
  KERNEL_SLOT(262, RGBTable3D32);
  KERNEL_SLOT(263, ToneTables32);
};

extern const TableKernels& gTableKernels;

/// Runs the table's `MapTableSigned16` over each row of an area.
void MapRowsTable16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, LevelTable table);
