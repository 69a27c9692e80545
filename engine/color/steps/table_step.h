#pragma once

#include <string>

#include "color/steps/step.h"
#include "foundation/core/scalar.h"

class ICCStep3by4Matrix;

/// Maps one channel through a curve. The table covers 0..1 in every mode: a small one has 2048 intervals, a large one
/// as many as its profile has samples.
class ICCStep1DTable final : public ICCEngineStep {
 public:
  static constexpr uint32_t kSmall = 2048;
  /// 1.0 for `GetFixed` and `SetFixed`.
  static constexpr int32_t kFixedUnit = 1 << 20;

  /// Starts as zeros.
  ICCStep1DTable(uint32_t channel, HuxCurveMode mode, uint32_t intervals = kSmall, const HuxCurveFormula& formula = {});

  uint32_t Channel() const { return fChannel; }
  HuxCurveMode Mode() const { return fMode; }
  const HuxCurveFormula& Formula() const { return fFormula; }
  uint32_t LastIndex() const { return fIntervals; }
  bool IsSmall() const { return fIntervals == kSmall; }

  /// The same curve for another channel.
  std::unique_ptr<ICCStep1DTable> CloneFor(uint32_t channel) const;

  double GetValue(uint32_t index) const { return fTable[index]; }
  int32_t GetFixed(uint32_t index) const { return RoundTo<int32_t>(GetValue(index) * kFixedUnit); }

  /// Held within -1..2.
  void SetValue(uint32_t index, double value) {
    fTable[index] = static_cast<float>(Clamp(value, -1, 2));
    if (index == fIntervals) fTable.back() = fTable[index];
  }
  /// Held within a 64th of 0..1.
  void SetFixed(uint32_t index, int32_t value);

  /// Sets each entry to `function(x)`.
  template <class Function>
  void Fill(const Function& function) {
    for (uint32_t i = 0; i <= fIntervals; ++i) SetValue(i, function(static_cast<double>(i) / fIntervals));
  }
  /// Replaces each entry y by `function(y)`.
  template <class Function>
  void MapValues(Function function) {
    for (uint32_t i = 0; i <= fIntervals; ++i) SetValue(i, function(GetValue(i)));
  }

  /// Interpolates in the table, continuing its first and last interval outside 0..1.
  double Evaluate(double x) const;

  bool IsDecreasing() const { return GetValue(0) > GetValue(fIntervals); }
  bool SameAs(const ICCStep1DTable& other) const { return fTable == other.fTable; }

  void SetIdentity();
  void FlipValues();
  void ReverseEntries();

  /// A table that does not rise all the way is first made to.
  void Invert();

  /// Holds the slope of a small sampled table within 1/32..32, so that it can be inverted without losing levels.
  /// Flat stretches at the two ends are spared unless `includeFlatEnds`.
  void Regularize(bool includeFlatEnds = true);

  /// Averages over 2 `halfWidth` + 1 entries, which takes the stairs out of a curve stored in 8 bits.
  void Smooth(int32_t halfWidth, int32_t passes);

  /// For an extended table: continues it with the power function that has its last slope and curvature.
  /// With `trimTail`, from where a flat end begins.
  void FitExtrapolation(bool trimTail);

  /// A PostScript procedure that interpolates in 257 samples of the curve.
  std::string EmitPostScript() const;

  HuxStepRecord Record() const override;
  bool IsIdentity() const override;
  bool MergeWithNext(ICCStepSpan following) override;

  size_t DataSize() const override { return IsSmall() ? TableSize() * sizeof(float) : 0; }
  std::span<uint8_t> RestoreData() override { return RestoreTable(fTable, TableSize()); }
  void PurgeData() noexcept override { fTable = std::vector<float>(); }

 private:
  size_t TableSize() const { return fIntervals + 2; }

  void InvertTable();
  void InvertFormula();
  void InvertExtension();
  double MedianSlope(int32_t top) const;
  bool MergeWithTable(ICCStep1DTable& next);
  bool MergeWithMatrix(ICCStep3by4Matrix& matrix, bool isBeforeMatrix);

  uint32_t fChannel;
  HuxCurveMode fMode;
  uint32_t fIntervals;
  /// Ends with a copy of the last entry.
  std::vector<float> fTable;
  /// Of an extended table: where the formula takes over.
  uint32_t fLastDistinct;
  HuxCurveFormula fFormula;
};

using ICCTableStep = std::unique_ptr<ICCStep1DTable>;

struct ICCCurveOptions {
  /// The curve goes on outside 0..1.
  bool fOverRange = false;
  /// Limits the slope of a formula's table; for `fOverRange` there is none to limit.
  bool fRegularize = false;
  /// See `FitExtrapolation`.
  bool fTrimTail = true;
};

/// A small table of `function`, extended if it is to go over range.
template <class Function>
ICCTableStep MakeFunctionTableStep(uint32_t channel, bool overRange, Function function) {
  auto step = std::make_unique<ICCStep1DTable>(channel, overRange ? HuxCurveMode::kExtended : HuxCurveMode::kSampled);
  step->Fill(function);
  if (overRange) step->FitExtrapolation(true);
  return step;
}

/// As an ICC curve has them: no sample is the identity, one is a gamma in 256ths, and more than 2048 make a large
/// table.
ICCTableStep MakeTableFromSamples(uint32_t channel, std::span<const uint16_t> samples, ICCCurveOptions options);

// These raise "bPro" for a gamma that is not positive.
ICCTableStep MakeGammaTableStep(uint32_t channel, double gamma, ICCCurveOptions options);

/// (a x + b)^g + c, and c left of the base's zero. Raises "bPro" when a is 0.
ICCTableStep MakeOffsetGammaStep(uint32_t channel, double g, double a, double b, double c, ICCCurveOptions options);

/// The parameters are gamma and a to f of `HuxCurveFormula`.
ICCTableStep MakeSegmentedGammaStep(uint32_t channel, const std::array<double, 7>& parameters, ICCCurveOptions options);

ICCTableStep MakeScaleTableStep(uint32_t channel, double factor, bool overRange);
