#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/core/rect.h"
#include "foundation/core/tile_iterator.h"

class dng_abort_sniffer;
class dng_memory_allocator;

/// No run of an area task uses more threads than this.
inline constexpr uint32_t kMaxThreads = 128;

class dng_area_task_progress {
 public:
  virtual ~dng_area_task_progress() = default;

  /// Called after every tile, from any of the threads.
  virtual void FinishedArea(const dng_rect& tile) = 0;
};

/// Work on an area, tile by tile. A host runs it (see dng_host::PerformAreaTask), possibly on several threads.
class dng_area_task {
 public:
  explicit dng_area_task(std::string_view name = "dng_area_task") : fName(name) {}
  virtual ~dng_area_task() = default;

  const std::string& Name() const { return fName; }

  virtual uint32_t MaxThreads() const { return fMaxThreads; }
  /// In pixels: an area no larger than this is not worth a second thread.
  virtual uint32_t MinTaskArea() const { return fMinTaskArea; }
  /// Tile sizes are multiples of this.
  virtual dng_point UnitCell() const { return fUnitCell; }
  virtual dng_point MaxTileSize() const { return fMaxTileSize; }
  /// Whether every thread index is to be given a tile, when there are enough. A task that keeps nothing of a thread's
  /// that it needs lets the others take all the tiles of a thread that starts late.
  virtual bool GivesEveryThreadATile() const { return true; }
  /// Whether the tiles at the end of each thread's share may be cut into bands of whole unit cells, so that the threads
  /// end closer together: for a task whose results do not depend on where its tiles end.
  virtual bool SplitsLastTiles() const { return false; }

  /// One cell each of up to three grids that no tile may straddle, such as those of the images that are read and
  /// written. An empty rectangle stands for no grid.
  virtual dng_rect RepeatingTile1() const { return {}; }
  virtual dng_rect RepeatingTile2() const { return {}; }
  virtual dng_rect RepeatingTile3() const { return {}; }

  /// Called once, before any tile: the place to make what each thread needs.
  virtual void Start(uint32_t /*threadCount*/, dng_point /*tileSize*/, dng_memory_allocator& /*allocator*/,
                     dng_abort_sniffer* /*sniffer*/) {}
  /// An index, always below the thread count, is used by one thread at a time. Which tiles come with which index
  /// varies from run to run, so results gathered per thread must not depend on it.
  virtual void Process(uint32_t threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) = 0;
  /// Called on the starting thread, and only after every tile has succeeded.
  virtual void Finish(uint32_t /*threadCount*/) {}

  /// The order in which a thread visits its tiles.
  virtual std::unique_ptr<dng_base_tile_iterator> MakeTileIterator(uint32_t threadIndex, dng_point tileSize,
                                                                   const dng_rect& area) const;
  virtual std::unique_ptr<dng_base_tile_iterator> MakeTileIterator(uint32_t threadIndex, const dng_rect& tile,
                                                                   const dng_rect& area) const;

  /// As few tiles per grid cell as the limits allow, of nearly equal size.
  dng_point FindTileSize(const dng_rect& area) const;

  void ForEachTile(uint32_t threadIndex, const dng_rect& area, dng_point tileSize,
                   const std::function<void(const dng_rect&)>& visit) const;
  /// Polls the sniffer, processes the tile and reports it.
  void ProcessTile(uint32_t threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer,
                   dng_area_task_progress* progress);
  void ProcessOnThread(uint32_t threadIndex, const dng_rect& area, dng_point tileSize, dng_abort_sniffer* sniffer,
                       dng_area_task_progress* progress);

  /// The whole run on the calling thread.
  static void Perform(dng_area_task& task, const dng_rect& area, dng_memory_allocator& allocator,
                      dng_abort_sniffer* sniffer, dng_area_task_progress* progress = nullptr);

 protected:
  uint32_t fMaxThreads = kMaxThreads;
  uint32_t fMinTaskArea = 256 * 256;
  dng_point fUnitCell{1, 1};
  dng_point fMaxTileSize{256, 256};

 private:
  std::string fName;
};
