/*
 * Checks what a host offers around a task: the installed configuration, progress, companion files
 * and digests of content. The configuration and the fingerprint cache are shared by the process,
 * so tests remove or initialise them themselves. The digest tests compare three routes to one
 * value: content read whole, content left in its stream, and MD5 worked out by hand for a small
 * input. Checked content takes its digest from the stream first, lets readers read, and gives the
 * digest only if nothing that they relied on has changed, so these tests write to the source in
 * between.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#include "foundation/host/area_task_runner.h"
#include "foundation/host/config.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/file_digest.h"
#include "foundation/host/fingerprint_cache.h"
#include "foundation/host/progress_sniffer.h"
#include "foundation/host/whole_content.h"
#include "foundation/platform/machine.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/stream.h"
#include "support/files.h"
#include "support/raises.h"
#include "support/temporary_folder.h"

namespace {

TEST(EngineConfig, IsInstalledOnceWithItsNamesCompleted) {
  const std::pair<zv_config, const char*> cases[] = {
      {{}, "zv_sdk (Windows)"},
      {{.fAppName = "A", .fAppVersion = "1.5", .fPlatform = "Linux"}, "A 1.5 (Linux)"},
      {{.fAppName = "A", .fFullName = "Given"}, "Given"},
  };
  for (const auto& [config, fullName] : cases) {
    InstallEngineConfig(config);
    // A second installation raises and must leave the first in place, which the name compared next
    // confirms.
    EXPECT_RAISES(kErrorProgram, InstallEngineConfig({.fFullName = "Second"}));
    EXPECT_STREQ(GetEngineConfig()->fFullName.Get(), fullName);
    // Makes room for the next case, since installing over an existing configuration raises.
    RemoveEngineConfig();
  }
  EXPECT_EQ(GetEngineConfig(), nullptr);
}

TEST(EngineConfig, ScalesTheWorkerCountWithinItsLimits) {
  InstallEngineConfig({.fThreadFactor = 0.5f});
  // Half of the processors, rounded up, so that a single one still gives one thread.
  EXPECT_EQ(EngineThreadCount(), (ProcessorCount(true) + 1) / 2);
  SetEngineThreadLimits(1, 1);
  EXPECT_EQ(zv_host().PerformAreaTaskThreads(), 1u);
  SetEngineThreadLimits(1000, 1000);
  // A lower limit of 1000 still ends at 128, the most that the engine allows.
  EXPECT_EQ(EngineThreadCount(), 128u);
  // Opens the limits again for tests that run later in the same process.
  SetEngineThreadLimits(1, 128);
  RemoveEngineConfig();
}

TEST(ProgressSniffer, NestedTasksShareWhatIsLeft) {
  zv_default_sniffer sniffer;
  // Ending a task that was not started must do no harm.
  sniffer.EndTask();
  sniffer.UpdateProgress(0.2);
  {
    // Takes half of the 0.8 that is left, so this task covers the range from 0.2 to 0.6, and half
    // of it is 0.4.
    const dng_sniffer_task_scope outer(&sniffer, "outer", 0.5);
    outer.UpdateProgress(0.5);
    EXPECT_DOUBLE_EQ(sniffer.Progress(), 0.4);
    {
      // Gets half of what the outer task has left, 0.1 of the remaining 0.2. Its end alone moves
      // the progress to 0.5, without any update.
      const dng_sniffer_task_scope inner(&sniffer, "inner", 0.5);
    }
    EXPECT_DOUBLE_EQ(sniffer.Progress(), 0.5);
  }
  EXPECT_DOUBLE_EQ(sniffer.Progress(), 0.6);
  // A hundred open tasks are allowed, and the next one raises.
  for (int depth = 0; depth < 100; ++depth) sniffer.StartTask("deep", 1);
  EXPECT_RAISES(kErrorProgram, sniffer.StartTask("too deep", 1));
}

TEST(ProgressSniffer, CallsItsHookOncePerInterval) {
  struct Counter : zv_sniffer {
    using zv_sniffer::zv_sniffer;
    void PeriodicSniff() override { ++calls; }
    int calls = 0;
  } rare(1e9), eager(0);
  // The first call runs the hook even with an enormous interval, and an interval of 0 runs it each
  // time. Updating the progress counts as a sniff as well.
  for (int i = 0; i < 3; ++i) rare.Sniff(), eager.UpdateProgress(0);
  EXPECT_EQ(rare.calls, 1);
  EXPECT_EQ(eager.calls, 3);
}

TEST(EngineHost, DerivesTheDNGVersionFromTheCompatibilityVersion) {
  zv_host host;
  host.SetSaveDNGVersion(0x01020000);
  // 0 leaves the version that was set. Any other engine version overrides it, and the pairs lie on
  // both sides of the steps at 0x05040000 and 0x06060000.
  for (const auto& [engine, dng] : {std::pair{0u, 0x01020000u},
                                    {0x0503FFFF, 0x01010000},
                                    {0x05040000, 0x01030000},
                                    {0x06050000, 0x01030000},
                                    {0x06060000, 0x01040000}}) {
    host.fCompatibilityVersion = engine;
    EXPECT_EQ(host.SaveDNGVersion(), dng);
  }
}

TEST(EngineHost, FindsTheCompanionsOfItsFile) {
  const test::TemporaryFolder folder;
  test::WriteFile(folder / "a.CR2", "raw");
  test::WriteFile(folder / "a.XMP", "sidecar");
  test::WriteFile(folder / "a.jpg", "preview");
  // Left empty, to tell opening a companion from reading its content.
  test::WriteFile(folder / "a.THM", "");

  zv_host host;
  // Before a file is set there is nothing to search beside, so these calls give null instead of
  // raising.
  EXPECT_EQ(host.ReadSidecarXMP(), nullptr);
  EXPECT_TRUE(host.FileDigest().IsNull());

  host.SetFile((folder / "a.CR2").c_str());
  dng_string path;
  const auto sidecar = host.ReadSidecarXMP(&path);
  ASSERT_NE(sidecar, nullptr);
  EXPECT_EQ(std::string_view(sidecar->Buffer<char>(), sidecar->LogicalSize()), "sidecar");
  EXPECT_EQ(path.Str(), folder / "a.XMP");
  EXPECT_NE(host.SidecarModificationTime(), 0);
  // A file of three bytes is too short for sampling, so its digest is that of its whole content.
  EXPECT_EQ(host.FileDigest(), FingerprintOf(test::ReadFile(folder / "a.CR2")));

  EXPECT_EQ(host.OpenCompanionJPEG(), nullptr);
  // The JPEG beside the file is ignored until this is set, even though it exists.
  host.fUseCompanionJPEG = true;
  EXPECT_EQ(host.OpenCompanionJPEG()->Length(), 7u);
  EXPECT_TRUE(host.OpenCompanionTHM());
  // The empty thumbnail file opens, as the line above shows, but gives no block.
  EXPECT_EQ(host.ReadCompanionTHMBlock(), nullptr);
}

TEST(EngineHost, PassesTransientErrorsOnFromTheThumbnailOnly) {
  const test::TemporaryFolder folder;
  test::WriteFile(folder / "a.THM", "thumbnail");
  // Has to exist, so that the null below comes from the failed allocation and not from a missing
  // file.
  test::WriteFile(folder / "a.xmp", "sidecar");
  struct : dng_memory_allocator {
    std::unique_ptr<dng_memory_block> Allocate(size_t) override { ThrowDngError(kErrorMemoryFull); }
  } exhausted;
  zv_host host(&exhausted);
  host.SetFile((folder / "a.CRW").c_str());
  // Running out of memory says nothing about the file, so it is passed on here, while the sidecar
  // is treated as absent.
  EXPECT_RAISES(kErrorMemoryFull, host.ReadCompanionTHMBlock());
  EXPECT_EQ(host.ReadSidecarXMP(), nullptr);
}

TEST(FileDigest, SamplesTheMiddleOfEachQuarterOfALongStream) {
  test::Bytes bytes(1 << 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i ^ i >> 9 ^ i >> 15);
  dng_md5_printer expected;
  // A quarter has 262,144 bytes and a sample 65,536, so the first starts at (262,144 - 65,536) / 2
  // = 98,304 and the others follow a quarter apart.
  for (const size_t offset : {98304, 360448, 622592, 884736}) expected.Process(&bytes[offset], 65536);
  dng_stream stream(bytes);
  EXPECT_EQ(CalculateStreamDigest(stream, true), expected.Result());
}

TEST(FileDigest, PrefersTheRawDataUniqueID) {
  test::Bytes tiff = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0xC6, 0x5D, 0, 1, 0, 0, 0, 16, 0, 0, 0, 22};
  dng_fingerprint id;
  id.data.fill(0xAB);
  // The ID follows directly after the 22 bytes above, and it differs from any digest of the
  // content, so the two sources cannot be confused.
  tiff.insert(tiff.end(), id.data.begin(), id.data.end());
  const auto digest = [&](bool useID) {
    dng_stream stream(tiff);
    return CalculateStreamDigest(stream, useID);
  };
  EXPECT_EQ(digest(true), id);
  EXPECT_EQ(digest(false), FingerprintOf(tiff));
  tiff[13] = 7;  // Another field type.
  EXPECT_EQ(digest(true), FingerprintOf(tiff));
  tiff[13] = 1;
  // Cuts off the last byte of the ID. An incomplete one must not be used, and the digest falls
  // back to the content.
  tiff.pop_back();
  EXPECT_EQ(digest(true), FingerprintOf(tiff));
}

TEST(FileDigest, IsRememberedUntilTheFileChanges) {
  zv_fingerprint_cache::Initialize();
  const test::TemporaryFolder folder;
  const zv_file file((folder / "a").native());
  // Both contents have three bytes, so the length alone cannot reveal that the file was rewritten.
  for (const char* content : {"one", "two"}) {
    test::WriteFile(folder / "a", content);
    const dng_fingerprint expected = FingerprintOf(test::ReadFile(folder / "a"));
    EXPECT_EQ(CalculateFileContentDigest(file), expected);
    // The digest of the content is stored under the digest of the file, which must therefore
    // change along with the file.
    EXPECT_EQ(zv_fingerprint_cache::Lookup(CalculateFileDigest(file, true)), expected);
  }
}

// Long enough for several parts on several threads, and ending within a part.
test::Bytes LongContent() {
  // With parts of 256 KiB this makes eleven full ones and a last one of 116,419 bytes, which is no
  // multiple of 8 either.
  test::Bytes bytes(3'000'003);
  // The shifts keep the pattern from repeating every 256 bytes. Between neighbouring parts only
  // the shift by 15 makes a difference, and without it swapping two parts would change nothing.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i ^ i >> 9 ^ i >> 15);
  return bytes;
}

dng_fingerprint WholeDigestOf(std::span<const uint8_t> bytes, uint32_t threads = 0) {
  zv_host host;
  host.SetThreadCount(threads);
  dng_stream stream(bytes);
  return ReadWholeContent(host, stream).fDigest;
}

/// As the content that is not held whole gives it, where the readers read nothing; null for none.
dng_fingerprint CheckedDigestOf(dng_stream& stream, uint32_t threads = 0) {
  zv_host host;
  host.SetThreadCount(threads);
  zv_checked_content checked(host, stream);
  return checked.Digest(host).value_or(dng_fingerprint());
}

dng_fingerprint CheckedDigestOf(std::span<const uint8_t> bytes) {
  dng_stream stream(bytes);
  return CheckedDigestOf(stream);
}

TEST(WholeContent, IsTheSameHoweverTheBytesAreRead) {
  const test::Bytes bytes = LongContent();
  const dng_fingerprint expected = WholeDigestOf(bytes);
  EXPECT_EQ(WholeDigestOf(bytes, 1), expected);
  // MD5 of the count and of the one part's MD5.
  const test::Bytes small(bytes.begin(), bytes.begin() + 100);
  dng_md5_printer printer;
  // The count goes in as 8 bytes ahead of the part's digest, so content of another length starts
  // from different input.
  printer.ProcessValues(uint64_t{100});
  printer.Process(FingerprintOf(small));
  EXPECT_EQ(WholeDigestOf(small), printer.Result());

  const test::TemporaryFolder folder;
  test::WriteFile(folder / "a", bytes);
  dng_memory_stream written;
  written.Put(bytes);
  written.Flush();
  dng_file_stream file((folder / "a").native());
  for (const uint32_t threads : {1, 0}) {
    zv_host host;
    host.SetThreadCount(threads);
    // From a file on several threads, and from storage that only reads in order.
    for (dng_stream* stream : {static_cast<dng_stream*>(&file), static_cast<dng_stream*>(&written)}) {
      const zv_whole_content content = ReadWholeContent(host, *stream);
      EXPECT_EQ(content.fDigest, expected) << threads;
      EXPECT_TRUE(std::ranges::equal(content.fBytes, bytes)) << threads;
      // Not held: the content is the stream's own, and every part that it gave is digested again.
      EXPECT_EQ(CheckedDigestOf(*stream, threads), expected) << threads;
      zv_checked_content checked(host, *stream);
      // Reads the whole stream through the checked one, so that the digest asked for next has
      // every part to compare.
      EXPECT_EQ(checked.Stream().AsVector(), bytes) << threads;
      EXPECT_EQ(checked.Digest(host), expected) << threads;
    }
  }
  dng_stream view(bytes);
  zv_host host;
  // Bytes that are in memory already are used where they are, not copied, so they must outlive the
  // content.
  EXPECT_EQ(ReadWholeContent(host, view).fBytes.data(), bytes.data());
  // Empty content has a digest too, and it does not depend on the thread count either.
  EXPECT_EQ(WholeDigestOf({}), WholeDigestOf({}, 1));
}

/// Changes `count` words, each of 8 bytes at a multiple of 8, by a random pattern.
test::Bytes WithWordsChanged(test::Bytes bytes, int count, std::mt19937_64& random) {
  // The upper end is inclusive, hence the - 1. The 3 bytes after the last whole word are left
  // alone.
  std::uniform_int_distribution<size_t> words(0, bytes.size() / 8 - 1);
  // Starts at 1, because a pattern of 0 would change nothing.
  std::uniform_int_distribution<uint64_t> patterns(1, UINT64_MAX);
  for (int i = 0; i < count; ++i) {
    const size_t at = 8 * words(random);
    StoreLittleEndian(&bytes[at], LoadLittleEndian<uint64_t>(&bytes[at]) ^ patterns(random));
  }
  return bytes;
}

TEST(WholeContent, ChangesWithAnyChangeOfTheBytes) {
  const test::Bytes bytes = LongContent();
  std::vector<test::Bytes> changed;
  // The first and the last byte, and one in the middle of a part.
  for (const size_t at : {size_t{0}, bytes.size() - 1, size_t{1'500'000}}) {
    changed.push_back(bytes);
    changed.back()[at] ^= 1;
  }
  // The top bit of a word, and of the word 64 bytes on with the bit that a product's top bit reaches when it is
  // shifted down by 29: a pair that cancels in a hash that takes each eighth word as (lane ^ word) * K and then
  // folds the product's high bits down.
  changed.push_back(bytes);
  changed.back()[7] ^= 0x80;
  changed.back()[71] ^= 0x80;
  changed.back()[68] ^= 0x04;
  // The first two parts swapped.
  changed.push_back(bytes);
  // Both parts keep their own digests, so this is noticed only if the order of the parts counts.
  std::swap_ranges(changed.back().begin(), changed.back().begin() + (256 << 10), changed.back().begin() + (256 << 10));
  // The length.
  changed.push_back(bytes);
  changed.back().push_back(0);
  changed.push_back(bytes);
  changed.back().pop_back();
  // A fixed seed repeats the same changes in each run.
  std::mt19937_64 random(56);
  for (int words = 1; words <= 16; ++words) {
    for (int trial = 0; trial < 3; ++trial) changed.push_back(WithWordsChanged(bytes, words, random));
  }

  std::set<dng_fingerprint> digests = {WholeDigestOf(bytes)};
  for (const test::Bytes& file : changed) {
    // Inserting fails on any digest seen before, so the changed contents are compared with one
    // another as well as with the original.
    EXPECT_TRUE(digests.insert(WholeDigestOf(file)).second);
    EXPECT_EQ(CheckedDigestOf(file), WholeDigestOf(file));
  }
}

/// A file that the test writes between reads, read from any thread.
class WrittenStream final : public dng_stream {
 public:
  explicit WrittenStream(test::Bytes bytes) : fBytes(std::move(bytes)) {}

  // Flips one bit under the lock, as the engine's threads may be reading. Writing the same place
  // twice restores it.
  void Write(size_t at) {
    const std::lock_guard lock(fMutex);
    fBytes.at(at) ^= 0x10;
  }

 private:
  uint64_t DoGetLength() override { return fBytes.size(); }
  void DoRead(std::span<uint8_t> bytes, uint64_t offset) override { DoReadConcurrently(bytes, offset); }
  // Lets the engine read parts from several threads at once, which DoReadConcurrently permits by
  // taking the lock.
  bool DoReadsConcurrently() const override { return true; }
  void DoReadConcurrently(std::span<uint8_t> bytes, uint64_t offset) const override {
    const std::lock_guard lock(fMutex);
    std::copy_n(fBytes.begin() + offset, bytes.size(), bytes.begin());
  }

  test::Bytes fBytes;
  // Mutable, because the concurrent read is const and still has to lock.
  mutable std::mutex fMutex;
};

TEST(CheckedContent, HasNoDigestWhereAPartThatTheReadersReadWasWritten) {
  constexpr size_t kPart = 256 << 10;
  const test::Bytes bytes = LongContent();
  const dng_fingerprint whole = WholeDigestOf(bytes);
  // The readers read 16 bytes across the end of the fourth part.
  constexpr size_t kRead = 4 * kPart - 8;
  struct Case {
    const char* what;
    std::optional<size_t> before, after;  ///< A byte written before the readers read, and after.
    bool keepsDigest;
  };
  const Case cases[] = {
      {"nothing written", {}, {}, true},
      {"in the fourth part, before", kRead, {}, false},
      {"in the fifth part, before", kRead + 12, {}, false},
      {"in the fifth part, after", {}, kRead + 12, false},
      {"in a part that they did not read", 9 * kPart + 5, 10 * kPart, true},
  };
  for (const Case& c : cases) {
    WrittenStream stream(bytes);
    zv_host host;
    // Must come before any write: the digest expected below is that of the original bytes, even
    // where a part that was not read has changed since.
    zv_checked_content checked(host, stream);
    if (c.before) stream.Write(*c.before);
    std::array<uint8_t, 16> read;
    checked.Stream().GetAt(kRead, read);
    // Readers get the bytes as they are now. The first byte differs only if it was written before
    // the read, and the digest, not the read, reports the change.
    EXPECT_EQ(read[0] == bytes[kRead], !c.before || *c.before != kRead) << c.what;
    if (c.after) stream.Write(*c.after);
    EXPECT_EQ(checked.Digest(host), c.keepsDigest ? std::optional(whole) : std::nullopt) << c.what;
  }
}

/// A time of last write long before any test, so that a write made now marks the file with another.
constexpr timespec kLongAgo = {.tv_sec = 1'000'000'000, .tv_nsec = 123'456'789};

void SetWriteTime(const std::filesystem::path& path, timespec time) {
  // The first entry is the time of last access, which is left as it is.
  const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, time};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

/// Writes a byte of a file in place, and then its former value.
void WriteAndPutBack(const std::filesystem::path& path, size_t at) {
  const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  uint8_t byte = 0;
  ASSERT_EQ(pread(descriptor, &byte, 1, static_cast<off_t>(at)), 1);
  // Writes the changed byte and then the old one, so the content ends as it began and only the
  // file's times tell of the writing.
  for (const uint8_t value : {static_cast<uint8_t>(byte ^ 0x10), byte}) {
    ASSERT_EQ(pwrite(descriptor, &value, 1, static_cast<off_t>(at)), 1);
  }
  close(descriptor);
}

TEST(CheckedContent, HasNoDigestWhereTheFileWasWrittenWhileItWasReadEvenWhereTheWriteWasPutBack) {
  constexpr size_t kPart = 256 << 10;
  const test::Bytes bytes = LongContent();
  const dng_fingerprint whole = WholeDigestOf(bytes);
  constexpr size_t kRead = 4 * kPart - 8;
  struct Case {
    const char* what;
    // What happens to the file after the content was opened and before the readers read.
    std::function<void(const std::filesystem::path&)> meanwhile;
    bool keepsDigest;
  };
  const Case cases[] = {
      {"nothing written", [](const auto&) {}, true},
      // Setting a time at all moves the time of last change, which no call sets back.
      {"the time set again as it was", [](const auto& path) { SetWriteTime(path, kLongAgo); }, false},
      {"in a part that they read", [](const auto& path) { WriteAndPutBack(path, kRead + 3); }, false},
      {"in a part that they did not read", [](const auto& path) { WriteAndPutBack(path, 9 * kPart + 5); }, false},
      {"its time alone, a nanosecond on",
       [](const auto& path) { SetWriteTime(path, {.tv_sec = kLongAgo.tv_sec, .tv_nsec = kLongAgo.tv_nsec + 1}); },
       false},
  };
  const test::TemporaryFolder folder;
  const std::filesystem::path path = folder / "content";
  for (const Case& c : cases) {
    test::WriteFile(path, bytes);
    // Set before the file is opened, so that the state noted at the start is the old time. A write
    // made within the clock's resolution could otherwise leave the same time.
    SetWriteTime(path, kLongAgo);
    dng_file_stream file(path.native());
    zv_host host;
    zv_checked_content checked(host, file);
    c.meanwhile(path);
    std::array<uint8_t, 16> read;
    checked.Stream().GetAt(kRead, read);
    // The bytes match in all of these cases, so comparing parts again could not reveal the write.
    // The missing digest has to come from the file's times, and applies even to parts that nobody
    // read.
    EXPECT_TRUE(std::ranges::equal(read, std::span(bytes).subspan(kRead, read.size()))) << c.what;
    EXPECT_EQ(checked.Digest(host), c.keepsDigest ? std::optional(whole) : std::nullopt) << c.what;
  }
}

TEST(FingerprintCache, ACrowdedRunLosesOneKeyForEachNewOne) {
  zv_fingerprint_cache::Initialize();
  // Keys that differ in their first byte alone, which makes them compete for the same run of
  // places.
  const auto collidingKey = [](uint8_t i) { return dng_fingerprint{{i, 0, 7, 7}}; };
  // Stores 17 entries, and each value is the following key, so a lookup that returns a neighbour's
  // value is not counted as found.
  for (uint8_t i = 0; i <= 16; ++i) zv_fingerprint_cache::Store(collidingKey(i), collidingKey(i + 1));
  int found = 0;
  for (uint8_t i = 0; i <= 16; ++i) found += zv_fingerprint_cache::Lookup(collidingKey(i)) == collidingKey(i + 1);
  // At most 16 may remain, so at least one was displaced, but more than 12 must survive: a new key
  // may not clear the run.
  EXPECT_THAT(found, testing::AllOf(testing::Gt(12), testing::Le(16)));
  // The key stored last has to be there, whichever older one gave way.
  EXPECT_TRUE(zv_fingerprint_cache::Lookup(collidingKey(16)));
}

}  // namespace
