// Every sample file cut short at random points and with random bytes changed, from a fixed seed: the editor opens each
// copy or refuses it with a load result, and shows what it opened. The address and undefined-behaviour checkers see the
// rest. A release run tries a few copies of each file; KIRAVO_SWEEP=full tries fifty cuts and eight changed copies,
// which is meant for the checked build by hand. KIRAVO_SWEEP_SEED picks another seed, and KIRAVO_SWEEP_KEEP names a
// folder that receives each copy that fails or takes longer than two seconds.

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine_driver/client.h"
#include "support/bytes_stream.h"
#include "support/files.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KIRAVO_HAS_SANITIZER_HOOKS 1
#endif

namespace {

using driver::Editor;
using Clock = std::chrono::steady_clock;

constexpr int32_t kViewSide = 64;
constexpr int kChangedBytes = 8;
constexpr std::chrono::seconds kSlowCopy(2);

struct Sweep {
  int cuts = 2;
  int changedCopies = 1;
  uint32_t seed = 20261228;
  std::filesystem::path keep;
};

Sweep SweepFromEnvironment() {
  Sweep sweep;
  if (const char* mode = std::getenv("KIRAVO_SWEEP"); mode && std::string(mode) == "full") {
    sweep.cuts = 50;
    sweep.changedCopies = 8;
  }
  if (const char* seed = std::getenv("KIRAVO_SWEEP_SEED")) sweep.seed = uint32_t(std::strtoul(seed, nullptr, 10));
  if (const char* keep = std::getenv("KIRAVO_SWEEP_KEEP")) sweep.keep = keep;
  return sweep;
}

/// The same seed for a file wherever the samples are.
uint32_t SeedOf(const std::string& name, uint32_t seed) {
  uint32_t hash = 2166136261u ^ seed;
  for (const char c : name) hash = (hash ^ uint8_t(c)) * 16777619u;
  return hash;
}

/// The copy being tried, for the checkers' report when one of them stops the process.
std::string gCurrentCopy;

#ifdef KIRAVO_HAS_SANITIZER_HOOKS
void NameCurrentCopy() { std::cerr << "\nWhile opening " << gCurrentCopy << "\n"; }
#endif

/// One damaged copy of a file, and how it is made again.
struct Copy {
  std::string name;
  test::Bytes bytes;
};

std::vector<Copy> DamagedCopies(const std::filesystem::path& path, const std::string& name, const Sweep& sweep) {
  const test::Bytes whole = test::ReadFile(path);
  std::vector<Copy> copies;
  if (whole.empty()) return copies;
  std::mt19937 random(SeedOf(name, sweep.seed));
  std::uniform_int_distribution<size_t> place(0, whole.size() - 1);
  for (int cut = 0; cut < sweep.cuts; ++cut) {
    const size_t length = place(random);
    copies.push_back({name + " cut to " + std::to_string(length) + " bytes",
                      test::Bytes(whole.begin(), whole.begin() + ptrdiff_t(length))});
  }
  std::uniform_int_distribution<int> value(0, 255);
  for (int index = 0; index < sweep.changedCopies; ++index) {
    Copy copy{name + " with bytes changed at", whole};
    for (int changed = 0; changed < kChangedBytes; ++changed) {
      const size_t at = place(random);
      copy.bytes[at] = uint8_t(value(random));
      copy.name += " " + std::to_string(at);
    }
    copies.push_back(std::move(copy));
  }
  return copies;
}

/// The folders of the samples, and "top" for the files beside them. The list is fixed, so that the tests are the same
/// whichever samples a run is given; a folder that it misses fails SweepsEveryFolder.
const std::vector<std::string> kFolders = {"top",    "dng", "heif", "icc",     "jpeg", "kodak",
                                           "photos", "png", "raw",  "retouch", "tiff"};

class DamagedSample : public testing::TestWithParam<std::string> {};

TEST_P(DamagedSample, OpensOrIsRefused) {
  SKIP_WITHOUT_SAMPLES();
#ifdef KIRAVO_HAS_SANITIZER_HOOKS
  __sanitizer_set_death_callback(NameCurrentCopy);
#endif
  const Sweep sweep = SweepFromEnvironment();
  std::vector<std::filesystem::path> files;
  if (GetParam() == "top") {
    for (const auto& entry : std::filesystem::directory_iterator(test::Sample(""))) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  } else {
    if (!std::filesystem::is_directory(test::Sample(GetParam()))) {
      GTEST_SKIP() << "The samples hold no " << GetParam();
    }
    files = test::SamplesIn(GetParam());
  }

  driver::Client engine;
  Clock::duration slowest{};
  std::string slowestCopy;
  std::vector<std::string> slow;
  int opened = 0, refused = 0, tried = 0, kept = 0;
  for (const auto& path : files) {
    const std::string name = std::filesystem::relative(path, test::Sample("")).string();
    for (const Copy& copy : DamagedCopies(path, name, sweep)) {
      gCurrentCopy = copy.name;
      const Clock::time_point start = Clock::now();
      test::BytesStream stream(copy.bytes);
      std::string fault;
      try {
        const int32_t result = engine(&Editor::LoadImageFromStream, stream);
        ++tried;
        if (result == Velmora::kLoadSucceeded) {
          ++opened;
          if (engine.Render(kViewSide).pixels.empty()) fault = "opened, but shows nothing";
        } else {
          ++refused;
          // A changed size may be one larger than the editor opens.
          if (result != Velmora::kLoadFailed && result != Velmora::kLoadKindRefused &&
              result != Velmora::kLoadOutOfMemory) {
            fault = "load result " + std::to_string(result);
          }
        }
      } catch (const std::exception& error) {
        fault = error.what();
      }
      EXPECT_EQ(fault, "") << copy.name;
      const Clock::duration took = Clock::now() - start;
      if (took > slowest) {
        slowest = took;
        slowestCopy = copy.name;
      }
      if (took > kSlowCopy) slow.push_back(copy.name);
      if (!sweep.keep.empty() && (!fault.empty() || took > kSlowCopy)) {
        test::WriteFile(sweep.keep / ("copy-" + std::to_string(++kept)), copy.bytes);
        std::cout << "copy-" << kept << ": " << copy.name << "\n";
      }
    }
  }
  std::cout << GetParam() << ": " << tried << " copies, " << opened << " opened, " << refused << " refused; slowest "
            << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms, " << slowestCopy << "\n";
  for (const std::string& name : slow) std::cout << "Slower than " << kSlowCopy.count() << " s: " << name << "\n";
}

TEST(DamagedSamples, SweepsEveryFolder) {
  SKIP_WITHOUT_SAMPLES();
  for (const auto& entry : std::filesystem::directory_iterator(test::Sample(""))) {
    if (entry.is_directory()) {
      EXPECT_THAT(kFolders, testing::Contains(entry.path().filename().string()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, DamagedSample, testing::ValuesIn(kFolders),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
