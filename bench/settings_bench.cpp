// What every render pays for its settings.

#include <benchmark/benchmark.h>

#include "settings/digests/settings_digest.h"
#include "settings/masks/mask.h"
#include "settings/params.h"

namespace {

/// With a look, a frame of twelve parts, ten spots and a stroke of a thousand dabs.
zv_params HeavyEdit() {
  zv_params params;
  params.fLook.fMetadata.fName.Set("Look");
  params.fLook.fAdjust[Setting::kContrast2012] = 40;
  params.fCrop = {0.1, 0.1, 0.9, 0.8, 3};
  for (int i = 0; i < 12; ++i) params.fAdjust.fFrames.AddFrameParam({});
  for (int i = 0; i < 10; ++i)
    params.fAdjust.fRetouch.AddArea({{i * 0.1, 0.5}, 0.02, SpotType::kHeal, HealMethod::kGaussian});
  zv_mask_paint stroke;
  stroke.fDabs.resize(1000);
  params.LocalCorrections().SetList(CorrectionKind::kPaint, {true, {{stroke, LocalValue::kExposure2012, 0.5f}}});
  return params;
}

void SettingsDigest(benchmark::State& state) {
  const zv_params_snapshot snapshot(HeavyEdit());
  for (auto _ : state) benchmark::DoNotOptimize(ComputeSettingsFingerprint(snapshot, {}));
}
BENCHMARK(SettingsDigest);

void SettingsCopyAndCompare(benchmark::State& state) {
  const zv_params params = HeavyEdit();
  for (auto _ : state) benchmark::DoNotOptimize(zv_params(params) == params);
}
BENCHMARK(SettingsCopyAndCompare);

}  // namespace
