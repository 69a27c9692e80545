/*
 * Carries a tile through the steps of a pipe. `ProcessTile` walks backwards to find the area that
 * each step must yield, then forwards through the steps, with the samples in a 16-bit or a float
 * buffer as `fType` tells. Buffers take turns in two blocks, so that one can be filled from the
 * other. Routes that take several steps at once, in strips of rows, are tried before a single step
 * over the whole tile. A route that hands over to a later step must leave the type, the buffer and
 * the range flag as that step expects them.
 */
#include "render/pipe/workspace.h"

#include <algorithm>
#include <optional>
#include <span>

#include "foundation/core/errors.h"

namespace {

// These overloads let the templates below reach the 16-bit or the float function of a stage by the
// buffer's type alone.
void ProcessInPlace(zv_pipe_stage& stage, zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) {
  stage.Process16InPlace(worker, buffer, area);
}

void ProcessInPlace(zv_pipe_stage& stage, zv_pipe_worker& worker, zv_pipe_buffer_32& buffer, const dng_rect& area) {
  stage.Process32InPlace(worker, buffer, area);
}

void ProcessInto(zv_pipe_stage& stage, zv_pipe_worker& worker, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) {
  stage.Process16(worker, src, dst);
}

void ProcessInto(zv_pipe_stage& stage, zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) {
  stage.Process32(worker, src, dst);
}

}  // namespace

zv_pipe::Workspace::Workspace(const zv_pipe& pipe, uint32_t threadIndex)
    : fPipe(pipe), fWorker(threadIndex, *pipe.fAllocator, pipe.fScratchBytes) {}

void zv_pipe::Workspace::Reserve() {
  // The block that a tile's first buffer takes, of the first step's type.
  const BufferType type = fPipe.fSteps.front().fType.value_or(BufferType::k16);
  const size_t bytes = fPipe.fBufferBytes[type == BufferType::k16 ? 0 : 1];
  // `Start` sets the current block to 1 and `NextBuffer` switches before use, so a tile's first
  // buffer takes block 0. Block 1 is left until a step asks for a second buffer.
  if (bytes > 0) fBlocks[0] = fPipe.fAllocator->Allocate(bytes);
}

// Switches to the other block, so the buffer handed out last stays readable as a source, while the
// one before it is given up. A caller must therefore hold no more than one older buffer.
template <typename Buffer>
Buffer zv_pipe::Workspace::NextBuffer(const Step& step, const dng_rect& area, uint32_t planes) {
  fCurrentBlock ^= 1;
  auto& block = fBlocks[fCurrentBlock];

  // The planned size is that of a typical tile; a warp, for one, may need more in places.
  const size_t bytes = Buffer::BufferSize(area.Size(), planes);
  const size_t planned = fPipe.fBufferBytes[Buffer::kType == BufferType::k16 ? 0 : 1];
  // Taking at least the planned size keeps a small first request from causing another allocation
  // at the next ordinary tile.
  if (!block || block->LogicalSize() < bytes) block = fPipe.fAllocator->Allocate(std::max(bytes, planned));

  if constexpr (Buffer::kType == BufferType::k16) {
    return {area, planes, block->Span(), step.fSigned};
  } else {
    return {area, planes, block->Span()};
  }
}

