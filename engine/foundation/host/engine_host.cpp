/*
 * Supplies an operation with memory, threads, images and access to the picture's files. Image and
 * task calls go to the tiled image and the area task runner, along with the host's allocator,
 * sniffer and thread count. File calls rest on fFilePath and fFileAccess: a companion is found by
 * swapping the path's extension, then opened, read whole or asked for its time. Both members must
 * be set before those calls, which otherwise come back empty.
 */
#include "foundation/host/engine_host.h"

#include <algorithm>

#include "foundation/host/area_task.h"
#include "foundation/host/area_task_runner.h"
#include "foundation/host/file_digest.h"
#include "foundation/host/progress_sniffer.h"
#include "foundation/platform/file_names.h"
#include "foundation/scratch/tiled_image.h"
#include "foundation/streams/stream.h"

namespace {

int64_t ModificationTimeOf(const std::optional<zv_file>& file) { return file ? file->ModificationTime() : 0; }

}  // namespace

dng_memory_allocator& EngineAllocator() {
  // Never destroyed, because workers may still allocate while the process exits.
  static auto& allocator = *new zv_memory_allocator;
  return allocator;
}

zv_host::zv_host(dng_memory_allocator* allocator, dng_abort_sniffer* sniffer)
    : dng_host(allocator ? allocator : &EngineAllocator(), sniffer) {
  if (sniffer) return;
  // The base keeps a plain pointer, so fOwnedSniffer holds the object for as long as the host
  // lives. A sniffer passed in stays the caller's to keep alive.
  fOwnedSniffer = std::make_unique<zv_default_sniffer>();
  SetSniffer(fOwnedSniffer.get());
}

// Deleting fOwnedSniffer needs the complete sniffer class, which host.h only forward-declares.
zv_host::~zv_host() = default;

void zv_host::PerformAreaTask(dng_area_task& task, const dng_rect& area, dng_area_task_progress* progress) {
  MPPerformAreaTask(
      task, area, Allocator(),
      {.threads = PerformAreaTaskThreads(), .sniffer = Sniffer(), .queue = fAreaTaskQueue, .progress = progress});
}

uint32_t zv_host::PerformAreaTaskThreads() const {
  // The cap of kMaxThreads applies to the host's own count; the engine's count is passed on as it
  // is.
  return fThreadCount != 0 ? std::min(fThreadCount, kMaxThreads) : EngineThreadCount();
}

std::unique_ptr<dng_image> zv_host::Make_dng_image(const dng_rect& bounds, uint32_t planes, PixelType pixelType) {
  return std::make_unique<zv_image>(bounds, planes, pixelType, Allocator());
}

uint32_t zv_host::SaveDNGVersion() const {
  constexpr uint32_t kFirstEngineToReadDNG13 = 0x05040000;
  constexpr uint32_t kFirstEngineToReadDNG14 = 0x06060000;
  // The tests run from oldest to newest: 0x05020000 falls below the first bound and gives 1.1,
  // 0x06000000 gives 1.3, and 0x06060000 itself already gives 1.4.
  if (fCompatibilityVersion == 0) return dng_host::SaveDNGVersion();
  if (fCompatibilityVersion < kFirstEngineToReadDNG13) return 0x01010000;
  return fCompatibilityVersion < kFirstEngineToReadDNG14 ? 0x01030000 : 0x01040000;
}

void zv_host::ThrowUnsupportedColorMode() const {
  if (!fColorModeSupported) ThrowDngError(kErrorUnsupportedColorMode, "Unsupported color mode");
}

void zv_host::SetFile(const dng_string& path) {
  fFilePath = path;
  fFileAccess = zv_directory();
  // The remembered digest belongs to the previous path and would otherwise be returned for the new
  // one.
  fFileDigest.reset();
}

std::optional<zv_file> zv_host::FindFile(const dng_string& path) const {
  return fFileAccess && fFilePath.NotEmpty() ? fFileAccess->FindFile(path) : std::nullopt;
}

std::optional<zv_file> zv_host::FindCompanion(const char* extension) const {
  // Cameras write upper case and editors lower case, and the file system tells them apart.
  constexpr uint32_t kLongestExtension = 4;
  dng_string lower = extension;
  dng_string upper = extension;
  lower.SetLowercase();
  upper.SetUppercase();
  // The first spelling that exists wins, with the caller's own tried before the other two. For
  // ".xmp" the order is ".xmp", ".xmp", ".XMP".
  for (const char* spelling : {extension, lower.Get(), upper.Get()}) {
    if (auto file = FindFile(ReplaceExtension(fFilePath, spelling, kLongestExtension))) return file;
  }
  return std::nullopt;
}

std::unique_ptr<dng_memory_block> zv_host::ReadWholeFile(const std::optional<zv_file>& file) {
  if (!file) return nullptr;
  const auto stream = file->Open();
  // An empty file counts as a missing one, so a block that is returned holds at least one byte.
  if (stream->Length() == 0) return nullptr;
  auto block = Allocate(stream->Length());
  stream->Get(block->Span());
  return block;
}

dng_fingerprint zv_host::FileDigest() {
  // The digest is kept only once the calculation has returned, so a call that raises leaves it
  // unset and the next call tries again.
  if (!fFileDigest && fFileAccess && fFilePath.NotEmpty()) {
    fFileDigest = CalculateFileContentDigest(fFileAccess->MakeFile(fFilePath));
  }
  return fFileDigest.value_or(dng_fingerprint());
}

int64_t zv_host::RawFileModificationTime() const { return ModificationTimeOf(FindFile(fFilePath)); }

std::unique_ptr<dng_stream> zv_host::OpenCompanionJPEG() const {
  const auto file = fUseCompanionJPEG ? FindCompanion(".JPG") : std::nullopt;
  try {
    return file ? file->Open(zv_file::Access::kRead, dng_stream::kBigBufferSize) : nullptr;
  } catch (const dng_exception&) {
    return nullptr;
  }
}

std::optional<zv_file> zv_host::OpenCompanionTHM() const { return FindCompanion(".THM"); }

std::unique_ptr<dng_memory_block> zv_host::ReadCompanionTHMBlock() {
  try {
    return ReadWholeFile(OpenCompanionTHM());
  } catch (const dng_exception& error) {
    // Cancellation or lack of memory says nothing about the THM file, so it must not pass for a
    // missing companion.
    if (IsTransientError(error.ErrorCode())) throw;
    return nullptr;
  }
}

std::optional<zv_file> zv_host::OpenSidecarXMP() const { return FindCompanion(".xmp"); }

std::unique_ptr<dng_memory_block> zv_host::ReadSidecarXMP(dng_string* path) {
  if (path) path->Clear();
  try {
    const auto file = OpenSidecarXMP();
    auto block = ReadWholeFile(file);
    // Set only after the read has succeeded: a sidecar that is absent, empty or unreadable leaves
    // the path cleared.
    if (block && path) *path = file->Path();
    return block;
  } catch (const dng_exception&) {
    return nullptr;
  }
}

int64_t zv_host::SidecarModificationTime() const { return ModificationTimeOf(OpenSidecarXMP()); }
