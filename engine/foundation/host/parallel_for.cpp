/*
 * Spreads numbered items, bands of rows or tiles over threads. The area forms turn a tile
 * iterator's tiles into item numbers, and all forms end in the first ParallelFor, where threads
 * draw the next number from a shared counter. Items may thus run in any order and at the same
 * time.
 */
#include "foundation/host/parallel_for.h"

#include <algorithm>
#include <atomic>

#include "foundation/core/tile_iterator.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/host.h"
#include "foundation/threads/fork_join.h"

namespace {

void ParallelForEach(dng_host& host, const dng_tile_iterator& tiles, const zv_area_function& function) {
  ParallelFor(host, SafeCast<uint32_t>(tiles.TileCount()),
              [&](uint32_t item, uint32_t thread) { function(tiles.Tile(item), thread); });
}

}  // namespace

void ParallelFor(uint32_t threads, dng_abort_sniffer* sniffer, uint32_t count, const zv_item_function& function) {
  // Each thread draws one number past the end before it stops. With 64 bits that cannot wrap to 0
  // and start the items again, even for the largest count.
  std::atomic<uint64_t> next = 0;
  const auto work = [&](uint32_t thread, dng_abort_sniffer* threadSniffer) {
    for (uint64_t item = next++; item < count; item = next++) {
      dng_abort_sniffer::SniffForAbort(threadSniffer);
      function(static_cast<uint32_t>(item), thread);
    }
  };
  threads = std::min(threads, count);
  // A count of 0 also ends up here, and the loop then runs no item.
  if (threads <= 1) return work(0, sniffer);
  ForkJoin(threads, work, sniffer);
}

void ParallelFor(dng_host& host, uint32_t count, const zv_item_function& function) {
  ParallelFor(host.PerformAreaTaskThreads(), host.Sniffer(), count, function);
}

void ParallelForRows(dng_host& host, const dng_rect& area, const zv_area_function& function) {
  constexpr int32_t kBandPixels = 1 << 16;
  if (area.IsEmpty()) return;
  const int32_t width = area.Size().h;
  // A width of 6000 gives bands of 10 rows; one above 65,536 would give 0, hence the minimum of 1.
  ParallelForEach(host, dng_tile_iterator(dng_point(std::max(1, kBandPixels / width), width), area), function);
}

void ParallelForTiles(dng_host& host, const dng_rect& area, const dng_rect& cell, const zv_area_function& function) {
  ParallelForEach(host, dng_tile_iterator(cell, area), function);
}
