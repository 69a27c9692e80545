#pragma once

#include <initializer_list>

#include "kernels/kernel_forms.h"
#include "kernels/kernel_setup.h"
#include "kernels/support/denormal_scope.h"

// A family's source is compiled once for the portable table and, on x86-64, once more for each vector level, with
// KERNEL_LEVEL set to 1, 2 or 3 and the instructions of that level allowed; a family that lists forms at level 4,
// AVX-512, is compiled for that level too, and needs its line in `kernels/kernel_forms.h` among those families. Its
// routines and the helpers of this folder sit in KERNEL_NAMESPACE: `portable` in the first build, a namespace of the
// level's own in the others, so that no function compiled for a newer processor can stand in for one of the baseline
// build. The family then names, at the end of its source, the routines that replace their slot's portable routine, and
// at which levels:
//
//   KERNEL_FORMS(ConversionKernels) {
//     KERNEL_FORM(Convert16To32, kAVX, kAVX2);
//   }
//
// A family that lists forms also needs its line in `kernels/kernel_forms.h`. A form takes over only where it measures
// faster than the portable routine. What a family source defines outside KERNEL_NAMESPACE belongs to the portable
// build alone: put it under `#if KERNEL_LEVEL == 0`.

#ifndef KERNEL_LEVEL
#define KERNEL_LEVEL 0
#endif

#if KERNEL_LEVEL == 0
#define KERNEL_NAMESPACE portable
#elif KERNEL_LEVEL == 1
#define KERNEL_NAMESPACE kernel_sse
#elif KERNEL_LEVEL == 2
#define KERNEL_NAMESPACE kernel_avx
#elif KERNEL_LEVEL == 3
#define KERNEL_NAMESPACE kernel_avx2
#elif KERNEL_LEVEL == 4
#define KERNEL_NAMESPACE kernel_avx512
#else
#error "KERNEL_LEVEL is 0 to 4"
#endif

/// The level that this build of a family's source is for.
constexpr KernelLevel kThisKernelLevel{KERNEL_LEVEL};

/// Whether `levels` names the level of this build.
constexpr bool IsThisKernelLevel(std::initializer_list<KernelLevel> levels) {
  for (const KernelLevel level : levels) {
    if (level == kThisKernelLevel) return true;
  }
  return false;
}

/// Notes a routine that now holds a slot of the table, for the tests and the benchmark.
void RecordKernelForm(int32_t slot, const char* family, const char* routine, KernelLevel level);

#define KERNEL_FORMS_STRINGIFY(x) #x

// The lists expand to declarations and statements that name types and members, which no parentheses may enclose.
// NOLINTBEGIN(bugprone-macro-parentheses)
#if KERNEL_LEVEL == 0
// The portable build installs nothing; the list is compiled all the same, so that it stays well formed.
#define KERNEL_FORMS(Family) [[maybe_unused]] static void InstallNoForms([[maybe_unused]] Family& kernels)
#define KERNEL_FORM(routine, ...) static_assert(sizeof(kernels.routine) != 0)
#define KERNEL_FORM_SCOPED(routine, ...) static_assert(sizeof(kernels.routine) != 0)
#define KERNEL_FORM_SHARING(slot, routine, ...) static_assert(sizeof(kernels.slot) != 0)
#else
#define KERNEL_FORMS(Family)                                                       \
  static constexpr const char* kKernelFamilyName = KERNEL_FORMS_STRINGIFY(Family); \
  void KERNEL_NAMESPACE::InstallForms(Family& kernels)
/// Installs `routine` of this build into the slot of the same name when this build's level is among the levels given.
#define KERNEL_FORM(routine, ...) KERNEL_FORM_AS(routine, &KERNEL_NAMESPACE::routine, __VA_ARGS__)
/// Installs `routine` into `slot`, a slot that begins with another slot's routine.
#define KERNEL_FORM_SHARING(slot, routine, ...) KERNEL_FORM_AS(slot, &KERNEL_NAMESPACE::routine, __VA_ARGS__)
/// The same, with the routine run inside a denormal scope.
#define KERNEL_FORM_SCOPED(routine, ...) \
  KERNEL_FORM_AS(routine, &WithDenormalScope<&KERNEL_NAMESPACE::routine>::Run, __VA_ARGS__)
#define KERNEL_FORM_AS(routine, form, ...)                                                                            \
  if ([] {                                                                                                            \
        using enum KernelLevel;                                                                                       \
        return IsThisKernelLevel({__VA_ARGS__});                                                                      \
      }()) {                                                                                                          \
    kernels.routine = form;                                                                                           \
    RecordKernelForm(kernels.kSlotOf##routine, kKernelFamilyName, KERNEL_FORMS_STRINGIFY(routine), kThisKernelLevel); \
  }                                                                                                                   \
  static_assert(true)
#endif
// NOLINTEND(bugprone-macro-parentheses)
