#include "foundation/host/area_task_runner.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "foundation/host/area_task.h"
#include "foundation/host/config.h"
#include "foundation/platform/machine.h"
#include "foundation/platform/switches.h"
#include "foundation/threads/fork_join.h"
#include "foundation/threads/task_queues.h"

namespace {

std::atomic<uint32_t> gMinimumThreads = 1;
std::atomic<uint32_t> gMaximumThreads = kMaxThreads;

/// The tiles of one strip. Unless the task lets its thread indices go without, the first is its owner's for certain,
/// so that every thread index sees a tile; the owner goes on from the front while others take from the back, which
/// keeps them apart in the images and caches.
///
/// Where the task allows, each tile is taken as bands of whole unit cells, together while the strip has more than a
/// tile left and one at a time after that, so that the threads end their shares a band's time apart rather than a
/// tile's: with whole tiles, the threads of a screen pass ended 30 to 100 microseconds apart, while those that had
/// finished waited. The bands are worked out as they are taken: a list of them took the thread that shares out the
/// tiles twice as long to make as the tiles' own, some ten microseconds a pass, before any thread could begin.
class alignas(64) Strip {
 public:
  void Fill(const dng_area_task& task, uint32_t threadIndex, const dng_rect& area, dng_point tileSize) {
    fUnitRows = task.SplitsLastTiles() ? std::max(task.UnitCell().v, 1) : 0;
    fSlots = fUnitRows == 0 ? 1 : kBandsPerTile;
    // As many as there are without the task's grids, which may cut some in two: grown as they came, the lists took a
    // quarter of the instructions of sharing out a screen pass's tiles, which its threads wait for.
    const size_t tiles =
        size_t{SafeCeilDivide(area.H(), std::max(tileSize.v, 1))} * SafeCeilDivide(area.W(), std::max(tileSize.h, 1));
    fTiles.reserve(tiles + 2);
    task.ForEachTile(threadIndex, area, tileSize, [this](const dng_rect& tile) { fTiles.push_back(tile); });
    fOwnsFirst = task.GivesEveryThreadATile() && !fTiles.empty();
    fOpen = Span{fOwnsFirst ? fSlots : 0u, SafeCast<uint32_t>(fTiles.size()) * fSlots};
  }

  /// The owner's first tile.
  std::optional<dng_rect> First() {
    if (!fOwnsFirst) return TakeFront();
    return fTiles.front();
  }
  uint32_t OpenCount() const { return fOpen.load(std::memory_order_relaxed).Count(); }

  std::optional<dng_rect> TakeFront() {
    for (Span open = fOpen; open.Count() > 0;) {
      const uint32_t end = IsEnding(open) ? open.begin + 1 : std::min(TileBegin(open.begin) + fSlots, open.end);
      if (!fOpen.compare_exchange_weak(open, {end, open.end})) continue;
      if (const std::optional<dng_rect> piece = Joined(open.begin, end)) return piece;
      open = fOpen;
    }
    return std::nullopt;
  }

  std::optional<dng_rect> TakeBack() {
    for (Span open = fOpen; open.Count() > 0;) {
      const uint32_t begin = IsEnding(open) ? open.end - 1 : std::max(TileBegin(open.end - 1), open.begin);
      if (!fOpen.compare_exchange_weak(open, {open.begin, begin})) continue;
      if (const std::optional<dng_rect> piece = Joined(begin, open.end)) return piece;
      open = fOpen;
    }
    return std::nullopt;
  }

 private:
  static constexpr uint32_t kBandsPerTile = 4;
  /// Bands of fewer rows cost more in the margins of the pipes' filters than they spare.
  static constexpr int64_t kLeastBandRows = 16;

  /// Places for the bands of each tile, some of which a short tile leaves empty.
  struct alignas(8) Span {
    uint32_t begin;
    uint32_t end;
    uint32_t Count() const { return end > begin ? end - begin : 0; }
  };

  bool IsEnding(const Span& open) const { return open.Count() <= kBandsPerTile; }
  uint32_t TileBegin(uint32_t slot) const { return slot - slot % fSlots; }

  /// The rows of the places `begin` to `end` - 1 of one tile; nothing where they are empty.
  std::optional<dng_rect> Joined(uint32_t begin, uint32_t end) const {
    const dng_rect& tile = fTiles[begin / fSlots];
    if (fSlots == 1) return tile;
    const auto ceilDivide = [](int64_t value, int64_t divisor) { return (value + divisor - 1) / divisor; };
    const int64_t least = std::max(kLeastBandRows, ceilDivide(tile.H(), kBandsPerTile));
    const int64_t rows = ceilDivide(least, fUnitRows) * fUnitRows;
    const int64_t top = tile.t + rows * (begin % fSlots);
    const int64_t bottom = std::min<int64_t>(tile.t + rows * ((end - 1) % fSlots + 1), tile.b);
    if (top >= bottom) return std::nullopt;
    return dng_rect(static_cast<int32_t>(top), tile.l, static_cast<int32_t>(bottom), tile.r);
  }

