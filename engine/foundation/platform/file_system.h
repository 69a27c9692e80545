#pragma once

// Files and folders, as the engine reaches them. Both classes are plain values that hold a path and nothing open.
// Paths are the system's own, in UTF-8, and are never shortened or respelt.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "foundation/core/memory.h"
#include "foundation/text/string.h"

class dng_stream;
class zv_directory;

/// Whether a file or folder that is asked for and missing is made, or is an error.
enum class IfMissing { kRaise, kCreate };

class zv_file {
 public:
  enum class Access {
    kRead,
    kReadWrite,  ///< Makes the file if need be.
    kRewrite,    ///< The same, and empties it.
  };

  explicit zv_file(std::string_view path) : fPath(path) {}

  const dng_string& Path() const { return fPath; }
  /// These two need a full path.
  dng_string Name() const;
  zv_directory Parent() const;

  /// Never waits for the writer of a named pipe; raises kErrorNotAFile for what is not a regular file. Whoever writes
  /// flushes the stream before destroying it.
  std::unique_ptr<dng_stream> Open(Access access = Access::kRead, uint32_t bufferSize = 8192) const;
  void Delete() const;

  /// In units of 100 ns since 1601, as index files store them; 0 when unknown.
  int64_t CreationTime() const;
  int64_t ModificationTime() const;

  bool operator==(const zv_file&) const = default;

 private:
  dng_string fPath;
};

class zv_directory {
 public:
  /// With its empty path, this directory takes full paths for names.
  zv_directory() = default;
  explicit zv_directory(std::string_view path);

  /// Ends with a slash, unless empty.
  const dng_string& Path() const { return fPath; }

  zv_file MakeFile(std::string_view name, IfMissing ifMissing = IfMissing::kRaise) const;
  zv_directory MakeSubdirectory(std::string_view name, IfMissing ifMissing = IfMissing::kRaise) const;
  std::optional<zv_file> FindFile(std::string_view name) const;
  std::optional<zv_directory> FindSubdirectory(std::string_view name) const;

  struct Listing {
    dng_string_list files;  ///< Regular files only: opening a pipe or a device could block.
    dng_string_list folders;
  };
  /// Names in byte order; none when the folder cannot be read.
  Listing List() const;

  bool operator==(const zv_directory&) const = default;

 private:
  dng_string fPath;
};

enum class SpecialDirectory { kUserAppData, kCommonAppData, kResources, kCache, kTemporary, kUserHome };

class zv_file_system {
 public:
  zv_file_system() = delete;

  static zv_directory GetDirectory(std::string_view path);
  /// One of the folders that the application gave (folders.h), or the cache below its data folder.
  static zv_directory GetSpecialDirectory(SpecialDirectory kind, IfMissing ifMissing = IfMissing::kRaise);
  /// A bare name is made in the temporary folder, or looked for among the resources' test images.
  static zv_file GetFile(std::string_view path, IfMissing ifMissing = IfMissing::kRaise);
  /// In the units of file times.
  static int64_t Now();
};

/// As zv_directory::List, but gives nothing for a folder that cannot be read.
std::optional<zv_directory::Listing> ListFolder(std::string_view path);
/// True for folders too.
bool FileExists(std::string_view path);

/// Makes a file if need be, for rewriting in place. Unless dismissed, it removes the file again if it made it or if
/// the file was changed meanwhile, so that a failure leaves nothing half written.
class zv_file_write_guard : dng_uncopyable {
 public:
  zv_file_write_guard(const zv_directory& directory, std::string_view name);
  ~zv_file_write_guard();

  const zv_file& File() const { return fFile; }
  void Dismiss() { fArmed = false; }

 private:
  int64_t fOldTime;  ///< 0 when the file is new.
  zv_file fFile;
  bool fArmed = true;
};
