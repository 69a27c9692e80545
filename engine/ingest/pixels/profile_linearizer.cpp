#include "color/matrix_profile.h"
#include "ingest/pixels/source_color.h"

std::unique_ptr<zv_linearizer> MakeProfileLinearizer(dng_host&, zv_source_samples samples,
                                                     std::span<const uint8_t> profile) {
  // Lab means the same whatever the profile.
  if (profile.empty() || samples.fModel == SourceModel::kLab) return nullptr;

  if (const auto matrix = GetICCMatrixProfile(profile)) {
    if (samples.fModel != (matrix->fToPCS.IsEmpty() ? SourceModel::kGray : SourceModel::kRGB)) return nullptr;
    const auto& [red, green, blue] = matrix->fDecode;
    return MakeLinearizer({{red.get(), green.get(), blue.get()}, matrix->fToPCS}, samples.fPixelType);
  }
  return nullptr;
}
