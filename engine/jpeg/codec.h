// The JPEG codec as the engine uses it: engine streams, images and threads, and failures as dng_exception.

#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/image/pixel_buffer.h"
#include "jpeg/common/format.h"
#include "velmora/jpeg.h"

class dng_abort_sniffer;
class dng_image;
class dng_stream;

/// The wrappers below call it themselves.
void InitZQJPEGOnce();

namespace ZQJPEG {

class Exception : public dng_exception {
 public:
  explicit Exception(ZQJPEGError code);
  ZQJPEGError CodecError() const { return fCodecError; }

 private:
  ZQJPEGError fCodecError;
};

/// The engine's options for the codec, for every encoder and decoder made afterwards.
struct CodecSwitches {
  /// "jpegUseSIMD": without it the codec runs the portable forms of its transforms, conversions and loops.
  bool useVector = true;
  /// "threadPool" with "jpegUseTiledThread": the codec's work is shared among the engine's threads.
  bool useThreads = true;
  /// "jpegUseClipping": the encoder clips to 0 the coefficients that lie within the dead zone of their level's
  /// tables, which saves the bytes of detail too faint to see. Level 12 has no dead zone.
  bool clipsToDeadZone = false;
  /// "fastRead": the decoder reads its data ahead in blocks, and decodes the entropy-coded bytes in them without a
  /// check at every byte; without it, it asks the stream for each next byte or two.
  bool readsAhead = true;
};
void SetCodecSwitches(const CodecSwitches& switches);

/// Runs the codec's work on the engine's threads, or at once on the calling thread.
ZQJPEGTaskScheduler EngineScheduler(bool threaded);

/// Describes an 8-bit buffer of up to four planes to the codec.
ZQJPEGImageContent ContentOf(const dng_pixel_buffer& pixels);

/// Keeps what a callback raises from crossing the C interface, and raises it again on this side.
class CallbackGuard {
 public:
  /// Returns whether `callback` ended normally. For any number of threads; the first failure is kept.
  bool Run(const std::function<void()>& callback) noexcept;
  /// Raises the callback's failure if there was one, else Exception unless `result` is 0.
  void Check(ZQJPEGError result);

 private:
  std::mutex fMutex;
  std::exception_ptr fFailure;
};

class Decoder {
 public:
  enum class Scale { kFull, kEighth };

  struct Segment {
    Marker marker;
    std::span<const uint8_t> payload;  ///< Lives as long as the decoder.
  };

  /// Reads from the stream's position on. With one thread, all the work is done on the calling one.
  Decoder(dng_stream& stream, uint32_t threadCount, Scale scale = Scale::kFull);
  Decoder(const Decoder&) = delete;

  ZQJPEGHeader ReadHeader();
  /// The application and comment segments before the first scan, in order.
  std::vector<Segment> MetaData();

  /// Fills an 8-bit buffer of the header's size, whose planes are the channels of `colorSpace`.
  void ReadContent(int32_t colorSpace, dng_pixel_buffer& pixels);

  /// Hands over full-width, interleaved 8-bit bands from the top, on the calling thread. A band's area is its place
  /// in the picture.
  void ReadTiledContent(int32_t colorSpace, const std::function<void(const dng_pixel_buffer& band)>& putBand);

  /// Hands over full-width, planar 8-bit strips of one MCU row, in any order, on the threads that have just made them.
  /// What `putRows` does thus overlaps with the entropy decoding, which no second thread can share.
  void ReadContentInParallel(int32_t colorSpace, dng_abort_sniffer* sniffer,
                             const std::function<void(const dng_pixel_buffer& rows)>& putRows);

 private:
  /// Returns the number of channels.
  uint32_t SelectColorSpace(int32_t colorSpace);

  dng_stream& fStream;
  CallbackGuard fGuard;
  std::unique_ptr<ZQJPEGDecoder, decltype(&ZQJPEGDecoderRelease)> fHandle{nullptr, ZQJPEGDecoderRelease};
};

/// Writes a baseline frame: with fixed Huffman tables on several threads, with optimal ones on a single thread.
class Encoder {
 public:
  /// `level` is the quality, 0 to 12. The stream is not flushed.
  Encoder(dng_stream& stream, int32_t level, uint32_t threadCount);
  Encoder(const Encoder&) = delete;

  /// Raises if the payload is longer than kLongestPayload.
  void WriteMetaData(Marker marker, std::span<const uint8_t> payload);
  /// Complete segments, markers included.
  void BulkWriteMetaData(std::span<const uint8_t> segments);

  /// Encodes 8-bit pixels whose planes are the channels of `colorSpace`, and ends the stream. Raises
  /// kErrorTooLargeForJPEG for a side above 65535.
  void WriteContent(int32_t colorSpace, const dng_pixel_buffer& pixels);

  /// The same, band by band from the top: `getBand` fills the 8-bit buffer it is given, on the calling thread, or
  /// makes it a view of the band's rows elsewhere, interleaved, which must stay until the next call.
  void WriteTiledContent(int32_t colorSpace, const dng_rect& bounds, uint32_t planes,
                         const std::function<void(dng_pixel_buffer& band)>& getBand);

 private:
  dng_stream& fStream;
  CallbackGuard fGuard;
  std::unique_ptr<ZQJPEGEncoder, decltype(&ZQJPEGEncoderRelease)> fHandle{nullptr, ZQJPEGEncoderRelease};
};

}  // namespace ZQJPEG

/// For Decoder::ReadTiledContent: stores the bands in `area` of an image, from the plane `plane` on.
class zv_TiledContentWriter {
 public:
  zv_TiledContentWriter(dng_image& image, const dng_rect& area, uint32_t plane)
      : fImage(image), fArea(area), fPlane(plane) {}

  void operator()(const dng_pixel_buffer& band) const;

 private:
  dng_image& fImage;
  dng_rect fArea;
  uint32_t fPlane;
};
