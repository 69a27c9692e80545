/*
 * Gives tests their file access, an optional folder of sample files and a way to run commands. The
 * folder is named by the KIRAVO_SAMPLES variable, which is looked up again on every call, and the
 * sample functions go through SamplesFolder to check that it exists. Failures to read, write or
 * start a command are thrown as exceptions.
 */
#include "support/files.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace test {
namespace {

// Within single quotes the shell takes everything literally except the quote itself, which has to
// be closed, escaped and reopened: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::optional<std::filesystem::path> NamedSamples() {
  const char* named = std::getenv("KIRAVO_SAMPLES");
  if (!named || !*named) return std::nullopt;
  return (std::filesystem::path(KIRAVO_SOURCE_ROOT) / named).lexically_normal();  // An absolute one stays.
}

}  // namespace

Bytes ReadFile(const std::filesystem::path& path) {
  // A missing file already throws here, from file_size. The read below must then deliver exactly
  // that many bytes.
  Bytes bytes(std::filesystem::file_size(path));
  std::ifstream file(path, std::ios::binary);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes))) {
    throw std::runtime_error("Cannot read " + path.string());
  }
  return bytes;
}

void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WriteFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary);
  // Flushing here brings a late write error to light; the destructor would swallow it.
  if (!file.write(text.data(), static_cast<std::streamsize>(text.size())).flush())
    throw std::runtime_error("Cannot write " + path.string());
}

std::optional<std::filesystem::path> SamplesFolder() {
  const std::optional<std::filesystem::path> folder = NamedSamples();
  std::error_code error;
  // With an error code, a path that cannot be examined counts as no folder instead of throwing.
  if (!folder || !std::filesystem::is_directory(*folder, error)) return std::nullopt;
  return folder;
}

bool HasSamples() { return SamplesFolder().has_value(); }

// Meant for when SamplesFolder has returned nothing: it does not look at the disk itself. A
// relative name is followed by the path it was resolved to.
std::string MissingSamples() {
  const std::optional<std::filesystem::path> folder = NamedSamples();
  if (!folder) return "KIRAVO_SAMPLES is not set";
  const std::string named = std::getenv("KIRAVO_SAMPLES");
  const std::string found = named == folder->string() ? "" : " (" + folder->string() + ")";
  return "KIRAVO_SAMPLES is " + named + found + ", which is not a folder";
}

std::filesystem::path Sample(const std::filesystem::path& name) {
  const std::optional<std::filesystem::path> folder = SamplesFolder();
  if (!folder) throw std::runtime_error(MissingSamples());
  return *folder / name;
}

std::filesystem::path SourceFile(const std::filesystem::path& name) {
  return std::filesystem::path(KIRAVO_SOURCE_ROOT) / name;
}

std::vector<std::filesystem::path> SamplesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Sample(folder))) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory iteration has no fixed order, so sorting makes the result repeatable.
  std::ranges::sort(files);
  return files;
}

CommandResult RunCommand(const std::vector<std::string>& arguments) {
  std::string command;
  for (const std::string& argument : arguments) command += ShellQuoted(argument) + ' ';
  // Joins the error output to the standard one, in the same pipe.
  FILE* pipe = popen((command + "2>&1").c_str(), "r");
  if (!pipe) throw std::runtime_error("Cannot start " + command);

  CommandResult result;
  // The output is read to its end before pclose, so a long one cannot stall the command on a full
  // pipe.
  char buffer[4096];
  while (const size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, count);
  const int status = pclose(pipe);
  // A program the shell cannot find shows up as status 127, not as an exception; -1 means there
  // was no normal exit.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace test
