#pragma once

#include <filesystem>

namespace test {

/// A fresh, empty folder that is removed, with all it holds, at the end of the scope.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return fPath; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return fPath / name; }

 private:
  std::filesystem::path fPath;
};

/// Points the home and XDG folders of this process into a temporary folder, away from the user's own.
class TemporaryHome : public TemporaryFolder {
 public:
  TemporaryHome();
};

}  // namespace test
