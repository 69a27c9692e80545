/*
 * Tests a catalogue of small files that keeps their keys in an index file, so that a later run
 * need not open them again. A subclass records which files are opened and which entries dropped,
 * and the tests compare these records with changes made on disk. Refresh reads the index, looks
 * through the folders and tells whether anything differed; names and items can be asked for after
 * that. Damaged, unwritable and prepared index files are covered, as is the limit on loaded items.
 */
#include "foundation/platform/folder_index.h"

#include <gmock/gmock.h>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"
#include "support/files.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

/// Each file's text is its name key and its item; the text "bad" cannot be read.
struct Catalogue : zv_file_system_db_cache<std::string> {
  // The upper-case extension also matches files that end in .xmp.
  Catalogue(const fs::path& root, Options options = {.extension = ".XMP", .recursive = true})
      : zv_file_system_db_cache(options) {
    // The index lies one level above the searched folder, so it is not met as an item itself.
    AddSearchDirectory(zv_directory((root / "items").native()), "UserAppData-FolderPlaceHolder/");
    SetIndexDirectory(zv_directory(root.native()));
  }

  std::unique_ptr<std::string> LoadItem(const zv_file& file) override {
    opened.push_back(file.Name().Str());
    const auto stream = file.Open();
    return std::make_unique<std::string>(stream->GetText(stream->Length()));
  }
  void ReadKeys(const zv_file& file, Keys& keys) override {
    // Reading keys goes through LoadItem, so files opened for indexing are recorded in opened too.
    keys["PresetName"].Set(*LoadItem(file));
    // Raising here keeps the file out of the list without stopping the refresh.
    RequireFormat(keys["PresetName"] != "bad");
  }
  // Called while the entry is still in place, so its old keys can be read.
  void EntryDropped(size_t index) override { dropped.push_back(Entries()[index].keys.at("PresetName").Str()); }
  // Keeps out items/skipped, but not items/deep/skipped, whose file the first test expects to
  // find.
  bool SkipFolder(const zv_directory&, const dng_string& name) override { return name == "skipped"; }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const NamedEntry& entry : NameList()) names.push_back(entry.name.Str());
    return names;
  }

  std::vector<std::string> opened, dropped;
};

class FolderIndex : public testing::Test {
 protected:
  void Write(const fs::path& name, std::string_view text) {
    const fs::path path = fRoot / "items" / name;
    fs::create_directories(path.parent_path());
    test::WriteFile(path, text);
    // Every write lands one second further ahead than the last, so a rewritten file has a new time
    // even within the same clock tick.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(++fWrites));
  }

  const test::TemporaryFolder fRoot;
  int fWrites = 0;
};

TEST_F(FolderIndex, ListsWhatCanBeReadByName) {
  Write("a.xmp", "Preset 10");
  Write("deep/skipped/b.XMP", "Preset 9");
  Write("$$$$x.xmp", "");
  Write("broken.xmp", "bad");
  for (const char* ignored : {"~c.xmp", "c.txt", "skipped/c.xmp", "~old/c.xmp"}) Write(ignored, "ignored");
  // The link leads back to the top. The search has to end, and must not list the same files again
  // through it.
  fs::create_directory_symlink(fRoot / "items", fRoot / "items/deep/cycle");

  Catalogue catalogue(fRoot.Path());
  EXPECT_TRUE(catalogue.Refresh(true));
  // An empty key falls back to the file's name, with its four dollar signs shown as two. Numbers
  // sort by value, so 9 comes before 10.
  EXPECT_THAT(catalogue.Names(), ElementsAre("$$x", "Preset 9", "Preset 10"));
  EXPECT_EQ(*catalogue.GetEntry(catalogue.NameList()[1].entryIndex), "Preset 9");
  EXPECT_FALSE(catalogue.Refresh(false));
}

TEST_F(FolderIndex, ALaterRunOpensOnlyWhatHasChanged) {
  for (const std::string name : {"a", "b", "c"}) Write(name + ".xmp", name);
  // This temporary catalogue leaves its index on disk, and the next one starts from it without
  // opening a file.
  Catalogue(fRoot.Path()).Refresh(true);
  Catalogue later(fRoot.Path());
  EXPECT_FALSE(later.Refresh(true));
  EXPECT_THAT(later.opened, IsEmpty());

  Write("b.xmp", "changed");
  fs::remove(fRoot / "items/c.xmp");
  EXPECT_TRUE(later.Refresh(false));
  EXPECT_THAT(later.opened, ElementsAre("b.xmp"));
  // A changed file is dropped under its old name and then read again; a removed one is just
  // dropped.
  EXPECT_THAT(later.dropped, ElementsAre("b", "c"));
  EXPECT_THAT(later.Names(), ElementsAre("a", "changed"));
}