  std::vector<dng_rect> fTiles;
  int32_t fUnitRows = 0;  ///< Of each band; 0 keeps the tiles whole.
  uint32_t fSlots = 1;    ///< For each tile.
  bool fOwnsFirst = false;
  std::atomic<Span> fOpen;
};

std::optional<dng_rect> TakeFromFullest(std::vector<Strip>& strips) {
  for (;;) {
    Strip& fullest = *std::ranges::max_element(strips, {}, &Strip::OpenCount);
    if (const std::optional<dng_rect> tile = fullest.TakeBack()) return tile;
    if (std::ranges::all_of(strips, [](const Strip& strip) { return strip.OpenCount() == 0; })) return std::nullopt;
  }
}

uint32_t StripWidth(const dng_area_task& task, const dng_rect& area, uint32_t columns, uint32_t height) {
  constexpr uint64_t kColumnMultiple = 8;
  const auto roundUp = [](uint64_t value, uint64_t multiple) { return (value + multiple - 1) / multiple * multiple; };
  uint64_t width = std::max(task.MinTaskArea() / height, SafeCeilDivide(area.W(), columns));
  width = roundUp(roundUp(width, kColumnMultiple), std::max(1, task.UnitCell().h));
  return static_cast<uint32_t>(std::min<uint64_t>(width, area.W()));
}

/// The threads' shares of an area: strips of its whole height, or, for a task whose results do not depend on where its
/// tiles lie, blocks of a few rows of strips where strips would be narrower than its tiles may be. A screen's
/// intermediate pass had strips of 96 columns on 8 threads, whose tiles cost an eighth more a pixel than tiles twice as
/// wide, in what each row of each stage costs.
struct Shares {
  uint32_t width;
  uint32_t height;
  uint32_t columns = 1;
  uint32_t rows = 1;

  uint32_t Count() const { return columns * rows; }

  dng_rect Area(const dng_rect& area, uint32_t index) const {
    const int64_t left = area.l + int64_t{index % columns} * width;
    const int64_t top = area.t + int64_t{index / columns} * height;
    return {static_cast<int32_t>(top), static_cast<int32_t>(left),
            static_cast<int32_t>(std::min<int64_t>(top + height, area.b)),
            static_cast<int32_t>(std::min<int64_t>(left + width, area.r))};
  }
};

Shares ShareOut(const dng_area_task& task, const dng_rect& area, uint32_t threads) {
  const auto height = static_cast<uint32_t>(area.H());
  Shares shares{StripWidth(task, area, threads, height), height};
  const dng_point widest = task.MaxTileSize();
  const auto unitRows = static_cast<uint32_t>(std::max(task.UnitCell().v, 1));
  for (uint32_t rows = 2; task.SplitsLastTiles() && rows <= threads && shares.width < uint32_t(widest.h); ++rows) {
    if (threads % rows != 0) continue;
    const uint32_t blockHeight = SafeCeilDivide(SafeCeilDivide(height, rows), unitRows) * unitRows;
    if (blockHeight < uint32_t(widest.v)) break;
    const uint32_t width = StripWidth(task, area, threads / rows, blockHeight);
    if (width > uint32_t(widest.h)) break;
    shares = {width, blockHeight};
  }
  shares.columns = SafeCeilDivide(area.W(), shares.width);
  shares.rows = SafeCeilDivide(height, shares.height);
  return shares;
}

void TraceStrip(const dng_area_task& task, uint32_t index) {
  if (!plinth::IsTracingTasks()) return;
  const std::string number = std::to_string(index);
  const std::string suffix = EngineStartedSwitch() ? "#" + number : "(thread index " + number + ")\n";
  plinth::TraceTaskStart(plinth::ParDef(), task.Name() + (task.Name().empty() ? "" : " ") + suffix,
                         "MPPerformAreaTask");
}

}  // namespace

uint32_t EngineThreadCount() {
  const float scaled = std::ceil(static_cast<float>(ProcessorCount(true)) * EngineConfigOrDefaults().fThreadFactor);
  const auto wanted = static_cast<uint32_t>(std::min(std::max(0.0f, scaled), float{kMaxThreads}));
  return std::max(gMinimumThreads.load(), std::min(gMaximumThreads.load(), wanted));
}

void SetEngineThreadLimits(uint32_t minimum, uint32_t maximum) {
  gMinimumThreads = std::clamp(minimum, 1u, kMaxThreads);
  gMaximumThreads = maximum;
}

void MPPerformAreaTask(dng_area_task& task, const dng_rect& area, dng_memory_allocator& allocator,
                       const zv_area_task_options& options) {
  const uint32_t threads = std::min({options.threads, task.MaxThreads(), kMaxThreads});
  const bool worthSharing = threads > 1 && area.PixelCount() > task.MinTaskArea();
  if (!worthSharing) return dng_area_task::Perform(task, area, allocator, options.sniffer, options.progress);
  const Shares shares = ShareOut(task, area, threads);
  const uint32_t count = shares.Count();
  if (count == 1) return dng_area_task::Perform(task, area, allocator, options.sniffer, options.progress);

  const dng_point tileSize = task.FindTileSize(shares.Area(area, 0));
  task.Start(count, tileSize, allocator, options.sniffer);

  std::vector<Strip> strips(count);
  for (uint32_t i = 0; i < count; ++i) strips[i].Fill(task, i, shares.Area(area, i), tileSize);

  const auto work = [&](uint32_t index, dng_abort_sniffer* sniffer) {
    TraceStrip(task, index);
    for (std::optional<dng_rect> tile = strips[index].First(); tile; tile = strips[index].TakeFront()) {
      task.ProcessTile(index, *tile, sniffer, options.progress);
    }
    while (const std::optional<dng_rect> tile = TakeFromFullest(strips)) {
      task.ProcessTile(index, *tile, sniffer, options.progress);
    }
  };
  ForkJoin(count, work, options.sniffer, options.queue);
  task.Finish(count);
}
