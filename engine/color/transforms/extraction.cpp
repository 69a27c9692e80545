/*
 * Reduces a transform to a record of curves around at most one matrix. The methods of
 * HuxEngineTransform let AsShaper split the chain at its matrix, then sample the curves on either
 * side and copy or narrow the matrix. HuxConcatTransform instead asks its two parts for records to
 * and from XYZ and multiplies their matrices. A null result means that the chain has another form
 * or that a number does not fit the record, so callers must be ready for it.
 */
#include <algorithm>
#include <cstdlib>

#include "color/routines/row_buffer.h"
#include "color/routines/samples.h"
#include "color/steps/matrix_steps.h"
#include "color/steps/table_step.h"
#include "color/transforms/engine_transform.h"

namespace {

using enum HuxSpace;

/// A chain of tables with at most one matrix among them. A table may be small or as long as its profile's curve.
struct Shaper {
  // Holds all the steps if there is no matrix, and `after` is then empty.
  ICCStepSpan before;
  const ICCStep3by4Matrix* matrix = nullptr;
  ICCStepSpan after = {};

  bool HasLinearMatrix() const { return matrix && matrix->FixedPoint().IsFineAndLinear(); }
};

std::optional<Shaper> AsShaper(const HuxTransform& transform, HuxSpace src, HuxSpace dst, ICCStepSpan steps) {
  if (transform.SrcSpace() != src || transform.DstSpace() != dst) return std::nullopt;
  Shaper shaper = {steps};
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i]->As<ICCStep1DTable>()) continue;
    const auto* matrix = steps[i]->As<ICCStep3by4Matrix>();
    if (!matrix || shaper.matrix) return std::nullopt;
    // Three curves, a matrix and three curves give 3 steps before and 3 after. The loop goes on,
    // since a second matrix must still be refused.
    shaper = {steps.first(i), matrix, steps.subspan(i + 1)};
  }
  return shaper;
}

// Refuses -32768 as well, which int16_t could hold, so that the range is symmetric.
bool FitsCoefficient(int64_t value) { return std::abs(value) <= INT16_MAX; }

/// Rounds to fewer bits, carrying the error along each row. False if a coefficient does not fit.
bool NarrowMatrix(const ICCStep3by4Matrix& step, int32_t bits, HuxMatrix33<int16_t>& result) {
  // Must be at least 1, as the rounding term below shifts by one less.
  const int32_t shift = step.FixedPoint().fShift - bits;
  for (size_t i = 0; i < 3; ++i) {
    int64_t rest = 0;
    for (size_t j = 0; j < 3; ++j) {
      rest += step.FixedPoint().fCoefficients[i][j];
      // With a shift of 4, a row of 10, 10, 10 becomes 1, 0, 1: the first leaves a rest of -6, the
      // second starts from 4 and the third from 14. The sum of 2 is close to the true 30/16, where
      // rounding each alone would give 1, 1, 1 and tint the greys.
      const int64_t value = (rest + (1 << (shift - 1))) >> shift;
      // The rows before this one are already written, so the result is of no use after a failure.
      if (!FitsCoefficient(value)) return false;
      rest -= value << shift;
      result[i][j] = static_cast<int16_t>(value);
    }
  }
  return true;
}

/// Calls `store(channel, index, value)` with what the steps make of evenly spaced greys.
template <class Store>
void SampleCurves(ICCStepSpan steps, uint32_t intervals, Store store) {
  HuxRowBuffer row{};
  // There is one sample more than intervals, so that both 0 and 1 are hit exactly. With rows of
  // 256 pixels and 1024 intervals, a fifth pass handles the single last sample.
  for (uint32_t first = 0; first <= intervals; first += HuxRowBuffer::kPixels) {
    const uint32_t count = std::min(intervals + 1 - first, HuxRowBuffer::kPixels);
    for (uint32_t i = 0; i < count; ++i) {
      row[0][i] = row[1][i] = row[2][i] = static_cast<float>(first + i) / static_cast<float>(intervals);
    }
    RunSteps(steps, row, count);
    for (uint32_t channel = 0; channel < 3; ++channel) {
      for (uint32_t i = 0; i < count; ++i) store(channel, first + i, double{row[channel][i]});
    }
  }
}

void SampleInput(ICCStepSpan steps, HuxInputCurves& curves) {
  SampleCurves(steps, UINT8_MAX, [&](uint32_t channel, uint32_t i, double value) {
    // Rounds first and halves afterwards, so 1.0 gives kHuxOne16 / 2 and an odd level loses its
    // lowest bit.
    curves[channel][i] = RoundTo<uint16_t>(Clamp01(value) * kHuxOne16) / 2;
  });
}

void SampleOutput(ICCStepSpan steps, HuxOutputTables& tables) {
  SampleCurves(steps, HuxOutputTables::kIntervals, [&](uint32_t channel, uint32_t i, double value) {
    // A value of 0.2 is stored as 51, as 13107 and unrounded.
    tables.f8[channel][i] = RoundTo<uint8_t>(value * UINT8_MAX);
    tables.f16[channel][i] = RoundTo<uint16_t>(value * UINT16_MAX);
    tables.fReal[channel][i] = value;
  });
}

/// False if a channel has more than one.
bool DescribeCurves(ICCStepSpan steps, std::array<HuxExtendedCurve, 3>& curves) {
  std::array<bool, 3> isTaken{};
  for (const auto& step : steps) {
    // AsShaper leaves nothing but tables on either side of the matrix, so the cast succeeds.
    const ICCStep1DTable& table = *step->As<ICCStep1DTable>();
    // One mode and one formula cannot describe two curves in a row. A channel without a table
    // keeps what its curve held before the call.
    if (table.Channel() >= curves.size() || std::exchange(isTaken[table.Channel()], true)) return false;
    HuxExtendedCurve& curve = curves[table.Channel()];
    curve.fMode = table.Mode();
    curve.fFormula = table.Formula();
    for (size_t i = 0; i < curve.fTable.size(); ++i) {
      curve.fTable[i] = static_cast<float>(table.Evaluate(static_cast<double>(i) / (curve.fTable.size() - 1)));
    }
  }
  return true;
}

