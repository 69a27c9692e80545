#pragma once

// The CRX codec of CR3 files. A decoder hands out handles, one a stream: its header is checked when the handle is
// made, the caller records the coded bytes (which it keeps alive until the handle goes), prepares a plane buffer at
// a reduction, decodes tile planes into it (different tile planes may be decoded at once on different threads) and
// takes mosaic rows out of it. The full decoder takes the whole coded image at once; the partial decoder takes the
// header block, says which bytes each tile plane needs, and decodes a tile plane from those bytes alone, so that the
// caller may fetch them as it goes. Every operation returns a result code and lets no exception escape.
//
// The codec object comes from the table that CreateObject fills, and goes back through the same table.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "foundation/core/memory_table.h"
#include "raw/canon/crx/image.h"
#include "velmora/export.h"

namespace xlase {

enum Result : int32_t {
  kResultOk = 0,
  kResultUnexpected = static_cast<int32_t>(0x80000001),
  kResultNoMemory = static_cast<int32_t>(0x80000003),
  kResultInvalidArgument = static_cast<int32_t>(0x80000004),
  kResultLogicError = static_cast<int32_t>(0x80000005),
  kResultRuntimeError = static_cast<int32_t>(0x80000006),
  kResultNotReady = static_cast<int32_t>(0x80000007),
  kResultUnsupported = static_cast<int32_t>(0x80000008),
  kResultOtherStatus = static_cast<int32_t>(0x80010030),
};

/// A codec status as a result: 0 stays 0, the statuses of the codec's table 0x80010001 and on, any other
/// 0x80010030.
int32_t XlaseStatusToResult(uint32_t status);

/// A stream's handle; valid from CreateHandle to DestroyHandle.
using XlaseHandle = const XlaseImage*;

struct XlaseHandleInfo {
  XlaseHeader header{};
  uint32_t reduction = 0;  ///< That the plane buffer was prepared for.
  uint32_t outputWidth = 0;
  uint32_t outputHeight = 0;
  uint32_t outputBits = 0;  ///< Of a plane sample, which takes two bytes.
  /// Every plane, one after another; null until PrepareOutput. The decoder owns it.
  int16_t* buffer = nullptr;
  uint64_t bufferSize = 0;  ///< In bytes.
};

/// A tile's place in the plane buffer at a reduction, in samples.
struct XlaseTileRect {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

/// Decodes whole images from coded data held in memory.
class IXlaseDecoder {
 public:
  virtual ~IXlaseDecoder() = default;
  virtual int32_t CreateHandle(const XlaseHeader* header, XlaseHandle* handle) = 0;
  virtual int32_t GetImageSize(XlaseHandle handle, uint32_t reduction, uint32_t* width, uint32_t* height) = 0;
  virtual int32_t GetTileCount(XlaseHandle handle, uint32_t* count) = 0;
  /// The header block, then the coded tiles in order.
  virtual int32_t SetInputData(XlaseHandle handle, const uint8_t* data, uint64_t size) = 0;
  virtual int32_t PrepareOutput(XlaseHandle handle, uint32_t reduction) = 0;
  virtual int32_t DecodePlane(XlaseHandle handle, uint32_t plane) = 0;
  virtual int32_t DecodeTilePlane(XlaseHandle handle, uint32_t tile, uint32_t plane) = 0;
  virtual int32_t GetDecodeData(XlaseHandle handle, uint32_t firstRow, uint32_t rowCount, uint8_t* dst,
                                uint64_t dstSize) = 0;
  virtual int32_t DestroyHandle(XlaseHandle handle) = 0;
};

/// Decodes tile planes from coded bytes that the caller fetches on demand.
class IXlasePartialDecoder {
 public:
  virtual ~IXlasePartialDecoder() = default;
  virtual int32_t CreateHandle(const XlaseHeader* header, XlaseHandle* handle) = 0;
  virtual int32_t GetImageSize(XlaseHandle handle, uint32_t reduction, uint32_t* width, uint32_t* height) = 0;
  virtual int32_t GetTileCount(XlaseHandle handle, uint32_t* count) = 0;
  /// The header block alone: the header's headerSize bytes.
  virtual int32_t SetHeaderData(XlaseHandle handle, const uint8_t* data, uint64_t size) = 0;
  virtual int32_t PrepareOutput(XlaseHandle handle, uint32_t reduction) = 0;
  /// The bytes that a decode at the prepared reduction needs, from the end of the header block.
  virtual int32_t GetTileDataRange(XlaseHandle handle, uint32_t tile, uint32_t plane, uint64_t* offset,
                                   uint64_t* size) = 0;
  virtual int32_t DecodeTilePlaneFrom(XlaseHandle handle, const uint8_t* data, uint64_t size, uint32_t tile,
                                      uint32_t plane) = 0;
  virtual int32_t GetDecodeData(XlaseHandle handle, uint32_t firstRow, uint32_t rowCount, uint8_t* dst,
                                uint64_t dstSize) = 0;
  virtual int32_t DestroyHandle(XlaseHandle handle) = 0;
};

/// The core of both decoders: the handles, their geometry and their plane buffers, which come from the engine's
/// default allocator.
class XlaseBaseDecoderImpl {
 public:
  XlaseBaseDecoderImpl();

