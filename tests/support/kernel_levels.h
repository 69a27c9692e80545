#pragma once

#include "kernels/kernel_setup.h"

namespace test {

/// Runs `body(useVector)` with the portable routines, then with the vector forms, and leaves the vector forms set up
/// when it returns, also where a failed assertion ends the body early.
template <class Body>
void ForEachKernelLevel(Body&& body) {
  struct VectorFormsAfterwards {
    ~VectorFormsAfterwards() { SetupKernelSuite(true); }
  } const restore;
  for (const bool useVector : {false, true}) {
    SetupKernelSuite(useVector);
    body(useVector);
  }
}

}  // namespace test
