#pragma once

// A loop compiled twice, for AVX2 and for any processor; the program picks one when it loads. ThreadSanitizer
// instruments the function that picks, which then runs before the sanitizer is ready and crashes the program, so
// its builds keep the plain loop alone. So do clang's (fuzzing, analysis): clang 19 leaves out the inline functions
// that the clones of a function in an anonymous namespace call, and the link fails.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define AVX2_CLONES
#else
#define AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#endif
