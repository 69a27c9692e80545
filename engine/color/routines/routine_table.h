#pragma once

#include "color/routines/layout_conversion.h"
#include "color/routines/planes.h"
#include "color/routines/row_evaluation.h"
#include "color/routines/step_routines.h"

/// The colour engine's inner loops. Each slot starts as its portable routine, and serves all channel counts and depths.
struct HuxRoutineTable {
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

  decltype(&HuxConvertLayout) ConvertLayout = HuxConvertLayout;
  decltype(&HuxGatherPlanes) GatherPlanes = HuxGatherPlanes;
  decltype(&HuxScatterPlanes) ScatterPlanes = HuxScatterPlanes;
};

/// The live table: at first the optimised one.
const HuxRoutineTable& HuxRoutines();

/// Both sets give the same results, so this may be called while other threads convert.
void SetupHuxRoutineTable(bool optimized);
