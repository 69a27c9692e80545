#pragma once

// A stage is a private class that states its traits and overrides one or two Process functions:
//
//   class zv_stage_gain final : public zv_pipe_stage {
//    public:
//     zv_stage_gain(uint32_t planes, float gain) : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true}), fGain(gain)
//     {}
//
//     void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
//       MapSamples(buffer.Samples(area), SizeOf(area), fPlanes, [gain = fGain](float x) { return x * gain; });
//     }
//
//    private:
//     float fGain;
//   };
//
//   void AppendStage_Gain(zv_pipe& pipe, uint32_t planes, float gain) { pipe.Append<zv_stage_gain>(planes, gain); }

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "render/pipe/buffer.h"
#include "render/pipe/sample_loops.h"
#include "render/pipe/worker.h"

class zv_pipe;

/// The forms of 16-bit sample that a stage accepts.
enum class Samples16 {
  kNone,
  kUnsigned,
  kSigned,
  kEither,  ///< Whichever its neighbours use; the buffer tells.
};

/// What a float stage needs and yields: samples within 0..1 ("unit"), or any. The pipe pins to 0..1 only where a stage
/// needs it and an earlier one may have left that range.
enum class RangeMode {
  kUnitToUnit = 0,
  kAnyToUnit = 1,
  kUnitToAny = 2,
  kPreserving = 3,  ///< Takes any, and yields unit samples when it is given them.
  kAnyToAny = 4,
};

/// What the pipe must know about a stage.
struct zv_stage_traits {
  /// Of the output. An in-place stage that adds planes finds them in its buffer, uninitialised.
  uint32_t fPlanes = 0;
  Samples16 fSupports16 = Samples16::kNone;
  bool fSupports32 = false;
  RangeMode fRangeMode = RangeMode::kAnyToAny;
  /// Chooses between the `InPlace` functions and those with a source and a destination.
  bool fInPlace = true;
  /// The rows and columns that the stage reads on every side of its output.
  dng_point fMargin = {};
  /// An in-place stage whose output may cover more than its input.
  bool fCanGrowArea = false;
  bool fSkipPrepare = false;
  /// A float stage, in place and without margin, whose every pixel depends on that pixel alone and not on the area it
  /// is asked for. Between 16-bit stages the pipe then converts a few rows at a time for it, which stay in the nearest
  /// cache, in place of the whole tile.
  bool fRunsInStrips = false;
};

/// How a stage will be run.
struct zv_stage_setup {
  zv_pipe& fPipe;
  uint32_t fThreadCount;
  BufferType fBufferType;
  dng_point fTileSize;  ///< Of the output, as the later stages' `SrcTileSize` foretell it.
  dng_rect fArea;       ///< All of the output that the run needs.
  dng_memory_allocator& fAllocator;
  dng_abort_sniffer* fSniffer;
};

/// Where two sets of settings differ, for rendering only that again.
struct zv_change_record {
  /// By the index of a local value.
  std::vector<std::vector<dng_rect>> fLocalAreas;
};

/// One step of a pipe. A single object serves all threads: while tiles are processed it changes nothing of its own but
/// what it keeps per `zv_pipe_worker::Index`. A pixel's result must not depend on the tile in which it lies.
class zv_pipe_stage : public zv_stage_traits, dng_uncopyable {
 public:
  explicit zv_pipe_stage(const zv_stage_traits& traits) : zv_stage_traits(traits) {}
  virtual ~zv_pipe_stage() = default;

  /// Announces all of the output that the coming run needs.
  virtual void NoteDstArea(const dng_rect&) {}

  /// The input that `dstArea` needs. Where it is empty, the earlier stages are not run.
  virtual dng_rect SrcArea(const dng_rect& dstArea) const { return dstArea.Padded(fMargin.v, fMargin.h); }

  /// The size of the input of a tile. By default that of the tile in the top-left corner of `dstArea`.
  virtual dng_point SrcTileSize(dng_point dstTileSize, const dng_rect& dstArea) const;

