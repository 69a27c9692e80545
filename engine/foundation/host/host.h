#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/core/errors.h"
#include "foundation/core/memory.h"
#include "foundation/core/rect.h"
#include "foundation/image/pixel_type.h"

class dng_abort_sniffer;
class dng_area_task;
class dng_area_task_progress;
class dng_exif;
class dng_ifd;
class dng_image;
class dng_negative;
class dng_opcode;
class dng_opcode_list;
class dng_shared;
class dng_stream;
class dng_xmp;

/// What one operation (a load, a render, a save) is given to work with: memory, cancellation, threads, the makers of
/// its objects, and the caller's wishes. This base keeps each image in one block and works on the calling thread;
/// the engine itself uses zv_host (engine_host.h).
class dng_host : dng_uncopyable {
 public:
  // foundation/host/host.cpp: memory, cancellation, area tasks and images, all on the calling thread.
  explicit dng_host(dng_memory_allocator* allocator = nullptr, dng_abort_sniffer* sniffer = nullptr)
      : fAllocator(allocator ? *allocator : DefaultAllocator()), fSniffer(sniffer) {}
  virtual ~dng_host() = default;

  dng_memory_allocator& Allocator() const { return fAllocator; }
  virtual std::unique_ptr<dng_memory_block> Allocate(size_t bytes) { return fAllocator.Allocate(bytes); }

  /// May be null.
  dng_abort_sniffer* Sniffer() const { return fSniffer; }
  void SetSniffer(dng_abort_sniffer* sniffer) { fSniffer = sniffer; }
  virtual void SniffForAbort();

  /// Whether an error says nothing about the file, so that even an optional step must pass it on.
  virtual bool IsTransientError(dng_error_code code) const {
    return code == kErrorCancelled || code == kErrorMemoryFull;
  }

  virtual void PerformAreaTask(dng_area_task& task, const dng_rect& area, dng_area_task_progress* progress = nullptr);
  virtual uint32_t PerformAreaTaskThreads() const { return 1; }
  /// A chain of codes is cut for several threads into pieces of at least so many bytes, each worth a thread of its
  /// own. Only tests and fuzzing lower it, to reach that decoding with small data.
  uint64_t MinCodePieceBytes() const { return fMinCodePieceBytes; }
  void SetMinCodePieceBytes(uint64_t bytes) { fMinCodePieceBytes = std::max<uint64_t>(bytes, 1); }

  virtual std::unique_ptr<dng_image> Make_dng_image(const dng_rect& bounds, uint32_t planes, PixelType pixelType);

  // foundation/resample/resample.cpp: from the whole of one image to the whole of the other.
  virtual void ResampleImage(const dng_image& srcImage, dng_image& dstImage);

  // metadata/xmp/xmp.cpp: the XMP record.
  virtual std::unique_ptr<dng_xmp> Make_dng_xmp();

  // negative/host_factories.cpp: the DNG layer's other records, and its opcodes.
  virtual std::unique_ptr<dng_exif> Make_dng_exif();
  std::unique_ptr<dng_shared> Make_dng_shared();
  virtual std::unique_ptr<dng_ifd> Make_dng_ifd();
  std::unique_ptr<dng_negative> Make_dng_negative();
  /// Reads the opcode's parameters from the stream.
  virtual std::unique_ptr<dng_opcode> Make_dng_opcode(uint32_t opcodeID, dng_stream& stream);
  virtual void ApplyOpcodeList(dng_opcode_list& list, dng_negative& negative, std::unique_ptr<dng_image>& image);

  // What a read is to deliver.

  bool NeedsMetadata() const { return fNeedsMetadata; }
  void SetNeedsMetadata(bool needs) { fNeedsMetadata = needs; }
  bool NeedsImage() const { return fNeedsImage; }
  void SetNeedsImage(bool needs) { fNeedsImage = needs; }
  bool ForPreview() const { return fForPreview; }
  void SetForPreview(bool preview) { fForPreview = preview; }

  /// The long side of a reduced read, in pixels; 0 for no wish.
  uint32_t MinimumSize() const { return fMinimumSize; }
  void SetMinimumSize(uint32_t size) { fMinimumSize = size; }
  uint32_t PreferredSize() const { return fPreferredSize; }
  void SetPreferredSize(uint32_t size) { fPreferredSize = size; }
  uint32_t MaximumSize() const { return fMaximumSize; }
  void SetMaximumSize(uint32_t size) { fMaximumSize = size; }
  /// The fraction that a later crop keeps; readers divide the three sizes by it.
  double CropFactor() const { return fCropFactor; }
  void SetCropFactor(double factor) { fCropFactor = factor; }

  // What a later save as DNG will need.

  /// Packed: 0x01040000 is 1.4.0.0. 0 when nothing will be saved.
  virtual uint32_t SaveDNGVersion() const { return fSaveDNGVersion; }
  void SetSaveDNGVersion(uint32_t version) { fSaveDNGVersion = version; }
  virtual bool SaveLinearDNG(const dng_negative& /*negative*/) const { return fSaveLinearDNG; }
  void SetSaveLinearDNG(bool linear) { fSaveLinearDNG = linear; }
  /// Whether the negative keeps a packed copy of its source file.
  bool KeepOriginalData() const { return fKeepOriginalData; }
  void SetKeepOriginalData(bool keep) { fKeepOriginalData = keep; }
  bool FastSaveToDNG() const { return fFastSaveToDNG; }
  uint32_t FastSaveSize() const { return fFastSaveSize; }
  void SetFastSaveToDNG(bool fast, uint32_t size) {
    fFastSaveToDNG = fast;
    fFastSaveSize = size;
  }

 private:
  dng_memory_allocator& fAllocator;
  dng_abort_sniffer* fSniffer;

  bool fNeedsMetadata = true;
  bool fNeedsImage = true;
  bool fForPreview = false;
  uint32_t fMinimumSize = 0;
  uint32_t fPreferredSize = 0;
  uint32_t fMaximumSize = 0;
  double fCropFactor = 1.0;

  uint32_t fSaveDNGVersion = 0;
  bool fSaveLinearDNG = false;
  bool fKeepOriginalData = false;
  bool fFastSaveToDNG = false;
  uint32_t fFastSaveSize = 0;
  uint64_t fMinCodePieceBytes = uint64_t{1} << 16;
};

std::unique_ptr<dng_image> MakeImage(dng_host& host, const dng_rect& bounds, uint32_t planes, PixelType pixelType);
/// A new image with the bounds, planes and pixel type of another, and none of its pixels.
std::unique_ptr<dng_image> MakeImageLike(dng_host& host, const dng_image& image);
