#pragma once

#include <cstdint>

/// The processors that this process may use, at least 1: hardware threads when `logical`, else cores.
uint32_t ProcessorCount(bool logical);

/// In bytes.
uint64_t GetPhysicalMemorySize();

/// The floating-point control bits that a kernel may set on entry, flush-to-zero and denormals-are-zero among them.
constexpr uint32_t GetDenormalsModeMask() { return 0xFFFF; }
