#include "color/shared_engine.h"

#include "color/core/globals.h"
#include "foundation/host/area_task_runner.h"
#include "foundation/platform/machine.h"

HuxGlobals& SharedHuxEngine() {
  static HuxGlobals& engine = *new HuxGlobals(
      {}, {{HuxOptionTag::kMaxThreads, ProcessorCount(false)}, {HuxOptionTag::kThreads, EngineThreadCount()}});
  return engine;
}
