#include "render/pipe/pipe.h"

#include <algorithm>
#include <mutex>

#include "foundation/core/scalar.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/core/timer.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/host.h"
#include "render/pipe/options.h"
#include "render/pipe/workspace.h"

namespace {

constexpr uint32_t kDefaultBufferKilobytes = 400;
constexpr int32_t kSmallestTileSide = 32;
constexpr int32_t kTileSideMultiple = 8;

/// A smaller area is not worth a second thread, unless it is made from a larger one.
constexpr double kPixelsPerThread = 65536;

/// A pipe whose pixels depend on themselves alone gives the same samples whatever its tiles, and spends nothing on
/// their margins. Up to about the screen's size, unless its tiles are wide on purpose, it takes tiles no larger than
/// this, so that the threads end nearly together, and lets a thread have half as many pixels. A cap on its tiles, such
/// as a full-quality render sets for the margins of wide filters, then has nothing to save.
constexpr dng_point kPointwiseTile(96, 192);
constexpr uint64_t kPointwiseArea = uint64_t{1} << 22;

/// Reports the share of the area that is done.
class zv_area_task_progress final : public dng_area_task_progress {
 public:
  zv_area_task_progress(dng_abort_sniffer& sniffer, const dng_rect& area)
      : fTask(&sniffer, "zv_area_task_progress", 1.0), fTotal(area.PixelCount()) {}

  void FinishedArea(const dng_rect& tile) override {
    const std::lock_guard lock(fMutex);
    fDone += tile.PixelCount();
    fTask.UpdateProgress(static_cast<double>(fDone) / static_cast<double>(fTotal));
  }

 private:
  std::mutex fMutex;
  dng_sniffer_task_scope fTask;
  uint64_t fTotal;
  uint64_t fDone = 0;
};

dng_point Smaller(dng_point a, dng_point b) { return {std::min(a.v, b.v), std::min(a.h, b.h)}; }

int32_t HalvedToFit(int32_t side, int32_t extent) {
  while (side > extent && side / 2 > kSmallestTileSide) side /= 2;
  return side;
}

dng_point HalveLongerSide(dng_point tile) {
  return tile.v >= tile.h ? dng_point(tile.v / 2, tile.h) : dng_point(tile.v, tile.h / 2);
}

/// Four such steps halve the side.
dng_point NextSmallerSquare(dng_point tile) {
  constexpr double kStep = 0.8408964153;
  const int32_t side = RoundDownToMultiple(RoundTo<int32_t>(std::max(tile.v, tile.h) * kStep), kTileSideMultiple);
  return {side, side};
}

}  // namespace

zv_pipe::zv_pipe(std::string_view name, TileOrder order) : dng_area_task(name), fOrder(order) {}

zv_pipe::~zv_pipe() = default;

void zv_pipe::AppendStage(zv_pipe_stage& stage) {
  Require(fSteps.size() < kMaxStages, "Pipe stage count overflow");
  fSteps.push_back({.fStage = &stage});
  fWorkspaces.clear();
}

void zv_pipe::AppendStage(std::unique_ptr<zv_pipe_stage> stage) {
  AppendStage(*stage);
  fSteps.back().fOwned = std::move(stage);
}

std::unique_ptr<zv_pipe> zv_pipe::TakeStages(std::string_view name) {
  auto taken = std::make_unique<zv_pipe>(name, fOrder);
  taken->fSteps.swap(fSteps);
  fWorkspaces.clear();
  return taken;
}

std::unique_ptr<zv_pipe_stage> zv_pipe::TakeLastStage() {
  Require(!fSteps.empty() && fSteps.back().fOwned != nullptr, "The pipe does not own its last stage");
  std::unique_ptr<zv_pipe_stage> stage = std::move(fSteps.back().fOwned);
  fSteps.pop_back();
  fWorkspaces.clear();
  return stage;
}

bool zv_pipe::IsPointwise() const {
  // Odd corners, so that a stage that aligns its source to a grid shows it.
  return IsPointwiseAt(dng_rect(17, 23, 81, 103));
}

bool zv_pipe::IsPointwiseAt(const dng_rect& probe) const {
  return std::ranges::all_of(fSteps, [&](const Step& step) {
    return step.fStage->SrcArea(probe) == probe && step.fStage->DirtyArea(probe) == probe;
  });
}