// Runs one step and leaves its output in `buffer`, which may by then lie in the other block.
// Scratch that the stage took is given back on return.
template <typename Buffer>
void zv_pipe::Workspace::RunStage(const Step& step, Buffer& buffer, const dng_rect& area, bool isLast) {
  zv_pipe_stage& stage = *step.fStage;
  const zv_pipe_scratch_mark mark(fWorker);

  if (!stage.fInPlace) {
    Buffer dst = NextBuffer<Buffer>(step, area, stage.fPlanes);
    ProcessInto(stage, fWorker, buffer, dst);
    buffer = dst;
    return;
  }

  // A sink's plane count is that of its image, not a request for room.
  const uint32_t planes = isLast && buffer.fPlanes > 0 ? buffer.fPlanes : std::max(buffer.fPlanes, stage.fPlanes);
  const dng_rect held = buffer.fArea;
  // A first stage meets an empty buffer without planes, and a stage that grows its area meets one
  // that is too small. With 3 planes held and 4 wanted, the 3 are copied and the fourth is left
  // for the stage to fill.
  if (held.H() < area.H() || held.W() < area.W() || buffer.fPlanes < planes) {
    // The union keeps input outside `area`, which a stage with a margin still reads.
    Buffer larger = NextBuffer<Buffer>(step, held | area, planes);
    if (held.NotEmpty()) {
      larger.AlignPhase(buffer);
      larger.CopyArea(buffer, held, 0, buffer.fPlanes);
    }
    buffer = larger;
  }
  ProcessInPlace(stage, fWorker, buffer, area);
  // Drops the margin and the planes that the step does not yield, so the next step finds just this
  // output. After the last step nothing reads the buffer.
  if (!isLast) buffer.SetArea(area, stage.fPlanes);
}

// Forgets the tile before: both buffers become empty, without planes, and the first one asked for
// will take block 0.
void zv_pipe::Workspace::Start(const Step& step) {
  fType = *step.fType;
  fBuffer16 = {dng_rect(), 0, {}, step.fSigned};
  fBuffer32 = {dng_rect(), 0, {}};
  fMayLeaveUnitRange = false;
  fCurrentBlock = 1;
}

// Moves the whole tile to the type that `step` needs. The result goes into the other block, so the
// source survives the conversion. The range flag is cleared because samples fresh from 16 bits lie
// within 0..1.
void zv_pipe::Workspace::ConvertFor(const Step& step) {
  fType = *step.fType;
  fMayLeaveUnitRange = false;
  if (fType == BufferType::k32) {
    fBuffer32 = NextBuffer<zv_pipe_buffer_32>(step, fBuffer16.fArea, fBuffer16.fPlanes);
    Convert16To32(fBuffer16, fBuffer32, fBuffer16.fArea, fBuffer16.fPlanes);
  } else {
    fBuffer16 = NextBuffer<zv_pipe_buffer_16>(step, fBuffer32.fArea, fBuffer32.fPlanes);
    Convert32To16(fBuffer32, fBuffer16, fBuffer32.fArea, fBuffer32.fPlanes);
  }
}

void zv_pipe::Workspace::Run16(const Step& step, const dng_rect& area, bool isLast) {
  if (fBuffer16.IsSigned() != step.fSigned) fBuffer16.ToggleSigned();
  RunStage(step, fBuffer16, area, isLast);
}

void zv_pipe::Workspace::Run32(const Step& step, const dng_rect& area, bool isLast) {
  using enum RangeMode;
  const RangeMode mode = step.fStage->fRangeMode;
  if (fMayLeaveUnitRange && (mode == kUnitToUnit || mode == kUnitToAny)) fBuffer32.PinToUnitRange();
  // A preserving stage leaves the flag as it was. After `kAnyToAny`, `kPreserving` and then
  // `kUnitToUnit`, the flag is still set at the third, and the samples are pinned there.
  if (mode != kPreserving) fMayLeaveUnitRange = mode == kUnitToAny || mode == kAnyToAny;
  RunStage(step, fBuffer32, area, isLast);
}

