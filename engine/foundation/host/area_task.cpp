/*
 * Cuts an area into tiles and runs a task over them in turn on the calling thread. FindTileSize
 * settles one size from the task's grids, limits and unit cell, and ForEachTile splits the area by
 * each grid before cutting what remains to that size. Perform finds the size first because Start
 * receives it, and calls Finish once the last tile is done.
 */
#include "foundation/host/area_task.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "foundation/host/abort_sniffer.h"
#include "foundation/platform/switches.h"

namespace {

/// The task's grids, outermost first; the area stands in for those it does not have.
std::array<dng_rect, 3> GridsOf(const dng_area_task& task, const dng_rect& area) {
  std::array grids = {task.RepeatingTile3(), task.RepeatingTile2(), task.RepeatingTile1()};
  // An empty grid left in place could win the minimum that FindTileSize takes over the three.
  std::ranges::replace_if(grids, &dng_rect::IsEmpty, area);
  return grids;
}

int32_t FindTileSide(uint32_t repeat, int32_t maxSide, int32_t unit) {
  const int64_t cell = std::max(1, unit);
  const uint32_t largest = std::max(1u, std::min<uint32_t>(repeat, std::max(1, maxSide)));
  const uint32_t count = std::max(1u, SafeCeilDivide(repeat, largest));
  // Dividing by the tile count evens out the tiles: a repeat of 1000 with a limit of 256 needs 4,
  // so the side is 250 and not 256 with a narrow remainder. A unit of 16 then rounds it up to 256.
  int64_t side = (SafeCeilDivide(repeat, count) + cell - 1) / cell * cell;
  // Rounding up may pass the limit: with a unit of 100, 250 becomes 300 and falls back to 200. A
  // unit larger than the limit gives 0 here, and the next line returns one whole unit in spite of
  // the limit.
  if (side > maxSide) side = maxSide / cell * cell;
  return static_cast<int32_t>(std::max(side, cell));
}

}  // namespace

std::unique_ptr<dng_base_tile_iterator> dng_area_task::MakeTileIterator(uint32_t, dng_point tileSize,
                                                                        const dng_rect& area) const {
  return std::make_unique<dng_tile_iterator>(tileSize, area);
}

std::unique_ptr<dng_base_tile_iterator> dng_area_task::MakeTileIterator(uint32_t, const dng_rect& tile,
                                                                        const dng_rect& area) const {
  return std::make_unique<dng_tile_iterator>(tile, area);
}

dng_point dng_area_task::FindTileSize(const dng_rect& area) const {
  const auto [outer, middle, inner] = GridsOf(*this, area);
  const dng_point maxSize = MaxTileSize();
  const dng_point unit = UnitCell();
  const dng_point size(FindTileSide(std::min({outer.H(), middle.H(), inner.H()}), maxSize.v, unit.v),
                       FindTileSide(std::min({outer.W(), middle.W(), inner.W()}), maxSize.h, unit.h));
  if (PrintTimingsSwitch()) std::printf("\nRender tile for below: %d x %d\n", size.h, size.v);
  return size;
}

void dng_area_task::ForEachTile(uint32_t threadIndex, const dng_rect& area, dng_point tileSize,
                                const std::function<void(const dng_rect&)>& visit) const {
  if (area.IsEmpty()) return;
  // Outermost first. A grid that the task does not have leaves each cell whole, so it needs no iterator: a screen
  // pass made two for each thread's strip, which cut nothing, before any thread could begin.
  const std::array grids = {RepeatingTile3(), RepeatingTile2(), RepeatingTile1()};
  // The lambda receives itself as `self` because it has no name to call from its own body. Each
  // level handles one grid, and the level past the last cuts and visits the tiles.
  const auto within = [&](const auto& self, size_t grid, const dng_rect& cell) -> void {
    if (grid == grids.size()) {
      // The iterator is held in the loop's initializer so that it lives as long as the range made
      // from it.
      for (const auto tiles = MakeTileIterator(threadIndex, tileSize, cell); const dng_rect& tile : *tiles) visit(tile);
    } else if (grids[grid].IsEmpty()) {
      self(self, grid + 1, cell);
    } else {
      for (const auto cells = MakeTileIterator(threadIndex, grids[grid], cell); const dng_rect& part : *cells) {
        self(self, grid + 1, part);
      }
    }
  };
  within(within, 0, area);
}

void dng_area_task::ProcessTile(uint32_t threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer,
                                dng_area_task_progress* progress) {
  // Polling comes first, so a cancelled run raises before starting another tile, and a tile that
  // fails is not reported as finished.
  dng_abort_sniffer::SniffForAbort(sniffer);
  Process(threadIndex, tile, sniffer);
  if (progress) progress->FinishedArea(tile);
}

void dng_area_task::ProcessOnThread(uint32_t threadIndex, const dng_rect& area, dng_point tileSize,
                                    dng_abort_sniffer* sniffer, dng_area_task_progress* progress) {
  ForEachTile(threadIndex, area, tileSize,
              [&](const dng_rect& tile) { ProcessTile(threadIndex, tile, sniffer, progress); });
}

void dng_area_task::Perform(dng_area_task& task, const dng_rect& area, dng_memory_allocator& allocator,
                            dng_abort_sniffer* sniffer, dng_area_task_progress* progress) {
  const dng_point tileSize = task.FindTileSize(area);
  // Start and Finish are told of one thread, which matches the sole index 0 used between them. An
  // exception from a tile skips Finish.
  task.Start(1, tileSize, allocator, sniffer);
  task.ProcessOnThread(0, area, tileSize, sniffer, progress);
  task.Finish(1);
}
