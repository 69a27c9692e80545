/*
 * Wraps the codec's C interface in C++ classes that read from and write to a dng_stream. Decoder
 * and Encoder each install the heap, create a codec handle whose callbacks carry the object's own
 * address, and then apply the engine's threading and vector switches. An exception raised in a
 * callback does not travel through the codec: CallbackGuard keeps it and reports failure, and
 * Check rethrows it once the codec call has returned. Pixels pass through whole, in bands that
 * reuse one buffer, or in rows decoded by several workers, and ContentOf describes each buffer to
 * the codec.
 */
#include "jpeg/codec.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <utility>

#include "foundation/core/heap.h"
#include "foundation/core/memory.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/image/image.h"
#include "foundation/streams/stream.h"
#include "foundation/threads/codec_worker.h"
#include "jpeg/common/error.h"
#include "jpeg/common/wide.h"
#include "jpeg/decode/decoder.h"

void InitZQJPEGOnce() {
  // Static, because the codec is handed the table's address and may use it after this function has
  // returned.
  static constexpr ZQJPEGMemoryManager kEngineHeap = {
      .allocate = [](void*, size_t size, uint32_t) { return HeapAllocate(size); },
      .free = [](void*, void* block, uint32_t) { HeapFree(block); }};
  ZQJPEGLibInit(&kEngineHeap);
}

namespace ZQJPEG {
namespace {

// These switches are atomic since one thread may set them while another constructs a codec. They
// are read during construction, so a decoder or encoder that already exists keeps the values it
// was given.
std::atomic<bool> gUseVector = true;
std::atomic<bool> gUseThreads = true;
std::atomic<bool> gClipsToDeadZone = false;
std::atomic<bool> gReadsAhead = true;

// Faults of the caller and failed callbacks fall under the default too. For a failed callback that
// hardly matters, as Check prefers the exception that the callback raised.
dng_error_code EngineCodeOf(ZQJPEGError code) {
  switch (code) {
    case eZQJPEGErrorEndOfImage: return kErrorEndOfFile;
    case eZQJPEGErrorInsufficientMemory: return kErrorMemoryFull;
    // A process or a depth that the standard names and the codec does not decode: sound data of a coding not read.
    case eZQJPEGErrorUnsupported: return kErrorUnsupportedCompression;
    default: return kErrorBadFormat;
  }
}

/// What the code says of the data, or, for a fault of the caller's, of the codec.
std::string_view TextOf(ZQJPEGError code) {
  switch (code) {
    case eZQJPEGErrorEndOfImage: return "The JPEG data end before their picture";
    case eZQJPEGErrorBadFormat:
    case eZQJPEGErrorInvalidHuffmanSlot: return "The JPEG data are damaged";
    case eZQJPEGErrorUnsupported: return "This kind of JPEG is not supported";
    case eZQJPEGErrorInsufficientMemory: return "Not enough memory for the JPEG codec";
    case eZQJPEGErrorReadFailed:
    case eZQJPEGErrorSkipFailed: return "The JPEG data could not be read";
    case eZQJPEGErrorWriteFailed: return "The JPEG data could not be written";
    default: return "The JPEG codec failed";
  }
}

ZQThreading::Worker* WorkerOf(void* group) { return static_cast<ZQThreading::Worker*>(group); }

/// The engine's threading table for the mode, in the codec's terms.
template <ZQThreading::Mode kMode>
ZQJPEGTaskScheduler SchedulerFor() {
  // The table holds plain function pointers, so its lambdas can capture nothing; the mode is
  // therefore a template parameter and each mode has its own set of functions.
  return {
      .createGroup = []() -> void* { return GetThreadingCallbacks(kMode).create(); },
      .submit =
          [](void* group, const ZQJPEGWorkItem* item) {
            GetThreadingCallbacks(kMode).submit(WorkerOf(group), {item->entry, item->argument, item->label});
          },
      .wait = [](void* group) { return GetThreadingCallbacks(kMode).wait(WorkerOf(group)); },
      .submitWait =
          [](void* group, void (*completion)(uint64_t, void*), void* userData) {
            GetThreadingCallbacks(kMode).submitWait(WorkerOf(group), completion, userData);
          },
      .cancel = [](void* group) { return GetThreadingCallbacks(kMode).cancel(WorkerOf(group)); },
      .destroyGroup = [](void* group) { GetThreadingCallbacks(kMode).destroy(WorkerOf(group)); },
  };
}

/// The part that the two kinds of local control have in common.
void ApplyEngineControl(auto& control, uint32_t threadCount) {
  // The scheduler follows the effective count, not the one asked for: 8 threads with gUseThreads
  // off become 1, and that selects the inline scheduler.
  control.threadCount = gUseThreads ? threadCount : 1;
  control.useVector = gUseVector;
  control.scheduler = EngineScheduler(control.threadCount > 1);
}

// The header keeps each side in 16 bits, so the limit must be checked before the narrowing: a
// width of 65536 would become 0.
ZQJPEGHeader HeaderOf(int32_t colorSpace, const dng_rect& bounds, uint32_t planes) {
  if (std::max(bounds.W(), bounds.H()) > UINT16_MAX) {
    ThrowDngError(kErrorTooLargeForJPEG, "Image is too big to save as JPEG");
  }
  return {uint16_t(bounds.W()), uint16_t(bounds.H()), uint8_t(planes), colorSpace};
}

/// An interleaved 8-bit buffer for one band after another.
class BandBuffer {
 public:
  BandBuffer(const dng_rect& bounds, uint32_t planes) : fBounds(bounds), fPlanes(planes) {}