  int32_t CreateHandle(const XlaseHeader* header, XlaseHandle* handle);
  int32_t GetImageSize(XlaseHandle handle, uint32_t reduction, uint32_t* width, uint32_t* height);
  int32_t GetTileCount(XlaseHandle handle, uint32_t* count);
  int32_t PrepareOutput(XlaseHandle handle, uint32_t reduction);
  int32_t GetDecodeData(XlaseHandle handle, uint32_t firstRow, uint32_t rowCount, uint8_t* dst, uint64_t dstSize);
  int32_t DestroyHandle(XlaseHandle handle);
  /// The image object of a stream, of the plane geometry that the header gives.
  static int32_t MakeXlaseImage(const XlaseHeader* header, std::unique_ptr<XlaseImage>* image);
  /// The wavelet level at which a decode at `reduction` stops.
  static int32_t ReductionToLevel(uint32_t levels, uint32_t reduction, uint32_t* level);
  int32_t GetHandleInfo(XlaseHandle handle, XlaseHandleInfo* info);
  int32_t CheckHandle(XlaseHandle handle);
  /// Where a tile plane goes in the plane buffer: the row stride in bytes, its first sample, and the bytes from there
  /// to the end of its last sample.
  int32_t GetTileBuffer(XlaseHandle handle, uint32_t tile, uint32_t plane, uint32_t* stride, int16_t** start,
                        uint64_t* span);
  int32_t GetTileSize(XlaseHandle handle, uint32_t reduction, uint32_t* tileWidth, uint32_t* tileHeight);
  int32_t GetTileRect(XlaseHandle handle, uint32_t reduction, uint32_t tile, XlaseTileRect* rect);

  /// The handle's own image object, into which the partial decoder parses the header block; null for an unknown
  /// handle.
  XlaseImage* Image(XlaseHandle handle);

 private:
  struct Entry {
    std::unique_ptr<XlaseImage> image;
    XlaseHandleInfo info;
  };
  Entry* Find(XlaseHandle handle);
  /// Frees the buffer of a record; under the lock.
  void FreeBuffer(XlaseHandleInfo& info);

  std::mutex fMutex;
  std::map<XlaseHandle, Entry> fEntries;
  zv_vc5_memory_table fMemory;
};

/// What both decoders share: the core's operations, and the coded bytes that the caller records for each handle.
template <typename Interface>
class XlaseBaseDecoder : public Interface {
 public:
  int32_t CreateHandle(const XlaseHeader* header, XlaseHandle* handle) override {
    return fCore.CreateHandle(header, handle);
  }
  int32_t GetImageSize(XlaseHandle handle, uint32_t reduction, uint32_t* width, uint32_t* height) override {
    return fCore.GetImageSize(handle, reduction, width, height);
  }
  int32_t GetTileCount(XlaseHandle handle, uint32_t* count) override { return fCore.GetTileCount(handle, count); }
  int32_t PrepareOutput(XlaseHandle handle, uint32_t reduction) override {
    return fCore.PrepareOutput(handle, reduction);
  }
  int32_t GetDecodeData(XlaseHandle handle, uint32_t firstRow, uint32_t rowCount, uint8_t* dst,
                        uint64_t dstSize) override {
    return fCore.GetDecodeData(handle, firstRow, rowCount, dst, dstSize);
  }
  int32_t DestroyHandle(XlaseHandle handle) override {
    Forget(handle);
    return fCore.DestroyHandle(handle);
  }