void zv_pipe::SetBufferTypes(BufferType requested) {
  for (Step& step : fSteps) {
    if (step.fType) continue;
    const bool takes16 = step.fStage->fSupports16 != Samples16::kNone;
    const bool takes32 = step.fStage->fSupports32;
    Require(takes16 || takes32);
    step.fType = takes16 && takes32 ? requested : takes16 ? BufferType::k16 : BufferType::k32;
  }
}

void zv_pipe::SetAreas(const dng_rect& area) {
  for (size_t index = fSteps.size(); index-- > 0;) {
    const bool isLast = index + 1 == fSteps.size();
    Step& step = fSteps[index];
    step.fArea = isLast ? area : fSteps[index + 1].fStage->SrcArea(fSteps[index + 1].fArea);
    step.fStage->NoteDstArea(step.fArea);
  }
}

/// A stage that takes either form follows the 16-bit stage before it, or else the one after it.
void zv_pipe::ChooseSignedness() {
  const auto form = [](const Step& step) {
    return step.fType == BufferType::k16 ? step.fStage->fSupports16 : Samples16::kNone;
  };
  bool nextIsSigned = false;
  for (auto step = fSteps.rbegin(); step != fSteps.rend(); ++step) {
    step->fSigned = form(*step) == Samples16::kSigned || (form(*step) == Samples16::kEither && nextIsSigned);
    nextIsSigned = step->fSigned;
  }
  for (size_t index = 1; index < fSteps.size(); ++index) {
    if (form(fSteps[index]) == Samples16::kEither && form(fSteps[index - 1]) != Samples16::kNone) {
      fSteps[index].fSigned = fSteps[index - 1].fSigned;
    }
  }
}

void zv_pipe::SetSrcTileSizes(dng_point tileSize) {
  fSteps.back().fTileSize = tileSize;
  for (size_t index = fSteps.size() - 1; index > 0; --index) {
    const Step& step = fSteps[index];
    fSteps[index - 1].fTileSize = step.fStage->SrcTileSize(step.fTileSize, step.fArea);
  }
}

uint64_t zv_pipe::LargestBufferSize(std::optional<BufferType> type) const {
  uint64_t largest = 0;
  const auto include = [&](const Step& holder, const Step& producer) {
    if (type && holder.fType != type) return;
    // Row by row, since a tile that is only being tried out may exceed what a buffer can hold.
    const auto bytes = [&](int32_t rows) {
      return uint64_t{
          zv_pipe_buffer::BufferSize(*holder.fType, {rows, producer.fTileSize.h}, producer.fStage->fPlanes)};
    };
    largest = std::max(largest, bytes(0) + (bytes(1) - bytes(0)) * static_cast<uint32_t>(producer.fTileSize.v));
  };
  for (size_t index = 0; index < fSteps.size(); ++index) {
    const Step& step = fSteps[index];
    if (index > 0 && step.fType != fSteps[index - 1].fType) include(step, fSteps[index - 1]);
    if (index == 0 || !step.fStage->fInPlace || step.fStage->fCanGrowArea) include(step, step);
  }
  return largest;
}

dng_point zv_pipe::ComputeTileSize() {
  const zv_pipe_options options = PipeOptions();
  const dng_point extent(std::max(fSteps.back().fArea.Size().v, 1), std::max(fSteps.back().fArea.Size().h, 1));
  const dng_point block = options.fBlockSize;
  const bool hasBlockSize = block.v > 0 && block.h > 0;

  dng_point tile = Smaller(hasBlockSize ? dng_point(HalvedToFit(block.v, extent.v), HalvedToFit(block.h, extent.h))
                                        : dng_point(options.fBaseTileSide, options.fBaseTileSide),
                           extent);
  if (fMaxTileSide != 0) {
    const int32_t cap = RoundDownToMultiple(SaturateTo<int32_t>(fMaxTileSide), kTileSideMultiple);
    const int32_t side = std::max(fWideTiles ? cap : std::min(options.fBaseTileSide, cap), kSmallestTileSide);
    if (fWideTiles && !hasBlockSize) tile = Smaller({side, side}, extent);
    tile = Smaller(tile, {side, side});
    SetSrcTileSizes(tile);
    return tile;
  }

  const uint64_t budget =
      uint64_t{options.fBufferKilobytes ? options.fBufferKilobytes : kDefaultBufferKilobytes} * 1024;
  while (true) {
    SetSrcTileSizes(tile);
    const dng_point next = hasBlockSize ? HalveLongerSide(tile) : Smaller(NextSmallerSquare(tile), extent);
    if (LargestBufferSize() <= budget || std::max(next.v, next.h) < kSmallestTileSide) return tile;
    tile = next;
  }
}

