#pragma once

#include "color/core/colorimetry.h"
#include "color/steps/step.h"

/// Mixes channels 0 to 2. The coefficients are rounded to fixed point, which is what decides whether the matrix is an
/// identity or has one of the quicker forms.
class ICCStep3by4Matrix final : public ICCEngineStep {
 public:
  struct Fixed {
    static constexpr int32_t kFineShift = 24;
    static constexpr int32_t kCoarseShift = 16;  ///< For coefficients beyond 127.
    static constexpr int32_t kOffsetShift = 20;

    std::array<std::array<int32_t, 3>, 3> fCoefficients{};
    std::array<int32_t, 3> fOffsets{};
    int32_t fShift = kFineShift;

    bool IsFineAndLinear() const { return fShift == kFineShift && fOffsets == std::array<int32_t, 3>{}; }
    bool operator==(const Fixed&) const = default;
  };

  /// Without `overRange`, results are held within 0..1.
  ICCStep3by4Matrix(const HuxMatrix34& matrix, bool overRange) : fOverRange(overRange) { SetMatrix(matrix); }

  void SetMatrix(const HuxMatrix34& matrix);
  const HuxMatrix34& Matrix() const { return fMatrix; }
  const Fixed& FixedPoint() const { return fFixed; }
  bool IsOverRange() const { return fOverRange; }

  HuxStepRecord Record() const override;
  bool IsIdentity() const override;
  bool MergeWithNext(ICCStepSpan following) override;

 private:
  HuxMatrixBlock::Form ChooseForm() const;

  HuxMatrix34 fMatrix;
  Fixed fFixed;
  bool fOverRange;
};

inline std::unique_ptr<ICCStep3by4Matrix> MakeMatrixStep(const HuxMatrix34& matrix, bool overRange) {
  return std::make_unique<ICCStep3by4Matrix>(matrix, overRange);
}

/// From the lightness of X, Y and Z, each over 160, to Lab.
constexpr HuxMatrix34 kLabFromDirectMatrix = {{{0, 1.6, 0, 0},
                                               {500 / (256 * 0.725), -500 / (256 * 0.725), 0, 0.5},
                                               {0, 200 / (256 * 0.725), -200 / (256 * 0.725), 0.5}}};

/// Copies channel 0 into the first `channels`.
std::unique_ptr<ICCEngineStep> Make1toNCopyStep(uint32_t channels);

/// `coefficients` has a row for each output and then the offsets. Raises "uPro" for more than four inputs or outputs.
std::unique_ptr<ICCEngineStep> MakeQxPMatrixStep(uint32_t outputs, uint32_t inputs, std::vector<float> coefficients);
