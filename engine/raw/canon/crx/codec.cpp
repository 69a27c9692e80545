/*
 * Decodes CRX tile planes into a buffer of 16-bit samples held for each handle, then turns
 * buffered rows into 8-bit samples or a 16-bit 2 x 2 mosaic. A stream goes through CreateHandle,
 * the recording of its bytes, PrepareOutput, the tile decodes and GetDecodeData; a decode or a
 * read before PrepareOutput returns kResultNotReady. The core keeps handles, geometry and buffers
 * in a map behind a mutex, while the two decoders add the recorded bytes. Each tile decode parses
 * the header into an image object of its own, so that decodes share only the buffer, where their
 * rectangles do not overlap.
 */
#include "raw/canon/crx/codec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

#include "foundation/core/memory.h"

namespace xlase {
namespace {

constexpr int32_t kVersion = 0x100;
constexpr uint32_t kMaxReduction = 3;
// Added in PrepareOutput to the sample bits and one more bit: 14 bits of type 3 make 14 + 1 + 1 =
// 16, and 15 bits of type 1 make 15 + 1 + 0 = 16, so the widest accepted samples still fit an
// int16_t.
constexpr std::array<uint32_t, 4> kExtraBits = {0, 0, 1, 1};  ///< By encoding type.

// The order is part of the interface, since a status's position becomes its result: 0xc0000000
// gives 0x80010001 and 0xc0000001 gives 0x80010002. The 47th entry gives 0x8001002f, right below
// kResultOtherStatus, so one more entry would collide with it.
constexpr std::array<uint32_t, 47> kKnownStatuses = {
    0xc0000000, 0xc0000001, 0xc0000002, 0xc0000003, 0xc0000004, 0xc0000005, 0xc0000006, 0xc0000008,
    0xc0000009, 0xc0000012, 0xc0000013, 0xc0000019, 0xc000001d, 0xc000001e, 0xc0000020, 0xc0000021,
    0xc0000050, 0xc0000057, 0xc0000070, 0xc00000f0, 0xc00000fa, 0xc00000fb, 0xc00000fc, 0xc00000fd,
    0xc00000fe, 0xc00000ff, 0xc0000100, 0xc0000101, 0xc0000102, 0xc0000103, 0xc0000104, 0xc0000105,
    0xc0000106, 0xc0000107, 0xc0000108, 0xc0000109, 0xc0000110, 0xc0000201, 0xc0000202, 0xc0000300,
    0xc0000301, 0xc0000302, 0xc0001000, 0x80001000, 0xc0001001, 0xc0001002, 0xc0001003};
constexpr uint32_t kFirstStatusResult = 0x80010001;

/// Runs an operation, turning what it throws into a result.
template <typename Operation>
int32_t Guarded(Operation&& operation) noexcept {
  // The function is noexcept, so an exception that got past these handlers would end the process.
  try {
    return operation();
  } catch (const std::bad_alloc&) {
    return kResultNoMemory;
  } catch (const std::out_of_range&) {
    return kResultInvalidArgument;
  } catch (const std::invalid_argument&) {
    return kResultInvalidArgument;
  } catch (const std::length_error&) {
    return kResultInvalidArgument;
  } catch (const std::logic_error&) {
    // Stays below the three handlers above it, whose types derive from std::logic_error and would
    // otherwise be caught here under another result.
    return kResultLogicError;
  } catch (const std::runtime_error&) {
    return kResultRuntimeError;
  } catch (...) {
    return kResultUnexpected;
  }
}

bool HeaderAccepted(const XlaseHeader& h) {
  const bool wide = h.encodingType == 1;
  if (h.encodingType != 0 && h.encodingType != 1 && h.encodingType != 3) return false;
  // Type 1 may have one bit more than the others because kExtraBits adds nothing for it.
  if (h.bitsPerSample < 8 || h.bitsPerSample > (wide ? 15 : 14)) return false;
  if (h.planeCount == 1) {
    if (h.cfaLayout != 0 || h.encodingType != 0 || h.bitsPerSample != 8) return false;
  } else if (h.planeCount == 4) {
    // PlaneGeometry halves all four sizes, which loses nothing only when they are even.
    const auto even = [](int32_t v) { return (v & 1) == 0; };
    if (!even(h.width) || !even(h.height) || !even(h.tileWidth) || !even(h.tileHeight)) return false;
    // The layout is XORed with a slot number in GetDecodeData, so a value above 3 would index past
    // the four slots.
    if (h.cfaLayout < 0 || h.cfaLayout > 3 || h.bitsPerSample == 8) return false;
  } else {
    return false;
  }
  return h.levels >= 0 && h.levels <= 3 && h.hasTileColumns >= 0 && h.hasTileColumns <= 1 && h.hasTileRows >= 0 &&
         h.hasTileRows <= 1;
}

/// Each plane of a four-plane stream is one position of the 2 x 2 mosaic.
XlaseHeader PlaneGeometry(const XlaseHeader& header) {
  // A 6000 x 4000 mosaic becomes planes of 3000 x 2000. Only the sizes change, so the other fields
  // still describe the whole stream.
  XlaseHeader plane = header;
  if (header.planeCount == 4) {
    plane.width /= 2;
    plane.height /= 2;
    plane.tileWidth /= 2;
    plane.tileHeight /= 2;
  }
  return plane;
}

// Divides by a power of two, rounding up: 5 at shift 1 gives (5 + 1) >> 1 = 3.
uint32_t CeilShift(uint32_t value, uint32_t shift) { return (value + (1u << shift) - 1) >> shift; }

/// A side of the plane at a reduction: every tile is reduced on its own.
uint32_t ReducedSide(uint32_t side, uint32_t tile, uint32_t reduction) {
  // Rounding up tile by tile can give more than reducing the whole side. For side 1000, tile 300
  // and reduction 3, three tiles of 38 and a rest of 13 make 127, where 1000 alone would give 125.
  if (reduction == 0) return side;
  return side / tile * CeilShift(tile, reduction) + CeilShift(side % tile, reduction);
}

// Both bounds must fit T, or the cast changes the value.
template <typename T>
T Clamp(int64_t value, int64_t low, int64_t high) {
  return static_cast<T>(std::clamp(value, low, high));
}

/// The four slots of one quad of a four-plane stream, from the planes' samples.
std::array<int32_t, 4> Slots(uint32_t encoding, int32_t bits, const std::array<int64_t, 4>& p) {
  const int64_t median = int64_t{1} << (bits - 1);
  const int64_t max = (int64_t{1} << bits) - 1;
  std::array<int32_t, 4> s{};
  if (encoding == 0) {
    // Samples are signed distances from the middle of the range: at 14 bits, 0 becomes 8192.
    for (size_t k = 0; k < 4; ++k) s[k] = Clamp<int32_t>(median + p[k], 0, max);
  } else if (encoding == 1) {
    // No median is added here, so slots may be negative; GetDecodeData stores them in two's
    // complement, -1 as 0xffff.
    for (size_t k = 0; k < 4; ++k) s[k] = Clamp<int32_t>(p[k], -median, median - 1);
  } else {
    // Fixed point with 10 fraction bits; adding 512 before the shift by 10 rounds to the nearest
    // integer.
    const int64_t m = (median + p[0]) * 1024;
    s[0] = Clamp<int32_t>((m + 1510 * p[3] + 512) >> 10, 0, max);
    int64_t g = m - 168 * p[1] - 585 * p[3];
    // Gives twice the rounded value of |g| / 1024, always even. Working on the magnitude rounds
    // negative values as their positive counterparts, which a plain right shift would not do.
    const int64_t magnitude = ((std::abs(g) + 512) >> 9) & ~int64_t{1};
    g = g < 0 ? -magnitude : magnitude;
    // Slots 1 and 2 are half of g plus and minus p[2], so before clamping they differ by exactly
    // p[2]. At 14 bits with p = {0, 0, 3, 0}, g is 16384 and the slots are 8194 and 8191.
    s[1] = Clamp<int32_t>((g + p[2] + 1) >> 1, 0, max);
    s[2] = Clamp<int32_t>((g - p[2] + 1) >> 1, 0, max);
    s[3] = Clamp<int32_t>((m + 1927 * p[1] + 512) >> 10, 0, max);
  }
  return s;
}

}  // namespace

int32_t XlaseStatusToResult(uint32_t status) {
  if (status == 0) return kResultOk;
  const auto* found = std::ranges::find(kKnownStatuses, status);
  if (found == kKnownStatuses.end()) return kResultOtherStatus;
  // The failure results have the top bit set and are negative as int32_t, so callers must compare
  // with kResultOk instead of testing for a positive value.
  return static_cast<int32_t>(kFirstStatusResult + static_cast<uint32_t>(found - kKnownStatuses.begin()));
}

XlaseBaseDecoderImpl::XlaseBaseDecoderImpl() : fMemory(DefaultAllocator()) {}

XlaseBaseDecoderImpl::Entry* XlaseBaseDecoderImpl::Find(XlaseHandle handle) {
  // The lock covers the lookup alone. The returned pointer outlives it because std::map never
  // moves its nodes, but it dies with DestroyHandle, which must therefore not run beside another
  // call on the same handle.
  const std::scoped_lock lock(fMutex);
  const auto found = fEntries.find(handle);
  return found == fEntries.end() ? nullptr : &found->second;
}

XlaseImage* XlaseBaseDecoderImpl::Image(XlaseHandle handle) {
  Entry* entry = Find(handle);
  return entry == nullptr ? nullptr : entry->image.get();
}

int32_t XlaseBaseDecoderImpl::MakeXlaseImage(const XlaseHeader* header, std::unique_ptr<XlaseImage>* image) {
  return Guarded([&]() -> int32_t {
    if (header == nullptr || image == nullptr) return kResultInvalidArgument;
    // Expects the stream's header, as the entry stores it; a header already reduced to plane
    // geometry would be halved twice.
    Status status = kStatusOk;
    *image = XlaseImage::Make(PlaneGeometry(*header), status);
    return XlaseStatusToResult(status);
  });
}

int32_t XlaseBaseDecoderImpl::CreateHandle(const XlaseHeader* header, XlaseHandle* handle) {
  return Guarded([&]() -> int32_t {
    if (handle == nullptr || header == nullptr) return kResultInvalidArgument;
    if (header->version != kVersion) return kResultUnsupported;
    // SetHeaderData later compares headerSize, cast to unsigned, with the size of the bytes it
    // gets, so it has to be positive.
    if (header->headerSize <= 0 || !HeaderAccepted(*header)) return kResultInvalidArgument;
    std::unique_ptr<XlaseImage> image;
    if (const int32_t result = MakeXlaseImage(header, &image); result != kResultOk) return result;
    // The image's address is the handle. Moving the unique_ptr into the entry leaves the image
    // where it is, so the key stays right.
    const XlaseHandle key = image.get();
    Entry entry{std::move(image), {}};
    entry.info.header = *header;
    // Taken only once the image is made, so that other handles are not held up meanwhile. The
    // caller's handle is written after the insertion and stays untouched on failure.
    const std::scoped_lock lock(fMutex);
    fEntries.emplace(key, std::move(entry));
    *handle = key;
    return kResultOk;
  });
}

int32_t XlaseBaseDecoderImpl::GetImageSize(XlaseHandle handle, uint32_t reduction, uint32_t* width, uint32_t* height) {
  Entry* entry = Find(handle);
  if (entry == nullptr || width == nullptr || height == nullptr) return kResultInvalidArgument;
  const XlaseHeader& plane = entry->image->PlaneHeader();
  // Each reduction step leaves out one wavelet level, so a stream with one level can be reduced by
  // 0 or 1 only. The sizes returned are those of one plane; a four-plane mosaic is twice as wide
  // and high.
  if (reduction > kMaxReduction || reduction > entry->image->Levels()) return kResultInvalidArgument;
  *width = ReducedSide(static_cast<uint32_t>(plane.width), static_cast<uint32_t>(plane.tileWidth), reduction);
  *height = ReducedSide(static_cast<uint32_t>(plane.height), static_cast<uint32_t>(plane.tileHeight), reduction);
  return kResultOk;
}

int32_t XlaseBaseDecoderImpl::GetTileCount(XlaseHandle handle, uint32_t* count) {
  Entry* entry = Find(handle);
  if (entry == nullptr || count == nullptr) return kResultInvalidArgument;
  *count = entry->image->TileCount();
  return kResultOk;
}

void XlaseBaseDecoderImpl::FreeBuffer(XlaseHandleInfo& info) {
  fMemory.Free(info.buffer);
  // A null buffer is what marks a handle as unprepared, so the pointer may not be left dangling.
  info.buffer = nullptr;
  info.bufferSize = 0;
}

int32_t XlaseBaseDecoderImpl::PrepareOutput(XlaseHandle handle, uint32_t reduction) {
  return Guarded([&]() -> int32_t {
    Entry* entry = Find(handle);
    if (entry == nullptr) return kResultInvalidArgument;
    XlaseHandleInfo& info = entry->info;
    // Preparing again at the same reduction keeps the buffer with the samples decoded so far;
    // another reduction drops them.
    if (info.buffer != nullptr && info.reduction == reduction) return kResultOk;
    uint32_t width = 0;
    uint32_t height = 0;
    // Has to come before the lock below: GetImageSize calls Find, which takes the same
    // non-recursive mutex.
    if (const int32_t result = GetImageSize(handle, reduction, &width, &height); result != kResultOk) return result;
    // Computed in 64 bits: four planes of 3000 x 2000 take 48,000,000 bytes.
    const uint64_t bytes = sizeof(int16_t) * static_cast<uint64_t>(info.header.planeCount) * width * height;
    const std::scoped_lock lock(fMutex);
    // Pointers into the old buffer, from GetTileBuffer or a copied XlaseHandleInfo, end here, so
    // no decode or read of this handle may be running.
    FreeBuffer(info);
    // Without a buffer, no decode writes into one of another size.
    auto* buffer = static_cast<int16_t*>(fMemory.Allocate(bytes));
    if (buffer == nullptr) return kResultNoMemory;
    info.reduction = reduction;
    info.outputWidth = width;
    info.outputHeight = height;
    info.outputBits = static_cast<uint32_t>(info.header.bitsPerSample) + 1 +
                      kExtraBits[static_cast<size_t>(info.header.encodingType)];
    info.buffer = buffer;
    info.bufferSize = bytes;
    return kResultOk;
  });
}

int32_t XlaseBaseDecoderImpl::ReductionToLevel(uint32_t levels, uint32_t reduction, uint32_t* level) {
  // The bound on `levels` keeps the unsigned subtraction from wrapping. With 3 levels, reduction 0
  // stops at level 3, the full size, and reduction 2 at level 1.
  if (level == nullptr || reduction > kMaxReduction || reduction > levels) return kResultInvalidArgument;
  *level = levels - reduction;
  return kResultOk;
}

int32_t XlaseBaseDecoderImpl::GetHandleInfo(XlaseHandle handle, XlaseHandleInfo* info) {
  Entry* entry = Find(handle);
  // The caller gets a copy, but its buffer pointer still refers to the decoder's memory.
  if (entry == nullptr || info == nullptr) return kResultInvalidArgument;
  *info = entry->info;
  return kResultOk;
}

int32_t XlaseBaseDecoderImpl::CheckHandle(XlaseHandle handle) {
  return handle != nullptr && Find(handle) != nullptr ? kResultOk : kResultInvalidArgument;
}

int32_t XlaseBaseDecoderImpl::GetTileSize(XlaseHandle handle, uint32_t reduction, uint32_t* tileWidth,
                                          uint32_t* tileHeight) {
  Entry* entry = Find(handle);
  if (entry == nullptr || tileWidth == nullptr || tileHeight == nullptr) return kResultInvalidArgument;
  // This is the size of a whole tile; GetTileRect cuts the last column and row down.
  if (reduction > kMaxReduction || reduction > entry->image->Levels()) return kResultInvalidArgument;
  const XlaseHeader& plane = entry->image->PlaneHeader();
  *tileWidth = CeilShift(static_cast<uint32_t>(plane.tileWidth), reduction);
  *tileHeight = CeilShift(static_cast<uint32_t>(plane.tileHeight), reduction);
  return kResultOk;
}

int32_t XlaseBaseDecoderImpl::GetTileRect(XlaseHandle handle, uint32_t reduction, uint32_t tile, XlaseTileRect* rect) {
  Entry* entry = Find(handle);
  if (entry == nullptr || rect == nullptr || tile >= entry->image->TileCount()) return kResultInvalidArgument;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t tw = 0;
  uint32_t th = 0;
  if (const int32_t r = GetImageSize(handle, reduction, &width, &height); r != kResultOk) return r;
  if (const int32_t r = GetTileSize(handle, reduction, &tw, &th); r != kResultOk) return r;
  // As ReducedSide works tile by tile, the reduced sizes give the same grid as the full ones. With
  // width 127 and tile width 38 there are 4 columns; tile 7 is column 3 of row 1, starts at x =
  // 114 and is 127 % 38 = 13 wide.
  const uint32_t columns = (width + tw - 1) / tw;
  const uint32_t rows = (height + th - 1) / th;
  const uint32_t column = tile % columns;
  const uint32_t row = tile / columns;
  *rect = {column * tw, row * th, tw, th};
  // A remainder of 0 means that the last column is a whole tile, so the rectangle keeps its full
  // width.
  if (width % tw != 0 && column + 1 == columns) rect->width = width % tw;
  if (height % th != 0 && row + 1 == rows) rect->height = height % th;
  return kResultOk;
}

int32_t XlaseBaseDecoderImpl::GetTileBuffer(XlaseHandle handle, uint32_t tile, uint32_t plane, uint32_t* stride,
                                            int16_t** start, uint64_t* span) {
  Entry* entry = Find(handle);
  if (entry == nullptr || stride == nullptr || start == nullptr || span == nullptr) return kResultInvalidArgument;
  const XlaseHandleInfo& info = entry->info;
  if (info.buffer == nullptr) return kResultNotReady;
  if (plane >= static_cast<uint32_t>(info.header.planeCount)) return kResultInvalidArgument;
  XlaseTileRect rect;
  if (const int32_t r = GetTileRect(handle, info.reduction, tile, &rect); r != kResultOk) return r;
  // In 64 bits, so that the offset and the span are too. The span counts the last row only up to
  // the tile's edge: a tile 13 wide and 38 high in rows of 127 samples spans 254 * 37 + 26 = 9424
  // bytes.
  const uint64_t rowSamples = info.outputWidth;
  *stride = static_cast<uint32_t>(rowSamples * sizeof(int16_t));
  *start = info.buffer + (uint64_t{plane} * info.outputHeight + rect.y) * rowSamples + rect.x;
  *span = *stride * (uint64_t{rect.height} - 1) + sizeof(int16_t) * uint64_t{rect.width};
  return kResultOk;
}

int32_t XlaseBaseDecoderImpl::GetDecodeData(XlaseHandle handle, uint32_t firstRow, uint32_t rowCount, uint8_t* dst,
                                            uint64_t dstSize) {
  return Guarded([&]() -> int32_t {
    if (dst == nullptr) return kResultInvalidArgument;
    Entry* entry = Find(handle);
    if (entry == nullptr) return kResultInvalidArgument;
    const XlaseHandleInfo& info = entry->info;
    if (info.buffer == nullptr) return kResultNotReady;
    // Rows are counted in the plane, so for four planes each one yields two mosaic rows. The sum
    // is made in 64 bits so that a large firstRow cannot wrap past the check.
    if (uint64_t{firstRow} + rowCount > info.outputHeight) return kResultInvalidArgument;
    if (info.outputBits < 9 || info.outputBits > 16) return kResultUnsupported;
    const int32_t bits = info.header.bitsPerSample;
    const auto planes = static_cast<uint32_t>(info.header.planeCount);
    const uint64_t width = info.outputWidth;
    const uint64_t sampleBytes = bits >= 9 ? 2 : 1;
    // The size must match exactly. For four planes a plane row takes 8 * width bytes: two mosaic
    // rows of 2 * width samples, two bytes each.
    if (dstSize != width * planes * sampleBytes * rowCount) return kResultInvalidArgument;
    const uint64_t planeSamples = width * info.outputHeight;
    const auto sample = [&](uint32_t plane, uint32_t row, uint64_t i) {
      return int64_t{info.buffer[plane * planeSamples + row * width + i]};
    };
    const auto encoding = static_cast<uint32_t>(info.header.encodingType);
    if (planes == 4 && bits >= 9) {
      // Layout 0 keeps the slots in order, 1 swaps the columns, 2 swaps the rows and 3 does both.
      const auto layout = static_cast<uint32_t>(info.header.cfaLayout);
      for (uint32_t r = 0; r < rowCount; ++r) {
        const uint32_t row = firstRow + r;
        uint8_t* top = dst + uint64_t{r} * 2 * (2 * width) * 2;
        uint8_t* bottom = top + 2 * width * 2;
        for (uint64_t i = 0; i < width; ++i) {
          const auto s =
              Slots(encoding, bits, {sample(0, row, i), sample(1, row, i), sample(2, row, i), sample(3, row, i)});
          // Position p of the quad (top left, top right, bottom left, bottom right) holds slot p ^ layout.
          const uint16_t quad[4] = {static_cast<uint16_t>(s[0 ^ layout]), static_cast<uint16_t>(s[1 ^ layout]),
                                    static_cast<uint16_t>(s[2 ^ layout]), static_cast<uint16_t>(s[3 ^ layout])};
          // Copied as bytes because dst may have any alignment; samples come out in the machine's
          // byte order.
          std::memcpy(top + 4 * i, quad, 4);
          std::memcpy(bottom + 4 * i, quad + 2, 4);
        }
      }
      return kResultOk;
    }
    if (planes == 1 && bits < 9 && encoding == 0) {
      const int64_t median = int64_t{1} << (bits - 1);
      const int64_t max = (int64_t{1} << bits) - 1;
      for (uint32_t r = 0; r < rowCount; ++r) {
        for (uint64_t i = 0; i < width; ++i) {
          // With 8 bits the median is 128, so a sample of -130 gives -2 and is stored as 0, and
          // one of 200 gives 328 and is stored as 255.
          dst[r * width + i] = Clamp<uint8_t>(median + sample(0, firstRow + r, i), 0, max);
        }
      }
      return kResultOk;
    }
    // HeaderAccepted admits only the two forms handled above; a form added there needs a branch
    // here.
    return kResultUnsupported;
  });
}

int32_t XlaseBaseDecoderImpl::DestroyHandle(XlaseHandle handle) {
  // Held from the search to the erasure, which is why Find, taking the same mutex, is not used.
  const std::scoped_lock lock(fMutex);
  const auto found = fEntries.find(handle);
  if (found == fEntries.end()) return kResultInvalidArgument;
  // The entry holds the buffer as a raw pointer, so erasing it would not free the memory. Erasing
  // does destroy the image, and a later one may get the same address, so an old handle must not be
  // used again.
  FreeBuffer(found->second.info);
  fEntries.erase(found);
  return kResultOk;
}

namespace {

/// Decodes a tile plane at the prepared reduction into its place in the plane buffer: a fresh image object parses
/// `header` (the recorded bytes, whose start is the header block) and decodes from `data`, or from the recorded bytes
/// when `data` is null.
int32_t DecodeInto(XlaseBaseDecoderImpl& core, XlaseHandle handle, std::span<const uint8_t> header,
                   std::span<const uint8_t> data, bool headerOnly, uint32_t tile, uint32_t plane) {
  XlaseHandleInfo info;
  if (const int32_t r = core.GetHandleInfo(handle, &info); r != kResultOk) return r;
  if (info.buffer == nullptr || header.data() == nullptr) return kResultNotReady;
  const XlaseImage* own = core.Image(handle);
  uint32_t level = 0;
  if (const int32_t r = XlaseBaseDecoderImpl::ReductionToLevel(own->Levels(), info.reduction, &level); r != 0) {
    return r;
  }
  if (tile >= own->TileCount() || plane >= static_cast<uint32_t>(info.header.planeCount)) {
    return XlaseStatusToResult(kStatusBadParameter);
  }
  // The handle's own image only supplies the level and tile counts above. Parsing into a fresh one
  // lets several threads decode different tile planes of a handle at once.
  std::unique_ptr<XlaseImage> image;
  if (const int32_t r = XlaseBaseDecoderImpl::MakeXlaseImage(&info.header, &image); r != kResultOk) return r;
  if (const Status status = image->SetData(header, headerOnly); status != kStatusOk) {
    return XlaseStatusToResult(status);
  }
  uint32_t stride = 0;
  int16_t* start = nullptr;
  uint64_t span = 0;
  if (const int32_t r = core.GetTileBuffer(handle, tile, plane, &stride, &start, &span); r != kResultOk) return r;
  XlaseTileRect rect;
  if (const int32_t r = core.GetTileRect(handle, info.reduction, tile, &rect); r != kResultOk) return r;
  // GetTileBuffer gives the stride in bytes, while the target wants it in samples.
  const XlaseTarget target{start, stride / sizeof(int16_t), rect.width, rect.height};
  // The flag alone chooses the source: the caller's bytes for this tile plane, or the whole stream
  // already given to SetData.
  const Status status = headerOnly ? image->DecodeTilePlaneFrom(data, tile, plane, level, target)
                                   : image->DecodeTilePlane(tile, plane, level, target);
  return XlaseStatusToResult(status);
}

}  // namespace

int32_t XlaseDecoder::SetInputData(XlaseHandle handle, const uint8_t* data, uint64_t size) {
  return Guarded([&]() -> int32_t {
    if (data == nullptr || size == 0) return kResultInvalidArgument;
    if (fCore.CheckHandle(handle) != kResultOk) return kResultInvalidArgument;
    // Only the span is kept, and nothing is parsed yet, so a bad header block shows up at the
    // first decode. A second call replaces the first.
    Record(handle, std::span(data, size));
    return kResultOk;
  });
}

int32_t XlaseDecoder::DecodeTilePlane(XlaseHandle handle, uint32_t tile, uint32_t plane) {
  return Guarded([&]() -> int32_t {
    if (fCore.CheckHandle(handle) != kResultOk) return kResultInvalidArgument;
    const auto data = Recorded(handle);
    // If nothing was recorded the span is null, and DecodeInto answers kResultNotReady.
    return DecodeInto(fCore, handle, data, data, false, tile, plane);
  });
}

int32_t XlaseDecoder::DecodePlane(XlaseHandle handle, uint32_t plane) {
  return Guarded([&]() -> int32_t {
    uint32_t tiles = 0;
    if (fCore.GetTileCount(handle, &tiles) != kResultOk) return kResultInvalidArgument;
    XlaseHandleInfo info;
    // The result can be ignored because GetTileCount has just found the handle.
    fCore.GetHandleInfo(handle, &info);
    if (info.buffer == nullptr || Recorded(handle).data() == nullptr) return kResultNotReady;
    // Stops at the first tile that fails; the tiles before it stay in the buffer.
    for (uint32_t tile = 0; tile < tiles; ++tile) {
      if (const int32_t result = DecodeTilePlane(handle, tile, plane); result != kResultOk) return result;
    }
    return kResultOk;
  });
}

int32_t XlasePartialDecoder::SetHeaderData(XlaseHandle handle, const uint8_t* data, uint64_t size) {
  return Guarded([&]() -> int32_t {
    if (data == nullptr || size == 0) return kResultInvalidArgument;
    XlaseHandleInfo info;
    if (fCore.GetHandleInfo(handle, &info) != kResultOk) return kResultInvalidArgument;
    if (size != static_cast<uint64_t>(info.header.headerSize)) return kResultInvalidArgument;
    // The block is used twice: DecodeTilePlaneFrom parses the recorded bytes anew for each tile
    // plane, while GetTileDataRange reads the handle's own image, filled on the next line. This
    // call must therefore finish before either of them starts.
    Record(handle, std::span(data, size));
    return XlaseStatusToResult(fCore.Image(handle)->SetData(std::span(data, size), true));
  });
}

int32_t XlasePartialDecoder::GetTileDataRange(XlaseHandle handle, uint32_t tile, uint32_t plane, uint64_t* offset,
                                              uint64_t* size) {
  return Guarded([&]() -> int32_t {
    XlaseHandleInfo info;
    if (fCore.GetHandleInfo(handle, &info) != kResultOk || offset == nullptr || size == nullptr) {
      return kResultInvalidArgument;
    }
    // The range depends on the reduction, which is known only after PrepareOutput.
    if (info.buffer == nullptr) return kResultNotReady;
    const XlaseImage* image = fCore.Image(handle);
    if (Recorded(handle).data() == nullptr || image->Tiles().empty()) return XlaseStatusToResult(kStatusNotSet);
    uint32_t level = 0;
    if (ReductionToLevel(image->Levels(), info.reduction, &level) != kResultOk) {
      return XlaseStatusToResult(kStatusBadParameter);
    }
    return XlaseStatusToResult(image->TileDataRange(tile, plane, level, *offset, *size));
  });
}

int32_t XlasePartialDecoder::DecodeTilePlaneFrom(XlaseHandle handle, const uint8_t* data, uint64_t size, uint32_t tile,
                                                 uint32_t plane) {
  return Guarded([&]() -> int32_t {
    if (fCore.CheckHandle(handle) != kResultOk) return kResultInvalidArgument;
    const auto header = Recorded(handle);
    if (header.data() == nullptr) return kResultInvalidArgument;
    if (data == nullptr) return kResultInvalidArgument;
    // The bytes must be the range that GetTileDataRange gave at the reduction now prepared, since
    // the level is worked out again from the handle.
    return DecodeInto(fCore, handle, header, std::span(data, size), true, tile, plane);
  });
}

namespace {

int32_t XlaseCreate(IXlase** object) {
  return Guarded([&]() -> int32_t {
    // The caller owns the object from here on and must return it through XlaseDestroy, which
    // deletes it through the interface's virtual destructor.
    if (object == nullptr) return kResultInvalidArgument;
    *object = std::make_unique<Xlase>().release();
    return kResultOk;
  });
}

int32_t XlaseDestroy(IXlase* object) {
  if (object == nullptr) return kResultInvalidArgument;
  // Takes back what XlaseCreate handed out.
  const std::unique_ptr<IXlase> owned(object);
  return kResultOk;
}

}  // namespace

extern "C" int32_t CreateObject(XlaseFunctionTable* table) {
  if (table == nullptr) return kResultInvalidArgument;
  // Creation and deletion both run inside this library, so the object is freed by the same runtime
  // that allocated it.
  table->create = XlaseCreate;
  table->destroy = XlaseDestroy;
  return kResultOk;
}

}  // namespace xlase