/// A pointwise pipe reads its first stage's image at the places of its own tiles. Where each tile lies within one of
/// the image's, the image gives it in one piece, rather than in up to four each with rows cut short, and the reads of
/// the cached scene colours took a fifth less time. Each thread's strip is then a cell wide, or an equal part of one
/// as wide as the strips would be anyway, and each strip's part of a cell is cut into rows of about the area of the
/// usual tile; unless there would be fewer strips than threads.
void zv_pipe::AlignTilesToSource(const dng_rect& area) {
  // As wide as the threads' strips are made, at the least.
  constexpr uint32_t kStripColumns = 8;
  const dng_rect cell = fSteps.front().fStage->SourceGrid();
  if (cell.IsEmpty() || fSteps.front().fArea != area || cell.W() > 2 * kPointwiseTile.h) return;
  const auto onGrid = [](int32_t edge, int32_t line, int32_t pitch) { return (int64_t{edge} - line) % pitch == 0; };
  if (!onGrid(area.t, cell.t, cell.H()) || !onGrid(area.l, cell.l, cell.W())) return;
  const uint32_t widest = RoundUpToMultiple(SafeCeilDivide(area.W(), fMaxThreads), kStripColumns);
  uint32_t width = 0;
  for (uint32_t parts = 1; cell.W() / parts >= widest; ++parts) {
    const uint32_t part = cell.W() / parts;
    if (cell.W() % parts == 0 && part % kStripColumns == 0 && SafeCeilDivide(area.W(), part) >= fMaxThreads) {
      width = part;
      break;
    }
  }
  if (width == 0) return;
  const uint64_t tileArea = uint64_t{static_cast<uint32_t>(kPointwiseTile.v)} * kPointwiseTile.h;
  const auto pieces = std::max<uint64_t>(1, (uint64_t{cell.H()} * width + tileArea / 2) / tileArea);
  fSourceGrid = cell;
  fUnitCell = {1, static_cast<int32_t>(width)};
  fMaxTileSize = {static_cast<int32_t>(SafeCeilDivide(cell.H(), SaturateTo<uint32_t>(pieces))),
                  static_cast<int32_t>(width)};
}

void zv_pipe::ReservePipeStageBuffer(size_t bytes) { fStageReserve += zv_pipe_worker::Footprint(bytes); }

void zv_pipe::Prepare(dng_host& host, const dng_rect& area, BufferType requested, PipeMemory memory) {
  Require(!fSteps.empty(), "Empty pipe");
  fWorkspaces.clear();
  fMemory = memory;
  fAllocator = &host.Allocator();
  fMaxThreads = Clamp(host.PerformAreaTaskThreads(), 1, kMaxThreads);

  SetAreas(area);
  SetBufferTypes(requested);
  ChooseSignedness();
  fMaxTileSize = ComputeTileSize();
  // Within the area, since some stages take only areas within their image, and with odd corners where the area's are
  // even, as `IsPointwise` has them.
  const auto evenAtMost = [](int32_t length) { return std::min(length - length % 2, 64); };
  const dng_rect probe(area.t + 1, area.l + 1, area.t + 1 + evenAtMost(area.H() - 1),
                       area.l + 1 + evenAtMost(area.W() - 1));
  const bool small = !fWideTiles && area.PixelCount() <= kPointwiseArea && probe.NotEmpty() && IsPointwiseAt(probe);
  fSourceGrid = {};
  fUnitCell = {1, 1};
  if (small) {
    fMaxTileSize = Smaller(fMaxTileSize, kPointwiseTile);
    AlignTilesToSource(area);
    SetSrcTileSizes(fMaxTileSize);
  }
  fBufferBytes = {LargestBufferSize(BufferType::k16), LargestBufferSize(BufferType::k32)};

  const auto reduction =
      static_cast<double>(fSteps.front().fArea.PixelCount()) / static_cast<double>(area.PixelCount());
  fMinTaskArea = std::max(
      static_cast<uint32_t>(kPixelsPerThread / Clamp(reduction, 1, kPixelsPerThread) / (small ? 2 : 1) / fCostPerPixel),
      1u);

  // Scratch is given back after every stage, so the hungriest one decides.
  fScratchBytes = 0;
  for (const Step& step : fSteps) {
    if (step.fStage->fSkipPrepare) continue;
    fStageReserve = 0;
    step.fStage->Prepare({*this, fMaxThreads, *step.fType, step.fTileSize, step.fArea, *fAllocator, host.Sniffer()});
    fScratchBytes = std::max(fScratchBytes, fStageReserve);
  }
  fLent = 0;
  // Overlapping runs keep the workspaces that no tile holds, and giving one back must not need memory.
  fOverlappingRuns ? fWorkspaces.reserve(fMaxThreads) : fWorkspaces.resize(fMaxThreads);
  // A screen's pass, which every thread takes part in, takes the threads' first blocks here. Taken as each thread
  // began, they came from the heap all at once, and the threads that slept on its lock waited tens of microseconds.
  if (small && !fOverlappingRuns && fMemory == PipeMemory::kPerRun &&
      area.PixelCount() >= uint64_t{fMaxThreads} * fMinTaskArea) {
    for (uint32_t index = 0; index < fMaxThreads; ++index) {
      fWorkspaces[index] = std::make_unique<Workspace>(*this, index);
      fWorkspaces[index]->Reserve();
    }
  }
}

