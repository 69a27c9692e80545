/*
 * Turns a PNG file into a negative, and decodes its pixels only if the host needs an image.
 * Scanlines are inflated, unfiltered and expanded in bands by several threads, which share one
 * compressed stream and the last unfiltered line. Without interlacing, the bands go straight to
 * the picture builder; otherwise the passes are first gathered in a full-size image. The stream
 * runs on from pass to pass, so passes are read one after another, and its checksums come after
 * the last.
 */
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/bands.h"
#include "foundation/image/simple_image.h"
#include "foundation/streams/stream.h"
#include "ingest/pixels/picture_builder.h"
#include "ingest/png/chunks.h"
#include "ingest/png/inflater.h"
#include "ingest/png/png_color.h"
#include "ingest/png/scanlines.h"
#include "ingest/readers.h"
#include "raw/file_info.h"

namespace {

/// The best that deflate can do.
constexpr uint64_t kMostBytesPerByte = 1032;

/// The pixels that one pass of the file holds.
struct Pass {
  dng_point fFirst;
  dng_point fStep;
};

// Points are written row first: the third pass starts at row 4, column 0, and takes every eighth
// row and every fourth column. The order is that of the data in the stream.
constexpr Pass kAdam7Passes[] = {{{0, 0}, {8, 8}}, {{0, 4}, {8, 8}}, {{4, 0}, {8, 4}}, {{0, 2}, {4, 4}},
                                 {{2, 0}, {4, 2}}, {{0, 1}, {2, 2}}, {{1, 0}, {2, 1}}};

// Rounds up, so that a partly filled last step still counts. In the second pass, a picture 5 wide
// has (5 - 4 + 7) / 8 = 1 column, and one 4 wide has 7 / 8 = 0. Each start is smaller than its
// step, so the numerator is not negative for a picture that has pixels.
dng_point SizeOfPass(dng_point picture, const Pass& pass) {
  return {(picture.v - pass.fFirst.v + pass.fStep.v - 1) / pass.fStep.v,
          (picture.h - pass.fFirst.h + pass.fStep.h - 1) / pass.fStep.h};
}

/// Reads one pass in bands. Inflating and unfiltering must each take the bands in order, but while one thread
/// inflates, a second unfilters the band before and the others deliver those before that.
class PassReader {
 public:
  using Deliver = std::function<void(const dng_pixel_buffer& samples)>;

  PassReader(const zv_png_info& info, const zv_png_expander& expander, zv_png_data_reader& data, dng_point size)
      : fExpander(expander),
        fData(data),
        fSize(size),
        fBytesPerPixel(static_cast<uint32_t>(info.StoredRowBytes(1))),
        fLineAbove(1 + info.StoredRowBytes(size.h)) {}

  /// The areas that are delivered count the pixels of the pass.
  void Read(dng_host& host, const Deliver& deliver) {
    std::vector<Buffers> buffers(host.PerformAreaTaskThreads());
    // The band index is ignored, since a task takes whichever band is next when it gets the lock.
    // Only the number of tasks has to match the number of bands.
    ParallelFor(host, SafeCeilDivide(fSize.v, kBandRows), [&](uint32_t, uint32_t thread) {
      Buffers& own = buffers[thread];
      if (!own.fLines) {
        own.fLines = host.Allocate(kBandRows * fLineAbove.size());
        own.fSamples = host.Allocate(kBandRows * fExpander.PixelBytes() * fSize.h);
      }
      // Neither lock is held here, so several threads may deliver at once and in any order, each
      // with rows of its own. The samples lie in the thread's buffers, which its next band
      // overwrites.
      deliver(Expand(ReadNextBand(own.fLines->Buffer()), own));
    });
  }

 private:
  struct Buffers {
    std::unique_ptr<dng_memory_block> fLines;
    std::unique_ptr<dng_memory_block> fSamples;
  };

  // Fills the caller's lines with the next band, inflated and unfiltered, and returns the rows it
  // covers. Each line keeps its leading filter byte.
  dng_rect ReadNextBand(uint8_t* lines) {
    const size_t lineLength = fLineAbove.size();
    std::unique_lock inflating(fInflateMutex);
    const dng_rect band(fNextRow, 0, std::min(fNextRow + kBandRows, fSize.v), fSize.h);
    fNextRow = band.b;
    fData.Read({lines, band.H() * lineLength});

    // Taking the second lock before letting go of the first keeps the order.
    const std::lock_guard unfiltering(fUnfilterMutex);
    inflating.unlock();
    // The first row is predicted from the last line of the band before, and each later row from
    // the one just restored in this buffer.
    const uint8_t* above = fLineAbove.data();
    for (uint32_t row = 0; row < band.H(); ++row) {
      const std::span line(lines + row * lineLength, lineLength);
      UnfilterScanline(line, above, fBytesPerPixel);
      above = line.data();
    }
    // Must happen before the lock is released, because the next band's first row is predicted from
    // this line.
    std::memcpy(fLineAbove.data(), above, lineLength);
    return band;
  }

