/*
 * Builds and simplifies chains of steps, and runs them by turning each step into a record. The
 * records may point into the tables of their steps, so the steps must outlive the run and keep
 * their data meanwhile.
 */
#include "color/steps/step.h"

#include <algorithm>

#include "color/routines/step_routines.h"

ICCStepChain& ICCStepChain::Append(std::unique_ptr<ICCEngineStep> step) {
  fSteps.push_back(std::move(step));
  return *this;
}

ICCStepChain& ICCStepChain::Append(ICCStepChain steps) {
  std::ranges::move(steps.fSteps, std::back_inserter(fSteps));
  return *this;
}

ICCStepChain& ICCStepChain::Prepend(std::unique_ptr<ICCEngineStep> step) {
  fSteps.insert(fSteps.begin(), std::move(step));
  return *this;
}

void ICCStepChain::Simplify() {
  for (bool merged = true; merged;) {
    std::erase_if(fSteps, [](const auto& step) { return step->IsIdentity(); });
    merged = false;
    for (size_t i = 0; i < fSteps.size(); ++i) {
      // A merge earlier in this pass may have left an identity here, which waits for the next pass
      // to be erased. Merging changes steps in place, so the span stays valid.
      if (!fSteps[i]->IsIdentity()) merged |= fSteps[i]->MergeWithNext(Steps().subspan(i + 1));
    }
  }
}

std::vector<HuxStepRecord> RecordsOf(ICCStepSpan steps) {
  std::vector<HuxStepRecord> records;
  for (const auto& step : steps) records.push_back(step->Record());
  return records;
}

void RunSteps(ICCStepSpan steps, HuxRowBuffer& row, uint32_t count) { HuxRunSteps(row, count, RecordsOf(steps)); }

std::array<float, 4> RunSteps(ICCStepSpan steps, const std::array<float, 4>& pixel) {
  HuxRowBuffer row;
  for (uint32_t channel = 0; channel < HuxRowBuffer::kChannels; ++channel) {
    // Channels beyond the four given start at 0.
    row[channel][0] = channel < pixel.size() ? pixel[channel] : 0;
  }
  RunSteps(steps, row, 1);
  return {row[0][0], row[1][0], row[2][0], row[3][0]};
}