namespace {

/// How many float steps from `index` on can run in strips over `area` with `planes`, before a 16-bit step.
template <typename Steps>
size_t StripSteps(const Steps& steps, size_t index, const std::array<dng_rect, zv_pipe::kMaxStages>& areas,
                  uint32_t planes) {
  size_t end = index;
  // Stops short of the pipe's last step, so a 16-bit step can still follow those counted.
  for (; end + 1 < steps.size() && steps[end].fType == BufferType::k32; ++end) {
    const zv_pipe_stage& stage = *steps[end].fStage;
    // One unfit step rules out the whole run from `index`, but the caller asks again at the next
    // step. With an unfit float step before two fit ones, the first runs over the whole tile and
    // the other two then go in strips.
    if (!stage.fRunsInStrips || !stage.fInPlace || stage.fCanGrowArea || stage.fPlanes != planes ||
        areas[end] != areas[index]) {
      return 0;
    }
  }
  return end > index && steps[end].fType == BufferType::k16 ? end - index : 0;
}

/// A strip of this size stays in the first-level cache from one stage to the next.
constexpr uint32_t kFloatStripBytes = 16384;

}  // namespace

// For a tile that is still in 16 bits: the steps would include both conversions. The buffer must
// cover exactly the area wanted, since strips neither grow nor trim it.
size_t zv_pipe::Workspace::StripStepsFrom(size_t index, const std::array<dng_rect, kMaxStages>& areas) const {
  if (fType != BufferType::k16 || fBuffer16.fArea != areas[index]) return 0;
  return StripSteps(fPipe.fSteps, index, areas, fBuffer16.fPlanes);
}

// The same for a tile that is in floats already, where only the conversion back is left to do
// strip by strip.
size_t zv_pipe::Workspace::FloatStripStepsFrom(size_t index, const std::array<dng_rect, kMaxStages>& areas) const {
  if (fType != BufferType::k32 || fBuffer32.fArea != areas[index]) return 0;
  return StripSteps(fPipe.fSteps, index, areas, fBuffer32.fPlanes);
}

void zv_pipe::Workspace::RunFloatInStrips(size_t first, size_t count, const dng_rect& area) {
  const auto& steps = fPipe.fSteps;
  const uint32_t planes = fBuffer32.fPlanes;
  // Takes the form of the 16-bit step that follows the run, and the other block, as the float tile
  // is read until the last strip.
  zv_pipe_buffer_16 result = NextBuffer<zv_pipe_buffer_16>(steps[first + count], area, planes);
  const int32_t width = area.Size().h;
  const auto rows =
      static_cast<int32_t>(std::max(kFloatStripBytes / zv_pipe_buffer_32::BufferSize({1, width}, planes), 1u));
  for (const dng_rect part : zv_strips(area, rows)) {
    // A view of some rows of the float tile, not a copy: the stages work in the tile's own memory.
    // The range flag starts afresh for each strip from the tile's, so all strips are pinned at the
    // same steps.
    zv_pipe_buffer_32 strip = fBuffer32;
    strip.SetArea(part, planes);
    // Pinned where the whole tile would be.
    bool mayLeaveUnitRange = fMayLeaveUnitRange;
    for (size_t index = first; index < first + count; ++index) {
      using enum RangeMode;
      zv_pipe_stage& stage = *steps[index].fStage;
      const RangeMode mode = stage.fRangeMode;
      if (mayLeaveUnitRange && (mode == kUnitToUnit || mode == kUnitToAny)) strip.PinToUnitRange();
      if (mode != kPreserving) mayLeaveUnitRange = mode == kUnitToAny || mode == kAnyToAny;
      const zv_pipe_scratch_mark stageMark(fWorker);
      stage.Process32InPlace(fWorker, strip, part);
    }
    Convert32To16(strip, result, part, planes);
  }
  fBuffer16 = result;
  fType = BufferType::k16;
  fMayLeaveUnitRange = false;
}

void zv_pipe::Workspace::RunInStrips(size_t first, size_t count, const dng_rect& area) {
  // Source and result share memory here, and differ only in the form that the next step wants.
  zv_pipe_buffer_16 result = fBuffer16;
  result.SetSigned(fPipe.fSteps[first + count].fSigned);
  // The form that converts as it goes serves a single step on three planes. When the stage
  // declines, it has written nothing, so the general route can still start from the same samples.
  if (count > 1 || result.fPlanes != 3 || !RunLevelsInStrips(*fPipe.fSteps[first].fStage, fBuffer16, result, area)) {
    RunInStrips(fBuffer16, result, first, count, area);
  }
  fBuffer16 = result;
}

