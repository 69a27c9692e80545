#include "stages/tone/remap.h"

#include <cmath>

#include "foundation/core/scalar.h"
#include "render/pipe/pipe.h"

namespace {

class zv_stage_remap final : public zv_pipe_stage {
 public:
  zv_stage_remap(const zv_laplacian_filter_params& filter, float reference, uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true}), fFilter(filter), fReference(reference) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    const float reference = fReference;
    const auto exponent = static_cast<float>(fFilter.fExponent);
    const auto slope = static_cast<float>(fFilter.fSlope);
    const auto threshold = static_cast<float>(fFilter.fThreshold);
    const auto map = [&](auto function) { MapSamples(buffer.Samples(area), SizeOf(area), fPlanes, function); };
    const auto remapWith = [&](auto detail) {
      map([=](float x) {
        const float distance = std::abs(x - reference);
        const float moved = distance < threshold ? detail(distance) : (distance - threshold) * slope + threshold;
        return reference + std::copysign(moved, x - reference);
      });
    };

    if (exponent != 1) {
      remapWith([=](float distance) { return threshold * std::pow(distance / threshold, exponent); });
    } else if (slope != 0) {
      remapWith([](float distance) { return distance; });
    } else {
      map([=](float x) { return Clamp(x, reference - threshold, reference + threshold); });
    }
  }

 private:
  zv_laplacian_filter_params fFilter;
  float fReference;
};

}  // namespace

void AppendStage_Remap(zv_pipe& pipe, const zv_laplacian_filter_params& filter, float reference, uint32_t planes) {
  pipe.Append<zv_stage_remap>(filter, reference, planes);
}
