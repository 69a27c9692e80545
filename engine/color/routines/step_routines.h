#pragma once

// Each of these evaluates one step, in place, over the first `count` pixels of a row. Any input is safe, NaN included.

#include <cstdint>
#include <span>

#include "color/routines/row_buffer.h"
#include "color/routines/step_record.h"

void HuxRunMatrix(HuxRowBuffer& row, uint32_t count, const HuxMatrixBlock& matrix);
void HuxRunQxPMatrix(HuxRowBuffer& row, uint32_t count, const HuxQxPBlock& matrix);
void HuxRunCopy(HuxRowBuffer& row, uint32_t count, const HuxCopyBlock& copy);
void HuxRunCurve(HuxRowBuffer& row, uint32_t count, const HuxCurveBlock& curve);
void HuxRunSegmentedCurve(HuxRowBuffer& row, uint32_t count, const HuxSegmentedCurveBlock& curve);

/// Tetrahedral for RGB and XYZ grids of at least three points a side, multilinear for other 16-bit grids of three or
/// four inputs, and within a simplex for the rest.
void HuxRunGrid(HuxRowBuffer& row, uint32_t count, const HuxGridBlock& grid);

/// The same results, four outputs at a time.
void HuxRunGridVector(HuxRowBuffer& row, uint32_t count, const HuxGridBlock& grid);

/// Hands each record in turn to its routine in the live table.
void HuxRunSteps(HuxRowBuffer& row, uint32_t count, std::span<const HuxStepRecord> steps);
