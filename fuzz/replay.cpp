// Stands in for libFuzzer's main where it is not linked: `fuzz_replay <subject> FILE...` runs the subject's target
// once on each file.

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "api/engine_startup.h"

// The target list is included twice under two meanings of this macro: here each entry declares a
// function, and below each becomes a row of kTargets. The #undef between them lets the name be
// defined again.
#define FUZZ_TARGET(subject) extern "C" int subject##_FuzzOneInput(const uint8_t* data, size_t size);
#include "fuzz_targets.inc"
#undef FUZZ_TARGET

namespace {

struct FuzzTarget {
  std::string_view fSubject;
  int (*fRun)(const uint8_t* data, size_t size);
};

constexpr FuzzTarget kTargets[] = {
#define FUZZ_TARGET(subject) {#subject, subject##_FuzzOneInput},
#include "fuzz_targets.inc"
#undef FUZZ_TARGET
};

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv + 1, argv + argc);
  const FuzzTarget* target = nullptr;
  if (!arguments.empty()) {
    for (const FuzzTarget& candidate : kTargets) {
      if (candidate.fSubject == arguments.front()) target = &candidate;
    }
  }
  // A missing subject and an unknown one both end here with status 2, before the engine is set up.
  if (target == nullptr) {
    std::cerr << "Usage: fuzz_replay SUBJECT FILE...\nSubjects:";
    for (const FuzzTarget& candidate : kTargets) std::cerr << ' ' << candidate.fSubject;
    std::cerr << '\n';
    return 2;
  }
  ConnectEngineLayers();
  // The first file that cannot be opened ends the run with status 1, so the paths after it are not
  // tried.
  for (const char* path : arguments.subspan(1)) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      std::cerr << "Cannot read " << path << '\n';
      return 1;
    }
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    // The target's return value is ignored.
    target->fRun(bytes.data(), bytes.size());
  }
  return 0;
}
