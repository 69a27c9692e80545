// Whatever goes wrong in the middle of a save, the picture that was opened and the file saved before stay whole.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "api/core/files.h"
#include "editor_fixture.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "foundation/platform/replace_file.h"
#include "ingest/export/jpeg_export.h"
#include "jpeg/codec.h"
#include "negative/engine_negative.h"
#include "support/files.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsSupersetOf;
using namespace Velmora::FQManagerUtils;

/// More blocks than any save here takes; a sweep that reaches it has gone wrong.
constexpr int kMostBlocks = 10'000;

/// Gives out a number of blocks and then refuses, from whichever thread asks.
class Ration {
 public:
  explicit Ration(int blocks) : fLeft(blocks) {}
  bool Take() { return fLeft.fetch_sub(1) > 0; }
  bool IsSpent() const { return fLeft < 0; }

 private:
  std::atomic<int> fLeft;
};

/// For its lifetime, the JPEG codec's memory runs out after a number of blocks.
class RationedCodecMemory {
 public:
  explicit RationedCodecMemory(int blocks) : fRation(blocks) {
    ZQJPEGLibTerminate();
    const ZQJPEGMemoryManager manager = {
        .context = &fRation,
        .allocate = [](void* ration, size_t size,
                       uint32_t) { return static_cast<Ration*>(ration)->Take() ? std::malloc(size) : nullptr; },
        .free = [](void*, void* block, uint32_t) { std::free(block); }};
    ZQJPEGLibInit(&manager);
  }
  ~RationedCodecMemory() {
    // The engine's own manager comes back with the next encoder.
    ZQJPEGLibTerminate();
  }
  bool IsSpent() const { return fRation.IsSpent(); }

 private:
  Ration fRation;
};

/// The engine's allocator, until its ration is spent.
class RationedAllocator final : public dng_memory_allocator {
 public:
  explicit RationedAllocator(int blocks) : fRation(blocks) {}
  std::unique_ptr<dng_memory_block> Allocate(size_t size) override {
    if (!fRation.Take()) ThrowDngError(kErrorMemoryFull);
    return dng_memory_allocator::Allocate(size);
  }
  void* Malloc(size_t size) override { return fRation.Take() ? dng_memory_allocator::Malloc(size) : nullptr; }
  bool IsSpent() const { return fRation.IsSpent(); }

 private:
  Ration fRation;
};

/// The picture in the file as libjpeg-turbo reads it, strictly, if our own reader reads all of it too.
std::optional<BytePicture> ReadWhole(const std::string& path) {
  try {
    zv_host host;
    if (!ReadNegativeFromPath(host, path)->FullImage()) return std::nullopt;
  } catch (const dng_exception&) {
    return std::nullopt;
  }
  return JudgeDecodeJPEG(ReadFile(path));
}

class SafeSaving : public EditorFixture {
 protected:
  SafeSaving() {
    Open(MakeScene(480, 320));
    EXPECT_TRUE(Save());
    fSource = ReadFile(PathOf("source.jpg"));
    fEarlier = ReadFile(PathOf("saved.jpg"));
    // What a save writes from now on differs from what is there.
    Set(KvoExposure, 60);
  }

  bool Save() { return engine(&Editor::SaveImageToFile, "", PathOf("saved.jpg"), 10, -1); }

  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      names.push_back(entry.path().filename());
    }
    std::ranges::sort(names);
    return names;
  }

  /// The two files as they were, and nothing beside them.
  void ExpectUntouched() const {
    EXPECT_EQ(ReadFile(PathOf("source.jpg")), fSource);
    EXPECT_EQ(ReadFile(PathOf("saved.jpg")), fEarlier);
    EXPECT_THAT(Entries(), ElementsAre("saved.jpg", "source.jpg"));
  }

  Bytes fSource;
  Bytes fEarlier;
};