  static int32_t MakeXlaseImage(const XlaseHeader* header, std::unique_ptr<XlaseImage>* image) {
    return XlaseBaseDecoderImpl::MakeXlaseImage(header, image);
  }
  static int32_t ReductionToLevel(uint32_t levels, uint32_t reduction, uint32_t* level) {
    return XlaseBaseDecoderImpl::ReductionToLevel(levels, reduction, level);
  }
  int32_t GetHandleInfo(XlaseHandle handle, XlaseHandleInfo* info) { return fCore.GetHandleInfo(handle, info); }
  int32_t CheckHandle(XlaseHandle handle) { return fCore.CheckHandle(handle); }
  int32_t GetTileBuffer(XlaseHandle handle, uint32_t tile, uint32_t plane, uint32_t* stride, int16_t** start,
                        uint64_t* span) {
    return fCore.GetTileBuffer(handle, tile, plane, stride, start, span);
  }

 protected:
  void Record(XlaseHandle handle, std::span<const uint8_t> data) {
    const std::scoped_lock lock(fDataMutex);
    fData[handle] = data;
  }
  /// Null bytes when none were recorded.
  std::span<const uint8_t> Recorded(XlaseHandle handle) {
    const std::scoped_lock lock(fDataMutex);
    const auto found = fData.find(handle);
    return found == fData.end() ? std::span<const uint8_t>() : found->second;
  }
  void Forget(XlaseHandle handle) {
    const std::scoped_lock lock(fDataMutex);
    fData.erase(handle);
  }

  XlaseBaseDecoderImpl fCore;

 private:
  std::mutex fDataMutex;
  std::map<XlaseHandle, std::span<const uint8_t>> fData;
};

class XlaseDecoder final : public XlaseBaseDecoder<IXlaseDecoder> {
 public:
  int32_t SetInputData(XlaseHandle handle, const uint8_t* data, uint64_t size) override;
  int32_t DecodePlane(XlaseHandle handle, uint32_t plane) override;
  int32_t DecodeTilePlane(XlaseHandle handle, uint32_t tile, uint32_t plane) override;
};

class XlasePartialDecoder final : public XlaseBaseDecoder<IXlasePartialDecoder> {
 public:
  int32_t SetHeaderData(XlaseHandle handle, const uint8_t* data, uint64_t size) override;
  int32_t GetTileDataRange(XlaseHandle handle, uint32_t tile, uint32_t plane, uint64_t* offset,
                           uint64_t* size) override;
  int32_t DecodeTilePlaneFrom(XlaseHandle handle, const uint8_t* data, uint64_t size, uint32_t tile,
                              uint32_t plane) override;
};

/// The codec object.
class IXlase {
 public:
  virtual ~IXlase() = default;
  virtual IXlaseDecoder* GetDecoder() = 0;
  virtual IXlasePartialDecoder* GetPartialDecoder() = 0;
};

class Xlase final : public IXlase {
 public:
  IXlaseDecoder* GetDecoder() override { return &fDecoder; }
  IXlasePartialDecoder* GetPartialDecoder() override { return &fPartialDecoder; }

 private:
  XlaseDecoder fDecoder;
  XlasePartialDecoder fPartialDecoder;
};

/// Makes and destroys codec objects.
struct XlaseFunctionTable {
  int32_t (*create)(IXlase** object) = nullptr;
  int32_t (*destroy)(IXlase* object) = nullptr;
};

/// The codec's one entry, which the library exports. Fills the table; 0x80000004 for a null one.
extern "C" VELMORA_EXPORT int32_t CreateObject(XlaseFunctionTable* table);

}  // namespace xlase