template <size_t kColumns>
void CopyAsFloats(const HuxMatrix34& matrix, std::array<std::array<float, kColumns>, 3>& result) {
  for (size_t i = 0; i < 3; ++i) std::copy_n(matrix[i].begin(), kColumns, result[i].begin());
}

}  // namespace

std::unique_ptr<HuxXYZToRGBRecord> HuxEngineTransform::ExtractXYZToRGB() const {
  const auto shaper = AsShaper(*this, kXYZ, kRGB, fChain.Steps());
  // The record has no place for curves ahead of the matrix, so a chain with such curves is
  // refused.
  if (!shaper || !shaper->before.empty() || !shaper->HasLinearMatrix()) return nullptr;
  auto record = std::make_unique<HuxXYZToRGBRecord>();
  if (!NarrowMatrix(*shaper->matrix, record->kMatrixBits, record->fMatrix)) return nullptr;
  SampleOutput(shaper->after, record->fOutput);
  return record;
}

std::unique_ptr<HuxXYZToRGBFloatRecord> HuxEngineTransform::ExtractXYZToRGBFloat() const {
  const auto shaper = AsShaper(*this, kXYZ, kRGB, fChain.Steps());
  if (!shaper || !shaper->before.empty() || !shaper->HasLinearMatrix()) return nullptr;
  auto record = std::make_unique<HuxXYZToRGBFloatRecord>();
  // Nothing is narrowed here, so a coefficient too large for 16 bits, for which ExtractXYZToRGB
  // gives null, does no harm.
  CopyAsFloats(shaper->matrix->Matrix(), record->fMatrix);
  SampleOutput(shaper->after, record->fOutput);
  return record;
}

std::unique_ptr<HuxRGBToXYZRecord> HuxEngineTransform::ExtractRGBToXYZ() const {
  const auto shaper = AsShaper(*this, kRGB, kXYZ, fChain.Steps());
  if (!shaper || !shaper->after.empty() || !shaper->HasLinearMatrix()) return nullptr;
  auto record = std::make_unique<HuxRGBToXYZRecord>();
  if (!NarrowMatrix(*shaper->matrix, record->kMatrixBits, record->fMatrix)) return nullptr;
  SampleInput(shaper->before, record->fInput);
  return record;
}

std::unique_ptr<HuxRGBToRGBRecord> HuxEngineTransform::ExtractRGBToRGB() const {
  const auto shaper = AsShaper(*this, kRGB, kRGB, fChain.Steps());
  if (!shaper || !shaper->HasLinearMatrix()) return nullptr;
  auto record = std::make_unique<HuxRGBToRGBRecord>();
  if (!NarrowMatrix(*shaper->matrix, record->kMatrixBits, record->fMatrix)) return nullptr;
  SampleInput(shaper->before, record->fInput);
  SampleOutput(shaper->after, record->fOutput);
  return record;
}

std::unique_ptr<HuxRGBToRGBExtendedRecord> HuxEngineTransform::ExtractRGBToRGBExtended() const {
  const auto shaper = AsShaper(*this, kRGB, kRGB, fChain.Steps());
  if (!shaper || !IsExtendedRange()) return nullptr;
  auto record = std::make_unique<HuxRGBToRGBExtendedRecord>();
  // Without a matrix all the curves are in `before`, so a chain with two curves on one channel is
  // refused even if they were meant as input and output.
  if (!DescribeCurves(shaper->before, record->fInput) || !DescribeCurves(shaper->after, record->fOutput))
    return nullptr;
  CopyAsFloats(shaper->matrix ? shaper->matrix->Matrix() : kIdentityMatrix34, record->fMatrix);
  return record;
}

std::unique_ptr<HuxRGBToRGBRecord> HuxConcatTransform::ExtractRGBToRGB() const {
  const auto toXYZ = fFirst->ExtractRGBToXYZ();
  const auto fromXYZ = toXYZ ? fSecond->ExtractXYZToRGB() : nullptr;
  if (!fromXYZ) return nullptr;

  auto record = std::make_unique<HuxRGBToRGBRecord>();
  constexpr int32_t kShift =
      HuxXYZToRGBRecord::kMatrixBits + HuxRGBToXYZRecord::kMatrixBits - HuxRGBToRGBRecord::kMatrixBits;
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      // Starts at one half of the result's last bit, so that the shift rounds to nearest. The
      // products carry the fraction bits of both matrices, and kShift removes those beyond the
      // result's own.
      int64_t sum = 1 << (kShift - 1);
      // The second transform's matrix stands on the left because it is applied last.
      for (size_t k = 0; k < 3; ++k) sum += fromXYZ->fMatrix[i][k] * toXYZ->fMatrix[k][j];
      if (!FitsCoefficient(sum >> kShift)) return nullptr;
      record->fMatrix[i][j] = static_cast<int16_t>(sum >> kShift);
    }
  }
  record->fInput = toXYZ->fInput;
  record->fOutput = fromXYZ->fOutput;
  // Of two transforms in turn, the 16-bit results are the 8-bit ones widened, 255 to 65535.
  for (size_t channel = 0; channel < 3; ++channel) {
    std::ranges::transform(record->fOutput.f8[channel], record->fOutput.f16[channel].begin(),
                           [](uint8_t level) { return static_cast<uint16_t>(level * 257); });
  }
  return record;
}
