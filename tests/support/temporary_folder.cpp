/*
 * Creates a uniquely named folder in the system's temporary directory and deletes it on
 * destruction; the home variant adds one subfolder for each environment variable.
 */
#include "support/temporary_folder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace test {

TemporaryFolder::TemporaryFolder() {
  std::string pattern = std::filesystem::temp_directory_path() / "kiravo-test-XXXXXX";
  // mkdtemp replaces the six X in place, so afterwards the pattern is the real path.
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), pattern);
  fPath = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The error_code overload reports a failure without throwing from the destructor.
  std::filesystem::remove_all(fPath, ignored);
}

TemporaryHome::TemporaryHome() {
  for (const char* variable :
       {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    const std::filesystem::path folder = *this / variable;
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    setenv(variable, folder.c_str(), 1);
  }
}

}  // namespace test
