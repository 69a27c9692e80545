// What the first picture waits for before its looks can be shown.

#include <benchmark/benchmark.h>

#include "foundation/host/host.h"
#include "foundation/platform/folders.h"
#include "settings/looks/look_params.h"
#include "settings/styles/style_file.h"
#include "settings/styles/style_manager.h"
#include "support/files.h"
#include "support/temporary_folder.h"

namespace {

constexpr int kLookCount = 95;

/// Each with every value that a look can carry, and four curves.
void WriteLooks(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  zv_look_params look = {.fAmount = 1};
  // Half of each setting's maximum, so one of 100 is written as 50.
  for (const Setting id : kAllSettings) look.fAdjust[id] = SettingMaximum(id) / 2;
  look.fAdjust.fToneCurve2012.fChannels.fill({{0, 10}, {64, 60}, {192, 200}, {255, 250}});
  look.fMetadata.fGroup.Set("Looks");
  for (int index = 0; index < kLookCount; ++index) {
    const std::string name = "Look" + std::to_string(index) + ".xmp";
    // The number makes each name unique, and the same string names the file.
    look.fMetadata.fName.Set(name);
    test::WriteFile(folder / name, WriteLookPacket(look));
  }
}

void LoadAllLooks(benchmark::State& state, bool indexed) {
  const test::TemporaryFolder root;
  // Has to match the place under the appData folder where the engine looks for its settings.
  const std::filesystem::path folder = root / "Corvane/Tessive/Settings";
  WriteLooks(folder / "Looks");
  dng_host host;
  for (int run = 0; auto _ : state) {
    state.PauseTiming();
    // Other folders make the engine start its lists afresh.
    SetApplicationFolders({.appData = root.Path().c_str(), .resources = (root / std::to_string(run++)).c_str()});
    // The iterator does not descend, so the looks in their subfolder stay. Only files directly in
    // the settings folder go, which makes a FirstRun round start without what an earlier round
    // left there.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (!indexed && entry.is_regular_file()) std::filesystem::remove(entry);
    }
    state.ResumeTiming();

    // Made inside the timed part, so its construction and destruction count as well.
    zv_style_manager manager;
    manager.Initialize(host);
    // Each style is fetched, so work put off until then is counted too.
    for (size_t index = 0; index < manager.Entries().size(); ++index) {
      benchmark::DoNotOptimize(manager.GetStyle(static_cast<int32_t>(index)));
    }
  }
  // The paths set above lie in the temporary folder, whose object ends with this function.
  SetApplicationFolders({});
}

BENCHMARK_CAPTURE(LoadAllLooks, FirstRun, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadAllLooks, LaterRun, true)->Unit(benchmark::kMillisecond);

}  // namespace
