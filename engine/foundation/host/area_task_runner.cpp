#include "foundation/host/area_task_runner.h"

#include <algorithm>
#include <atomic>
#include <cmath>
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
class alignas(64) Strip {
 public:
  void Fill(const dng_area_task& task, uint32_t threadIndex, const dng_rect& area, dng_point tileSize) {
    task.ForEachTile(threadIndex, area, tileSize, [this](const dng_rect& tile) { fTiles.push_back(tile); });
    fOwnsFirst = task.GivesEveryThreadATile() && !fTiles.empty();
    fOpen = Span{fOwnsFirst ? 1u : 0u, SafeCast<uint32_t>(fTiles.size())};
  }

  /// The owner's first tile.
  const dng_rect* First() {
    if (!fOwnsFirst) return TakeFront();
    return fTiles.empty() ? nullptr : &fTiles.front();
  }
  uint32_t OpenCount() const { return fOpen.load(std::memory_order_relaxed).Count(); }

  const dng_rect* TakeFront() {
    for (Span open = fOpen; open.Count() > 0;) {
      if (fOpen.compare_exchange_weak(open, {open.begin + 1, open.end})) return &fTiles[open.begin];
    }
    return nullptr;
  }

  const dng_rect* TakeBack() {
    for (Span open = fOpen; open.Count() > 0;) {
      if (fOpen.compare_exchange_weak(open, {open.begin, open.end - 1})) return &fTiles[open.end - 1];
    }
    return nullptr;
  }

 private:
  struct alignas(8) Span {
    uint32_t begin;
    uint32_t end;
    uint32_t Count() const { return end > begin ? end - begin : 0; }
  };

  std::vector<dng_rect> fTiles;
  bool fOwnsFirst = false;
  std::atomic<Span> fOpen;
};

const dng_rect* TakeFromFullest(std::vector<Strip>& strips) {
  for (;;) {
    Strip& fullest = *std::ranges::max_element(strips, {}, &Strip::OpenCount);
    if (const dng_rect* tile = fullest.TakeBack()) return tile;
    if (std::ranges::all_of(strips, [](const Strip& strip) { return strip.OpenCount() == 0; })) return nullptr;
  }
}

uint32_t StripWidth(const dng_area_task& task, const dng_rect& area, uint32_t threads) {
  constexpr uint64_t kColumnMultiple = 8;
  const auto roundUp = [](uint64_t value, uint64_t multiple) { return (value + multiple - 1) / multiple * multiple; };
  uint64_t width = std::max(task.MinTaskArea() / area.H(), SafeCeilDivide(area.W(), threads));
  width = roundUp(roundUp(width, kColumnMultiple), std::max(1, task.UnitCell().h));
  return static_cast<uint32_t>(std::min<uint64_t>(width, area.W()));
}

dng_rect StripArea(const dng_rect& area, uint32_t width, uint32_t index) {
  const int64_t left = area.l + int64_t{index} * width;
  return {area.t, static_cast<int32_t>(left), area.b, static_cast<int32_t>(std::min<int64_t>(left + width, area.r))};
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
  const uint32_t width = worthSharing ? StripWidth(task, area, threads) : area.W();
  if (width == area.W()) return dng_area_task::Perform(task, area, allocator, options.sniffer, options.progress);

  const uint32_t count = SafeCeilDivide(area.W(), width);
  const dng_point tileSize = task.FindTileSize(StripArea(area, width, 0));
  task.Start(count, tileSize, allocator, options.sniffer);

  std::vector<Strip> strips(count);
  for (uint32_t i = 0; i < count; ++i) strips[i].Fill(task, i, StripArea(area, width, i), tileSize);

  const auto work = [&](uint32_t index, dng_abort_sniffer* sniffer) {
    TraceStrip(task, index);
    for (const dng_rect* tile = strips[index].First(); tile; tile = strips[index].TakeFront()) {
      task.ProcessTile(index, *tile, sniffer, options.progress);
    }
    while (const dng_rect* tile = TakeFromFullest(strips)) task.ProcessTile(index, *tile, sniffer, options.progress);
  };
  ForkJoin(count, work, options.sniffer, options.queue);
  task.Finish(count);
}
