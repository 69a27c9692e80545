#pragma once

#include "foundation/image/area_kernels.h"

/// Puts into the area table the copies that move interleaved pixels whole and pass rows of three planes (and, into
/// pixels, four planes of 16 bits) through the interleave kernels; every other layout goes to the given copies, which
/// are the area table's own. The set-up calls this on every run, whatever the level.
void InstallAreaCopies(AreaKernels& kernels, const AreaKernels& strided);
