/*
 * Finds, creates, opens, lists and deletes files and folders through POSIX calls and
 * std::filesystem, and turns their failures into the engine's errors. Most lookups go through
 * Probe, which sorts a path into nothing, file or folder and leaves errno for ThrowSystemError to
 * read. Folder paths carry a trailing slash, so a child's path is plain concatenation. File times
 * and the clock share one tick scale, on which 0 also means that no time could be read; the write
 * guard uses that to tell a new file from an old one.
 */
#include "foundation/platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "foundation/core/errors.h"
#include "foundation/platform/folders.h"
#include "foundation/platform/log.h"
#include "foundation/streams/file_stream.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kNewFileMode = 0666;

// kFile stands for whatever exists and is not a folder, pipes and devices included.
enum class Found { kNothing, kFile, kFolder };

/// Leaves the reason in errno when nothing is found.
Found Probe(const std::string& path) {
  struct stat status;
  // stat follows symbolic links, so a link to a folder counts as a folder and a dangling link as
  // nothing.
  if (stat(path.c_str(), &status) != 0) return Found::kNothing;
  return S_ISDIR(status.st_mode) ? Found::kFolder : Found::kFile;
}

/// Raises the engine's error for errno; `otherwise` stands for the reasons that have no code of their own.
[[noreturn]] void ThrowSystemError(bool writing, dng_error_code otherwise, std::string_view text) {
  // Call this straight after the failing call, since another library call in between may change
  // errno.
  const int reason = errno;
  if (reason == ENOMEM) ThrowDngError(kErrorMemoryFull);
  if (reason != EACCES && reason != EPERM && reason != EROFS) ThrowDngError(otherwise, text);
  if (writing) ThrowDngError(kErrorWriteAccessDenied, "Write access denied");
  ThrowDngError(kErrorAccessDenied, "Access denied");
}

// Ticks of 100 nanoseconds since 1601; the start of 1970 is 116444736000000000. Times out of range
// are clamped.
int64_t FileTime(int64_t seconds, int64_t nanoseconds) {
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  constexpr int64_t kTicksPerSecond = 10'000'000;
  // One whole second is held back, so that adding the nanoseconds cannot overflow.
  constexpr int64_t kLastSecond = INT64_MAX / kTicksPerSecond - 1 - kSecondsFrom1601To1970;
  seconds = std::clamp(seconds, -kSecondsFrom1601To1970, kLastSecond);
  return (seconds + kSecondsFrom1601To1970) * kTicksPerSecond + nanoseconds / 100;
}

int64_t FileTime(const dng_string& path, unsigned field, statx_timestamp statx::* time) {
  struct statx status;
  // A file system may keep no creation time; statx then succeeds but leaves the bit out of
  // stx_mask.
  if (statx(AT_FDCWD, path.Get(), 0, field, &status) != 0 || !(status.stx_mask & field)) return 0;
  return FileTime((status.*time).tv_sec, (status.*time).tv_nsec);
}

/// Where the name begins in the full path of a file.
size_t NameOffset(std::string_view path) {
  // For "/a/b.txt" the offset is 3, which makes the name "b.txt" and the parent "/a/", slash
  // included.
  Require(path.starts_with('/'), "Not a full file path");
  if (path.ends_with('/')) ThrowDngError(kErrorNotAFile, "Not a file");
  return path.rfind('/') + 1;
}

zv_directory OwnFolder(const dng_string& path, IfMissing ifMissing) {
  std::error_code ignored;
  // The error can be ignored because the probe below decides whether there is a folder to use.
  if (ifMissing == IfMissing::kCreate) fs::create_directories(path.Str(), ignored);
  if (Probe(path.Str()) != Found::kFolder) ThrowDngError(kErrorDirectoryNotFound, "Directory not found");
  return zv_directory(path);
}

}  // namespace

dng_string zv_file::Name() const { return dng_string(fPath.View().substr(NameOffset(fPath))); }

zv_directory zv_file::Parent() const { return zv_directory(fPath.View().substr(0, NameOffset(fPath))); }

