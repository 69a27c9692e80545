#pragma once

// Takes pixels through the steps of a transform, one row buffer at a time. Source and destination may be the same
// memory when their pixels are of one size.

#include <array>
#include <cstdint>
#include <span>

#include "color/core/stack_space.h"
#include "color/routines/buffer_desc.h"
#include "color/routines/row_buffer.h"
#include "color/routines/step_record.h"

/// What each 8-bit sample of a channel stands for.
using HuxInputTable = std::array<float, 256>;

/// What the evaluation of rows takes of a stack: a row buffer, as much again to stage packed samples, and the calls.
constexpr size_t kHuxRowStackNeed = 2 * sizeof(HuxRowBuffer) + kHuxDefaultStackNeed;

struct HuxSourceDescriptor {
  HuxLayout fLayout;
  /// Floats are taken as they are; otherwise they are held within 0..1, and NaN is 0.
  bool fOverRange = false;
  /// One for each channel of an 8-bit layout.
  std::span<const HuxInputTable> fTables = {};
};

struct HuxStepProgram {
  std::span<const HuxStepRecord> fSteps;
  /// Where many pixels repeat their neighbour, each run is evaluated once.
  bool fRunLength = true;
};

/// Channels up to the third that the layout lacks become 0. Raises "uPac" for a layout without a coding of its own.
void HuxUnpackRow(const void* src, const HuxSourceDescriptor& source, HuxRowBuffer& row, uint32_t count);

/// Padding becomes 0. Raises "uPac" as above, and for 8-bit layouts.
void HuxPackRow(const HuxRowBuffer& row, uint32_t count, HuxLayout layout, void* dst);

/// For each pixel of a row, its place among those that are left.
using HuxRunMap = std::array<uint8_t, HuxRowBuffer::kPixels>;

/// Drops the pixels that equal the one before them, if there are enough to pay for it. Returns the number left.
uint32_t HuxCompressRuns(HuxRowBuffer& row, uint32_t channels, uint32_t count, HuxRunMap& map);
void HuxExpandRuns(HuxRowBuffer& row, uint32_t channels, uint32_t count, const HuxRunMap& map);

void HuxEvaluateRow(const void* src, void* dst, size_t count, const HuxSourceDescriptor& source,
                    const HuxStepProgram& program, HuxLayout dstLayout);

/// Whether the planes can go straight into and out of a row buffer: grey, RGB or CMYK with adjacent samples of
/// 0..65535, or plain floats. Render pipes hold their tiles so.
bool HuxCanEvaluatePlanes(const HuxBufferDesc& buffer);

/// For two such buffers; spares the pixels four repackings and their lowest bit.
void HuxEvaluatePlanes(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols, bool overRange,
                       const HuxStepProgram& program);
