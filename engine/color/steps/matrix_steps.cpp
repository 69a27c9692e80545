/*
 * Implements the steps that mix channels linearly: the 3 by 4 matrix, the copy of one channel into
 * several, and the matrix of up to four inputs and outputs. The 3 by 4 matrix is kept twice:
 * fMatrix in full precision for merging, and fFixed rounded for everything else. SetMatrix must be
 * the only way to change either, so that Record and IsIdentity speak of the same matrix.
 */
#include "color/steps/matrix_steps.h"

#include <cmath>

#include "color/core/result.h"
#include "foundation/core/scalar.h"

namespace {

using Fixed = ICCStep3by4Matrix::Fixed;

/// The error is carried along each row, which keeps its sum; but what rounds to 0 by itself stays 0.
Fixed ToFixed(const HuxMatrix34& matrix) {
  // At shift 24 an int32_t ends just short of 128, so a single larger coefficient moves the whole
  // matrix to shift 16.
  constexpr double kLargestFine = 127;
  Fixed fixed;
  for (const auto& row : matrix) {
    for (size_t j = 0; j < 3; ++j) {
      if (std::abs(row[j]) > kLargestFine) fixed.fShift = Fixed::kCoarseShift;
    }
  }
  for (size_t i = 0; i < 3; ++i) {
    double carry = 0;
    for (size_t j = 0; j < 3; ++j) {
      const double value = Clamp(std::ldexp(matrix[i][j], fixed.fShift), INT32_MIN, INT32_MAX);
      // Scaled values of 10.4, 10.4 and 10.2 become 10, 11 and 10, which keeps their sum of 31;
      // rounded singly they would give 30. A zero must stay zero, or ChooseForm would miss the
      // simpler forms.
      fixed.fCoefficients[i][j] = RoundTo<int32_t>(value) == 0 ? 0 : RoundTo<int32_t>(value + carry);
      carry += value - fixed.fCoefficients[i][j];
    }
    fixed.fOffsets[i] = RoundTo<int32_t>(std::ldexp(matrix[i][kOffsetColumn], Fixed::kOffsetShift));
  }
  return fixed;
}

template <class Place>
bool IsZeroExcept(const Fixed& fixed, Place isPlace) {
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      if (fixed.fCoefficients[i][j] != 0 && !isPlace(i, j)) return false;
    }
  }
  return true;
}

class ICCStep1toNCopy final : public ICCEngineStep {
 public:
  explicit ICCStep1toNCopy(uint32_t channels) : fChannels(channels) {}

  HuxStepRecord Record() const override { return HuxCopyBlock{fChannels}; }
  bool IsIdentity() const override { return fChannels == 1; }

 private:
  uint32_t fChannels;
};

class ICCStepQxPMatrix final : public ICCEngineStep {
 public:
  ICCStepQxPMatrix(uint32_t outputs, uint32_t inputs, std::vector<float> coefficients)
      : fOutputs(outputs), fInputs(inputs), fCoefficients(std::move(coefficients)) {}

  HuxStepRecord Record() const override { return HuxQxPBlock{fOutputs, fInputs, fCoefficients.data()}; }

 private:
  uint32_t fOutputs;
  uint32_t fInputs;
  std::vector<float> fCoefficients;
};

}  // namespace

void ICCStep3by4Matrix::SetMatrix(const HuxMatrix34& matrix) {
  fMatrix = matrix;
  fFixed = ToFixed(matrix);
}

HuxMatrixBlock::Form ICCStep3by4Matrix::ChooseForm() const {
  using enum HuxMatrixBlock::Form;
  static const Fixed kIntoLab = ToFixed(kLabFromDirectMatrix);
  static const Fixed kOutOfLab = ToFixed(*InvertMatrix34(kLabFromDirectMatrix));

  if (fOverRange) return kUnclamped;
  // Both Lab matrices have offsets, so they need looking for only here.
  if (!fFixed.IsFineAndLinear()) return fFixed == kIntoLab ? kToLab : fFixed == kOutOfLab ? kFromLab : kGeneral;
  if (IsZeroExcept(fFixed, [](size_t i, size_t j) { return i == j; })) return kDiagonal;
  if (IsZeroExcept(fFixed, [](size_t, size_t j) { return j == 0; })) return kFirstColumn;
  return IsZeroExcept(fFixed, [](size_t i, size_t) { return i == 0; }) ? kFirstRow : kGeneral;
}

HuxStepRecord ICCStep3by4Matrix::Record() const {
  HuxMatrixBlock block = {.fForm = ChooseForm()};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) {
      // Built from the rounded values, so that what runs is what ChooseForm judged.
      block.fRows[i][j] = std::ldexp(static_cast<float>(fFixed.fCoefficients[i][j]), -fFixed.fShift);
    }
    block.fRows[i][kOffsetColumn] = std::ldexp(static_cast<float>(fFixed.fOffsets[i]), -Fixed::kOffsetShift);
  }
  return block;
}

bool ICCStep3by4Matrix::IsIdentity() const { return fFixed == ToFixed(kIdentityMatrix34); }

bool ICCStep3by4Matrix::MergeWithNext(ICCStepSpan following) {
  auto* next = following.empty() ? nullptr : following.front()->As<ICCStep3by4Matrix>();
  if (!next || next->fOverRange != fOverRange) return false;
  // This step runs first, so its matrix stands on the right of the product. The next one is left
  // as an identity for Simplify to drop.
  SetMatrix(MultiplyMatrix34(next->fMatrix, fMatrix));
  next->SetMatrix(kIdentityMatrix34);
  return true;
}

std::unique_ptr<ICCEngineStep> Make1toNCopyStep(uint32_t channels) {
  RequireProfile(channels <= kHuxMaxChannels);
  return std::make_unique<ICCStep1toNCopy>(channels);
}

std::unique_ptr<ICCEngineStep> MakeQxPMatrixStep(uint32_t outputs, uint32_t inputs, std::vector<float> coefficients) {
  HuxRequire(std::max(outputs, inputs) <= HuxQxPBlock::kMaxChannels, HuxResult::kUnsupportedProfile);
  // Three outputs from four inputs take 3 * 5 = 15 numbers: twelve coefficients and three offsets.
  RequireProfile(coefficients.size() == outputs * (inputs + 1));
  return std::make_unique<ICCStepQxPMatrix>(outputs, inputs, std::move(coefficients));
}
