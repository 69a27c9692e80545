#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void WriteFile(const std::filesystem::path& path, std::string_view text);

/// Whether KIRAVO_SAMPLES names the folder of real photographs and conformance sets.
bool HasSamples();
std::filesystem::path Sample(const std::filesystem::path& name);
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
  if (!test::HasSamples()) GTEST_SKIP() << "KIRAVO_SAMPLES is not set"
