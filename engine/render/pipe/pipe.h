#pragma once

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/host/area_task.h"
#include "render/pipe/stage.h"

class dng_host;

enum class TileOrder { kForward, kReverse };

/// How long a thread keeps its tile buffers and scratch. A pipe that lives long but seldom runs should not hold them:
/// it takes them for each tile. A cache's pipe, which computes pieces on the threads that ask for them, keeps each
/// thread's from piece to piece until it is prepared again.
enum class PipeMemory { kPerRun, kPerPiece, kPerTile };

/// Whether the stages of a pipe may hold what they read for as long as the pipe stands: not where it computes the
/// pieces of an image that is kept.
constexpr bool HoldsReadsForRun(PipeMemory memory) { return memory == PipeMemory::kPerRun; }

/// Runs a list of stages, from a source to a sink, over an area. Each thread carries one tile at a time through all
/// stages, in two buffers that are small enough to stay in its cache.
///
///   zv_pipe pipe("Brighten");
///   AppendStage_GetImage(pipe, src);
///   AppendStage_SimpleExposure(pipe, 3, 1.0);
///   AppendStage_PutImage(pipe, dst);
///   pipe.PrepareAndRun(host, dst.Bounds(), PipeBufferType(dst));
class zv_pipe : public dng_area_task {
 public:
  static constexpr size_t kMaxStages = 100;

  explicit zv_pipe(std::string_view name, TileOrder order = TileOrder::kForward);
  ~zv_pipe() override;

  void AppendStage(std::unique_ptr<zv_pipe_stage> stage);
  /// The stage stays the caller's, and must outlive the pipe's runs.
  void AppendStage(zv_pipe_stage& stage);

  template <typename Stage, typename... Args>
  Stage& Append(Args&&... args) {
    AppendStage(std::make_unique<Stage>(std::forward<Args>(args)...));
    return static_cast<Stage&>(*LastStage());
  }

  /// A stage keeps what it gathers for each thread from the start, so any thread may take any tile.
  bool GivesEveryThreadATile() const override { return false; }
  /// A stage sees its tile's area with the margins that it asked for, wherever the tile ends.
  bool SplitsLastTiles() const override { return true; }
  dng_rect RepeatingTile1() const override { return fSourceGrid; }

  /// Moves the stages appended so far into a pipe of their own, for a cache stage to run.
  std::unique_ptr<zv_pipe> TakeStages(std::string_view name);
  /// Takes back the last stage, which the pipe owns, for a stage that runs it on samples of its own.
  std::unique_ptr<zv_pipe_stage> TakeLastStage();

  size_t StageCount() const { return fSteps.size(); }
  /// Null for an empty pipe.
  zv_pipe_stage* LastStage() const { return fSteps.empty() ? nullptr : fSteps.back().fStage; }
  /// Whether each pixel that the stages so far yield depends on the same pixel of their source alone, so that they
  /// give the same samples whatever the tiles. Beyond the source's bounds they then repeat its edges, as it does.
  bool IsPointwise() const;
  /// The same, judged on that area.
  bool IsPointwiseAt(const dng_rect& probe) const;

  /// Settles the buffer type of the stages appended so far: `requested`, unless a stage supports only the other.
  void SetBufferTypes(BufferType requested);

  /// Puts this cap on the tile's sides, from 32 to the base side, in place of the byte budget. 0 means no cap.
  void SetMaxTileSide(uint32_t side) { fMaxTileSide = side; }
  /// The same cap, for stages with wide margins, which would spend most of a small tile on them: it holds however
  /// small the options file makes the base side.
  void SetWideTileSide(uint32_t side) {
    fMaxTileSide = side;
    fWideTiles = true;
  }

  void SetMaxThreads(uint32_t threads) { fMaxThreads = threads; }
  /// For stages whose every pixel costs about as much as `factor` pixels of an ordinary pipe, such as those that carry
  /// many planes: threads then share areas that many times smaller, which small levels of a pyramid need to use them.
  void SetCostPerPixel(uint32_t factor) { fCostPerPixel = std::max(factor, 1u); }
  /// Lets runs over different areas overlap. The thread indices of overlapping runs are the same, so each tile then
  /// borrows a workspace that no other tile holds at the time, under an index below the thread limit.
  void AllowOverlappingRuns() { fOverlappingRuns = true; }

  /// Gets ready for runs within `area`. May be called again for another area.
  void Prepare(dng_host& host, const dng_rect& area, BufferType requested = BufferType::k16,
               PipeMemory memory = PipeMemory::kPerRun);
  void Run(dng_host& host, const dng_rect& area, bool reportProgress = false);
  void PrepareAndRun(dng_host& host, const dng_rect& area, BufferType requested = BufferType::k16);
  /// As the last `Prepare` chose. A pipe whose memory is per tile or per piece computes the pieces of an image that is
  /// kept; per tile, it stands as long as that image.
  PipeMemory Memory() const { return fMemory; }

  /// For a stage's `Prepare`, and optional: announces scratch that the stage will take for each tile, so that a thread
  /// gets all of it in one block.
  void ReservePipeStageBuffer(size_t bytes);

  void Process(uint32_t threadIndex, const dng_rect& tile, dng_abort_sniffer* sniffer) override;
  std::unique_ptr<dng_base_tile_iterator> MakeTileIterator(uint32_t threadIndex, dng_point tileSize,
                                                           const dng_rect& area) const override;
  std::unique_ptr<dng_base_tile_iterator> MakeTileIterator(uint32_t threadIndex, const dng_rect& tile,
                                                           const dng_rect& area) const override;

 private:
  class Workspace;

  /// A stage, and how it is run.
  struct Step {
    zv_pipe_stage* fStage = nullptr;
    std::unique_ptr<zv_pipe_stage> fOwned = nullptr;
    std::optional<BufferType> fType = {};
    bool fSigned = false;
    dng_rect fArea = {};
    dng_point fTileSize = {};
  };

  void SetAreas(const dng_rect& area);
  void ChooseSignedness();
  dng_point ComputeTileSize();
  void AlignTilesToSource(const dng_rect& area);
  void SetSrcTileSizes(dng_point tileSize);
  /// Of the buffers that hold one type, or of all.
  uint64_t LargestBufferSize(std::optional<BufferType> type = std::nullopt) const;
  void ProcessWithLentWorkspace(const dng_rect& tile, dng_abort_sniffer* sniffer);

  std::vector<Step> fSteps;
  TileOrder fOrder;
  uint32_t fMaxTileSide = 0;
  bool fWideTiles = false;
  uint32_t fCostPerPixel = 1;
  /// The cell of the first stage's image that the tiles keep within, where they do.
  dng_rect fSourceGrid;

  PipeMemory fMemory = PipeMemory::kPerRun;
  dng_memory_allocator* fAllocator = nullptr;
  /// The largest 16-bit and float buffers: a block takes the size of the type that it holds, which for most pipes
  /// halves the block that only ever holds 16-bit tiles.
  std::array<size_t, 2> fBufferBytes = {};
  size_t fScratchBytes = 0;
  size_t fStageReserve = 0;
  /// By thread index, made on first use; with overlapping runs, those that no tile holds.
  std::vector<std::unique_ptr<Workspace>> fWorkspaces;
  bool fOverlappingRuns = false;
  std::mutex fLendingMutex;
  std::condition_variable fReturned;
  uint32_t fLent = 0;  ///< Workspaces made for overlapping runs, which their indices number.
};
