#pragma once

// The engine's malloc and free. The first touch of fresh memory costs more than most of what is then done with it,
// so large blocks are cut from huge pages, or from small ones while huge pages come slowly (page_size_choice.h), two
// threads of the heap's own fault some fresh memory ahead of the blocks, and what is freed is kept, within a limit,
// for the next block of any size.
// For any thread.

#include <cstddef>

/// Uninitialised and aligned as malloc's; null on failure.
[[nodiscard]] void* HeapAllocate(size_t size) noexcept;
/// Tells, too, whether the block holds zeros, as memory that was never handed out does.
[[nodiscard]] void* HeapAllocate(size_t size, bool& zeroed) noexcept;
/// Takes null too.
void HeapFree(void* block) noexcept;

/// Spare memory that the heap's threads keep faulted in while blocks are being taken, so that a thread that writes
/// fresh blocks does not wait for their pages.
constexpr size_t kFreshHeapReserve = size_t{16} << 20;

/// The freed bytes that are being kept, and the reserve.
size_t SpareHeapBytes();
/// Gives as many of them back to the system as can be.
void ReleaseSpareHeap();
