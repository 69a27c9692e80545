/*
 * Exercises files, folders and the application's special folders on a real temporary directory,
 * and compares the wrappers' answers with what the standard library and system calls find there.
 * Each fixture test gets its own directory. The application folders are shared by the whole
 * process, so they are put back after each of these tests.
 */
#include "foundation/platform/file_system.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "foundation/platform/file_names.h"
#include "foundation/platform/folders.h"
#include "foundation/streams/stream.h"
#include "support/files.h"
#include "support/raises.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

class FileSystem : public testing::Test {
 protected:
  void TearDown() override { SetApplicationFolders({}); }

  const test::TemporaryFolder fFolder;
  // Built from fFolder's path, so it must stay declared after it: members are initialized in order
  // of declaration.
  const zv_directory fRoot = zv_file_system::GetDirectory(fFolder.Path().native());
};

TEST_F(FileSystem, TellsFilesFoldersAndNothingApart) {
  const zv_file file = fRoot.MakeFile("file", IfMissing::kCreate);
  const zv_directory folder = fRoot.MakeSubdirectory("folder", IfMissing::kCreate);
  // A pipe is neither file nor folder, so both lists below must leave it out.
  mkfifo((fFolder / "pipe").c_str(), 0600);

  EXPECT_EQ(fRoot.FindFile("file"), file);
  EXPECT_EQ(fRoot.FindSubdirectory("folder"), folder);
  // Looking for a name as the wrong kind finds nothing instead of raising, and a file cannot be
  // listed as a folder.
  EXPECT_FALSE(fRoot.FindFile("folder") || fRoot.FindSubdirectory("file") || ListFolder(file.Path()));
  EXPECT_EQ(fRoot.List().files, (dng_string_list{"file"}));
  EXPECT_EQ(fRoot.List().folders, (dng_string_list{"folder"}));

  EXPECT_RAISES(kErrorNotAFile, fRoot.MakeFile("folder", IfMissing::kCreate));
  // A pipe with no writer is refused at once, neither waited for nor read as an empty file.
  for (const char* name : {"pipe", "folder"}) {
    EXPECT_RAISES(kErrorNotAFile, zv_file((fFolder / name).native()).Open()) << name;
  }
  EXPECT_RAISES(kErrorFileNotFound, fRoot.MakeFile("missing"));
  // Creating makes the last part of a path alone; a missing parent is an error, for files and
  // folders alike.
  EXPECT_RAISES(kErrorCreateFile, fRoot.MakeFile("missing/file", IfMissing::kCreate));
  EXPECT_RAISES(kErrorDirectoryNotFound, fRoot.MakeSubdirectory("file", IfMissing::kCreate));
  EXPECT_RAISES(kErrorCreateDirectory, fRoot.MakeSubdirectory("missing/folder", IfMissing::kCreate));
  EXPECT_RAISES(kErrorNotADirectory, zv_file_system::GetDirectory(file.Path()));
  EXPECT_RAISES(kErrorProgram, zv_file("relative/file").Parent());

  file.Delete();
  // A missing file reports time 0, whereas opening it or deleting it again raises.
  EXPECT_EQ(file.ModificationTime(), 0);
  EXPECT_RAISES(kErrorFileNotFound, file.Open());
  EXPECT_RAISES(kErrorDeleteFile, file.Delete());
}

TEST_F(FileSystem, KeepsLongAndOddPathsAsTheyAre) {
  // A name of 250 bytes stays under the usual limit of 255 for one name, while the whole path goes
  // beyond it.
  const zv_directory deep = fRoot.MakeSubdirectory(std::string(250, 'd'), IfMissing::kCreate);
  // A backslash is an ordinary character in a name here and must not be taken for a separator.
  for (const std::string name : {".hidden", "back\\slash", "\xC3\xA9t\xC3\xA9"}) {
    // Joining without a separator relies on a folder's path ending in a slash.
    const zv_file file = zv_file_system::GetFile(deep.Path().Str() + name, IfMissing::kCreate);
    EXPECT_TRUE(fs::exists(fFolder / std::string(250, 'd') / name));
    EXPECT_EQ(file.Name().Str(), name);
    EXPECT_EQ(file.Parent(), deep);
  }
}

