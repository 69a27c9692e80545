#pragma once

// The one colour engine of the process, as the services and the pipe's stages use it: failures are raised as
// kErrorCancelled, kErrorMemoryFull or kErrorBadFormat.

#include "color/interface.h"
#include "color/services.h"

/// Made on first use, and never destroyed.
HuxGlobals& SharedHuxEngine();

void ThrowForHuxResult(HuxResult result);

template <class T>
T ValueOrThrow(HuxOutcome<T> outcome) {
  ThrowForHuxResult(outcome.fResult);
  return std::move(outcome.fValue);
}

HuxSpace SpaceOfModel(zv_color_model model);

/// The model's default for no bytes; raises for a profile of another model.
HuxProfileRef OpenProfileForModel(zv_color_model model, std::span<const uint8_t> bytes);

/// Raises kErrorProgram for a space without one.
std::span<const uint8_t> RequiredProfileOf(const dng_color_space& space);
