/*
 * Holds the portable and the optimised table and an atomic pointer to the live one. `HuxRunSteps`
 * takes that table and sends each step, in order, to the slot for its block type. A block type
 * without an overload in the dispatcher does not compile.
 */
#include "color/routines/routine_table.h"

#include <atomic>

#include "color/routines/flush_to_zero.h"

namespace {

constexpr HuxRoutineTable kPortableSet;
constexpr HuxRoutineTable kOptimizedSet = {.RunGrid = HuxRunGridVector};

std::atomic<const HuxRoutineTable*> gLiveTable = &kOptimizedSet;

struct StepDispatcher {
  void operator()(const HuxMatrixBlock& block) const { routines.RunMatrix(row, count, block); }
  void operator()(const HuxQxPBlock& block) const { routines.RunQxPMatrix(row, count, block); }
  void operator()(const HuxCopyBlock& block) const { routines.RunCopy(row, count, block); }
  void operator()(const HuxCurveBlock& block) const { routines.RunCurve(row, count, block); }
  void operator()(const HuxSegmentedCurveBlock& block) const { routines.RunSegmentedCurve(row, count, block); }
  void operator()(const HuxGridBlock& block) const { routines.RunGrid(row, count, block); }

  const HuxRoutineTable& routines;
  HuxRowBuffer& row;
  uint32_t count;
};

}  // namespace

// Relaxed order is enough, because both tables are constants that exist before any thread can load
// the pointer.
const HuxRoutineTable& HuxRoutines() { return *gLiveTable.load(std::memory_order_relaxed); }

void SetupHuxRoutineTable(bool optimized) { gLiveTable = optimized ? &kOptimizedSet : &kPortableSet; }

void HuxRunSteps(HuxRowBuffer& row, uint32_t count, std::span<const HuxStepRecord> steps) {
  const HuxFlushToZeroScope flushToZero;
  // The table is fetched once, so a switch midway does not mix sets within a row.
  const StepDispatcher dispatcher = {HuxRoutines(), row, count};
  for (const HuxStepRecord& step : steps) std::visit(dispatcher, step);
}
