#include "render/pipe/workspace.h"

#include <algorithm>

namespace {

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

template <typename Buffer>
Buffer zv_pipe::Workspace::NextBuffer(const Step& step, const dng_rect& area, uint32_t planes) {
  fCurrentBlock ^= 1;
  auto& block = fBlocks[fCurrentBlock];

  // The planned size is that of a typical tile; a warp, for one, may need more in places.
  const size_t bytes = Buffer::BufferSize(area.Size(), planes);
  if (!block || block->LogicalSize() < bytes) block = fPipe.fAllocator->Allocate(std::max(bytes, fPipe.fBufferBytes));

  if constexpr (Buffer::kType == BufferType::k16) {
    return {area, planes, block->Span(), step.fSigned};
  } else {
    return {area, planes, block->Span()};
  }
}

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
  if (held.H() < area.H() || held.W() < area.W() || buffer.fPlanes < planes) {
    Buffer larger = NextBuffer<Buffer>(step, held | area, planes);
    if (held.NotEmpty()) {
      larger.AlignPhase(buffer);
      larger.CopyArea(buffer, held, 0, buffer.fPlanes);
    }
    buffer = larger;
  }
  ProcessInPlace(stage, fWorker, buffer, area);
  if (!isLast) buffer.SetArea(area, stage.fPlanes);
}

void zv_pipe::Workspace::Start(const Step& step) {
  fType = *step.fType;
  fBuffer16 = {dng_rect(), 0, {}, step.fSigned};
  fBuffer32 = {dng_rect(), 0, {}};
  fMayLeaveUnitRange = false;
  fCurrentBlock = 1;
}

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
  if (mode != kPreserving) fMayLeaveUnitRange = mode == kUnitToAny || mode == kAnyToAny;
  RunStage(step, fBuffer32, area, isLast);
}

bool zv_pipe::Workspace::RunsInStrips(const Step& step, const Step& next, const dng_rect& area) const {
  const zv_pipe_stage& stage = *step.fStage;
  return stage.fRunsInStrips && fType == BufferType::k16 && step.fType == BufferType::k32 &&
         next.fType == BufferType::k16 && stage.fInPlace && !stage.fCanGrowArea && fBuffer16.fArea == area &&
         fBuffer16.fPlanes == stage.fPlanes;
}

void zv_pipe::Workspace::ProcessTile(const dng_rect& tile, dng_abort_sniffer* sniffer) {
  const auto& steps = fPipe.fSteps;
  const size_t last = steps.size() - 1;

  std::array<dng_rect, kMaxStages> areas;
  areas[last] = tile;
  size_t first = last;
  for (; first > 0; --first) {
    areas[first - 1] = steps[first].fStage->SrcArea(areas[first]);
    if (areas[first - 1].IsEmpty()) break;
  }

  fWorker.SetSniffer(sniffer);
  Start(steps[first]);
  for (size_t index = first; index <= last; ++index) {
    const Step& step = steps[index];
    fWorker.SniffForAbort();
    if (index < last && RunsInStrips(step, steps[index + 1], areas[index])) {
      // The samples come from 16 bits and go back to them, so the pipe's own conversions would not pin them either.
      const zv_pipe_scratch_mark mark(fWorker);
      RunInFloatStrips(*step.fStage, fWorker, fBuffer16, areas[index], steps[index + 1].fSigned);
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
