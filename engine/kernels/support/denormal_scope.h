#pragma once

#include <cstdint>

#include "foundation/platform/machine.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

/// Sets flush-to-zero and denormals-are-zero, as far as the engine's mask allows, for the life of the scope, and then
/// restores the SSE control and status word as a whole: rounding, masks, modes and the exception flags of the caller.
/// It never clears a mode that the caller had set. A vector form opens one around its floating-point work.
class DenormalScope {
 public:
  static constexpr uint32_t kDenormalBits = 0x8040;  // Flush-to-zero 0x8000, denormals-are-zero 0x40.

#if defined(__SSE__)
  DenormalScope() : fSaved(_mm_getcsr()) { _mm_setcsr(fSaved | (GetDenormalsModeMask() & kDenormalBits)); }
  ~DenormalScope() { _mm_setcsr(fSaved); }
#else
  DenormalScope() = default;
#endif

  DenormalScope(const DenormalScope&) = delete;
  DenormalScope& operator=(const DenormalScope&) = delete;

 private:
#if defined(__SSE__)
  uint32_t fSaved;
#endif
};

/// The form of a routine that runs inside a denormal scope: `WithDenormalScope<&Routine>::Run`.
template <auto kRoutine>
struct WithDenormalScope;

template <typename Result, typename... Arguments, Result (*kRoutine)(Arguments...)>
struct WithDenormalScope<kRoutine> {
  static Result Run(Arguments... arguments) {
    const DenormalScope scope;
    return kRoutine(arguments...);
  }
};