  // The result points into fBytes, so it holds only until the next call, which may move or
  // overwrite the bytes. Rows are shifted by the top of the bounds: with bounds from row 10, a
  // band at top 16 of height 8 covers rows 26 to 34. The area spans the full width of the bounds
  // while the bytes are sized by band.width, so a band must be as wide as the bounds.
  dng_pixel_buffer For(ZQJPEGRect band) {
    fBytes.resize(size_t{band.height} * band.width * fPlanes);
    const dng_rect area(fBounds.t + band.top, fBounds.l, fBounds.t + band.top + band.height, fBounds.r);
    return {area, 0, fPlanes, PixelType::kUint8, PlanarConfiguration::kInterleaved, fBytes.data()};
  }

 private:
  dng_rect fBounds;
  uint32_t fPlanes;
  std::vector<uint8_t> fBytes;
};

}  // namespace

Exception::Exception(ZQJPEGError code) : dng_exception(EngineCodeOf(code), TextOf(code)), fCodecError(code) {}

void SetCodecSwitches(const CodecSwitches& switches) {
  gUseVector = switches.useVector;
  Impl::gAllowWide = switches.useVector;
  gUseThreads = switches.useThreads;
  gClipsToDeadZone = switches.clipsToDeadZone;
  gReadsAhead = switches.readsAhead;
}

ZQJPEGTaskScheduler EngineScheduler(bool threaded) {
  using enum ZQThreading::Mode;
  return threaded ? SchedulerFor<kThreaded>() : SchedulerFor<kInline>();
}

// The content borrows the buffer's memory, which must outlive the codec call. Each plane's pointer
// is the first sample plus k plane steps, so interleaved RGB with a plane step of 1 gives offsets
// 0, 1 and 2. The plane count is checked first because the loop writes one pointer for each plane.
ZQJPEGImageContent ContentOf(const dng_pixel_buffer& pixels) {
  Require(pixels.fPixelType == PixelType::kUint8 && pixels.Planes() <= kMaxComponents);
  ZQJPEGImageContent content{{}, pixels.ColStep(), pixels.RowStep(), uint8_t(pixels.Planes())};
  for (uint32_t k = 0; k < pixels.Planes(); ++k) {
    content.planes[k] = static_cast<uint8_t*>(pixels.fData) + ptrdiff_t{pixels.PlaneStep()} * k;
  }
  return content;
}

// Callbacks may come from several workers at once, hence the lock. The first failure is kept, as
// later ones are often just its consequences, and false tells the codec to stop.
bool CallbackGuard::Run(const std::function<void()>& callback) noexcept {
  try {
    callback();
    return true;
  } catch (...) {
    const std::lock_guard lock(fMutex);
    if (!fFailure) fFailure = std::current_exception();
    return false;
  }
}

// The kept exception goes before the codec's result, which could say no more than that a callback
// failed. The exchange empties the guard for the next call. fFailure is read without the lock, so
// call this only when the codec call is over and its callbacks have ended.
void CallbackGuard::Check(ZQJPEGError result) {
  if (fFailure) std::rethrow_exception(std::exchange(fFailure, nullptr));
  if (result != eZQJPEGErrorNone) throw Exception(result);
}

// The reader's context is this object and the stream is held by reference, so the decoder must
// stay at its address and the stream must outlive it.
Decoder::Decoder(dng_stream& stream, uint32_t threadCount, Scale scale) : fStream(stream) {
  InitZQJPEGOnce();
  const auto skip = [](void* context, uint32_t count) {
    auto& self = *static_cast<Decoder*>(context);
    return self.fGuard.Run([&] { self.fStream.Skip(count); });
  };
  const auto read = [](void* context, uint8_t* buffer, uint32_t size, uint32_t* delivered) {
    auto& self = *static_cast<Decoder*>(context);
    return self.fGuard.Run([&] {
      // A request beyond the end is shortened, not failed: 4096 bytes asked with 100 left delivers
      // 100, and at the end 0 with success. The minimum is taken in 64 bits, before the count is
      // narrowed.
      const auto count = uint32_t(std::min<uint64_t>(size, self.fStream.BytesLeft()));
      self.fStream.Get(buffer, count);
      *delivered = count;
    });
  };
  const ZQJPEGReader reader = {this, skip, read};
  ZQJPEGDecodeOptions options;
  ZQJPEGDecodeOptionsInitDefault(&options);
  options.eighthScale = scale == Scale::kEighth;
  options.cachedReading = gReadsAhead;
  ZQJPEGDecoder* handle = nullptr;
  fGuard.Check(ZQJPEGDecoderCreate(&reader, &options, &handle));
  // Owned from here on, so that the handle is released if setting the control below raises.
  fHandle.reset(handle);

  ZQJPEGDecoderLocalControl control{.useFastTransform = 1};
  ApplyEngineControl(control, threadCount);
  fGuard.Check(ZQJPEGDecoderSetLocalControl(handle, &control));
}

ZQJPEGHeader Decoder::ReadHeader() {
  ZQJPEGHeader header;
  fGuard.Check(ZQJPEGDecoderReadHeader(fHandle.get(), &header));
  return header;
}

std::vector<Decoder::Segment> Decoder::MetaData() {
  uint32_t count = 0;
  fGuard.Check(ZQJPEGDecoderGetMetaDataCount(fHandle.get(), &count));
  std::vector<Segment> segments;
  for (uint32_t index = 0; index < count; ++index) {
    ZQJPEGMetaData segment;
    fGuard.Check(ZQJPEGDecoderGetMetaData(fHandle.get(), index, &segment));
    // The codec numbers application segments from 0, so its 1 becomes APP1; Encoder::WriteMetaData
    // subtracts the same base.
    segments.push_back({Marker(kMarkerAPP0 + segment.marker), {segment.data, segment.length}});
  }
  return segments;
}

// Sets the output colour space and returns the samples per pixel that the caller's buffer needs: 3
// for RGB, 4 for filled RGB, and otherwise the file's own channel count.
uint32_t Decoder::SelectColorSpace(int32_t colorSpace) {
  fGuard.Check(ZQJPEGDecoderSetOutColorSpace(fHandle.get(), colorSpace));
  if (colorSpace == eZQJPEGColorSpaceRGB) return 3;
  return colorSpace == eZQJPEGColorSpaceFillRGB ? 4 : ReadHeader().channelCount;
}

void Decoder::ReadContent(int32_t colorSpace, dng_pixel_buffer& pixels) {
  const ZQJPEGHeader header = ReadHeader();
  // The condition also does work: SelectColorSpace sets the decoder's output colour space, which
  // must happen before the content is read.
  RequireFormat(
      pixels.Area().Size() == dng_point(header.height, header.width) && pixels.Planes() == SelectColorSpace(colorSpace),
      "The JPEG data give another size or number of components than the picture around them");
  const ZQJPEGImageContent content = ContentOf(pixels);
  fGuard.Check(ZQJPEGDecoderReadContent(fHandle.get(), &content));
}

void Decoder::ReadTiledContent(int32_t colorSpace, const std::function<void(const dng_pixel_buffer&)>& putBand) {
  const ZQJPEGHeader header = ReadHeader();
  BandBuffer buffer(dng_rect(0, 0, header.height, header.width), SelectColorSpace(colorSpace));
  // Ends when a band reaches the last row: a height of 20 in bands of 8, 8 and 4 rows stops at 16
  // + 4. Each band's place must be asked for before its content is read, and putBand must use the
  // samples before it returns, as the next band overwrites them.
  for (ZQJPEGRect area{}; area.top + area.height < header.height;) {
    fGuard.Check(ZQJPEGDecoderGetNextTileInfo(fHandle.get(), &area));
    const dng_pixel_buffer band = buffer.For(area);
    const ZQJPEGImageContent content = ContentOf(band);
    fGuard.Check(ZQJPEGDecoderReadNextTileContent(fHandle.get(), &content));
    putBand(band);
  }
}

void Decoder::ReadContentInParallel(int32_t colorSpace, dng_abort_sniffer* sniffer,
                                    const std::function<void(const dng_pixel_buffer&)>& putRows) {
  const ZQJPEGHeader header = ReadHeader();
  const uint32_t planes = SelectColorSpace(colorSpace);
  // Both plan the decoding, which reads the scans of a progressive file, so they may fail as a decoding does.
  uint32_t workers = 0, lines = 0;
  // These calls go to the decoder object directly, not through the C interface, so ResultOf turns
  // their failures into a code that Check can judge.
  fGuard.Check(Impl::ResultOf([&] {
    workers = std::min(fHandle->GetLocalControl().threadCount, fHandle->RowWorkerLimit());
    lines = fHandle->McuRowLines();
  }));
  // One MCU row for each worker, which it fills and hands over before it takes the next.
  const size_t rowBytes = size_t{lines} * header.width * planes;
  dng_memory_data bytes(rowBytes, workers);
  // Describes a worker's own slice of the memory as if it lay at row `top`. With 16 lines, a width
  // of 4000 and 3 planes, a slice is 192000 bytes, and worker 2 starts at byte 384000.
  const auto rowOf = [&](uint32_t worker, uint32_t top) {
    return dng_pixel_buffer({int32_t(top), 0, int32_t(top + lines), header.width}, 0, planes, PixelType::kUint8,
                            PlanarConfiguration::kRowInterleaved, bytes.Buffer() + rowBytes * worker);
  };

  // Top is 0 here because ContentOf takes only the address and the steps, never the area.
  const auto rowTarget = [&](uint32_t worker) { return ContentOf(rowOf(worker, 0)); };
  const auto rowDone = [&](uint32_t worker, uint32_t top, uint32_t height) {
    const dng_pixel_buffer row = rowOf(worker, top);
    // The last MCU row may reach below the picture: with a height of 100 and 16 lines, the row at
    // 96 would end at 112 and is cut to 4 rows.
    const dng_rect area = dng_rect(top, 0, top + height, header.width) & dng_rect(0, 0, header.height, header.width);
    // putRows runs on the workers, so it must bear being called for different rows at the same
    // time. Its exception stays in the guard, while the codec error ends the decoding.
    Impl::Require(fGuard.Run([&] { putRows(row.View(area)); }), eZQJPEGErrorCallbackFailed);
  };
  // An abort by the user takes the same way out as a failed putRows, so Check rethrows the abort
  // itself.
  const auto checkpoint = [&] {
    Impl::Require(fGuard.Run([&] { dng_abort_sniffer::SniffForAbort(sniffer); }), eZQJPEGErrorCallbackFailed);
  };
  fGuard.Check(Impl::ResultOf([&] { fHandle->DecodeRowsInParallel(workers, rowTarget, rowDone, checkpoint); }));
}

Encoder::Encoder(dng_stream& stream, int32_t level, uint32_t threadCount) : fStream(stream) {
  InitZQJPEGOnce();
  const auto write = [](void* context, const uint8_t* bytes, uint32_t length, uint32_t) {
    auto& self = *static_cast<Encoder*>(context);
    return self.fGuard.Run([&] { self.fStream.Put(bytes, length); });
  };
  const ZQJPEGWriter writer = {this, write};
  ZQJPEGEncoderLocalControl control{.useDeadZone = gClipsToDeadZone};
  ApplyEngineControl(control, threadCount);
  // The Huffman mode depends on the thread count as ApplyEngineControl left it, so the control
  // must be filled in first. The coded bytes can therefore differ between a threaded and an
  // unthreaded encoder.
  const ZQJPEGEncodeOptions options = {
      .quality = level, .huffmanMode = control.threadCount > 1 ? eZQJPEGHuffmanFixed : eZQJPEGHuffmanExact};

  ZQJPEGEncoder* handle = nullptr;
  fGuard.Check(ZQJPEGEncoderCreate(&writer, &options, &handle));
  fHandle.reset(handle);
  fGuard.Check(ZQJPEGEncoderSetLocalControl(handle, &control));
}

void Encoder::WriteMetaData(Marker marker, std::span<const uint8_t> payload) {
  // The length is stored in 16 bits, so a longer payload is refused here; the caller has to split
  // it.
  Require(payload.size() <= kLongestPayload);
  const ZQJPEGMetaData segment = {payload.data(), uint16_t(payload.size()), uint8_t(marker - kMarkerAPP0)};
  fGuard.Check(ZQJPEGEncoderWriteMetaData(fHandle.get(), &segment));
}

void Encoder::BulkWriteMetaData(std::span<const uint8_t> segments) {
  if (segments.empty()) return;
  fGuard.Check(ZQJPEGEncoderBulkWriteMetaData(fHandle.get(), segments.data(), uint32_t(segments.size())));
}

void Encoder::WriteContent(int32_t colorSpace, const dng_pixel_buffer& pixels) {
  // Made first, so that a picture too large for JPEG is refused before the codec writes anything.
  const ZQJPEGHeader header = HeaderOf(colorSpace, pixels.Area(), pixels.Planes());
  const ZQJPEGImageContent content = ContentOf(pixels);
  fGuard.Check(ZQJPEGEncoderWriteContent(fHandle.get(), &header, &content));
}

void Encoder::WriteTiledContent(int32_t colorSpace, const dng_rect& bounds, uint32_t planes,
                                const std::function<void(dng_pixel_buffer&)>& getBand) {
  const ZQJPEGHeader header = HeaderOf(colorSpace, bounds, planes);
  BandBuffer buffer(bounds, planes);
  // The codec asks for the rows it wants, and getBand fills them in the coordinates of `bounds`.
  // The content is set only after getBand succeeds. The codec receives the address of this local
  // lambda, which is valid only for the duration of the write call below.
  auto getRows = [&](ZQJPEGRect area, ZQJPEGImageContent* content) {
    return fGuard.Run([&] {
      dng_pixel_buffer band = buffer.For(area);
      getBand(band);
      *content = ContentOf(band);
    });
  };
  const ZQJPEGTiledContentReader reader = {.context = &getRows,
                                           .getRows = [](void* context, ZQJPEGRect area, ZQJPEGImageContent* content) {
                                             return (*static_cast<decltype(getRows)*>(context))(area, content);
                                           }};
  fGuard.Check(ZQJPEGEncoderWriteTiledContent(fHandle.get(), &header, &reader));
}

}  // namespace ZQJPEG

// Moves a band from the JPEG's own coordinates to its place in the image: with fArea starting at
// row 100, band rows 0 to 8 become 100 to 108. Only the description is changed, not the samples.
// What lies outside fArea, such as the padding of an edge tile, is cut off, and a band wholly
// outside is dropped.
void zv_TiledContentWriter::operator()(const dng_pixel_buffer& band) const {
  dng_pixel_buffer placed = band;
  placed.fArea = band.Area() + dng_point(fArea.t, fArea.l);
  placed.fPlane = fPlane;
  const dng_rect inside = placed.Area() & fArea;
  if (!inside.IsEmpty()) fImage.Put(placed.View(inside));
}
