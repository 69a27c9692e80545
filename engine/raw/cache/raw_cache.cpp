/*
 * Keeps reduced raw pictures on disk, each in a file named by the hex of its key. The host derives
 * the key from the raw file, then looks for an entry with Find or passes a negative to Add. Add
 * copies one level of the picture and leaves the writing to a background task, which is counted so
 * that Wait can block until none is left. One mutex keeps reads, writes and the removal of old
 * entries apart.
 */
#include "raw/cache/raw_cache.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/host/file_digest.h"
#include "foundation/image/simple_image.h"
#include "foundation/streams/stream.h"
#include "foundation/threads/task_queues.h"
#include "negative/engine_negative.h"
#include "negative/picture_limits.h"
#include "raw/reader_steps.h"

namespace {

constexpr uint32_t kEntryVersion = FourCC("zvc1");
constexpr uint32_t kSmallestEntrySide = 1024;
constexpr size_t kMostEntries = 32;

std::atomic<bool> gEnabled = false;
std::atomic<int> gPendingEntries = 0;
/// Held while an entry is read or written.
std::mutex gFolderMutex;

/// An entry is this, followed by the 16-bit samples plane by plane.
struct Header {
  // Tested before the other fields, so that an entry of another layout is refused before they are
  // used.
  uint32_t fVersion = kEntryVersion;
  uint32_t fHeight = 0;
  uint32_t fWidth = 0;
  uint32_t fPlanes = 0;
  uint16_t fBlackLevel = 0;
  uint16_t fOpcodesApplied = 0;  ///< A bit for each of kOpcodeFacts.
};

// The position in this list is the bit number in the entry, so a new order would misread the
// entries already on disk unless the version changes with it.
constexpr bool zv_negative_facts::* kOpcodeFacts[] = {
    &zv_negative_facts::fWarpOpcodeApplied, &zv_negative_facts::fPlaneWarpOpcodeApplied,
    &zv_negative_facts::fVignetteOpcodeApplied, &zv_negative_facts::fNoAutoLateralCA};

zv_directory Folder(IfMissing ifMissing) {
  return zv_file_system::GetSpecialDirectory(SpecialDirectory::kCache, ifMissing).MakeSubdirectory("Raw", ifMissing);
}

void DropOldestEntries(const zv_directory& folder) {
  std::vector<zv_file> files;
  for (const dng_string& name : folder.List().files) files.push_back(folder.MakeFile(name));
  // Newest first, so the entries from index kMostEntries on are the oldest: of 35 files, those at
  // 32, 33 and 34 are deleted.
  std::ranges::sort(files, std::greater(), &zv_file::ModificationTime);
  for (size_t i = kMostEntries; i < files.size(); ++i) files[i].Delete();
}

void WriteEntry(const dng_fingerprint& key, const Header& header, const dng_image& image, const dng_rect& area) {
  dng_pixel_buffer buffer;
  const auto samples = AllocatePixelBuffer(buffer, DefaultAllocator(), image, area);
  // The pixels are gathered before the lock is taken, so that other users of the folder wait for
  // the disk work alone.
  image.Get(buffer);

  const std::lock_guard lock(gFolderMutex);
  const zv_directory folder = Folder(IfMissing::kCreate);
  zv_file_write_guard guard(folder, key.ToUtf8HexString());
  const auto stream = guard.File().Open(zv_file::Access::kRewrite);
  stream->Put(&header, sizeof header);
  stream->Put(samples->Buffer(), area.PixelCount() * image.Planes() * image.PixelSize());
  stream->Flush();
  // Reached only when everything has been written and flushed; an exception before this leaves the
  // guard in force.
  guard.Dismiss();
  DropOldestEntries(folder);
}

bool ReadEntry(dng_host& host, zv_negative& negative, const dng_fingerprint& key) {
  const std::lock_guard lock(gFolderMutex);
  const auto stream = Folder(IfMissing::kRaise).MakeFile(key.ToUtf8HexString()).Open();
  Header header;
  stream->Get(&header, sizeof header);
  if (header.fVersion != kEntryVersion || header.fPlanes != negative.ColorChannels()) return false;
  // The longer side decides: an entry of 1536 by 1024 serves a preferred size of 1500 but not one
  // of 2000.
  if (std::max(header.fHeight, header.fWidth) < host.PreferredSize()) return false;

  const dng_rect bounds(CheckedPictureSize(header.fHeight, header.fWidth));
  const uint64_t byteCount = bounds.PixelCount() * header.fPlanes * sizeof(uint16_t);
  // An entry that was cut short fails here, before an image of the size it claims is made.
  stream->RequireBytesLeft(byteCount);
  auto image = MakeImage(host, bounds, header.fPlanes, PixelType::kUint16);
  dng_pixel_buffer buffer;
  const auto samples = AllocatePixelBuffer(buffer, host.Allocator(), *image, bounds);
  stream->Get(samples->Buffer(), byteCount);
  image->Put(buffer);

  // The negative is first changed here, after the last read from the stream, so an entry that
  // cannot be read leaves it untouched.
  DescribeReducedRaw(negative, bounds.Size());
  negative.SetBlackLevel(header.fBlackLevel);
  negative.AdoptStage1Image(std::move(image));
  // The shift is done before the mask: a stored value of 5 sets the first and third facts and
  // clears the other two.
  for (uint32_t bit = 0; const auto fact : kOpcodeFacts) negative.Facts().*fact = header.fOpcodesApplied >> bit++ & 1;
  return true;
}

/// An entry holds plain 16-bit sensor data, and nothing beside it.
bool IsCacheable(const zv_negative& negative) {
  return negative.FullImage() && negative.FullImage()->GetPixelType() == PixelType::kUint16 &&
         negative.IsSceneReferred() && !negative.TransparencyMask() && negative.Stage3Gain() == 1;
}

}  // namespace