std::unique_ptr<dng_stream> zv_file::Open(Access access, uint32_t bufferSize) const {
  const bool writing = access != Access::kRead;
  // Both writing modes create a missing file, but only kRewrite empties an existing one.
  const int flags = !writing ? O_RDONLY : O_RDWR | O_CREAT | (access == Access::kRewrite ? O_TRUNC : 0);
  // Not blocking matters only for a named pipe, which would otherwise wait for a writer.
  const int descriptor = open(fPath.Get(), flags | O_CLOEXEC | O_NONBLOCK, kNewFileMode);
  if (descriptor >= 0) {
    // A pipe, a device or a folder has no length to read to, or none that stays.
    struct stat status;
    // The check is made on the open descriptor rather than the path, so it holds for the very file
    // that the stream will read or write.
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
      return std::make_unique<dng_file_stream>(descriptor, bufferSize);
    }
    close(descriptor);
    ThrowDngError(kErrorNotAFile, "Not a file");
  }

  // Kept because the logging and the stat below may change errno.
  const int reason = errno;
  const std::string said = std::system_category().message(reason);
  LogPrintf("%s\n", said.c_str());
  // ENOTDIR means that a parent in the path is itself a file, so nothing can exist below it.
  if (reason == ENOENT || reason == ENOTDIR) ThrowDngError(kErrorFileNotFound, "File not found");
  // A socket cannot be opened at all.
  if (struct stat status; stat(fPath.Get(), &status) == 0 && !S_ISREG(status.st_mode)) {
    // A folder opened for writing ends here too, because open refuses it; one opened for reading
    // is caught by the check on the descriptor.
    ThrowDngError(kErrorNotAFile, "Not a file");
  }
  // Put back for ThrowSystemError, which takes its reason from errno.
  errno = reason;
  ThrowSystemError(writing, kErrorOpenFile, said);
}

void zv_file::Delete() const {
  if (unlink(fPath.Get()) != 0) ThrowDngError(kErrorDeleteFile, "Delete file failed");
}

int64_t zv_file::CreationTime() const { return FileTime(fPath, STATX_BTIME, &statx::stx_btime); }

int64_t zv_file::ModificationTime() const { return FileTime(fPath, STATX_MTIME, &statx::stx_mtime); }

zv_directory::zv_directory(std::string_view path) : fPath(path) {
  // An empty path stays empty, so that names joined to it remain relative instead of starting at
  // the root.
  if (fPath.NotEmpty() && !fPath.EndsWith("/")) fPath.Append("/");
}

zv_file zv_directory::MakeFile(std::string_view name, IfMissing ifMissing) const {
  const std::string path = fPath.Str() + std::string(name);
  const Found found = Probe(path);
  if (found == Found::kFolder) ThrowDngError(kErrorNotAFile, "Not a file");
  if (found == Found::kNothing) {
    // errno still holds Probe's reason, so a folder that may not be searched is reported as denied
    // access, not as a missing file.
    if (ifMissing == IfMissing::kRaise) ThrowSystemError(false, kErrorFileNotFound, "File not found");
    // Without O_EXCL or O_TRUNC, a file that someone else makes after the probe is accepted with
    // its contents intact.
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode);
    if (descriptor < 0) ThrowSystemError(true, kErrorCreateFile, "Create file failed");
    close(descriptor);
  }
  return zv_file(path);
}

// Creates one level only: mkdir fails if the parent is missing.
zv_directory zv_directory::MakeSubdirectory(std::string_view name, IfMissing ifMissing) const {
  constexpr mode_t kNewFolderMode = 0777;
  const std::string path = fPath.Str() + std::string(name);
  if (ifMissing == IfMissing::kCreate && Probe(path) == Found::kNothing) {
    // Another thread or process may get there first.
    if (mkdir(path.c_str(), kNewFolderMode) != 0 && errno != EEXIST) {
      ThrowDngError(kErrorCreateDirectory, "Create directory failed");
    }
  }
  // Probed again, since EEXIST may have come from a file of that name, and with kRaise nothing has
  // been checked yet.
  if (Probe(path) != Found::kFolder) ThrowDngError(kErrorDirectoryNotFound, "Directory not found");
  return zv_directory(path);
}

std::optional<zv_file> zv_directory::FindFile(std::string_view name) const {
  const std::string path = fPath.Str() + std::string(name);
  return Probe(path) == Found::kFile ? std::optional(zv_file(path)) : std::nullopt;
}

std::optional<zv_directory> zv_directory::FindSubdirectory(std::string_view name) const {
  const std::string path = fPath.Str() + std::string(name);
  return Probe(path) == Found::kFolder ? std::optional(zv_directory(path)) : std::nullopt;
}

