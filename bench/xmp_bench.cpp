/*
 * Times parsing, serializing and reading of an XMP packet shaped like a look. MakeLook fills the
 * metadata, and each benchmark prepares its input before the loop, so only the operation itself is
 * timed. Parsing can also carry a large table, to set the cost of one long value beside that of
 * many short ones.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/host/host.h"
#include "metadata/xmp/xmp.h"

namespace {

constexpr int kSettingCount = 120;

// The factor spreads the numbers from 0 to 4403, so the names differ in length as well as in
// digits.
std::string SettingName(int index) { return "Adjustment" + std::to_string(index * 37); }

/// Like a look: many short settings, a few curves and perhaps a colour table.
dng_xmp MakeLook(size_t tableBytes) {
  dng_xmp xmp(DefaultAllocator());
  // The values run from -50 to 69, so both signs occur.
  for (int i = 0; i < kSettingCount; ++i) xmp.Set_int32(kNamespaceZVS, SettingName(i), i - 50, /*usePlus=*/true);
  for (const char* curve : {"Curve", "CurveRed", "CurveGreen", "CurveBlue"}) {
    xmp.SetStringList(kNamespaceZVS, curve, {"0, 0", "32, 22", "64, 56", "128, 128", "192, 196", "255, 255"});
  }
  xmp.SetAltLangDefault(kNamespaceZVS, "Name", "Autumn");
  if (tableBytes > 0) xmp.Set(kNamespaceZVS, "Table", std::string(tableBytes, 'k'));
  return xmp;
}

void ParseLook(benchmark::State& state) {
  dng_host host;
  const auto packet = MakeLook(state.range(0)).Serialize();
  // A new object for each parse, so nothing from the last one remains in it.
  for (auto _ : state) dng_xmp(DefaultAllocator()).Parse(host, packet->Span());
  state.SetBytesProcessed(state.iterations() * packet->LogicalSize());
}
BENCHMARK(ParseLook)->Arg(0)->Arg(200'000)->Unit(benchmark::kMicrosecond);

void SerializeLook(benchmark::State& state) {
  const dng_xmp xmp = MakeLook(0);
  for (auto _ : state) benchmark::DoNotOptimize(xmp.Serialize());
}
BENCHMARK(SerializeLook)->Unit(benchmark::kMicrosecond);

void ReadEverySetting(benchmark::State& state) {
  const dng_xmp xmp = MakeLook(0);
  std::vector<std::string> names;
  names.reserve(kSettingCount);
  // The names are built beforehand, which leaves 120 lookups as the work of one iteration.
  for (int i = 0; i < kSettingCount; ++i) names.push_back(SettingName(i));
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(xmp.Get_int32(kNamespaceZVS, name));
  }
}
BENCHMARK(ReadEverySetting)->Unit(benchmark::kMicrosecond);

}  // namespace
