#pragma once

#include "foundation/core/errors.h"
#include "foundation/host/host.h"

/// Runs a step that the picture can do without, and returns whether it succeeded.
bool TryOptionalStep(const dng_host& host, auto&& step) {
  try {
    step();
    return true;
  } catch (...) {
    if (host.IsTransientError(CurrentErrorCode())) throw;
    return false;
  }
}