  // Needs no lock, as it touches only the thread's own buffers and the constant expander.
  dng_pixel_buffer Expand(const dng_rect& band, Buffers& buffers) const {
    dng_pixel_buffer samples(band, 0, fExpander.Planes(), fExpander.SampleType(), PlanarConfiguration::kInterleaved,
                             buffers.fSamples->Buffer());
    const uint8_t* line = buffers.fLines->Buffer();
    for (int32_t row = band.t; row < band.b; ++row, line += fLineAbove.size()) {
      // Skips the filter byte, which is not part of the pixels.
      fExpander.Expand(line + 1, band.W(), reinterpret_cast<uint8_t*>(samples.Address(row, 0)));
    }
    return samples;
  }

  const zv_png_expander& fExpander;
  zv_png_data_reader& fData;
  const dng_point fSize;
  const uint32_t fBytesPerPixel;

  // Guards fNextRow and the data reader, so that row numbers match the bytes taken from the
  // stream.
  std::mutex fInflateMutex;
  int32_t fNextRow = 0;
  std::mutex fUnfilterMutex;
  // Guarded by fUnfilterMutex. It starts as zeros, and each pass has a reader of its own, so no
  // pass is predicted from the one before it.
  std::vector<uint8_t> fLineAbove;
};

/// Describes the pixels of a pass within the whole picture, in the coordinates of the pass.
dng_pixel_buffer ViewOfPass(dng_pixel_buffer picture, const Pass& pass) {
  // The start must be found while the steps are still those of the whole picture. In the second
  // pass, pixel (1, 1) then lands at row 8, column 12.
  picture.fData = picture.Address(pass.fFirst.v, pass.fFirst.h);
  picture.fArea = dng_rect(SizeOfPass(picture.fArea.Size(), pass));
  picture.fRowStep *= pass.fStep.v;
  picture.fColStep *= pass.fStep.h;
  return picture;
}

void ReadInterlaced(dng_host& host, const zv_png_info& info, const zv_png_expander& expander, zv_png_data_reader& data,
                    zv_picture_builder& builder) {
  dng_simple_image picture(dng_rect(info.fSize), expander.Planes(), expander.SampleType(), host.Allocator());
  for (const Pass& pass : kAdam7Passes) {
    const dng_point size = SizeOfPass(info.fSize, pass);
    // An empty pass has no bytes in the stream, not even filter bytes, so nothing may be read for
    // it.
    if (size.v == 0 || size.h == 0) continue;
    dng_pixel_buffer target = ViewOfPass(picture.Buffer(), pass);
    PassReader(info, expander, data, size).Read(host, [&](const dng_pixel_buffer& samples) {
      target.CopyArea(samples, samples.Area(), 0, samples.Planes());
    });
  }
  builder.Put(picture);
}

void ReadPixels(dng_host& host, dng_stream& stream, const zv_png_info& info, zv_negative& negative) {
  // Tested before the large buffers are allocated: 10,320,000 stored bytes need a file of at least
  // 10,000. Filter bytes are not counted, which only makes the test more lenient.
  RequireFormat(info.StoredRowBytes(info.fSize.h) * info.fSize.v / kMostBytesPerByte <= stream.Length(),
                "The file is too short for its size");
  const zv_png_expander expander(info);
  const PixelType type = expander.SampleType();
  zv_picture_builder builder(host, info.fSize, MakePNGLinearizer(host, info, type, negative.GetExif()),
                             expander.HasAlpha() ? std::optional(type) : std::nullopt);

  const TempBigEndian order(stream);
  // The stream is read by whichever thread is free, and a sniffer belongs to one.
  const TempStreamSniffer noSniffer(stream, nullptr);
  zv_png_data_reader data(stream, info.fFirstDataChunk);
  if (info.fInterlaced) {
    ReadInterlaced(host, info, expander, data, builder);
  } else {
    PassReader(info, expander, data, info.fSize).Read(host, [&](const dng_pixel_buffer& rows) { builder.Put(rows); });
  }
  data.Finish();
  std::move(builder).Install(negative);
}

}  // namespace

std::unique_ptr<zv_negative> ReadPNG(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fFormat != FileFormat::kPNG) return nullptr;

  const zv_png_info png = ParsePNG(host, stream);
  auto negative = MakeNegativeFor(host, SourceKind::kPNG, "image/png");
  negative->SetRenderedPicture(png.fSize, png.IsGray() ? 1 : 3);
  // Goes before the pixels, since ReadPixels passes the negative's EXIF to the choice of colour.
  InstallMetadata(host, png.fMetadata, *negative);
  if (host.NeedsImage()) ReadPixels(host, stream, png, *negative);
  return negative;
}
