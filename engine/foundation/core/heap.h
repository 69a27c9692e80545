#pragma once

// The engine's malloc and free. The first touch of fresh memory costs more than most of what is then done with it,
// so large blocks are cut from huge pages, or from small ones while huge pages come slowly (page_size_choice.h), and
// what is freed is kept, within a limit, for the next block of any size.
// For any thread.

#include <cstddef>

/// Uninitialised and aligned as malloc's; null on failure.
[[nodiscard]] void* HeapAllocate(size_t size) noexcept;
/// Takes null too.
void HeapFree(void* block) noexcept;

/// The freed bytes that are being kept.
size_t SpareHeapBytes();
/// Gives as many of them back to the system as can be.
void ReleaseSpareHeap();