void zv_pipe::Run(dng_host& host, const dng_rect& area, bool reportProgress) {
  if (area.IsEmpty()) return;
  std::optional<zv_area_task_progress> progress;
  if (reportProgress && host.Sniffer()) progress.emplace(*host.Sniffer(), area);
  std::optional<dng_timer> timer;
  if (PipeOptions().fPrintStages) timer.emplace("zv_pipe::Run");
  host.PerformAreaTask(*this, area, progress ? &*progress : nullptr);
}

void zv_pipe::PrepareAndRun(dng_host& host, const dng_rect& area, BufferType requested) {
  if (area.IsEmpty()) return;
  Prepare(host, area, requested);
  Run(host, area);
}

void zv_pipe::ProcessWithLentWorkspace(const dng_rect& tile, dng_abort_sniffer* sniffer) {
  std::unique_ptr<Workspace> workspace;
  {
    std::unique_lock lock(fLendingMutex);
    // As many tiles at once as one run has threads: stages keep what each thread needs by its index.
    fReturned.wait(lock, [&] { return !fWorkspaces.empty() || fLent < fMaxThreads; });
    if (fWorkspaces.empty()) {
      workspace = std::make_unique<Workspace>(*this, fLent++);
    } else {
      workspace = std::move(fWorkspaces.back());
      fWorkspaces.pop_back();
    }
  }
  const auto giveBack = [this](Workspace* lent) {
    const std::lock_guard lock(fLendingMutex);
    fWorkspaces.emplace_back(lent);
    fReturned.notify_one();
  };
  const std::unique_ptr<Workspace, decltype(giveBack)> held(workspace.release(), giveBack);
  held->ProcessTile(tile, sniffer);
}

void zv_pipe::Process(uint32_t threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) {
  if (fOverlappingRuns) return ProcessWithLentWorkspace(tile, sniffer);
  Require(threadIndex < fWorkspaces.size(), "The pipe is not prepared for this thread");
  if (fMemory == PipeMemory::kPerTile) return Workspace(*this, threadIndex).ProcessTile(tile, sniffer);

  auto& workspace = fWorkspaces[threadIndex];
  if (!workspace) workspace = std::make_unique<Workspace>(*this, threadIndex);
  workspace->ProcessTile(tile, sniffer);
}

std::unique_ptr<dng_base_tile_iterator> zv_pipe::MakeTileIterator(uint32_t threadIndex, dng_point tileSize,
                                                                  const dng_rect& area) const {
  if (fOrder == TileOrder::kReverse) return std::make_unique<dng_tile_reverse_iterator>(tileSize, area);
  return dng_area_task::MakeTileIterator(threadIndex, tileSize, area);
}

std::unique_ptr<dng_base_tile_iterator> zv_pipe::MakeTileIterator(uint32_t threadIndex, const dng_rect& tile,
                                                                  const dng_rect& area) const {
  if (fOrder == TileOrder::kReverse) return std::make_unique<dng_tile_reverse_iterator>(tile, area);
  return dng_area_task::MakeTileIterator(threadIndex, tile, area);
}
