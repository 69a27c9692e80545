/*
 * Starts the engine for a client and counts its uses. fq_Initialize reads the options, applies
 * them to scratch memory, threads, the JPEG codec and the pipe, and then starts the engine with a
 * configuration drawn from the same options. A mutex lets one thread at a time try the start, and
 * an atomic state records the outcome. fq_Begin starts the engine if need be and raises the count
 * that fq_End lowers.
 */
#include "api/client/client.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "api/engine_startup.h"
#include "color/services.h"
#include "foundation/core/errors.h"
#include "foundation/core/timer.h"
#include "foundation/host/area_task_runner.h"
#include "foundation/host/config.h"
#include "foundation/platform/folders.h"
#include "foundation/platform/log.h"
#include "foundation/platform/machine.h"
#include "foundation/platform/switches.h"
#include "foundation/scratch/scratch.h"
#include "foundation/threads/task_queues.h"
#include "jpeg/codec.h"
#include "render/pipe/options.h"

namespace {

// kFailed is final: fq_Initialize tries a start only from kNotStarted.
enum class State { kNotStarted, kStarted, kFailed };

std::mutex gStartMutex;
std::atomic<State> gState = State::kNotStarted;
std::atomic<int32_t> gUseCount = 0;

void ApplyScratchOptions(const fq_options& options) {
  zv_scratch_settings settings;
  // Without a positive value the default of the settings stays. The fields below are overwritten
  // in any case.
  if (const int32_t bytes = options.GetInt("tileSize"); bytes > 0) settings.tileBytes = bytes;
  settings.fixedTileSize = {options.GetInt("fixedBlockSizeY"), options.GetInt("fixedBlockSizeX")};
  // Turns megabytes into bytes. It is widened before the shift, because 4096 MB already exceeds 32
  // bits.
  settings.memoryCap = int64_t{options.GetInt("maxMemory")} << 20;
  settings.memoryPercent = options.GetInt("percentMemory");
  settings.lowPercent = options.GetInt("percentLowMemory");
  settings.hardPercent = options.GetInt("scratchVMLimitPercent");
  settings.forcedPercent = options.GetInt("scratchVMLimitPercentForced");
  zv_scratch::SetSettings(settings);
}

void ApplyThreadOptions(const fq_options& options) {
  // oneThread wins over limitThreads. A limit of zero or less means the processor count, which
  // hyperThread influences.
  const int32_t limit = options.GetBool("oneThread") ? 1 : options.GetInt("limitThreads");
  SetEngineThreadLimits(1, limit > 0 ? limit : ProcessorCount(options.GetBool("hyperThread")));
  // Reads the count back, so it must follow the call that sets the limits.
  SetHuxThreadCount(EngineThreadCount());
  ZQJPEG::SetCodecSwitches({.useVector = options.GetBool("jpegUseSIMD"),
                            .useThreads = options.GetBool("threadPool") && options.GetBool("jpegUseTiledThread"),
                            .clipsToDeadZone = options.GetBool("jpegUseClipping"),
                            .readsAhead = options.GetBool("fastRead")});
}

void ApplyOptions(const fq_options& options) {
  constexpr int32_t kBaseTileSide = 256;
  ApplyScratchOptions(options);
  ApplyThreadOptions(options);
  // Negative sizes become 0 before the cast, since -1 would turn into 4294967295. The multiplier
  // is tested for presence, so a given 0 is kept and only a missing one takes the default.
  SetPipeOptions({.fBaseTileSide = kBaseTileSide,
                  .fBufferKilobytes = uint32_t(std::max(options.GetInt("pipeBufferBytes"), 0)),
                  .fBlockSize = {options.GetInt("pipeBlockSizeY"), options.GetInt("pipeBlockSizeX")},
                  .fBufferMultiplier = options.Has("pipeBufferMultiplier")
                                           ? uint32_t(std::max(options.GetInt("pipeBufferMultiplier"), 0))
                                           : zv_pipe_options::kDefaultBufferMultiplier,
                  .fPrintStages = options.GetBool("printStages")});
  SetJpegViewTasksSwitch(options.GetBool("jpegViewTasks"));
  SetPrintTimingsSwitch(options.GetBool("printTimings"));
  SetPrintImageBufferAllocsSwitch(options.GetBool("printImageBufferAllocs"));
  plinth::SetTraceTasks(options.GetBool("printTasks"));
  dng_timer::EnableOutput(options.GetBool("showTimers"));
}

zv_config ClientConfig(const fq_options& options) {
  zv_config config;
  config.fAppName.Set(options.Identity());
  config.fPlatform = "Linux";
  config.fUseVectorKernels = options.GetBool("useVector");
  config.fUseRawCache = false;
  config.fUseBundleFolders = true;
  config.fMaxImagePixels = 1 << 30;
  config.fUseMaskCache = !options.GetBool("disableLocalCorrectionsCache");
  return config;
}

// Callers pass the value their own increment or decrement returned, so the log stays right when
// threads overlap. The count is only logged: fq_End stops nothing, even at zero.
void NoteUse(const char* what, int32_t count) {
  if (ClientOptions().GetBool("verboseFotokern")) LogPrintf("%s: %d uses\n", what, count);
}

}  // namespace

fq_options& ClientOptions() {
  static fq_options& options = *new fq_options;  // Workers may outlive static objects.
  return options;
}

bool fq_Initialize(std::string_view identity, std::span<const std::string> defines) {
  const std::lock_guard lock(gStartMutex);
  // Once started, a further call returns true and ignores its arguments. After a failure, or with
  // an empty identity before the start, it returns false.
  if (gState != State::kNotStarted || identity.empty()) return gState == State::kStarted;

  fq_options& options = ClientOptions();
  // The state is still kNotStarted here, so a caller may try again with other options.
  if (!options.Init(zv_directory(GetEngineFolderPath().Str() + "options/"), identity, defines)) return false;
  options.Refresh();
  try {
    const dng_timer timer("Engine start");
    // Options go in first, so that InitializeEngine runs under these limits and switches.
    ApplyOptions(options);
    const zv_config config = ClientConfig(options);
    InitializeEngine(&config);
  } catch (...) {
    // Some options may have taken effect before the exception, so no second start is tried on top
    // of them.
    gState = State::kFailed;
    return false;
  }
  // Set before the state, so a thread that sees kStarted finds the switch on.
  SetEngineStartedSwitch(true);
  gState = State::kStarted;
  ++gUseCount;  // The start's own, which never ends.
  return true;
}

void fq_Begin() {
  // A started engine costs one atomic read and no lock. Otherwise fq_Initialize checks the state
  // again under the mutex, so threads that arrive together start the engine once.
  Require(gState == State::kStarted || fq_Initialize(ClientOptions().Identity()), "The engine has not been started");
  NoteUse("fq_Begin", ++gUseCount);
}

void fq_End() { NoteUse("fq_End", --gUseCount); }
