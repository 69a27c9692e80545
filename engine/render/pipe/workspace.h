#pragma once

#include <array>
#include <memory>

#include "render/pipe/pipe.h"

/// One thread's share of a pipe: the two blocks between which its tile moves, and the state of that tile.
class zv_pipe::Workspace {
 public:
  Workspace(const zv_pipe& pipe, uint32_t threadIndex);

  /// Takes the memory that the first tile needs before any tile comes.
  void Reserve();

  void ProcessTile(const dng_rect& tile, dng_abort_sniffer* sniffer);

 private:
  /// Begins with an empty tile of the type that the step needs.
  void Start(const Step& step);
  void ConvertFor(const Step& step);
  /// How many float steps from `index` on, between 16-bit ones, can take the 16-bit tile a few rows at a time.
  size_t StripStepsFrom(size_t index, const std::array<dng_rect, kMaxStages>& areas) const;
  void RunInStrips(size_t first, size_t count, const dng_rect& area);
  /// Where the first step lends its samples and float steps that take them in strips follow, runs those steps on the
  /// samples where they lie, into a tile of its own; how many steps that took, or 0.
  size_t RunOnLentSamples(size_t first, const std::array<dng_rect, kMaxStages>& areas);
  void RunInStrips(const zv_pipe_buffer_16& source, zv_pipe_buffer_16& result, size_t first, size_t count,
                   const dng_rect& area);
  /// Where the first step lends its samples and every later one works on each pixel alone, in place, over the whole
  /// tile, with float steps in strips before 16-bit ones to the last: runs all of them a strip of rows at a time, each
  /// strip asking for the next one's samples before its work. Whether it did.
  bool RunTileInStrips(size_t first, const std::array<dng_rect, kMaxStages>& areas);
  /// Float steps on a strip that comes from 16 bits, each pinned where the whole tile would be.
  void RunFloatSteps(size_t first, size_t count, zv_pipe_buffer_32& strip, const dng_rect& area);
  /// The same for float steps from `index` on that the float tile reaches, before a 16-bit one: they take the tile a
  /// few rows at a time, each converted to 16 bits as they end with it.
  size_t FloatStripStepsFrom(size_t index, const std::array<dng_rect, kMaxStages>& areas) const;
  void RunFloatInStrips(size_t first, size_t count, const dng_rect& area);
  /// A float step alone between 16-bit ones, on a strip of lent samples, where the stage converts as it goes; the
  /// strip after is asked for meanwhile. False where the stage declines, which it may only do on the first strip.
  bool RunLevels(zv_pipe_stage& stage, const zv_pipe_buffer_16& source, zv_pipe_buffer_16& result,
                 const dng_rect& strip, const dng_rect& next, bool isFirst);
  /// The same over an area, a strip at a time.
  bool RunLevelsInStrips(zv_pipe_stage& stage, const zv_pipe_buffer_16& source, zv_pipe_buffer_16& result,
                         const dng_rect& area);
  void Run16(const Step& step, const dng_rect& area, bool isLast);
  void Run32(const Step& step, const dng_rect& area, bool isLast);

  template <typename Buffer>
  void RunStage(const Step& step, Buffer& buffer, const dng_rect& area, bool isLast);

  /// A buffer over the block that does not hold the tile, which from then on does.
  template <typename Buffer>
  Buffer NextBuffer(const Step& step, const dng_rect& area, uint32_t planes);

  const zv_pipe& fPipe;
  zv_pipe_worker fWorker;
  std::array<std::unique_ptr<dng_memory_block>, 2> fBlocks;
  size_t fCurrentBlock = 0;

  BufferType fType = BufferType::k16;
  zv_pipe_buffer_16 fBuffer16;
  zv_pipe_buffer_32 fBuffer32;
  bool fMayLeaveUnitRange = false;
};