TEST_F(SafeSaving, RunningOutOfMemoryAtAnyBlockFailsTheSaveAndKeepsTheFiles) {
  int blocks = 0;
  for (;; ++blocks) {
    ASSERT_LT(blocks, kMostBlocks);
    const RationedCodecMemory memory(blocks);
    const bool saved = Save();
    if (!memory.IsSpent()) {
      EXPECT_TRUE(saved);
      break;
    }
    EXPECT_FALSE(saved) << blocks;
    ExpectUntouched();
  }
  EXPECT_GT(blocks, 0);
  // Nothing of the failures stayed behind in the engine.
  const auto complete = ReadWhole(PathOf("saved.jpg"));
  ASSERT_TRUE(complete);
  EXPECT_NE(complete, ReadWhole(PathOf("source.jpg")));
  ASSERT_TRUE(Save());
  EXPECT_EQ(ReadWhole(PathOf("saved.jpg")), complete);
}

TEST_F(SafeSaving, RunningOutOfMemoryWhileExportingFailsTheWriteAndKeepsTheFile) {
  zv_host host;
  const BytePicture picture = MakeScene(900, 600);
  const auto image = MakeImage(host, picture.Buffer().Area(), 3, PixelType::kUint16);
  image->Put(picture.Buffer());
  const auto write = [&](int blocks) {
    RationedAllocator allocator(blocks);
    zv_host rationed(&allocator);
    ReplaceFile(PathOf("saved.jpg"), 4096, [&](dng_stream& stream) {
      WriteJPEGWithMetadata(rationed, stream, *image, {.fQuality = zv_jpeg_quality(10)}, nullptr, {});
    });
    return allocator.IsSpent();
  };
  int blocks = 0;
  for (;; ++blocks) {
    ASSERT_LT(blocks, kMostBlocks);
    try {
      if (!write(blocks)) break;
      ADD_FAILURE() << "Saved though block " << blocks << " was refused";
    } catch (const dng_exception& error) {
      EXPECT_EQ(error.ErrorCode(), kErrorMemoryFull) << blocks;
    }
    ExpectUntouched();
  }
  EXPECT_GT(blocks, 0);
  EXPECT_TRUE(ReadWhole(PathOf("saved.jpg")));
}

TEST_F(SafeSaving, ASaveTakesAwayTheDraftsThatKilledSavesLeftAndNothingElse) {
  for (const char* name : {".saving-0123ABCD", ".saving-0123abc", ".saving-0123ABCDE", "saving-0123ABCD"}) {
    std::ofstream(PathOf(name)) << "draft";
  }
  ASSERT_TRUE(Save());
  EXPECT_THAT(Entries(),
              ElementsAre(".saving-0123ABCDE", ".saving-0123abc", "saved.jpg", "saving-0123ABCD", "source.jpg"));
}

TEST_F(SafeSaving, AProcessKilledAtAnyMomentOfASaveLeavesTheFilesWholeAndNothingElse) {
  constexpr int kKills = 16;
  constexpr int kSaves = 40;
  const std::string driver = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "engine_driver";
  std::vector<std::string> arguments = {driver, "open", PathOf("source.jpg"), "set", std::to_string(KvoExposure), "60"};
  for (int save = 0; save < kSaves; ++save) arguments.insert(arguments.end(), {"save", PathOf("saved.jpg"), "10"});
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // Each save writes the same pixels, so the file must always hold either those or the earlier ones.
  const auto earlier = ReadWhole(PathOf("saved.jpg"));
  ASSERT_TRUE(earlier && Save());
  const auto edited = ReadWhole(PathOf("saved.jpg"));
  ASSERT_TRUE(edited);
  ASSERT_NE(edited, earlier);
  std::mt19937 random(1);
  for (int kill = 0; kill < kKills; ++kill) {
    int output[2];
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    // The driver reports each step as it ends; the saves begin once the picture is open.
    char first = 0;
    EXPECT_EQ(read(output[0], &first, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 196));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(output[0]);

    EXPECT_EQ(ReadFile(PathOf("source.jpg")), fSource);
    const auto saved = ReadWhole(PathOf("saved.jpg"));
    EXPECT_TRUE(saved && (saved == edited || saved == earlier)) << "after kill " << kill;
    // A kill between naming the finished draft and putting it in place leaves it beside the picture.
    EXPECT_THAT(Entries(), IsSupersetOf({"saved.jpg", "source.jpg"})) << "after kill " << kill;
    EXPECT_LE(Entries().size(), 3U) << "after kill " << kill;
  }
  // The next save takes it away.
  ASSERT_TRUE(Save());
  EXPECT_THAT(Entries(), ElementsAre("saved.jpg", "source.jpg"));
}

}  // namespace
}  // namespace test
