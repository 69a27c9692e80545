/*
 * Keeps five independent on/off flags for the whole process, each behind a setter and a getter.
 * They are atomic, so one thread may set a flag while others read it. Nothing ties two flags
 * together, so a reader may see one change before another.
 */
#include "foundation/platform/switches.h"

#include <atomic>

namespace {

std::atomic<bool> gEngineStarted = false;
std::atomic<bool> gPrintTimings = false;
std::atomic<bool> gJpegViewTasks = false;
std::atomic<bool> gPrintImageBufferAllocs = false;
std::atomic<bool> gLinearPyramids = false;

}  // namespace

void SetEngineStartedSwitch(bool on) { gEngineStarted = on; }
bool EngineStartedSwitch() { return gEngineStarted; }

void SetPrintTimingsSwitch(bool on) { gPrintTimings = on; }
bool PrintTimingsSwitch() { return gPrintTimings; }

void SetJpegViewTasksSwitch(bool on) { gJpegViewTasks = on; }
bool JpegViewTasksSwitch() { return gJpegViewTasks; }

void SetPrintImageBufferAllocsSwitch(bool on) { gPrintImageBufferAllocs = on; }
bool PrintImageBufferAllocsSwitch() { return gPrintImageBufferAllocs; }

void SetLinearPyramidsSwitch(bool on) { gLinearPyramids = on; }
bool LinearPyramidsSwitch() { return gLinearPyramids; }
