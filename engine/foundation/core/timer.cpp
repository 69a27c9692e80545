/*
 * Measures time on the steady clock and reports it to stderr when a timer is destroyed.
 */
#include "foundation/core/timer.h"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

std::atomic<bool> gOutputEnabled = false;

}  // namespace

double TickTimeInSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

dng_timer::~dng_timer() {
  // The flag is read only here, so output enabled midway through a scope still prints its full
  // time.
  if (gOutputEnabled) std::fprintf(stderr, "%s: %.3f s\n", fName, TickTimeInSeconds() - fStart);
}

void dng_timer::EnableOutput(bool enable) { gOutputEnabled = enable; }
