#pragma once

#include <cstdint>
#include <span>

/// The vector extensions that the kernel table's routines may use. Each level includes those before it. The table's
/// own levels end at AVX2: the AVX-512 forms of a few routines go over that level's when the cap is above it.
enum class KernelLevel : int32_t { kPortable = 0, kSSE = 1, kAVX = 2, kAVX2 = 3, kAVX512 = 4 };

/// The level cap that leaves the choice to the processor, the AVX-512 forms included.
constexpr int32_t kDefaultKernelLevelCap = 4;

/// The highest level of forms that both the processor and the operating system support.
KernelLevel ProcessorKernelLevel();

/// Restores the portable routines of the kernel table and of the foundation's tables, then, when `useVector` is set,
/// chooses the highest level that the processor supports within the cap and installs into each slot the form of the
/// highest level up to that one that the slot's family lists. A slot without such a form keeps its portable routine.
/// Takes no lock: call it before rendering starts.
void SetupKernelSuite(bool useVector, int32_t levelCap = kDefaultKernelLevelCap);

/// A vector form that holds a slot of the table.
struct KernelForm {
  int32_t fSlot;
  const char* fFamily;   ///< The family's type, such as "ConversionKernels".
  const char* fRoutine;  ///< The slot's name in the family.
  KernelLevel fLevel;
};

/// The forms that the last set-up installed, by slot.
std::span<const KernelForm> InstalledKernelForms();

/// The level that the last set-up chose, at most AVX2 whether or not it installed the AVX-512 forms.
KernelLevel KernelSuiteLevel();

/// Whether code outside the table, such as the JPEG codec, may use vector instructions.
bool KernelSuiteVectorFlag();
