/*
 * Feeds each input to the cache as the Index.dat of a temporary folder, refreshes it, and aborts
 * if an entry's path does not start with that folder's path. One catalogue serves the whole
 * process, so each run rewrites the same file.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/platform/folder_index.h"
#include "foundation/streams/stream.h"

namespace {

/// Reads one file both as a prepared index and as its own.
class Catalogue : public zv_file_system_db_cache<int> {
 public:
  Catalogue() : zv_file_system_db_cache(Options{}) {
    std::filesystem::create_directory(fPath);
    SetUserDirectory(Folder(), "Token");
    SetIndexDirectory(Folder());
  }
  ~Catalogue() override { std::filesystem::remove_all(fPath); }

  zv_directory Folder() const { return zv_directory(fPath.native()); }

 private:
  void ReadKeys(const zv_file&, Keys&) override {}
  std::unique_ptr<int> LoadItem(const zv_file&) override { return nullptr; }

  // The process id keeps fuzzers that run side by side out of each other's folder.
  std::filesystem::path fPath = std::filesystem::temp_directory_path() / ("kiravo-fuzz-" + std::to_string(getpid()));
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Catalogue catalogue;
  const auto stream = catalogue.Folder().MakeFile("Index.dat", IfMissing::kCreate).Open(zv_file::Access::kRewrite);
  stream->Put(data, size);
  // The stream is still open when Refresh reads the folder, so the bytes must be flushed first.
  stream->Flush();
  catalogue.Refresh(true);
  for (const auto& entry : catalogue.Entries()) {
    if (!entry.path.StartsWith(catalogue.Folder().Path())) std::abort();
  }
  return 0;
}
