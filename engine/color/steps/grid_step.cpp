/*
 * Checks the shape of a multidimensional table against its samples and keeps both for the routines
 * that run it. Both constructors end in AddSpareSamples, which insists on exactly GridSampleCount
 * samples and then lengthens the table by some spare ones. The lengthened size stays in
 * fStoredSamples, so a purged table still knows how much room RestoreData must make.
 */
#include "color/steps/grid_step.h"

#include <algorithm>

#include "color/core/result.h"

uint32_t GridSampleCount(const HuxGridShape& shape) {
  constexpr uint64_t kMaxSamples = UINT32_MAX / sizeof(float);
  const auto isChannelCount = [](uint32_t count) { return count >= 1 && count <= kHuxMaxChannels; };
  RequireProfile(isChannelCount(shape.fInputs) && isChannelCount(shape.fOutputs));

  // The product has 64 bits and is checked after each factor, so it cannot wrap. Three outputs
  // with 33 points on three inputs give 3 * 33 * 33 * 33 = 107811.
  uint64_t samples = shape.fOutputs;
  for (const uint32_t points : std::span(shape.fPoints).first(shape.fInputs)) {
    samples *= points;
    RequireProfile(points >= 2 && samples <= kMaxSamples);
  }
  return static_cast<uint32_t>(samples);
}

ICCStepMDTable::ICCStepMDTable(const HuxGridShape& shape, std::vector<uint16_t> samples, bool clampInputs)
    : fShape(shape), fIsFloat(false), fClampInputs(clampInputs), fTable16(std::move(samples)) {
  AddSpareSamples(fTable16.size());
}

ICCStepMDTable::ICCStepMDTable(const HuxGridShape& shape, std::vector<float> samples)
    : fShape(shape), fIsFloat(true), fClampInputs(true), fTableFloat(std::move(samples)) {
  AddSpareSamples(fTableFloat.size());
}

void ICCStepMDTable::AddSpareSamples(size_t given) {
  RequireProfile(given == GridSampleCount(fShape));
  fStoredSamples = given + HuxGridBlock::kSpareSamples;
  RestoreData();
}

HuxStepRecord ICCStepMDTable::Record() const {
  return HuxGridBlock{fShape, fClampInputs, fIsFloat ? nullptr : fTable16.data(),
                      fIsFloat ? fTableFloat.data() : nullptr};
}

bool ICCStepMDTable::IsIdentity() const {
  constexpr uint32_t kCorners = 8;
  // With at least two points on each input, 24 samples can only mean two on each.
  if (fIsFloat || fShape.fInputs != 3 || fShape.fOutputs != 3 || GridSampleCount(fShape) != kCorners * 3) return false;
  for (uint32_t i = 0; i < kCorners * 3; ++i) {
    // The first input is the highest bit of node i / 3: node 4, binary 100, must hold 65535, 0, 0.
    const bool isHigh = (i / 3) >> (2 - i % 3) & 1;
    if (fTable16[i] != (isHigh ? UINT16_MAX : 0)) return false;
  }
  return true;
}

std::span<uint8_t> ICCStepMDTable::RestoreData() {
  return fIsFloat ? RestoreTable(fTableFloat, fStoredSamples) : RestoreTable(fTable16, fStoredSamples);
}

void ICCStepMDTable::PurgeData() noexcept {
  // Assigning an empty vector gives up the memory, which clear() would keep.
  fTable16 = std::vector<uint16_t>();
  fTableFloat = std::vector<float>();
}

std::unique_ptr<ICCStepMDTable> MakeClutStep(std::vector<uint16_t> samples, uint32_t points, HuxSpace input,
                                             HuxSpace output) {
  HuxGridShape shape = {input, ChannelsOfSpace(input), ChannelsOfSpace(output)};
  shape.fPoints.fill(points);
  return std::make_unique<ICCStepMDTable>(shape, std::move(samples), false);
}
