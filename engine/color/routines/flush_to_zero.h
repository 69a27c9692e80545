#pragma once

#include <cstdint>

#ifdef __SSE__
#include <xmmintrin.h>
#endif

#include "foundation/core/memory.h"

/// While it lives, the thread rounds to nearest and makes zeros of denormal results, which are very slow.
class HuxFlushToZeroScope : dng_uncopyable {
#ifdef __SSE__
 public:
  HuxFlushToZeroScope() {
    if (Wanted() != fSaved) _mm_setcsr(Wanted());
  }
  ~HuxFlushToZeroScope() {
    if (Wanted() != fSaved) _mm_setcsr(fSaved);
  }

 private:
  uint32_t Wanted() const { return (fSaved & ~_MM_ROUND_MASK) | _MM_FLUSH_ZERO_ON; }

  uint32_t fSaved = _mm_getcsr();
#endif
};