// A folder that cannot be read looks empty here; ListFolder tells the two apart.
zv_directory::Listing zv_directory::List() const { return ListFolder(fPath).value_or(Listing()); }

zv_directory zv_file_system::GetDirectory(std::string_view path) {
  switch (Probe(std::string(path))) {
    case Found::kNothing: ThrowDngError(kErrorDirectoryNotFound, "Directory not found");
    case Found::kFile: ThrowDngError(kErrorNotADirectory, "Not a directory");
    case Found::kFolder: break;
  }
  return zv_directory(path);
}

zv_directory zv_file_system::GetSpecialDirectory(SpecialDirectory kind, IfMissing ifMissing) {
  const zv_application_folders folders = ApplicationFolders();
  switch (kind) {
    case SpecialDirectory::kUserAppData:
    case SpecialDirectory::kCommonAppData:
    case SpecialDirectory::kUserHome: return OwnFolder(folders.appData, ifMissing);
    // The resources must already be there: they are not created, whatever ifMissing says.
    case SpecialDirectory::kResources: return OwnFolder(folders.resources, IfMissing::kRaise);
    case SpecialDirectory::kTemporary: return OwnFolder(folders.temporary, ifMissing);
    case SpecialDirectory::kCache:
      return OwnFolder(folders.appData, ifMissing)
          .MakeSubdirectory("Corvane", ifMissing)
          .MakeSubdirectory("Tessive", ifMissing)
          .MakeSubdirectory("Cache", ifMissing);
  }
  ThrowProgramError("Unknown special directory");
}

zv_file zv_file_system::GetFile(std::string_view path, IfMissing ifMissing) {
  if (path.empty()) ThrowDngError(kErrorFileNotFound, "File not found");
  // A bare name does not refer to the current folder: with kCreate it is a temporary file,
  // otherwise one of the test images among the resources.
  if (path.find('/') == path.npos) {
    if (ifMissing == IfMissing::kCreate) {
      return GetSpecialDirectory(SpecialDirectory::kTemporary, ifMissing).MakeFile(path, ifMissing);
    }
    return GetSpecialDirectory(SpecialDirectory::kResources).MakeSubdirectory("test_images").MakeFile(path);
  }
  std::error_code error;
  const zv_file file(fs::absolute(path, error).native());
  if (error) ThrowDngError(kErrorFileNotFound, "File not found");
  // Only the file itself can be created; GetDirectory raises an error if its folder is missing.
  return GetDirectory(file.Parent().Path()).MakeFile(file.Name(), ifMissing);
}

int64_t zv_file_system::Now() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return FileTime(now.tv_sec, now.tv_nsec);
}

std::optional<zv_directory::Listing> ListFolder(std::string_view path) {
  std::error_code error;
  fs::directory_iterator entry(path, error);
  if (error) return std::nullopt;

  zv_directory::Listing listing;
  // A failed increment turns the iterator into the end, so the names gathered so far are still
  // returned.
  for (; entry != fs::directory_iterator(); entry.increment(error)) {
    // Both tests follow symbolic links, and entries that are neither folder nor regular file are
    // left out.
    if (entry->is_directory(error)) listing.folders.Append(entry->path().filename().native());
    if (entry->is_regular_file(error)) listing.files.Append(entry->path().filename().native());
  }
  // Directory order is unspecified, so sorting makes the listing repeatable.
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.folders.begin(), listing.folders.end());
  return listing;
}

// True for folders as well.
bool FileExists(std::string_view path) { return Probe(std::string(path)) != Found::kNothing; }

// The old time has to be read before MakeFile creates the file, or a new file would seem to have
// existed already. Members are initialised in the order of their declaration, so fOldTime must
// stay declared ahead of fFile.
zv_file_write_guard::zv_file_write_guard(const zv_directory& directory, std::string_view name)
    : fOldTime(zv_file(directory.Path().Str() + std::string(name)).ModificationTime()),
      fFile(directory.MakeFile(name, IfMissing::kCreate)) {}

zv_file_write_guard::~zv_file_write_guard() {
  // While armed, removes a file that was missing before or whose time has changed, and leaves an
  // untouched older one in place. It calls unlink because Delete raises errors, which must not
  // leave a destructor.
  if (fArmed && (fOldTime == 0 || fFile.ModificationTime() != fOldTime)) unlink(fFile.Path().Get());
}
