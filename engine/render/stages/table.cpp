#include "render/stages/table.h"

#include <cmath>

#include "foundation/math/function_1d.h"
#include "kernels/color/table.h"
#include "render/pipe/pipe.h"

namespace {

zv_stage_traits TableTraits(uint32_t planes, TableRange range) {
  if (range == TableRange::kOverRange) return {.fPlanes = planes, .fSupports32 = true};
  return {
      .fPlanes = planes, .fSupports16 = Samples16::kEither, .fSupports32 = true, .fRangeMode = RangeMode::kUnitToUnit};
}

}  // namespace

zv_stage_1d_table::zv_stage_1d_table(const dng_1d_function& function, uint32_t planes, TableRange range,
                                     std::optional<uint32_t> onlyPlane)
    : zv_pipe_stage(TableTraits(planes, range)),
      fTable(function),
      fFirstPlane(onlyPlane.value_or(0)),
      fMappedPlanes(onlyPlane ? 1 : planes),
      fRange(range) {
  Require(fFirstPlane < planes, "Bad plane");
}

void zv_stage_1d_table::Prepare(const zv_stage_setup& setup) {
  if (setup.fBufferType != BufferType::k16 || !fTable16.empty()) return;
  fTable16.resize(UINT16_MAX + 1);
  fTable.Expand16(fTable16);
}

void zv_stage_1d_table::Process16InPlace(zv_pipe_worker&, zv_pipe_buffer_16& buffer, const dng_rect& area) {
  const uint32_t width = area.W();
  for (int32_t row = area.t; row < area.b; ++row) {
    for (uint32_t plane = fFirstPlane; plane < fFirstPlane + fMappedPlanes; ++plane) {
      if (buffer.IsSigned()) {
        auto* samples = buffer.Pixel<int16_t>(row, area.l, plane);
        gTableKernels.MapTableSigned16(samples, samples, width, fTable16.data());
      } else {
        auto* samples = buffer.Pixel<uint16_t>(row, area.l, plane);
        gTableKernels.MapTable16(samples, samples, width, fTable16.data());
      }
    }
  }
}

void zv_stage_1d_table::Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) {
  const StackView<float> samples = buffer.Samples(area).At(0, 0, fFirstPlane);
  const dng_1d_table& table = fTable;
  if (fRange == TableRange::kUnit) {
    return MapSamples(samples, SizeOf(area), fMappedPlanes, [&table](float x) { return table.Interpolate(x); });
  }
  MapSamples(samples, SizeOf(area), fMappedPlanes, [&table, origin = table.Table()[0]](float x) {
    const float magnitude = std::abs(x);
    const float y = table.Interpolate(magnitude) + std::max(0.0f, magnitude - 1);
    return x < 0 ? 2 * origin - y : y;
  });
}

void AppendStage_1dFunction(zv_pipe& pipe, const dng_1d_function& function, uint32_t planes, TableRange range) {
  if (!function.IsIdentity()) pipe.Append<zv_stage_1d_table>(function, planes, range);
}

void AppendStage_InverseFunction(zv_pipe& pipe, const dng_1d_function& function, uint32_t planes, TableRange range) {
  AppendStage_1dFunction(pipe, dng_1d_inverse(function), planes, range);
}

void AppendStage_1dTablePlane(zv_pipe& pipe, const dng_1d_function& function, uint32_t planes, uint32_t plane,
                              TableRange range) {
  pipe.Append<zv_stage_1d_table>(function, planes, range, plane);
}
