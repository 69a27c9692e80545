#include "foundation/platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <string>

#include "foundation/core/errors.h"
#include "foundation/streams/file_stream.h"
#include "foundation/text/numbers.h"

namespace {

void RequireSuccess(bool succeeded) {
  if (!succeeded) ThrowDngError(kErrorWriteFile);
}

constexpr std::string_view kDraftPrefix = ".saving-";
constexpr size_t kDraftDigits = 8;

std::filesystem::path DraftName(const std::filesystem::path& folder) {
  return folder / (std::string(kDraftPrefix) + FormatHex(std::random_device()(), kDraftDigits));
}

bool IsDraftName(const std::string& name) {
  return name.size() == kDraftPrefix.size() + kDraftDigits && name.starts_with(kDraftPrefix) &&
         std::all_of(name.begin() + kDraftPrefix.size(), name.end(), [](char c) { return std::isxdigit(c) != 0; });
}

/// A draft is named only between its last write and the rename, so one that a save finds is what a process left
/// when it was killed in that moment.
void RemoveAbandonedDrafts(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (IsDraftName(entry.path().filename()) && entry.is_regular_file(error)) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

/// The file that the new content goes to before it takes the target's place. Where it can be, it has no name until it
/// is complete, so that a process that dies while writing leaves nothing behind.
class Draft {
 public:
  explicit Draft(const std::filesystem::path& folder) : fFolder(folder) {
    // A file without a name gets one through its link in /proc.
    if (access("/proc/self/fd", X_OK) == 0) {
      fDescriptor = open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, DEFFILEMODE);
      if (fDescriptor >= 0) RemoveAbandonedDrafts(folder);
    }
    if (fDescriptor < 0) {
      fName = DraftName(folder);
      fDescriptor = open(fName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, DEFFILEMODE);
    }
    RequireSuccess(fDescriptor >= 0);
  }
  ~Draft() {
    if (!fName.empty()) unlink(fName.c_str());
  }
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;

  /// The stream closes the descriptor.
  int Descriptor() const { return fDescriptor; }

  /// Once the content is on the disk.
  void Replace(const std::filesystem::path& target) {
    if (fName.empty()) {
      const std::string link = "/proc/self/fd/" + std::to_string(fDescriptor);
      const std::filesystem::path name = DraftName(fFolder);
      RequireSuccess(linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0);
      fName = name;
    }
    RequireSuccess(rename(fName.c_str(), target.c_str()) == 0);
    fName.clear();
  }

 private:
  std::filesystem::path fFolder;
  std::filesystem::path fName;
  int fDescriptor = -1;
};

}  // namespace

void ReplaceFile(std::string_view path, uint32_t bufferSize, const std::function<void(dng_stream&)>& write) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  RequireSuccess(!error && target.has_filename() &&
                 (!exists || (S_ISREG(old.st_mode) && access(target.c_str(), W_OK) == 0)));

  Draft draft(target.parent_path());
  dng_file_stream stream(draft.Descriptor(), bufferSize);
  // Some file systems have no permissions to set.
  if (exists) fchmod(draft.Descriptor(), old.st_mode & ACCESSPERMS);
  write(stream);
  stream.Flush();
  RequireSuccess(fdatasync(draft.Descriptor()) == 0);
  draft.Replace(target);
}
