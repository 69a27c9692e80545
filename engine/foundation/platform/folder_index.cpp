#include "foundation/platform/folder_index.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "foundation/core/fingerprint.h"
#include "foundation/core/safe_arithmetic.h"
#include "foundation/platform/file_names.h"
#include "foundation/streams/stream.h"

namespace {

using Entry = zv_file_system_db_cache_base::Entry;

constexpr const char* kPlainIndexName = "Index.dat";

// An index file is little-endian: the version, the number of entries, then for each its path, modification time,
// number of keys, and keys with their values. A text is its length, its bytes and a zero.

dng_string GetIndexText(dng_stream& stream) {
  constexpr uint32_t kLongestText = 8191;
  const uint32_t length = stream.Get_uint32();
  RequireFormat(length <= kLongestText);
  return dng_string(stream.GetText(length + 1));
}

void PutIndexText(dng_stream& stream, const dng_string& text) {
  stream.Put_uint32(text.Length());
  stream.Put(text.Get(), text.Length() + 1);
}

Entry GetIndexEntry(dng_stream& stream) {
  Entry entry = {.path = GetIndexText(stream), .modificationTime = stream.Get_int64()};
  for (uint32_t count = stream.Get_uint32(); count > 0; --count) {
    const dng_string key = GetIndexText(stream);
    entry.keys[key] = GetIndexText(stream);
  }
  return entry;
}

void PutIndexEntry(dng_stream& stream, const Entry& entry) {
  PutIndexText(stream, entry.path);
  stream.Put_int64(entry.modificationTime);
  stream.Put_uint32(SafeCast<uint32_t>(entry.keys.size()));
  for (const auto& [key, value] : entry.keys) {
    PutIndexText(stream, key);
    PutIndexText(stream, value);
  }
}

/// Nothing from a file that is missing, damaged or of another version.
std::vector<Entry> ReadIndex(const std::optional<zv_file>& file, uint32_t version) {
  if (!file) return {};
  try {
    const auto stream = file->Open(zv_file::Access::kRead, dng_stream::kBigBufferSize);
    if (stream->Get_uint32() != version) return {};
    std::vector<Entry> entries;
    for (uint32_t count = stream->Get_uint32(); count > 0; --count) entries.push_back(GetIndexEntry(*stream));
    return entries;
  } catch (const dng_exception&) {
    return {};
  }
}

/// What follows the last occurrence of the token and the separator after it.
std::string_view TextAfterToken(std::string_view path, std::string_view token) {
  const size_t found = path.rfind(token);
  return found == path.npos ? std::string_view() : path.substr(std::min(found + token.size() + 1, path.size()));
}

/// A prepared index may have been made on a system with either separator. Its paths cannot lead out of the folder.
std::optional<zv_file> FindBelow(const zv_directory& folder, dng_string relativePath) {
  relativePath.ReplaceChars('\\', '/');
  if (("/" + relativePath.Str()).find("/../") != std::string::npos) return std::nullopt;
  return folder.FindFile(relativePath);
}

dng_string LeafName(std::string_view path) { return dng_string(path.substr(path.rfind('/') + 1)); }

}  // namespace

struct zv_file_system_db_cache_base::FolderScan {
  std::map<dng_string, int64_t> timesByPath;
  std::set<std::filesystem::path> visitedFolders;

  /// False for a folder that links have led back to.
  bool Enter(const zv_directory& folder) {
    std::error_code error;
    const auto real = std::filesystem::canonical(folder.Path().Str(), error);
    return !error && visitedFolders.insert(real).second;
  }
};

void zv_file_system_db_cache_base::AddSearchDirectory(const zv_directory& directory, std::string_view token) {
  fSearchFolders.push_back({directory, dng_string(token)});
}

void zv_file_system_db_cache_base::SetUserDirectory(const zv_directory& directory, std::string_view token) {
  Require(!token.empty(), "Bad pathToken");
  fUserFolder = {directory, dng_string(token)};
}

dng_string zv_file_system_db_cache_base::IndexFileName() const {
  if (!fOptions.digestIndexName) return kPlainIndexName;
  dng_md5_printer printer;
  for (const SearchFolder& folder : fSearchFolders) printer.Process(folder.directory.Path().View());
  printer.ProcessValues(fOptions.indexVersion);

  constexpr size_t kFoldedBytes = 8;
  dng_fingerprint digest = printer.Result();
  for (size_t i = 0; i < kFoldedBytes; ++i) digest.data[i] ^= digest.data[i + kFoldedBytes];
  return dng_string("Index_" + digest.ToUtf8HexString().substr(0, 2 * kFoldedBytes) + ".dat");
}

bool zv_file_system_db_cache_base::Refresh(bool reload) {
  if (reload) {
    UnloadAll();
    fFirstRefreshPending = true;
    ReadIndexFiles();
  }
  const bool changed = Scan();
  if (fOptions.nameList && (changed || fNames.size() != fEntries.size())) BuildNameList();
  if (changed || fFirstRefreshPending) ListChanged();
  fFirstRefreshPending = false;
  if (changed && fIndexFolder) WriteIndexFile();
  return changed;
}

void zv_file_system_db_cache_base::UnloadAll() {
  fEntries.clear();
  fUserRecords.clear();
  fNames.clear();
}

void zv_file_system_db_cache_base::ReadIndexFiles() {
  if (fUserFolder) {
    for (Entry& entry : ReadIndex(fUserFolder->directory.FindFile(kPlainIndexName), fOptions.indexVersion)) {
      AddUserEntry(std::move(entry));
    }
  }
  if (fIndexFolder) {
    auto own = ReadIndex(fIndexFolder->FindFile(IndexFileName()), fOptions.indexVersion);
    std::ranges::move(own, std::back_inserter(fEntries));
  }
  std::ranges::stable_sort(fEntries, {}, &Entry::path);
}