void zv_raw_cache::Initialize() { gEnabled = true; }

bool zv_raw_cache::IsEnabled() { return gEnabled; }

bool zv_raw_cache::Find(dng_host& host, zv_negative& negative, const dng_fingerprint& key) {
  bool found = false;
  // A missing folder, a short file or another lasting error counts as a miss. Only an error that
  // the host calls transient is thrown on.
  const dng_error_code error = ErrorCodeOf([&] { found = ReadEntry(host, negative, key); });
  if (host.IsTransientError(error)) ThrowDngError(error);
  return found;
}

void zv_raw_cache::Add(const zv_negative& negative, const dng_fingerprint& key) {
  if (!IsCacheable(negative)) return;
  const uint32_t level = negative.LevelCountAtLeast(kSmallestEntrySide);
  const dng_rect area = negative.LevelBounds(level);
  // The task may outlive the negative, so it gets a clone. The pointer is shared because the
  // lambda captures by copy, which a unique pointer does not allow.
  const std::shared_ptr<const dng_image> image = negative.LevelImage(level)->Clone();
  Header header = {
      .fHeight = area.H(), .fWidth = area.W(), .fPlanes = image->Planes(), .fBlackLevel = negative.Stage3BlackLevel()};
  for (uint32_t bit = 0; const auto fact : kOpcodeFacts) header.fOpcodesApplied |= negative.Facts().*fact << bit++;

  // Counted before the task is queued, so that a Wait right after Add cannot miss it. Errors in
  // writing are caught inside the task, so the count still comes down.
  ++gPendingEntries;
  const auto write = [=] {
    ErrorCodeOf([&] { WriteEntry(key, header, *image, area); });
    --gPendingEntries;
    gPendingEntries.notify_all();
  };
  plinth::RunLambda(plinth::ParLow(), write, "RawCacheAdd");
}

void zv_raw_cache::Wait() {
  // The wait ends once the count differs from the value read. The loop then reads it again, since
  // other entries may still be pending.
  for (int pending; (pending = gPendingEntries) != 0;) gPendingEntries.wait(pending);
}

// The key of a DNG is its file digest as it stands. For other sources it is the MD5 of that digest
// followed by a second one calculated from the file. Callers test the result with IsValid and
// leave the cache alone without a key.
dng_fingerprint zv_host::RawCacheDigest(const zv_negative& negative) {
  const dng_fingerprint content = FileDigest();
  if (content.IsNull() || negative.Source() == SourceKind::kDNG) return content;

  // A camera's own file may be changed in place without a change to the bytes that its digest samples.
  const auto file = FindFile(fFilePath);
  if (!file) return {};
  dng_md5_printer printer;
  printer.Process(content);
  printer.Process(CalculateFileDigest(*file, true));
  return printer.Result();
}

bool zv_host::ReadRawCache(zv_negative& negative) {
  if (!zv_raw_cache::IsEnabled() || !negative.IsRawOrHEIF()) return false;
  // With a preferred size of 0 an entry of any size would pass the test in ReadEntry, so such a
  // host is turned away here.
  if (!ForPreview() || PreferredSize() == 0 || FastSaveToDNG()) return false;
  const dng_fingerprint key = RawCacheDigest(negative);
  return key.IsValid() && zv_raw_cache::Find(*this, negative, key);
}

void zv_host::AddToRawCache(const zv_negative& negative) {
  if (!fAddToRawCache || !zv_raw_cache::IsEnabled() || FastSaveToDNG() || !negative.IsRawOrHEIF()) return;
  // Such a file is its own cache.
  if (negative.Facts().fHasReducedRaw) return;
  if (const dng_fingerprint key = RawCacheDigest(negative); key.IsValid()) zv_raw_cache::Add(negative, key);
}
