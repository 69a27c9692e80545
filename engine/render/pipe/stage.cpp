/*
 * Supplies what a stage does where it overrides nothing, and the strip loop that lets float code
 * work on 16-bit tiles. The default processing functions throw, so a stage must override those
 * that its traits lead the pipe to. The in-place conversion is the general one with source and
 * result in the same memory, and the simple float stage reaches its own `Process32InPlace` through
 * it.
 */
#include "render/pipe/stage.h"

#include <algorithm>

dng_point zv_pipe_stage::SrcTileSize(dng_point dstTileSize, const dng_rect& dstArea) const {
  const dng_point size(std::min(dstTileSize.v, dstArea.Size().v), std::min(dstTileSize.h, dstArea.Size().h));
  return SrcArea(dng_rect(size) + dstArea.TL()).Size();
}

void zv_pipe_stage::MapDirtyAreas(std::vector<dng_rect>& areas) const {
  for (dng_rect& area : areas) area = DirtyArea(area);
}

void zv_pipe_stage::Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16&, const dng_rect&) { ThrowProgramError(); }
void zv_pipe_stage::Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32&, const dng_rect&) { ThrowProgramError(); }
void zv_pipe_stage::Process16(zv_pipe_worker&, zv_pipe_buffer_16&, zv_pipe_buffer_16&) { ThrowProgramError(); }
void zv_pipe_stage::Process32(zv_pipe_worker&, zv_pipe_buffer_32&, zv_pipe_buffer_32&) { ThrowProgramError(); }

void ConvertInStrips(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area, uint32_t planes,
                     uint32_t resultPlanes, bool resultSigned,
                     const std::function<void(zv_pipe_buffer_32& strip, const dng_rect& area)>& process) {
  // Names the same memory in the new form, so that later strips are still read in the old one.
  // `buffer` itself changes form only after the last strip.
  zv_pipe_buffer_16 result = buffer;
  result.SetSigned(resultSigned);
  ConvertInStrips(worker, buffer, result, area, planes, resultPlanes, process);
  buffer.SetSigned(resultSigned);
}

void ConvertInStrips(zv_pipe_worker& worker, const zv_pipe_buffer_16& source, zv_pipe_buffer_16& result,
                     const dng_rect& area, uint32_t planes, uint32_t resultPlanes,
                     const std::function<void(zv_pipe_buffer_32& strip, const dng_rect& area)>& process) {
  // A strip of this size stays in the first-level cache from one conversion to the other.
  constexpr uint32_t kStripBytes = 16384;

  const int32_t width = area.Size().h;
  // If a row of floats takes 3072 bytes, a strip has 16384 / 3072 = 5 rows. A row of more than
  // 16384 bytes gives 0, raised to 1.
  const auto rows = static_cast<int32_t>(std::max(kStripBytes / zv_pipe_buffer_32::BufferSize({1, width}, planes), 1u));
  for (const dng_rect strip : zv_strips(area, rows)) {
    const zv_pipe_scratch_mark mark(worker);
    zv_pipe_buffer_32 floats = worker.Scratch32(strip, planes);
    Convert16To32(source, floats, strip, source.Planes());
    // The next strip's samples come in while this one is worked on: those that a cache lends are still in memory.
    PrefetchSamples(source, dng_rect(strip.b, strip.l, strip.b + strip.H(), strip.r) & area);
    process(floats, strip);
    Convert32To16(floats, result, strip, resultPlanes);
  }
}

void zv_stage_simple_32::Process16InPlace(zv_pipe_worker& worker, zv_pipe_buffer_16& buffer, const dng_rect& area) {
  // The tile may hold more planes than the stage yields, and all are converted, so the strip needs
  // room for the larger count.
  ConvertInStrips(worker, buffer, area, std::max(fPlanes, buffer.Planes()), fPlanes, buffer.IsSigned(),
                  [&](zv_pipe_buffer_32& strip, const dng_rect& part) { Process32InPlace(worker, strip, part); });
}
