/*
 * Computes a result image cell by cell, with the threads that need a cell sharing its pieces.
 * `ComputeCells` marks the cells it needs as kept, joins or starts a job for each one that is
 * missing, and then takes open pieces until those jobs are finished. One mutex guards the cells,
 * jobs and pins, and is given up while a piece is produced. Callers pin the entry first, because
 * the last unpin lets the tiles be discarded again.
 */
#include "render/cache/entry.h"

#include <algorithm>
#include <chrono>

#include "foundation/core/scalar.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/engine_host.h"

namespace {

/// How soon a thread that waits for another's piece notices a cancel.
constexpr std::chrono::milliseconds kSniffInterval(5);

/// Grows a tile towards a square of whole tiles, until that is large enough or covers the image.
dng_rect FirstCell(const zv_image& image, uint32_t minCellPixels) {
  // With tiles of 256 by 256 and a minimum of 200000 pixels, the cell grows downwards to 131072
  // pixels, then to the right to 512 by 512, which is enough. A minimum of 0 leaves one tile.
  const dng_rect tile = image.RepeatingTile();
  dng_rect cell = tile;
  while (cell.PixelCount() < minCellPixels && !cell.Contains(image.Bounds())) {
    if (cell.W() < cell.H()) {
      cell.r += tile.Size().h;
    } else {
      cell.b += tile.Size().v;
    }
  }
  return cell;
}

// Splits an extent into the fewest shares that fit, of nearly equal size: 600 with a largest of
// 256 makes three of 200, not 256, 256 and 88. The extent must be above zero.
int32_t EvenShare(int32_t extent, int32_t largest) { return CeilDivide(extent, CeilDivide(extent, largest)); }

}  // namespace

// `fOpenPieces` holds what nobody has taken, while `fUnfinished` also counts the pieces being
// produced. A job with no open pieces may therefore still be unfinished.
struct zv_cache_stage_entry::Job {
  Cell* fCell = nullptr;
  std::vector<dng_rect> fOpenPieces;
  size_t fUnfinished = 0;
};

zv_cache_stage_entry::zv_cache_stage_entry(const zv_cache_image_spec& spec)
    : fImage(spec.fBounds, spec.fPlanes, spec.fPixelType, EngineAllocator()),
      fFirstCell(FirstCell(fImage, spec.fMinCellPixels)),
      fCellsAcross(CeilDivide(spec.fBounds.r - fFirstCell.l, CellSize().h)),
      fCells(dng_tile_iterator(fFirstCell, spec.fBounds).TileCount()) {}

dng_rect zv_cache_stage_entry::CellsAround(const dng_rect& area) const {
  if (area.IsEmpty()) return {};
  const dng_rect& bounds = fImage.Bounds();
  // Clamping leaves at least one row and column: for an image 100 wide, columns 120 to 130 become
  // 99 to 100, the last one.
  const dng_rect nearest(Clamp(area.t, bounds.t, bounds.b - 1), Clamp(area.l, bounds.l, bounds.r - 1),
                         Clamp(area.b, bounds.t + 1, bounds.b), Clamp(area.r, bounds.l + 1, bounds.r));
  const dng_point tile = fImage.RepeatingTile().Size();
  return fImage.AlignAreaToTiles(nearest, {CellSize().v / tile.v, CellSize().h / tile.h}) & bounds;
}

zv_cache_stage_entry::Cell& zv_cache_stage_entry::CellAt(const dng_rect& cellArea) {
  const dng_point offset = cellArea.TL() - fFirstCell.TL();
  // Cells are numbered row by row. With cells of 512 by 512 and four across, an offset of 512 down
  // and 1024 across gives 1 * 4 + 2 = 6.
  return fCells[offset.v / CellSize().v * fCellsAcross + offset.h / CellSize().h];
}

void zv_cache_stage_entry::PinTiles() {
  const std::lock_guard lock(fMutex);
  ++fPins;
}

void zv_cache_stage_entry::UnpinTiles() {
  const std::lock_guard lock(fMutex);
  if (--fPins > 0) return;
  // `fComputed` stays set, although the tiles may now be dropped; `KeepAndTest` finds out at the
  // next use whether they survived.
  for (const dng_rect& cellArea : fKeptCells) {
    fImage.SetDiscardable(cellArea, true);
    CellAt(cellArea).fKept = false;
  }
  fKeptCells.clear();
}

// Needs the mutex and a pin. The tiles are made undiscardable before they are tested, as they
// could otherwise vanish between the test and the use. Later calls under the same pins skip the
// test, since kept tiles stay.
bool zv_cache_stage_entry::KeepAndTest(const dng_rect& cellArea) {
  Cell& cell = CellAt(cellArea);
  if (!cell.fKept) {
    fKeptCells.push_back(cellArea);
    cell.fKept = true;
    fImage.SetDiscardable(cellArea, false);
    cell.fComputed = cell.fComputed && fImage.AreaTilesReady(cellArea);
  }
  return cell.fComputed;
}

