/*
 * Brings pixel buffers of any layout to the few that a subclass reads and writes, and the results
 * back again. ApplyBuffers takes turns on the lock for a transform that is not reentrant, and
 * picks between one call of Apply and several threads. Apply passes planar buffers through packed
 * scratch chunks; ApplyPackedBuffers then deals with alignment, identities and foreign layouts
 * before ApplyPacked sees the pixels. Both call themselves on chunks that have one obstacle fewer,
 * which is what ends the recursion.
 */
#include "color/transforms/transform.h"

#include <algorithm>
#include <atomic>

#include "color/core/globals.h"
#include "color/routines/routine_table.h"
#include "color/routines/samples.h"
#include "color/transforms/chunks.h"

namespace {

void RequireLayout(bool isSupported) { HuxRequire(isSupported, HuxResult::kUnsupportedLayout); }

void Repack(const HuxBufferDesc& src, const HuxBufferDesc& dst, size_t count, const HuxConvertContext& context) {
  RequireLayout(HuxRoutines().ConvertLayout(src.Pixels(), dst.Pixels(), count, src.fLayout, dst.fLayout, context));
}

// Full scale means inside the gamut, so the inverted layout is filled with 0. Layouts other than
// these three greys raise the layout error.
void MarkAllInGamut(const HuxBufferDesc& dst, size_t count) {
  switch (dst.fLayout) {
    case HuxLayout::kGray16: std::fill_n(reinterpret_cast<uint16_t*>(dst.Pixels()), count, kHuxOne16); break;
    case HuxLayout::kGray8: std::fill_n(dst.Pixels(), count, UINT8_MAX); break;
    case HuxLayout::kGray8Inverted: std::fill_n(dst.Pixels(), count, 0); break;
    default: RequireLayout(false);
  }
}

// Unused places in the lists hold kPlanar, so a packed layout cannot match one by accident.
bool Contains(std::span<const HuxLayout> layouts, HuxLayout layout) {
  return std::ranges::find(layouts, layout) != layouts.end();
}

}  // namespace

HuxTransform::HuxTransform(HuxGlobals& globals, const HuxTransformTraits& traits)
    : HuxPooled(globals), fTraits(traits) {
  const HuxDepth depth = traits.fPrefer8Bit ? HuxDepth::k8 : HuxDepth::k16;
  fSrcLayouts[0] = LayoutOfSpace(SrcSpace(), depth);
  fDstLayouts[0] = Kind() == HuxTransformKind::kGamutCheck ? HuxLayout::kGray8 : LayoutOfSpace(DstSpace(), depth);
}

void HuxTransform::ApplyBuffers(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols,
                                const HuxOptions& options) {
  if (rows == 0 || cols == 0) return;
  // Held until the function returns, so it also covers the dithered path below. A transform that
  // is not reentrant never gets to ApplyThreaded, because maySplit is false for it.
  std::unique_lock lock(fLock, std::defer_lock);
  if (!IsReentrant()) lock.lock();

  const bool dither = options.fDither && !fTraits.fPrefer8Bit;
  // The product is taken in 64 bits, since rows times cols can exceed 32.
  const bool maySplit =
      options.fMultiProcessing && IsReentrant() && uint64_t{rows} * cols >= HuxGlobals::kThreadingThreshold;
  // Limited by the rows, or by the columns of a single row, so that no thread gets an empty piece.
  const uint32_t threads = std::min({Globals().WorkerLimit(), options.fThreads, rows > 1 ? rows : cols});
  if (maySplit && threads > 1) return ApplyThreaded(src, dst, rows, cols, dither, threads);

  if (!dither) return Apply(src, dst, rows, cols, {});
  // The noise carries on from where the last dithered conversion stopped. If Apply raises an
  // error, the old state stays.
  HuxDitherNoise noise(Globals().DitherState());
  Apply(src, dst, rows, cols, {&noise});
  Globals().KeepDitherState(noise.State());
}

void HuxTransform::ConvertPixels(const void* src, HuxLayout srcLayout, void* dst, HuxLayout dstLayout, uint32_t count) {
  const HuxUse use(*this);
  ApplyBuffers(HuxBufferDesc::Packed(srcLayout, src), HuxBufferDesc::Packed(dstLayout, dst), 1, count,
               Globals().OptionsWith({{HuxOptionTag::kDither, 0}}));
}

