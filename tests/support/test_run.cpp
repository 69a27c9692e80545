/*
 * Wraps the GoogleTest run with two additions: a listener that logs skipped tests when the
 * environment asks for it, and an exit code of 1 when the filter matched nothing. The listener
 * keeps its file open from construction until GoogleTest destroys it.
 */
#include "support/test_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace test {
namespace {

/// Appends one line a skipped test; several test programs may write to the file at once, so each line is one write.
class SkipLog : public testing::EmptyTestEventListener {
 public:
  explicit SkipLog(const char* path) : fFile(open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}
  ~SkipLog() override {
    if (fFile >= 0) close(fFile);
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    // The descriptor is negative if the file could not be opened; logging is then off and the
    // tests run as usual.
    if (fFile < 0 || !info.result()->Skipped()) return;
    std::string reason;
    for (int index = 0; index < info.result()->total_part_count(); ++index) {
      const testing::TestPartResult& part = info.result()->GetTestPartResult(index);
      // A later skip message replaces an earlier one, so the last is logged.
      if (part.skipped() && part.message()) reason = part.message();
    }
    std::string line = std::string(info.test_suite_name()) + "." + info.name() + ": " + reason;
    // A message of several lines would otherwise break the rule of one line a test.
    for (char& c : line) c = c == '\n' ? ' ' : c;
    line += '\n';
    [[maybe_unused]] const ssize_t written = write(fFile, line.data(), line.size());
  }

 private:
  int fFile;
};

}  // namespace

int RunAllTests() {
  if (const char* path = std::getenv("KIRAVO_SKIP_LOG"); path && *path) {
    // The listener list takes ownership and deletes the log.
    testing::UnitTest::GetInstance()->listeners().Append(new SkipLog(path));
  }
  const int result = RUN_ALL_TESTS();
  // Asked after the run, because RUN_ALL_TESTS applies the filter that this count depends on.
  // Listing tests runs none of them, so it is exempt.
  if (result == 0 && !GTEST_FLAG_GET(list_tests) && testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
    std::cerr << "No test of this program matches the filter \"" << GTEST_FLAG_GET(filter) << "\"\n";
    return 1;
  }
  return result;
}

}  // namespace test
