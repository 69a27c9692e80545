#pragma once

#include <cstdint>

/// The vector extensions that the kernel table's routines may use. Each level includes those before it.
enum class KernelLevel : int32_t { kPortable = 0, kSSE = 1, kAVX = 2, kAVX2 = 3 };

/// The level cap that leaves the choice to the processor.
constexpr int32_t kDefaultKernelLevelCap = 4;

/// The highest level that both the processor and the operating system support.
KernelLevel ProcessorKernelLevel();

/// Restores the portable routines of the kernel table and of the foundation's tables, then installs those of the
/// highest supported level that is within the cap. Takes no lock: call it before rendering starts.
void SetupKernelSuite(bool useVector, int32_t levelCap = kDefaultKernelLevelCap);

/// The level that the last set-up chose.
KernelLevel KernelSuiteLevel();

/// Whether code outside the table, such as the JPEG codec, may use vector instructions.
bool KernelSuiteVectorFlag();
