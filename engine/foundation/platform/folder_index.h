#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/platform/file_system.h"
#include "foundation/text/string.h"

/// A catalogue of all the files of one kind in a set of folders. A few text keys of each file are kept in an index
/// file, so that a later run opens only the files that are new or have changed. For one thread at a time.
class zv_file_system_db_cache_base : dng_uncopyable {
 public:
  using Keys = std::map<dng_string, dng_string>;

  static constexpr int64_t kNoLimit = -1;

  struct Options {
    dng_string extension;  ///< With its dot, in either case; empty for all files.
    bool recursive = false;
    int64_t loadedLimit = kNoLimit;  ///< How many items stay in memory.
    bool nameList = true;
    bool digestIndexName = false;  ///< Gives each set of search folders an index file of its own.
    uint32_t indexVersion = 3;
  };

  struct Entry {
    dng_string path;
    int64_t modificationTime = 0;
    Keys keys;
    bool fromUserIndex = false;
    std::shared_ptr<const void> item;  ///< While loaded.
    uint64_t lastUse = 0;
  };

  struct SearchFolder {
    zv_directory directory;
    dng_string token;
  };

  /// A line of the user folder's index, whether or not its file exists.
  struct UserRecord {
    dng_string path;
    dng_string relativePath;
    dng_string leafName;
    Keys keys;
  };

  struct NamedEntry {
    dng_string name;
    size_t entryIndex = 0;
  };

  explicit zv_file_system_db_cache_base(Options options) : fOptions(std::move(options)) {}
  virtual ~zv_file_system_db_cache_base() = default;

  void AddSearchDirectory(const zv_directory& directory, std::string_view token);
  /// A folder that comes with a prepared "Index.dat", in whose paths the token stands for the folder.
  void SetUserDirectory(const zv_directory& directory, std::string_view token);
  /// Where the catalogue's own index is kept; without one, every run reads every file.
  void SetIndexDirectory(const zv_directory& directory) { fIndexFolder = directory; }

  /// Brings the entries up to date with the folders, starting from the index files when `reload` is set.
  /// Files whose keys cannot be read are left out. Returns whether anything changed, which renumbers the entries.
  bool Refresh(bool reload);
  void UnloadAll();

  /// By path, in byte order.
  const std::vector<Entry>& Entries() const { return fEntries; }
  /// Each entry's "PresetName" key or else its file name, in the order to show them.
  const std::vector<NamedEntry>& NameList() const { return fNames; }
  const std::vector<UserRecord>& UserRecords() const { return fUserRecords; }
  const std::vector<SearchFolder>& SearchFolders() const { return fSearchFolders; }
  dng_string IndexFileName() const;

 protected:
  virtual void ReadKeys(const zv_file& file, Keys& keys) = 0;
  /// The entry's file has changed or vanished. The index is still the one from before the refresh.
  virtual void EntryDropped(size_t /*entryIndex*/) {}
  /// After the first refresh, and after each that changed something.
  virtual void ListChanged() {}
  /// Asked for each folder directly inside a search folder.
  virtual bool SkipFolder(const zv_directory& /*parent*/, const dng_string& /*name*/) { return false; }

  /// The entry's item, loaded if need be; null when its file gives none.
  std::shared_ptr<const void> ItemOf(size_t entryIndex);

 private:
  struct FolderScan;

  virtual std::shared_ptr<const void> LoadUntyped(const zv_file& file) = 0;

  void ReadIndexFiles();
  void AddUserEntry(Entry entry);
  void WriteIndexFile() const;
  void ScanFolder(const zv_directory& folder, bool isSearchFolder, FolderScan& scan);
  bool Scan();
  void BuildNameList();
  void MakeRoomForItem();

  const Options fOptions;
  std::vector<SearchFolder> fSearchFolders;
  std::optional<zv_directory> fIndexFolder;
  std::optional<SearchFolder> fUserFolder;

  std::vector<Entry> fEntries;
  std::vector<UserRecord> fUserRecords;
  std::vector<NamedEntry> fNames;
  uint64_t fUseClock = 0;
  bool fFirstRefreshPending = true;
};

/// A catalogue whose files each hold one `Item`, loaded on demand.
template <typename Item>
class zv_file_system_db_cache : public zv_file_system_db_cache_base {
 public:
  using zv_file_system_db_cache_base::zv_file_system_db_cache_base;

  /// A copy for the caller; null when the file gives no item.
  std::unique_ptr<Item> GetEntry(size_t entryIndex) {
    const auto item = std::static_pointer_cast<const Item>(ItemOf(entryIndex));
    return item ? std::make_unique<Item>(*item) : nullptr;
  }

 protected:
  virtual std::unique_ptr<Item> LoadItem(const zv_file& file) = 0;

 private:
  std::shared_ptr<const void> LoadUntyped(const zv_file& file) final { return LoadItem(file); }
};

struct zv_dng_string_hash {
  uint32_t operator()(const dng_string& text) const;
};