// Takes the source step and the float steps after it in one go, reading the image's own memory in
// place of a copied tile. Returns the number of steps done, or 0 with the tile's state untouched,
// so that the caller can go on as usual. A source and two float steps give 3.
size_t zv_pipe::Workspace::RunOnLentSamples(size_t first, const std::array<dng_rect, kMaxStages>& areas) {
  const auto& steps = fPipe.fSteps;
  if (first + 1 >= steps.size() || steps[first].fType != BufferType::k16 || areas[first] != areas[first + 1]) return 0;
  const uint32_t planes = steps[first].fStage->fPlanes;
  const size_t count = StripSteps(steps, first + 1, areas, planes);
  if (count == 0) return 0;
  const Step& after = steps[first + 1 + count];
  const bool lent = steps[first].fStage->LendSamples(areas[first], [&](std::span<const zv_pipe_buffer_16> sources) {
    // Asked for only once the samples are lent, so a refusal does not switch blocks. The pieces
    // fill their own parts of this one result.
    zv_pipe_buffer_16 result = NextBuffer<zv_pipe_buffer_16>(after, areas[first], planes);
    for (const zv_pipe_buffer_16& source : sources) {
      const dng_rect piece = source.Area() & areas[first];
      if (count > 1 || planes != 3 || !RunLevelsInStrips(*steps[first + 1].fStage, source, result, piece)) {
        RunInStrips(source, result, first + 1, count, piece);
      }
    }
    fBuffer16 = result;
  });
  if (!lent) return 0;
  fType = BufferType::k16;
  fMayLeaveUnitRange = false;
  return count + 1;
}

void zv_pipe::Workspace::RunInStrips(const zv_pipe_buffer_16& source, zv_pipe_buffer_16& result, size_t first,
                                     size_t count, const dng_rect& area) {
  const zv_pipe_scratch_mark mark(fWorker);
  ConvertInStrips(fWorker, source, result, area, source.fPlanes, source.fPlanes,
                  [&](zv_pipe_buffer_32& strip, const dng_rect& part) { RunFloatSteps(first, count, strip, part); });
}

bool zv_pipe::Workspace::RunLevels(zv_pipe_stage& stage, const zv_pipe_buffer_16& source, zv_pipe_buffer_16& result,
                                   const dng_rect& strip, const dng_rect& next, bool isFirst) {
  // The next strip's samples come in while this one is worked on.
  PrefetchSamples(source, next);
  const zv_pipe_scratch_mark mark(fWorker);
  if (stage.ProcessLevels16(fWorker, source, result, strip)) return true;
  // The strips before have been written already.
  Require(isFirst, "A stage declined to convert its samples after it had begun");
  return false;
}

bool zv_pipe::Workspace::RunLevelsInStrips(zv_pipe_stage& stage, const zv_pipe_buffer_16& source,
                                           zv_pipe_buffer_16& result, const dng_rect& area) {
  const int32_t width = area.Size().h;
  const auto rows = static_cast<int32_t>(std::max(kFloatStripBytes / zv_pipe_buffer_32::BufferSize({1, width}, 3), 1u));
  for (const dng_rect strip : zv_strips(area, rows)) {
    // After rows 0 to 5 of an area of 8 rows come rows 5 to 10, cut to 5 to 8. After the last
    // strip the area is empty.
    const dng_rect next = dng_rect(strip.b, strip.l, strip.b + strip.H(), strip.r) & area;
    if (!RunLevels(stage, source, result, strip, next, strip.t == area.t)) return false;
  }
  return true;
}