TEST_F(FileSystem, RewritingEmptiesAFileAndUpdatingDoesNot) {
  test::WriteFile(fFolder / "file", "12345");
  const zv_file file = fRoot.MakeFile("file");
  EXPECT_EQ(file.Open(zv_file::Access::kReadWrite)->Length(), 5u);
  EXPECT_EQ(file.Open(zv_file::Access::kRewrite)->Length(), 0u);

  const timespec unixEpoch[2] = {{0, 0}, {0, 500}};
  // The descriptor 0 is ignored because the path is absolute. The second entry sets the
  // modification time to 500 ns after the Unix epoch.
  utimensat(0, file.Path().Get(), unixEpoch, 0);
  // Times count 100 ns steps from the start of 1601. The epoch is 116444736000000000 of them, and
  // 500 ns adds 5.
  EXPECT_EQ(file.ModificationTime(), 116444736000000005);
}

TEST_F(FileSystem, TheWriteGuardRemovesOnlyWhatItMayHaveSpoilt) {
  for (const char* name : {"untouched", "touched"}) {
    test::WriteFile(fFolder / name, "old");
    // An hour in the past makes the later rewrite show as a different time even where the clock of
    // the file system is coarse.
    fs::last_write_time(fFolder / name, fs::last_write_time(fFolder / name) - std::chrono::hours(1));
  }
  // Each guard is a temporary that ends with its statement, so its clean-up has run before the
  // next line.
  zv_file_write_guard(fRoot, "untouched").File();
  zv_file_write_guard(fRoot, "touched").File().Open(zv_file::Access::kRewrite);
  zv_file_write_guard(fRoot, "new").File();
  zv_file_write_guard(fRoot, "finished").Dismiss();
  // The rewritten file and the one that its guard created are gone. The dismissed guard's file
  // stays, and exists although File() was not called, so the constructor creates it.
  EXPECT_EQ(fRoot.List().files, (dng_string_list{"finished", "untouched"}));
}

TEST_F(FileSystem, SpecialFoldersComeFromTheApplication) {
  // Needs XDG_DATA_HOME to be set: a path cannot be built from the null that getenv would return.
  EXPECT_EQ(ApplicationFolders().appData.Str(), fs::path(std::getenv("XDG_DATA_HOME")) / "kiravo");
  SetApplicationFolders({(fFolder / "a/data").c_str(), (fFolder / "temp").c_str(), (fFolder / "share").c_str()});
  // Naming the folders does not create them, so until the set-up below runs these lookups raise.
  EXPECT_RAISES(kErrorDirectoryNotFound, zv_file_system::GetSpecialDirectory(SpecialDirectory::kCache));
  EXPECT_RAISES(kErrorDirectoryNotFound, GetEngineFolderPath());

  SetupEngineFolders();
  fs::create_directories(fFolder / "share/test_images");
  test::WriteFile(fFolder / "share/test_images/bare", "");
  EXPECT_TRUE(fs::is_directory(fFolder / "a/data/Corvane/Tessive/Cache"));
  EXPECT_EQ(GetEngineFolderPath().Str(), fFolder / "share/");
  // A bare name is looked for among the shared test images, but one to be created goes to the
  // temporary folder, even though the image exists.
  EXPECT_EQ(zv_file_system::GetFile("bare").Path().Str(), fFolder / "share/test_images/bare");
  EXPECT_EQ(zv_file_system::GetFile("bare", IfMissing::kCreate).Path().Str(), fFolder / "temp/bare");
}

TEST(FileNames, OnlyAShortExtensionOfTheNameIsReplaced) {
  const std::pair<const char*, const char*> cases[] = {{"/a/b.jpeg", "/a/b.xmp"},
                                                       {"/a/b.c.d", "/a/b.c.xmp"},
                                                       {"/a/b.fives", "/a/b.fives.xmp"},
                                                       {"/a.b/c", "/a.b/c.xmp"},
                                                       {"b", "b.xmp"}};
  // An extension of four letters is replaced, one of five is kept as part of the name, and a dot
  // in a folder's name is not an extension.
  for (const auto& [path, expected] : cases) EXPECT_STREQ(ReplaceExtension(path, ".xmp", 4).Get(), expected);
}

}  // namespace
