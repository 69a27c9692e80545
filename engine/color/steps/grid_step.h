#pragma once

#include "color/steps/step.h"

/// The samples of a grid: its nodes times its outputs. Raises "bPro" for a grid that is misshapen or too large.
uint32_t GridSampleCount(const HuxGridShape& shape);

/// A multidimensional table, of 16-bit samples or of floats.
class ICCStepMDTable final : public ICCEngineStep {
 public:
  /// Both raise "bPro" unless there are `GridSampleCount` samples. A table of floats clamps its inputs to 0..1, and
  /// takes one that is not a number as 0: its samples say nothing of colours beyond its grid.
  ICCStepMDTable(const HuxGridShape& shape, std::vector<uint16_t> samples, bool clampInputs);
  ICCStepMDTable(const HuxGridShape& shape, std::vector<float> samples);

  HuxStepRecord Record() const override;
  bool IsIdentity() const override;

  size_t DataSize() const override { return fStoredSamples * (fIsFloat ? sizeof(float) : sizeof(uint16_t)); }
  std::span<uint8_t> RestoreData() override;
  void PurgeData() noexcept override;

 private:
  void AddSpareSamples(size_t given);

  HuxGridShape fShape;
  bool fIsFloat;
  bool fClampInputs;
  size_t fStoredSamples = 0;
  std::vector<uint16_t> fTable16;
  std::vector<float> fTableFloat;
};

/// A grid with as many points on every input.
std::unique_ptr<ICCStepMDTable> MakeClutStep(std::vector<uint16_t> samples, uint32_t points, HuxSpace input,
                                             HuxSpace output);
