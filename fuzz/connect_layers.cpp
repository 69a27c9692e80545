// libFuzzer's start for every target: the engine's layers are connected as the engine's start would connect them.

#include "api/engine_startup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ConnectEngineLayers();
  return 0;
}