void zv_file_system_db_cache_base::AddUserEntry(Entry entry) {
  const dng_string relativePath(TextAfterToken(entry.path, fUserFolder->token));
  const auto file = FindBelow(fUserFolder->directory, relativePath);
  if (file) entry.path = file->Path();
  fUserRecords.push_back({entry.path, relativePath, LeafName(entry.path), entry.keys});
  entry.fromUserIndex = true;
  if (file) fEntries.push_back(std::move(entry));
}

void zv_file_system_db_cache_base::WriteIndexFile() const {
  try {
    zv_file_write_guard guard(*fIndexFolder, IndexFileName());
    const auto stream = guard.File().Open(zv_file::Access::kRewrite);
    stream->Put_uint32(fOptions.indexVersion);
    stream->Put_uint32(SafeCast<uint32_t>(std::ranges::count(fEntries, false, &Entry::fromUserIndex)));
    for (const Entry& entry : fEntries) {
      if (!entry.fromUserIndex) PutIndexEntry(*stream, entry);
    }
    stream->Flush();
    guard.Dismiss();
  } catch (const dng_exception&) {
    // Without an index the next run is slower, no more.
  }
}

void zv_file_system_db_cache_base::ScanFolder(const zv_directory& folder, bool isSearchFolder, FolderScan& scan) {
  if (!scan.Enter(folder)) return;
  const auto [files, folders] = folder.List();
  for (const dng_string& name : files) {
    if (name.StartsWith("~") || !name.EndsWith(fOptions.extension)) continue;
    if (const auto file = folder.FindFile(name)) scan.timesByPath[file->Path()] = file->ModificationTime();
  }
  if (!fOptions.recursive) return;
  for (const dng_string& name : folders) {
    if (name.StartsWith("~") || (isSearchFolder && SkipFolder(folder, name))) continue;
    if (const auto subfolder = folder.FindSubdirectory(name)) ScanFolder(*subfolder, false, scan);
  }
}

bool zv_file_system_db_cache_base::Scan() {
  FolderScan scan;
  for (const SearchFolder& folder : fSearchFolders) {
    scan.visitedFolders.clear();
    ScanFolder(folder.directory, true, scan);
  }

  // What is left in the scan afterwards is new or has changed.
  std::vector<bool> stale(fEntries.size());
  for (size_t i = 0; i < fEntries.size(); ++i) {
    Entry& entry = fEntries[i];
    const auto found = scan.timesByPath.find(entry.path);
    if (found != scan.timesByPath.end() && (entry.fromUserIndex || entry.modificationTime == found->second)) {
      entry.modificationTime = found->second;
      scan.timesByPath.erase(found);
    } else if (!entry.fromUserIndex) {
      stale[i] = true;
      EntryDropped(i);
    }
  }

  std::vector<Entry> entries;
  for (const auto& [path, time] : scan.timesByPath) {
    Entry entry = {.path = path, .modificationTime = time};
    if (ErrorCodeOf([&] { ReadKeys(zv_file(entry.path), entry.keys); }) == kErrorNone) entries.push_back(entry);
  }
  if (entries.empty() && std::ranges::count(stale, true) == 0) return false;

  for (size_t i = 0; i < fEntries.size(); ++i) {
    if (!stale[i]) entries.push_back(std::move(fEntries[i]));
  }
  std::ranges::sort(entries, {}, &Entry::path);
  fEntries = std::move(entries);
  return true;
}

void zv_file_system_db_cache_base::BuildNameList() {
  fNames.clear();
  for (const Entry& entry : fEntries) {
    const auto presetName = entry.keys.find("PresetName");
    dng_string name = presetName != entry.keys.end() ? presetName->second : dng_string();
    if (name.IsEmpty()) {
      name = LeafName(entry.path);
      if (name.EndsWith(fOptions.extension)) name.Truncate(name.Length() - fOptions.extension.Length());
    }
    CollapseDollarRuns(name);
    fNames.push_back({name, fNames.size()});
  }
  std::ranges::stable_sort(fNames, [](const NamedEntry& a, const NamedEntry& b) { return a.name.Compare(b.name) < 0; });
}

void zv_file_system_db_cache_base::MakeRoomForItem() {
  const auto isLoaded = [](const Entry& entry) { return entry.item != nullptr; };
  if (fOptions.loadedLimit == kNoLimit || std::ranges::count_if(fEntries, isLoaded) < fOptions.loadedLimit) return;
  const auto age = [](const Entry& entry) { return entry.item ? entry.lastUse : UINT64_MAX; };
  std::ranges::min_element(fEntries, {}, age)->item.reset();
}

std::shared_ptr<const void> zv_file_system_db_cache_base::ItemOf(size_t entryIndex) {
  Require(entryIndex < fEntries.size(), "Bad entry index");
  Entry& entry = fEntries[entryIndex];
  if (fOptions.loadedLimit == 0) return LoadUntyped(zv_file(entry.path));
  if (!entry.item) {
    MakeRoomForItem();
    entry.item = LoadUntyped(zv_file(entry.path));
  }
  entry.lastUse = ++fUseClock;
  return entry.item;
}

uint32_t zv_dng_string_hash::operator()(const dng_string& text) const {
  dng_md5_printer printer;
  printer.Process(text.View());
  return printer.Result().Collapse32();
}
