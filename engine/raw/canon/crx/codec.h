#pragma once

// The CRX codec of CR3 files. A decoder hands out handles, one a stream: its header is checked when the handle is
// made, the caller records the coded bytes (which it keeps alive until the handle goes), prepares a plane buffer at
// a reduction, decodes tile planes into it (different tile planes may be decoded at once on different threads) and
// takes mosaic rows out of it. Every operation returns a result code and lets no exception escape.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "raw/canon/crx/image.h"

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
  uint32_t reduction = 0;
  uint32_t outputWidth = 0;
  uint32_t outputHeight = 0;
  uint32_t outputBits = 0;
  std::vector<int16_t> buffer;  ///< Every plane, one after another; empty until PrepareOutput.
};

/// Decodes whole images from coded data held in memory.
class XlaseDecoder {
 public:
  int32_t CreateHandle(const XlaseHeader* header, XlaseHandle* handle);
  int32_t GetImageSize(XlaseHandle handle, uint32_t reduction, uint32_t* width, uint32_t* height);
  int32_t GetTileCount(XlaseHandle handle, uint32_t* count);
  int32_t SetInputData(XlaseHandle handle, const uint8_t* data, uint64_t size);
  int32_t PrepareOutput(XlaseHandle handle, uint32_t reduction);
  int32_t DecodePlane(XlaseHandle handle, uint32_t plane);
  int32_t DecodeTilePlane(XlaseHandle handle, uint32_t tile, uint32_t plane);
  int32_t GetDecodeData(XlaseHandle handle, uint32_t firstRow, uint32_t rowCount, uint8_t* dst, uint64_t dstSize);
  int32_t DestroyHandle(XlaseHandle handle);
  static int32_t ReductionToLevel(uint32_t levels, uint32_t reduction, uint32_t* level);

 private:
  struct Entry {
    std::unique_ptr<XlaseImage> image;
    XlaseHandleInfo info;
    std::span<const uint8_t> data;
  };
  Entry* Find(XlaseHandle handle);

  std::mutex fMutex;
  std::map<XlaseHandle, Entry> fEntries;
};

/// The codec object.
class Xlase {
 public:
  XlaseDecoder* GetDecoder() { return &fDecoder; }

 private:
  XlaseDecoder fDecoder;
};

}  // namespace xlase
