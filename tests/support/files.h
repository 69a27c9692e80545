#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFile(const std::filesystem::path& path, std::string_view text);

/// The folder of real photographs and conformance sets that KIRAVO_SAMPLES names, if it is one. A relative path is
/// taken from the root of the source tree, since ctest runs each test in a folder of the build.
std::optional<std::filesystem::path> SamplesFolder();
bool HasSamples();
/// Why there are no samples: KIRAVO_SAMPLES is not set, or where the folder that it names should have been.
std::string MissingSamples();
std::filesystem::path Sample(const std::filesystem::path& name);
/// A file that the source tree holds, by its path from the tree's root: the tests' own data.
std::filesystem::path SourceFile(const std::filesystem::path& name);
/// Every file under a folder of the samples, sorted.
std::vector<std::filesystem::path> SamplesIn(const std::filesystem::path& folder);

struct CommandResult {
  int status = 0;
  std::string output;  ///< Standard output and standard error together.
};

/// Runs another program, such as one of the independent judges, and waits for it.
CommandResult RunCommand(const std::vector<std::string>& arguments);

}  // namespace test

#define SKIP_WITHOUT_SAMPLES() \
  if (!test::HasSamples()) GTEST_SKIP() << test::MissingSamples()
