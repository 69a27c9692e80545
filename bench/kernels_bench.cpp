/*
 * Times single kernels on a strip of 32 by 512 pixels and reports the time per pixel. Benchmarks
 * are registered while static objects are initialised: plain copies first, then the hot calls at
 * the processor's own level, then the forms of each level paired with the portable routine. All of
 * them run through Measure, which installs the wanted kernel level before it times anything,
 * because the installed suite is shared by the whole program.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "engine/kernels/calls.h"
#include "kernels/kernel_setup.h"

// The kernels that renders spend their time in, per pixel of a strip that fits the cache, beside plain copies of it.
namespace {

using test::Workspace;

constexpr AreaSize kStrip{32, 512};

void Measure(benchmark::State& state, void (*run)(Workspace&), KernelLevel level) {
  SetupKernelSuite(level != KernelLevel::kPortable, int32_t(level));
  // Both workspaces last for the whole program and serve each benchmark in turn. Only the three
  // outputs are restored from kFresh, so a kernel must leave the inputs as it found them.
  static const Workspace kFresh(kStrip);
  static Workspace w(kStrip);
  for (auto _ : state) {
    // Kernels that work in place would otherwise drift toward values that no picture has.
    w.fOut = kFresh.fOut;
    w.sOut = kFresh.sOut;
    w.uOut = kFresh.uOut;
    // The clock starts after the outputs are restored, so that copying is not counted.
    const auto start = std::chrono::steady_clock::now();
    run(w);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // The rate is pixels times iterations over time, and the inversion turns it into time per pixel:
  // 16,384 pixels in 16.384 microseconds show as one nanosecond.
  state.counters["per_pixel"] = benchmark::Counter(
      kStrip.fRows * kStrip.fCols, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename T>
void Copy(Workspace& w, test::Samples<T>& src, test::Samples<T>& dst, size_t planes) {
  for (size_t k = 0; k < planes; ++k)
    w.EachRow([&](int y) { std::memcpy(dst[k].Row(y), src[k].Row(y), w.size.fCols * sizeof(T)); });
}

void Register(const std::string& name, void (*run)(Workspace&), KernelLevel level = ProcessorKernelLevel()) {
  benchmark::RegisterBenchmark(name.c_str(), Measure, run, level)->UseManualTime()->Iterations(200);
}

// Indexed by the number of a KernelLevel, so the order must follow that enumeration.
constexpr const char* kLevelNames[] = {"portable", "sse", "avx", "avx2", "avx512"};

/// Each vector form that a level installs, beside the portable routine of its slot.
void RegisterForms() {
  for (int32_t level = 1; level <= int32_t(ProcessorKernelLevel()); ++level) {
    // InstalledKernelForms lists what is installed now, so the level has to be set up first.
    SetupKernelSuite(true, level);
    for (const KernelForm& form : InstalledKernelForms()) {
      // Forms of another level are passed over, since they belong to that level's own round.
      if (form.fLevel != KernelLevel{level}) continue;
      std::string family = form.fFamily;
      // Cuts the ending, so "AbcKernels" with the routine "Run" is looked up as "Abc/Run". A
      // family name must therefore have at least those seven letters.
      family.resize(family.size() - std::strlen("Kernels"));
      const std::string name = family + "/" + form.fRoutine;
      const auto call =
          std::ranges::find_if(test::kKernelCalls, [&](const test::KernelCall& c) { return c.fName == name; });
      if (call == std::end(test::kKernelCalls)) continue;
      const std::string label = "slot " + std::to_string(form.fSlot) + " " + name + "/";
      Register(label + kLevelNames[0], call->fRun, KernelLevel::kPortable);
      Register(label + kLevelNames[level], call->fRun, KernelLevel{level});
    }
  }
}

const bool kRegistered = [] {
  Register("memcpy/one 16-bit plane", [](Workspace& w) { Copy(w, w.s, w.sOut, 1); });
  Register("memcpy/one float plane", [](Workspace& w) { Copy(w, w.f, w.fOut, 1); });
  Register("memcpy/three float planes", [](Workspace& w) { Copy(w, w.f, w.fOut, 3); });
  for (const test::KernelCall& call : test::kKernelCalls) {
    if (call.fTraits & test::kHot) Register(call.fName, call.fRun);
  }
  RegisterForms();
  return true;
}();

}  // namespace
