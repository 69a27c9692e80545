/*
 * Settles an engine's configuration and lays options over one another. Construction fixes the task
 * runner, then the options, then the thread limit. Later, SetOption changes the stored options,
 * while OptionsWith changes a copy.
 */
#include "color/core/globals.h"

#include <algorithm>

#include "color/routines/routine_table.h"
#include "foundation/host/parallel_for.h"
#include "foundation/platform/machine.h"

namespace {

void RunOnWorkerThreads(uint32_t count, const std::function<void(uint32_t)>& task) {
  ParallelFor(count, nullptr, count, [&](uint32_t item, uint32_t) { task(item); });
}

}  // namespace

HuxGlobals::HuxGlobals(HuxConfig config, HuxOptionList options) : fConfig(std::move(config)) {
  if (!fConfig.fRunTasks) fConfig.fRunTasks = RunOnWorkerThreads;
  fOptions = OptionsWith(options);
  // With 8 processors, 16 becomes 8 and 0 becomes 1.
  fWorkerLimit = fOptions.fMaxThreads = std::clamp(fOptions.fMaxThreads, 1u, ProcessorCount(false));
}

bool HuxGlobals::Apply(HuxOptions& options, HuxOption option) {
  if (option.fTag != HuxOptionTag::kOptimizedRoutines) return options.Set(option);
  // Both sets give the same results, so transforms that live, or convert just now, may go on with either.
  SetupHuxRoutineTable(option.fValue != 0);
  return true;
}

void HuxGlobals::SetOption(HuxOption option) { HuxRequire(Apply(fOptions, option), HuxResult::kUnknownOption); }

HuxOptions HuxGlobals::OptionsWith(HuxOptionList list) {
  const auto lock = Lock();
  HuxOptions options = fOptions;
  // An optimised-routines entry still acts on the whole process, not just on this copy.
  for (const HuxOption option : list) Apply(options, option);
  return options;
}
