#pragma once

#include <algorithm>
#include <array>
#include <span>

#include "kernels/support/levels.h"
#include "kernels/support/limit.h"
#include "kernels/support/loops.h"

// A pointwise kernel that works through a run in several loops sets each loop up again for every run, and finishes
// each with a few columns short of a vector. A screen pass hands it narrow pieces, mostly of six rows and often under a
// hundred columns, so such a kernel may take the rows of its area one after another into full runs instead: each loop
// then runs over up to `kRunLength` pixels whatever the area's width. Each pixel is computed as it would be alone, so
// the results are the same bits.
namespace KERNEL_NAMESPACE {

/// A piece of a row within a packed run: its row and first column in the area, its length, and where it starts in the
/// run.
struct RunPiece {
  Index fRow;
  Index fCol;
  Index fCount;
  Index fAt;
};

/// Calls `body(pieces, count)` for each run of `count` pixels, all of them full but the last, that the rows of the area
/// fill one after another.
template <typename Body>
void ForEachPackedRun(AreaSize size, Body body) {
  std::array<RunPiece, kRunLength> pieces;
  Index taken = 0, filled = 0;
  for (Index y = 0; y < size.fRows; ++y) {
    for (Index x = 0; x < size.fCols;) {
      const Index count = Min(size.fCols - x, kRunLength - filled);
      pieces[taken++] = {y, x, count, filled};
      filled += count;
      x += count;
      if (filled < kRunLength) continue;
      body(std::span<const RunPiece>(pieces.data(), taken), filled);
      taken = filled = 0;
    }
  }
  if (taken > 0) body(std::span<const RunPiece>(pieces.data(), taken), filled);
}

/// The samples of `plane` along the pieces, one after another: where they lie, for a run of one piece, or else
/// copied into `room`.
inline const float* GatherRun(PlaneView<const float> plane, std::span<const RunPiece> pieces, float* room) {
  if (pieces.size() == 1) return &plane(pieces[0].fRow, pieces[0].fCol);
  for (const RunPiece& piece : pieces) std::copy_n(&plane(piece.fRow, piece.fCol), piece.fCount, room + piece.fAt);
  return room;
}

/// The floats of the levels along the pieces.
inline void LoadPackedRun(const LevelsIn& in, std::span<const RunPiece> pieces, PlaneSet<float, 3> to) {
  for (const RunPiece& piece : pieces) in.At(piece.fRow, piece.fCol).LoadRun(to.At(0, piece.fAt), piece.fCount);
}

/// Writes a packed run back along its pieces, as `DeliverLimited` writes a run.
inline void DeliverLimitedPacked(PlaneSet<float, 3> pixels, const LevelsOut& out, std::span<const RunPiece> pieces,
                                 Index count, float minSpan) {
  LimitRunWhereAbove(pixels, count, minSpan);
  for (const RunPiece& piece : pieces) {
    const PlaneSet<float, 3> from = pixels.At(0, piece.fAt);
    const LevelsOut to = out.At(piece.fRow, piece.fCol);
    ForEachColumn(piece.fCount, [=](Index x) { to.Store(0, x, from.Load(0, x)); });
  }
}

}  // namespace KERNEL_NAMESPACE
