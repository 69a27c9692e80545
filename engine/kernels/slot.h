#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "foundation/image/plane_view.h"

// What the header of every kernel family needs. A family declares its routines in the namespace `portable`, lists them
// as the slots of a struct, and names its share of the kernel table, through which stages call them:
//
//   gConversionKernels.Convert8To16(src, dst, size, planes);
//
// Kernels keep no state, allocate nothing and write exactly their area. The caller supplies the margins that they read.
// Unless a comment says otherwise, a destination may be the very plane that is the source only for a routine that
// reads no neighbours. Signed 16-bit samples hold their level less 32768; float samples have the nominal range 0..1.

/// Declares the slot with the given number, typed as its portable routine and holding it to begin with.
#define KERNEL_SLOT(index, name) KERNEL_SLOT_SHARING(index, name, name)

/// Declares a slot that begins with the routine of another. It expands to declarations, which no parentheses may
/// enclose: the slot, and its number as `kSlotOf<name>`. The set-up replaces the routine with a vector form where the
/// family lists one for the processor's level (`kernels/support/level.h`).
// NOLINTBEGIN(bugprone-macro-parentheses)
#define KERNEL_SLOT_SHARING(index, name, routine) \
  static constexpr int32_t kSlotOf##name = index; \
  decltype(&portable::routine) name = &portable::routine
// NOLINTEND(bugprone-macro-parentheses)

/// The first of 65536 entries, indexed by an unsigned level.
using LevelTable = const uint16_t*;