TEST_F(FolderIndex, ADamagedIndexIsWrittenAfresh) {
  Write("a.xmp", "a");
  Catalogue(fRoot.Path()).Refresh(true);
  const test::Bytes good = test::ReadFile(fRoot / "Index.dat");
  std::vector<test::Bytes> damaged(4, good);
  damaged[0][0] = 2;      // The version.
  damaged[1][7] = 0xFF;   // The number of entries.
  damaged[2][11] = 0xFF;  // The length of a path.
  damaged[3].pop_back();
  for (const test::Bytes& bytes : damaged) {
    test::WriteFile(fRoot / "Index.dat", bytes);
    EXPECT_TRUE(Catalogue(fRoot.Path()).Refresh(true));
    // The files have not changed, so the rebuilt index must match the good one byte for byte.
    EXPECT_EQ(test::ReadFile(fRoot / "Index.dat"), good);
  }
}

TEST_F(FolderIndex, AnIndexThatCannotBeWrittenIsDoneWithout) {
  Write("a.xmp", "a");
  // A folder in the index's place makes writing it fail.
  fs::create_directory(fRoot / "Index.dat");
  Catalogue catalogue(fRoot.Path());
  EXPECT_TRUE(catalogue.Refresh(true));
  EXPECT_THAT(catalogue.Names(), ElementsAre("a"));
  EXPECT_TRUE(fs::is_directory(fRoot / "Index.dat"));
}

TEST_F(FolderIndex, APreparedIndexIsTrustedWithinItsFolderOnly) {
  Write("sub/a.xmp", "own");
  // This file does exist, so its absence from the names below is due to its place and not to a
  // failed lookup.
  test::WriteFile(fRoot / "outside.xmp", "outside");
  const auto stream = zv_file((fRoot / "items/Index.dat").native()).Open(zv_file::Access::kRewrite);
  const auto putText = [&](const std::string& text) {
    // The length leaves out the terminating zero, but the zero is written.
    stream->Put_uint32(text.size());
    stream->Put(text.c_str(), text.size() + 1);
  };
  // The version and the number of entries come first. Each entry is then a path, a 64-bit number,
  // a count of keys, and the keys with their values.
  stream->Put_uint32(3);
  stream->Put_uint32(3);
  for (const char* path : {"C:\\Token\\sub\\a.xmp", "Token/missing.xmp", "Token/../outside.xmp"}) {
    putText(path);
    stream->Put_uint64(1);
    stream->Put_uint32(1);
    putText("PresetName");
    putText("prepared");
  }
  // The stream stays open while the catalogue reads the file, so its buffer has to be written out
  // now.
  stream->Flush();

  Catalogue catalogue(fRoot.Path());
  catalogue.SetUserDirectory(zv_directory((fRoot / "items").native()), "Token");
  EXPECT_FALSE(catalogue.Refresh(true));
  // The first path is matched from Token onwards, whatever its drive and slashes, and leads to
  // sub/a.xmp. The second has no file and the third leaves the folder, yet all three stay in the
  // user records.
  EXPECT_THAT(catalogue.Names(), ElementsAre("prepared"));
  EXPECT_EQ(catalogue.UserRecords().size(), 3u);
  // The name came from the index, but the item is read from the file itself.
  EXPECT_EQ(*catalogue.GetEntry(0), "own");
}

TEST_F(FolderIndex, KeepsTheItemsThatWereUsedLast) {
  for (const std::string name : {"a", "b", "c"}) Write(name, name);
  Catalogue catalogue(fRoot.Path(), {.loadedLimit = 2, .digestIndexName = true});
  catalogue.Refresh(true);
  catalogue.opened.clear();
  // With room for two: a and b are loaded, a is used again, so c pushes out b, and b then has to
  // be loaded once more.
  for (const size_t index : {0, 1, 0, 2, 0, 1}) catalogue.GetEntry(index);
  EXPECT_THAT(catalogue.opened, ElementsAre("a", "b", "c", "b"));

  const dng_string name = catalogue.IndexFileName();
  EXPECT_THAT(name.Str(), testing::MatchesRegex("Index_[0-9A-F]{16}\\.dat"));
  // The index name depends on the folders searched, so catalogues over different folders do not
  // share one.
  catalogue.AddSearchDirectory(zv_directory("/more"), "");
  EXPECT_NE(catalogue.IndexFileName(), name);
}

}  // namespace
