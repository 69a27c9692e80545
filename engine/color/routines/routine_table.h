/*
 * Puts the engine's inner loops behind one table of function pointers, so that a whole set is
 * exchanged by changing a single pointer. A slot that is not named when a table is made keeps its
 * portable routine, which means an optimised set lists only what it replaces. Callers take the
 * live table from `HuxRoutines` and call through its slots.
 */
#pragma once

#include "color/routines/layout_conversion.h"
#include "color/routines/planes.h"
#include "color/routines/row_evaluation.h"
#include "color/routines/rows/lab_tables.h"
#include "color/routines/rows/matrix_rows.h"
#include "color/routines/rows/over_range_rows.h"
#include "color/routines/rows/overlays.h"
#include "color/routines/rows/table_rows.h"
#include "color/routines/step_routines.h"

/// The colour engine's inner loops. Each slot starts as its portable routine, and serves all channel counts and depths.
struct HuxRoutineTable {
  // Slot types are taken from the portable routines, so a replacement with another signature does
  // not compile. These six are the ones `HuxRunSteps` reaches, one for each type of step block.
  decltype(&HuxRunMatrix) RunMatrix = HuxRunMatrix;
  decltype(&HuxRunQxPMatrix) RunQxPMatrix = HuxRunQxPMatrix;
  decltype(&HuxRunCopy) RunCopy = HuxRunCopy;
  decltype(&HuxRunCurve) RunCurve = HuxRunCurve;
  decltype(&HuxRunSegmentedCurve) RunSegmentedCurve = HuxRunSegmentedCurve;
  decltype(&HuxRunGrid) RunGrid = HuxRunGrid;

  decltype(&HuxUnpackRow) UnpackRow = HuxUnpackRow;
  decltype(&HuxPackRow) PackRow = HuxPackRow;
  decltype(&HuxCompressRuns) CompressRuns = HuxCompressRuns;
  decltype(&HuxExpandRuns) ExpandRuns = HuxExpandRuns;
  decltype(&HuxEvaluateRow) EvaluateRow = HuxEvaluateRow;
  decltype(&HuxEvaluatePlanes) EvaluatePlanes = HuxEvaluatePlanes;

  // These three return a bool that callers must look at: false means no route between the layouts,
  // or planes that do not suit the packed layout.
  decltype(&HuxConvertLayout) ConvertLayout = HuxConvertLayout;
  decltype(&HuxGatherPlanes) GatherPlanes = HuxGatherPlanes;
  decltype(&HuxScatterPlanes) ScatterPlanes = HuxScatterPlanes;

  decltype(&HuxRowThroughTable) RowThroughTable = HuxRowThroughTable;
  decltype(&HuxRowGamut) RowGamut = HuxRowGamut;
  decltype(&HuxRowStandardLabToXYZ) RowStandardLabToXYZ = HuxRowStandardLabToXYZ;
  decltype(&HuxRowMatrixRGBtoRGB) RowMatrixRGBtoRGB = HuxRowMatrixRGBtoRGB;
  decltype(&HuxRowMatrixRGBtoXYZ) RowMatrixRGBtoXYZ = HuxRowMatrixRGBtoXYZ;
  decltype(&HuxRowXYZtoMatrixRGB) RowXYZtoMatrixRGB = HuxRowXYZtoMatrixRGB;
  decltype(&HuxRowRGBtoRGBOverRange) RowRGBtoRGBOverRange = HuxRowRGBtoRGBOverRange;

  decltype(&HuxFillThroughMask) FillThroughMask = HuxFillThroughMask;
  decltype(&HuxTintThroughMask) TintThroughMask = HuxTintThroughMask;
  decltype(&HuxTintThroughMask16) TintThroughMask16 = HuxTintThroughMask16;
  decltype(&HuxBlendThroughMaskTable) BlendThroughMaskTable = HuxBlendThroughMaskTable;
  decltype(&HuxCheckerThroughMask) CheckerThroughMask = HuxCheckerThroughMask;
};

/// The live table: at first the optimised one.
const HuxRoutineTable& HuxRoutines();

/// Both sets give the same results, so this may be called while other threads convert.
void SetupHuxRoutineTable(bool optimized);
