#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/core/fingerprint.h"
#include "foundation/host/host.h"
#include "foundation/math/matrix.h"
#include "foundation/platform/file_system.h"
#include "foundation/text/string.h"

class zv_message_queue;
class zv_negative;

/// Serves every zv_host that is given no allocator.
dng_memory_allocator& EngineAllocator();

/// The raw engine's host: tiled images, all cores, and the files that belong to the picture being read.
/// It works whether or not the engine has been started.
class zv_host : public dng_host {
 public:
  // foundation/host/engine_host.cpp: tiled images on all cores.

  /// Without a sniffer the host has one of its own, which never cancels.
  explicit zv_host(dng_memory_allocator* allocator = nullptr, dng_abort_sniffer* sniffer = nullptr);
  ~zv_host() override;

  void PerformAreaTask(dng_area_task& task, const dng_rect& area, dng_area_task_progress* progress = nullptr) override;
  uint32_t PerformAreaTaskThreads() const override;
  /// In place of the engine's thread count; 0 returns to that.
  void SetThreadCount(uint32_t threads) { fThreadCount = threads; }
  std::unique_ptr<dng_image> Make_dng_image(const dng_rect& bounds, uint32_t planes, PixelType pixelType) override;
  /// With a compatibility version, this follows from what that engine can read.
  uint32_t SaveDNGVersion() const override;
  /// Raises kErrorUnsupportedColorMode unless fColorModeSupported is set.
  void ThrowUnsupportedColorMode() const;

  // foundation/host/engine_host.cpp: the picture's file and its companions. All of these give nothing, or 0, without
  // fFilePath and fFileAccess.

  /// Sets both, for a full path.
  void SetFile(const dng_string& path);
  /// Of the file's content; computed once.
  dng_fingerprint FileDigest();
  int64_t RawFileModificationTime() const;

  /// Also needs fUseCompanionJPEG.
  std::unique_ptr<dng_stream> OpenCompanionJPEG() const;
  std::optional<zv_file> OpenCompanionTHM() const;
  /// Raises nothing but transient errors.
  std::unique_ptr<dng_memory_block> ReadCompanionTHMBlock();

  std::optional<zv_file> OpenSidecarXMP() const;
  /// Never raises. `path`, if given, receives the sidecar's path when there is a result.
  std::unique_ptr<dng_memory_block> ReadSidecarXMP(dng_string* path = nullptr);
  int64_t SidecarModificationTime() const;

  // negative/host_factories.cpp: the engine's forms of the DNG layer's records.

  std::unique_ptr<dng_exif> Make_dng_exif() override;
  std::unique_ptr<dng_ifd> Make_dng_ifd() override;

  // negative/save_compatibility.cpp: with a compatibility version, this follows from what that engine can read.

  bool SaveLinearDNG(const dng_negative& negative) const override;

  // settings/xmp/engine_xmp.cpp: the engine's XMP, which knows the settings' namespaces.

  std::unique_ptr<dng_xmp> Make_dng_xmp() override;

  // settings/defaults/default_manager.cpp: a preference.

  bool IgnoreDNGSidecars() const;

  // render/resample/resize.cpp: through the render pipe.

  void ResampleImage(const dng_image& srcImage, dng_image& dstImage) override;

  // render/operations/opcode_pipe.cpp: the opcodes, also through the render pipe.

  std::unique_ptr<dng_opcode> Make_dng_opcode(uint32_t opcodeID, dng_stream& stream) override;
  void ApplyOpcodeList(dng_opcode_list& list, dng_negative& negative, std::unique_ptr<dng_image>& image) override;

  // ingest/read_negative.cpp: a picture of any kind, for the layers below the readers.

  /// As ReadNegative reads it with this host.
  std::unique_ptr<zv_negative> ReadNegativeOfAnyKind(dng_stream& stream);

  // raw/cache/raw_cache.cpp: the cache of read raws.

  dng_fingerprint RawCacheDigest(const zv_negative& negative);
  bool ReadRawCache(zv_negative& negative);
  void AddToRawCache(const zv_negative& negative);

  // raw/cache/stored_settings.cpp: the settings database.

  void ApplyStoredSettings(zv_negative& negative, bool force);

  // The creator sets these before the work begins.

  dng_string fFilePath;
  /// Files are looked up by handing their full path to this directory.
  std::optional<zv_directory> fFileAccess;
  /// The oldest raw engine that must be able to read a saved DNG: major in the top byte, minor in the next; or 0.
  uint32_t fCompatibilityVersion = 0;
  /// The long side and the pixel count of a proxy to make after reading; none is made while both are 0.
  uint32_t fProxySize = 0;
  uint32_t fProxyPixels = 0;
  bool fReadPreviews = false;
  bool fFourColorBayer = false;
  int32_t fStage3Plane = -1;  ///< -1 for all planes.
  bool fColorModeSupported = true;
  bool fUseCompanionJPEG = false;
  bool fApplyStoredSettings = true;
  bool fAddToRawCache = true;
  bool fAbortAfterParse = false;
  /// Served while the caller waits for an area task; may be null.
  zv_message_queue* fAreaTaskQueue = nullptr;

  // What the reading found out, even when it then failed.

  /// The camera that the file names, as the editor shows it ("Canon EOS 30D"); empty when it names none.
  std::string fCameraName;
  /// The white balance as shot, as the camera's neutral colour (green 1), once the readers have tried the file; empty
  /// when it records none.
  dng_vector fAsShotNeutral;

 private:
  // foundation/host/engine_host.cpp.

  std::optional<zv_file> FindFile(const dng_string& path) const;
  std::optional<zv_file> FindCompanion(const char* extension) const;
  std::unique_ptr<dng_memory_block> ReadWholeFile(const std::optional<zv_file>& file);

  uint32_t fThreadCount = 0;
  std::optional<dng_fingerprint> fFileDigest;
  std::unique_ptr<dng_abort_sniffer> fOwnedSniffer;
};