  /// For a first stage that reads an image: one cell of the grid of the image's tiles, any tile of the pipe within
  /// which the stage reads in one piece. Empty where the stage reads no such image.
  virtual dng_rect SourceGrid() const { return {}; }

  /// For a first stage whose output stands in an image already: calls `read` with the output for `area` in the image's
  /// own memory, where it lies there in 16-bit samples, as one buffer for each of the image's tiles that `area` crosses
  /// (at most kMostLentPieces, each holding only its part of `area`), and says whether it did. `read` must not write.
  virtual bool LendSamples(const dng_rect& /*area*/,
                           const std::function<void(std::span<const zv_pipe_buffer_16>)>& /*read*/) {
    return false;
  }
  static constexpr size_t kMostLentPieces = 8;

  /// The output that a change of the input within `srcArea` affects.
  virtual dng_rect DirtyArea(const dng_rect& srcArea) const { return srcArea.Padded(fMargin.v, fMargin.h); }
  virtual void MapDirtyAreas(std::vector<dng_rect>& areas) const;

  /// Maps the areas, and adds those in which the stage itself has changed.
  virtual void AddDirtyAreas(std::vector<dng_rect>& areas, const zv_change_record&) const { MapDirtyAreas(areas); }

  /// Called on one thread before every run: the place to build what only one buffer type needs.
  virtual void Prepare(const zv_stage_setup&) {}

  /// `buffer` holds `SrcArea(area)`, and `area` is to be produced.
  virtual void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area);
  virtual void Process32InPlace(zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area);

  /// For a float stage that runs in strips, alone between 16-bit neighbours: what converting `area` of `src` to floats,
  /// `Process32InPlace` and converting back into `dst` give, in loops that convert as they go. `dst` may be `src`'s
  /// memory. Says whether it did; a stage without such a form for its present settings writes nothing.
  virtual bool ProcessLevels16(zv_pipe_worker& /*worker*/, const zv_pipe_buffer_16& /*src*/, zv_pipe_buffer_16& /*dst*/,
                               const dng_rect& /*area*/) {
    return false;
  }

  /// For a 16-bit stage in place that comes first after a source that lends its samples: what copying `area` of `src`
  /// into `dst`, in `dst`'s form, and `Process16InPlace` on `dst` give, in one pass. Says whether it did; a stage
  /// without such a form for its present settings writes nothing.
  virtual bool Process16From(zv_pipe_worker& /*worker*/, const zv_pipe_buffer_16& /*src*/, zv_pipe_buffer_16& /*dst*/,
                             const dng_rect& /*area*/) {
    return false;
  }

  /// All of `dst` is to be produced. The stage may use `src` as scratch.
  virtual void Process16(zv_pipe_worker& worker, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst);
  virtual void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst);
};

/// Converts a 16-bit tile to floats a strip of rows at a time, each of which stays in the first-level cache until
/// `process` has worked on it and its first `resultPlanes` planes are back in the buffer, in the signed form when
/// `resultSigned`. `planes` is the number of float planes that `process` needs.
void ConvertInStrips(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area, uint32_t planes,
                     uint32_t resultPlanes, bool resultSigned,
                     const std::function<void(zv_pipe_buffer_32& strip, const dng_rect& area)>& process);
/// The same from one tile into another, which may be the same memory; `result` holds the form that it is to take.
void ConvertInStrips(zv_pipe_worker& worker, const zv_pipe_buffer_16& source, zv_pipe_buffer_16& result,
                     const dng_rect& area, uint32_t planes, uint32_t resultPlanes,
                     const std::function<void(zv_pipe_buffer_32& strip, const dng_rect& area)>& process);

/// A per-pixel stage that is written for floats only, and takes 16-bit tiles by converting a few rows at a time.
/// A subclass overrides `Process32InPlace`.
class zv_stage_simple_32 : public zv_pipe_stage {
 public:
  explicit zv_stage_simple_32(uint32_t planes, RangeMode rangeMode = RangeMode::kAnyToAny)
      : zv_pipe_stage(
            {.fPlanes = planes, .fSupports16 = Samples16::kEither, .fSupports32 = true, .fRangeMode = rangeMode}) {}

  void Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) override;
};
