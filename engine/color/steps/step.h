#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "color/routines/step_record.h"

struct HuxRowBuffer;
class ICCEngineStep;

using ICCStepSpan = std::span<const std::unique_ptr<ICCEngineStep>>;

/// One operation of a transform, on the values of a `HuxRowBuffer`. Steps change only while their chain is built.
class ICCEngineStep {
 public:
  virtual ~ICCEngineStep() = default;

  /// Valid until the step changes or its data is purged.
  virtual HuxStepRecord Record() const = 0;

  virtual bool IsIdentity() const { return false; }

  /// Folds this step and one of those that follow into one of the two, leaving the other simpler or an identity.
  virtual bool MergeWithNext(ICCStepSpan /*following*/) { return false; }

  /// The table, if any, that an idle transform may park elsewhere; its size stays known while it is purged.
  virtual size_t DataSize() const { return 0; }
  /// Makes room for it if it was purged.
  virtual std::span<uint8_t> RestoreData() { return {}; }
  virtual void PurgeData() noexcept {}

  /// Null for a step of another class.
  template <class Step>
  Step* As() {
    return dynamic_cast<Step*>(this);
  }
};

/// Steps in the order in which they run.
class ICCStepChain {
 public:
  ICCStepChain& Append(std::unique_ptr<ICCEngineStep> step);
  ICCStepChain& Append(ICCStepChain steps);
  ICCStepChain& Prepend(std::unique_ptr<ICCEngineStep> step);

  ICCStepSpan Steps() const { return fSteps; }
  bool IsEmpty() const { return fSteps.empty(); }

  /// Drops identities and merges neighbours until nothing changes.
  void Simplify();

 private:
  std::vector<std::unique_ptr<ICCEngineStep>> fSteps;
};

std::vector<HuxStepRecord> RecordsOf(ICCStepSpan steps);

/// Evaluates steps over the first pixels of a row.
void RunSteps(ICCStepSpan steps, HuxRowBuffer& row, uint32_t count);

/// The same for one pixel of up to four channels.
std::array<float, 4> RunSteps(ICCStepSpan steps, const std::array<float, 4>& pixel);

/// For the tables of steps.
template <class Sample>
std::span<uint8_t> RestoreTable(std::vector<Sample>& table, size_t count) {
  table.resize(count);
  return {reinterpret_cast<uint8_t*>(table.data()), count * sizeof(Sample)};
}