bool zv_cache_stage_entry::HoldsComputed(const dng_rect& area) {
  const std::lock_guard lock(fMutex);
  for (const dng_rect& cellArea : dng_tile_iterator(fFirstCell, CellsAround(area))) {
    if (!KeepAndTest(cellArea)) return false;
  }
  return true;
}

std::shared_ptr<zv_cache_stage_entry::Job> zv_cache_stage_entry::Join(const dng_rect& cellArea) {
  Cell& cell = CellAt(cellArea);
  // The job lives only through the shared pointers of the threads that work on it; once they have
  // all gone, the lock yields null and a new job starts with every piece open.
  if (auto job = cell.fJob.lock()) return job;

  auto job = std::make_shared<Job>();
  const dng_point pieceSize(EvenShare(cellArea.Size().v, kPieceSide), EvenShare(cellArea.Size().h, kPieceSide));
  for (const dng_rect& piece : dng_tile_iterator(pieceSize, cellArea)) job->fOpenPieces.push_back(piece);
  job->fUnfinished = job->fOpenPieces.size();
  job->fCell = &cell;
  cell.fJob = job;
  return job;
}

std::shared_ptr<zv_cache_stage_entry::Job> zv_cache_stage_entry::JoinAhead(const dng_rect& cells) {
  if (cells.IsEmpty()) return nullptr;
  for (const dng_rect& cellArea : dng_tile_iterator(fFirstCell, cells)) {
    if (KeepAndTest(cellArea)) continue;
    auto job = Join(cellArea);
    // A new job has open pieces, so the jobs passed over here are those whose remaining pieces are
    // in other threads' hands.
    if (!job->fOpenPieces.empty()) return job;
  }
  return nullptr;
}

// Entered and left with the lock held, also when `produce` throws.
void zv_cache_stage_entry::ComputeOnePiece(Job& job, const Producer& produce, std::unique_lock<std::mutex>& lock) {
  const dng_rect piece = job.fOpenPieces.back();
  job.fOpenPieces.pop_back();
  lock.unlock();
  try {
    produce(piece);
  } catch (...) {
    lock.lock();
    // The piece was never counted as finished, so putting it back is all that another thread needs
    // to take it over.
    job.fOpenPieces.push_back(piece);
    fJobsChanged.notify_all();
    throw;
  }
  lock.lock();
  if (--job.fUnfinished > 0) return;
  // Set only by whoever finishes the last piece, which need not be the last one taken.
  job.fCell->fComputed = true;
  fJobsChanged.notify_all();
}

void zv_cache_stage_entry::ComputeCells(const dng_rect& area, const Producer& produce, dng_abort_sniffer* sniffer,
                                        const dng_rect& ahead) {
  std::unique_lock lock(fMutex);
  std::vector<std::shared_ptr<Job>> jobs;
  // Only the cells beside those asked for, so that a run in stripes does not compute far beyond its stripe.
  const dng_rect beside =
      ahead.IsEmpty() ? dng_rect() : CellsAround(area.Padded(CellSize().v, CellSize().h)) & CellsAround(ahead);
  // Held only while the caller is here, so that a cell begun ahead is not begun anew while it helps.
  std::vector<std::shared_ptr<Job>> helped;
  // Every missing cell is joined before any work starts, so that other threads can already share
  // its pieces.
  for (const dng_rect& cellArea : dng_tile_iterator(fFirstCell, CellsAround(area))) {
    if (!KeepAndTest(cellArea)) jobs.push_back(Join(cellArea));
  }

  while (true) {
    std::erase_if(jobs, [](const auto& job) { return job->fUnfinished == 0; });
    std::erase_if(helped, [](const auto& job) { return job->fOpenPieces.empty(); });
    if (jobs.empty()) {
      // A cell begun ahead and left with pieces open would be forgotten with its job, and begun anew by the next
      // render that asks for it.
      if (helped.empty()) return;
      ComputeOnePiece(*helped.back(), produce, lock);
      continue;
    }

    // Own cells come first, then cells ahead, and waiting last. Each turn handles one piece at
    // most, so a piece put back by a failed thread is soon noticed.
    const auto open = std::find_if(jobs.begin(), jobs.end(), [](const auto& job) { return !job->fOpenPieces.empty(); });
    if (open != jobs.end()) {
      ComputeOnePiece(**open, produce, lock);
    } else if (auto next = JoinAhead(beside)) {
      helped.push_back(next);
      ComputeOnePiece(*next, produce, lock);
    } else if (fJobsChanged.wait_for(lock, kSniffInterval) == std::cv_status::timeout) {
      // The sniffer may throw to cancel, and is called without the mutex so that it holds up
      // nobody else.
      lock.unlock();
      dng_abort_sniffer::SniffForAbort(sniffer);
      lock.lock();
    }
  }
}
