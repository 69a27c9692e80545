// Every benchmark may reach the parts of the engine that its lower layers call through tables; they are connected
// before the benchmarks' own main runs, as the engine's start would connect them.

#include "api/engine_startup.h"

namespace {

[[maybe_unused]] const bool kConnected = (ConnectEngineLayers(), true);

}  // namespace