void zv_pipe::Workspace::RunFloatSteps(size_t first, size_t count, zv_pipe_buffer_32& strip, const dng_rect& area) {
  // Samples that come from 16 bits lie within 0..1.
  bool mayLeaveUnitRange = false;
  for (size_t index = first; index < first + count; ++index) {
    using enum RangeMode;
    zv_pipe_stage& stage = *fPipe.fSteps[index].fStage;
    const RangeMode mode = stage.fRangeMode;
    if (mayLeaveUnitRange && (mode == kUnitToUnit || mode == kUnitToAny)) strip.PinToUnitRange();
    if (mode != kPreserving) mayLeaveUnitRange = mode == kUnitToAny || mode == kAnyToAny;
    const zv_pipe_scratch_mark stageMark(fWorker);
    stage.Process32InPlace(fWorker, strip, area);
  }
}

// Takes the whole tile through all steps, the last included, one strip at a time. It needs a
// 16-bit source that lends its samples, then any float steps that can run in strips, then only
// 16-bit steps in place, all with the same area and planes. False means that no step has run; true
// means that the tile is done.
bool zv_pipe::Workspace::RunTileInStrips(size_t first, const std::array<dng_rect, kMaxStages>& areas) {
  const auto& steps = fPipe.fSteps;
  const size_t last = steps.size() - 1;
  const dng_rect& area = areas[first];
  if (first >= last || steps[first].fType != BufferType::k16) return false;
  const uint32_t planes = steps[first].fStage->fPlanes;
  const size_t floats = StripSteps(steps, first + 1, areas, planes);
  // The first 16-bit step after the floats. With a source at 0 and float steps at 1 and 2, it is
  // 3. If the floats do not fit, `floats` is 0, and the check below meets a float step here and
  // refuses.
  const size_t whole = first + 1 + floats;
  for (size_t index = first + 1; index <= last; ++index) {
    const Step& step = steps[index];
    const bool fits =
        index < whole || (step.fType == BufferType::k16 && step.fStage->fInPlace && step.fStage->fPlanes == planes);
    if (!fits || areas[index] != area) return false;
  }
  return steps[first].fStage->LendSamples(area, [&](std::span<const zv_pipe_buffer_16> sources) {
    const int32_t width = area.Size().h;
    const auto rows =
        static_cast<int32_t>(std::max(kFloatStripBytes / zv_pipe_buffer_32::BufferSize({1, width}, planes), 1u));
    // Every strip goes through the stages in the same memory, which stays in the nearest cache: in a part of the
    // tile's own for each strip, the strips of a tile took turns in a second-level cache's worth of lines.
    const dng_rect topStrip(area.t, area.l, area.t + std::min(rows, area.Size().v), area.r);
    const zv_pipe_buffer_16 room = NextBuffer<zv_pipe_buffer_16>(steps[whole], topStrip, planes);
    // A float step alone may convert as it goes.
    bool fused = floats == 1 && planes == 3;
    bool isFirst = true;
    for (const dng_rect strip : zv_strips(area, rows)) {
      // The steps of the tile all run inside this one call, so the poll between stages does not
      // happen and each strip polls instead.
      fWorker.SniffForAbort();
      const dng_rect next = dng_rect(strip.b, strip.l, strip.b + strip.H(), strip.r) & area;
      zv_pipe_buffer_16 part = room;
      // Moves the area that the room stands for and not its memory: for a tile from row 100 in
      // strips of 5, the second strip is shifted by 5 to start at 105. The next line trims the
      // last strip, which may be shorter.
      part.Offset(dng_point(strip.t - area.t, 0));
      part.SetArea(strip, planes);
      // The strip's part of each piece of the source, and of the next strip.
      const auto eachPiece = [&](const auto& read) {
        for (const zv_pipe_buffer_16& source : sources) {
          const dng_rect piece = strip & source.Area();
          if (piece.NotEmpty()) read(source, piece, next & source.Area());
        }
      };
      eachPiece([&](const zv_pipe_buffer_16& source, const dng_rect& piece, const dng_rect& below) {
        // Only the very first piece may be declined, when nothing is written yet; the same strip
        // then takes the float route below, and so do all later ones.
        fused = fused && RunLevels(*steps[first + 1].fStage, source, part, piece, below, isFirst);
        isFirst = false;
      });
      if (!fused && floats > 0) {
        const zv_pipe_scratch_mark mark(fWorker);
        zv_pipe_buffer_32 samples = fWorker.Scratch32(strip, planes);
        // All pieces are gathered before the float steps run, so a strip that crosses tiles of the
        // image is still processed as one.
        eachPiece([&](const zv_pipe_buffer_16& source, const dng_rect& piece, const dng_rect& below) {
          Convert16To32(source, samples, piece, planes);
          PrefetchSamples(source, below);
        });
        RunFloatSteps(first + 1, floats, samples, strip);
        Convert32To16(samples, part, strip, planes);
      }
      // Without floats, the first 16-bit step may read the source itself, which spares copying it. Whether it can
      // depends on its settings alone, so the first piece's answer holds for the others.
      size_t inPlace = whole;
      if (floats == 0) {
        std::optional<bool> readsSource;
        eachPiece([&](const zv_pipe_buffer_16& source, const dng_rect& piece, const dng_rect& below) {
          const zv_pipe_scratch_mark mark(fWorker);
          if (readsSource != false) readsSource = steps[whole].fStage->Process16From(fWorker, source, part, piece);
          if (!*readsSource) part.CopyArea(source, piece, 0, planes);
          PrefetchSamples(source, below);
        });
        // The step has been done along with the reading, so the loop below starts after it.
        if (readsSource == true) ++inPlace;
      }
      for (size_t index = inPlace; index <= last; ++index) {
        // Each strip starts from `room`, in the form of the first 16-bit step, so the same changes
        // of form recur for every strip.
        if (part.IsSigned() != steps[index].fSigned) part.ToggleSigned();
        const zv_pipe_scratch_mark mark(fWorker);
        steps[index].fStage->Process16InPlace(fWorker, part, strip);
      }
    }
  });
}

