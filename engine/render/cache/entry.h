#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/scratch/tiled_image.h"
#include "render/cache/image_spec.h"

class dng_abort_sniffer;

/// A result image, and the record of which of its cells have been computed. Any number of threads may use it.
///
/// A cell is a block of the image's tiles. Threads that need the same cell share out its pieces, so each pixel is
/// computed once and nobody idles while there is work. A cell counts only when all its pieces have succeeded.
class zv_cache_stage_entry : dng_uncopyable {
 public:
  /// Writes a piece of the picture into the image.
  using Producer = std::function<void(const dng_rect& piece)>;

  /// No piece is larger than this either way.
  static constexpr int32_t kPieceSide = 256;

  explicit zv_cache_stage_entry(const zv_cache_image_spec& spec);

  zv_image& Image() { return fImage; }
  dng_point CellSize() const { return fFirstCell.Size(); }

  /// The cells that a read of `area` needs; for what lies outside the image, those at the nearest edge.
  dng_rect CellsAround(const dng_rect& area) const;

  /// While nobody has them pinned, the scratch system may drop the tiles in place of writing them out.
  void PinTiles();
  void UnpinTiles();

  /// Whether the image holds all of `area` already, which it then does for as long as the caller's pin lasts.
  bool HoldsComputed(const dng_rect& area);

  /// Returns when the image holds `area`, which it then does until the caller's pin ends. While the cells of `area`
  /// are in other threads' hands, the caller computes in place of waiting the cells beside them that nobody has begun,
  /// where they lie within `ahead`, what the same run will ask for.
  void ComputeCells(const dng_rect& area, const Producer& produce, dng_abort_sniffer* sniffer,
                    const dng_rect& ahead = {});

 private:
  struct Job;

  struct Cell {
    bool fComputed = false;
    bool fKept = false;       ///< Its tiles are not discardable.
    std::weak_ptr<Job> fJob;  ///< Held by those who wait for the cell, so that it is begun anew if all give up.
  };

  Cell& CellAt(const dng_rect& cellArea);
  bool KeepAndTest(const dng_rect& cellArea);
  std::shared_ptr<Job> Join(const dng_rect& cellArea);
  /// The first job among `cells` with a piece that nobody has taken; null when there is none.
  std::shared_ptr<Job> JoinAhead(const dng_rect& cells);
  void ComputeOnePiece(Job& job, const Producer& produce, std::unique_lock<std::mutex>& lock);

  zv_image fImage;
  dng_rect fFirstCell;
  size_t fCellsAcross;

  std::mutex fMutex;
  std::condition_variable fJobsChanged;
  std::vector<Cell> fCells;
  std::vector<dng_rect> fKeptCells;
  uint32_t fPins = 0;
};

/// Pins an entry's tiles for a scope.
class zv_use_stage_result_cache_tiles : dng_uncopyable {
 public:
  explicit zv_use_stage_result_cache_tiles(zv_cache_stage_entry& entry) : fEntry(entry) { fEntry.PinTiles(); }
  ~zv_use_stage_result_cache_tiles() { fEntry.UnpinTiles(); }

 private:
  zv_cache_stage_entry& fEntry;
};