void HuxTransform::ApplyThreaded(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols,
                                 bool dither, uint32_t threads) const {
  // Bands of rows, or pieces of the only row. The last ones take what does not divide evenly.
  const bool byRows = rows > 1;
  const uint32_t length = byRows ? rows : cols;
  // With a length of 10 and 4 threads, the remainder is 2 and so 2 pieces are short: they start at
  // 0, 2, 4 and 7, and the end is 10. An even division makes all pieces short, and the max adds
  // nothing.
  const uint32_t shortPieces = threads - length % threads;
  const auto startOf = [=](uint32_t piece) {
    return piece * (length / threads) + std::max(piece, shortPieces) - shortPieces;
  };

  std::atomic<HuxResult> failure = HuxResult::kOK;
  // The tasks refer to locals of this function, so fRunTasks must not return before all pieces are
  // done. Errors are caught inside the task and raised again below; if several pieces fail, the
  // last one stored is reported.
  Globals().Config().fRunTasks(threads, [&](uint32_t piece) {
    const uint32_t start = startOf(piece), size = startOf(piece + 1) - start;
    const uint32_t row = byRows ? start : 0, col = byRows ? 0 : start;
    // Seeded by the piece number instead of the shared state, so the same split gives the same
    // noise and the threads share nothing.
    HuxDitherNoise noise(piece + 2);
    try {
      const HuxWorkerStack stack;
      Apply(src.SubBuffer(row, col, cols), dst.SubBuffer(row, col, cols), byRows ? size : 1, byRows ? cols : size,
            {dither ? &noise : nullptr, &stack});
    } catch (...) {
      failure = CurrentHuxResult();
    }
  });
  HuxRequire(failure == HuxResult::kOK, failure);
}

void HuxTransform::Apply(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols,
                         const HuxConvertContext& context) const {
  CheckStackSpace(context.fStack, kHuxRowStackNeed);
  if (ApplySpecial(src, dst, rows, cols)) return;

  if (src.IsPlanar()) {
    const HuxLayout layout = HuxLayoutOfDescription(src);
    if (layout == HuxLayout::kNull) return Apply(HuxBufferDesc::Packed(layout, nullptr), dst, rows, cols, context);
    // If the destination is planar too, the inner Apply takes the other branch for each chunk.
    // That call also offers the chunk to ApplySpecial.
    ForEachChunk(context, src, layout, dst, rows, cols, [&](const HuxChunk& c) {
      RequireLayout(HuxRoutines().GatherPlanes(c.fSrc, c.fScratch.Pixels(), layout, c.fRows, c.fCols));
      Apply(c.fScratch, c.fDst, c.fRows, c.fCols, context);
    });
  } else if (dst.IsPlanar()) {
    const HuxLayout layout = HuxLayoutOfDescription(dst);
    ForEachChunk(context, src, layout, dst, rows, cols, [&](const HuxChunk& c) {
      ApplyPackedBuffers(c.fSrc, c.fScratch, c.fRows, c.fCols, context);
      RequireLayout(HuxRoutines().ScatterPlanes(c.fScratch.Pixels(), layout, c.fDst, c.fRows, c.fCols));
    });
  } else {
    ApplyPackedBuffers(src, dst, rows, cols, context);
  }
}

void HuxTransform::ApplyPackedBuffers(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols,
                                      const HuxConvertContext& context) const {
  const auto stageSource = [&](HuxLayout layout) {
    ForEachChunk(context, src, layout, dst, rows, cols, [&](const HuxChunk& c) {
      Repack(c.fSrc, c.fScratch, c.Pixels(), context);
      ApplyPackedBuffers(c.fScratch, c.fDst, c.fRows, c.fCols, context);
    });
  };
  const auto stageDestination = [&](HuxLayout layout) {
    ForEachChunk(context, src, layout, dst, rows, cols, [&](const HuxChunk& c) {
      ApplyPackedBuffers(c.fSrc, c.fScratch, c.fRows, c.fCols, context);
      Repack(c.fScratch, c.fDst, c.Pixels(), context);
    });
  };

  // Staging in the same layout only moves the pixels to scratch memory, which must be aligned or
  // this would repeat without end.
  if (!IsAlignedForLayout(src.Pixels(), src.fLayout)) return stageSource(src.fLayout);
  if (!IsAlignedForLayout(dst.Pixels(), dst.fLayout)) return stageDestination(dst.fLayout);

  const size_t count = size_t{rows} * cols;
  // Tested before the native layouts, so an identity goes from one layout to the other in a single
  // repacking.
  if (IsIdentity())
    return Kind() == HuxTransformKind::kGamutCheck ? MarkAllInGamut(dst, count) : Repack(src, dst, count, context);

  if (!Contains(fSrcLayouts, src.fLayout)) {
    const HuxLayout base = HuxBaseLayout(src.fLayout);
    return stageSource(Contains(fSrcLayouts, base) ? base : fSrcLayouts[0]);
  }
  // The source is native by now, so the nested call stages nothing more for it.
  if (!Contains(fDstLayouts, dst.fLayout)) return stageDestination(fDstLayouts[0]);
  // Asked again because nested staging has used more of the stack since the check in Apply.
  CheckStackSpace(context.fStack, kHuxRowStackNeed);
  ApplyPacked(src.Pixels(), dst.Pixels(), count, src.fLayout, dst.fLayout);
}
