#pragma once

#include <cstddef>
#include <cstdint>

/// What a stack buffer of a conversion takes, with the calls that work on it.
constexpr size_t kHuxDefaultStackNeed = 14944;

/// The stack of a thread that converts a piece of a picture for the colour engine: a task system may give its workers
/// far less than the caller's thread has.
class HuxWorkerStack {
 public:
  /// Of the calling thread.
  HuxWorkerStack();

  /// The bytes that are left below the caller's frame.
  size_t Left() const;

 private:
  /// The lowest address that the stack may grow to.
  uintptr_t fEnd = 0;
};

/// Raises "stkF" on a worker that has fewer than `need` bytes of its stack left, before it runs out of them. Without a
/// worker's stack, on the thread that called the engine, nothing is checked.
void CheckStackSpace(const HuxWorkerStack* stack, size_t need = kHuxDefaultStackNeed);
