/*
 * Bends each float sample's distance from its plane's reference: distances below the threshold
 * follow a power curve, larger ones grow by the slope from there on, and the sample stays on its
 * side. Both entry points build the same stage, whose plane count is the number of references
 * given.
 */
#include "stages/tone/remap.h"

#include <cmath>
#include <vector>

#include "foundation/core/scalar.h"
#include "render/pipe/pipe.h"

namespace {

class zv_stage_remap final : public zv_pipe_stage {
 public:
  zv_stage_remap(const zv_laplacian_filter_params& filter, std::vector<float> references)
      : zv_pipe_stage({.fPlanes = static_cast<uint32_t>(references.size()), .fSupports32 = true}),
        fFilter(filter),
        fReferences(std::move(references)) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    for (uint32_t plane = 0; plane < fPlanes; ++plane)
      Remap(buffer.Samples(area)[plane], SizeOf(area), fReferences[plane]);
  }

 private:
  void Remap(PlaneView<float> samples, AreaSize size, float reference) const {
    const auto exponent = static_cast<float>(fFilter.fExponent);
    const auto slope = static_cast<float>(fFilter.fSlope);
    const auto threshold = static_cast<float>(fFilter.fThreshold);
    const auto map = [&](auto function) { MapSamples(samples, size, function); };
    // Both pieces give the threshold at the threshold itself, so the curve has no jump there. With
    // threshold 1, slope 0.5 and exponent 0.5, a distance of 0.25 becomes 0.5 and one of 3 becomes
    // 2.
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
      // With exponent 1 and slope 0 the formula above comes down to a clamp: around 5 with
      // threshold 1, 5.5 stays and 7 becomes 6.
      map([=](float x) { return Clamp(x, reference - threshold, reference + threshold); });
    }
  }

  zv_laplacian_filter_params fFilter;
  std::vector<float> fReferences;
};

}  // namespace

void AppendStage_Remap(zv_pipe& pipe, const zv_laplacian_filter_params& filter, float reference, uint32_t planes) {
  pipe.Append<zv_stage_remap>(filter, std::vector<float>(planes, reference));
}

// The stage copies the references, so the span need only last for this call.
std::unique_ptr<zv_pipe_stage> MakeRemapStage(const zv_laplacian_filter_params& filter,
                                              std::span<const float> references) {
  return std::make_unique<zv_stage_remap>(filter, std::vector<float>(references.begin(), references.end()));
}
