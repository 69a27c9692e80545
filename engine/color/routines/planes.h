#pragma once

// Between a rectangle of a planar buffer and the same pixels packed, row after row, in the layout that
// `HuxLayoutOfDescription` names. Both return false, having touched nothing, when the buffer's flags or inverted
// planes make no sense for that layout.

#include <cstdint>

#include "color/routines/buffer_desc.h"

/// Padding becomes 0.
bool HuxGatherPlanes(const HuxBufferDesc& planes, void* packed, HuxLayout layout, uint32_t rows, uint32_t cols);

bool HuxScatterPlanes(const void* packed, HuxLayout layout, const HuxBufferDesc& planes, uint32_t rows, uint32_t cols);