void zv_pipe::Workspace::ProcessTile(const dng_rect& tile, dng_abort_sniffer* sniffer) {
  const auto& steps = fPipe.fSteps;
  const size_t last = steps.size() - 1;

  std::array<dng_rect, kMaxStages> areas;
  areas[last] = tile;
  size_t first = last;
  // Each step's input is the output wanted of the step before: a margin of 2 turns rows 0 to 64
  // into -2 to 66. A step that needs no input becomes the first to run, and those before it are
  // skipped.
  for (; first > 0; --first) {
    areas[first - 1] = steps[first].fStage->SrcArea(areas[first]);
    if (areas[first - 1].IsEmpty()) break;
  }

  fWorker.SetSniffer(sniffer);
  Start(steps[first]);
  for (size_t index = first; index <= last; ++index) {
    const Step& step = steps[index];
    fWorker.SniffForAbort();
    // The routes that read lent samples apply only at the first step, before any buffer holds
    // samples.
    if (index == first && RunTileInStrips(index, areas)) return;
    if (const size_t count = index == first ? RunOnLentSamples(index, areas) : 0) {
      // The loop adds the last 1 itself: 3 steps done from index 0 lead on to index 3.
      index += count - 1;
      continue;
    }
    if (const size_t count = StripStepsFrom(index, areas)) {
      RunInStrips(index, count, areas[index]);
      index += count - 1;
      continue;
    }
    if (const size_t count = FloatStripStepsFrom(index, areas)) {
      RunFloatInStrips(index, count, areas[index]);
      index += count - 1;
      continue;
    }
    if (step.fType != fType) ConvertFor(step);
    if (fType == BufferType::k16) {
      Run16(step, areas[index], index == last);
    } else {
      Run32(step, areas[index], index == last);
    }
  }
}
