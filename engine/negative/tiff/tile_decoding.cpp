/*
 * Decodes one stored strip or tile and puts its samples into the image. ReadTileData picks the
 * path by compression. Uncompressed and byte-compressed data are checked for size, laid out in a
 * pixel buffer, restored to plain samples and handed to PutPixels. Lossless JPEG is poured through
 * a spooler that stores it band by band, and lossy JPEG goes to the virtual DecodeLossyJPEG, for
 * which zv_read_image supplies the codec. The paths share the reusable memory of TileBuffers, so a
 * step must be done with a buffer before a later one claims it.
 */
#include <algorithm>

#include "foundation/streams/stream.h"
#include "jpeg/codec.h"
#include "negative/codecs/byte_compression.h"
#include "negative/codecs/lossless_jpeg.h"
#include "negative/codecs/predictor.h"
#include "negative/codecs/sample_packing.h"
#include "negative/codecs/tile_order.h"
#include "negative/tiff/ifd.h"
#include "negative/tiff/read_image.h"

namespace {

// The depth of the first sample stands for the whole tile.
uint32_t BitDepth(const StoredTile& tile) { return tile.fIFD.fBitsPerSample[0]; }

uint64_t SampleCount(const StoredTile& tile) { return SafeUnsignedMult64(tile.fArea.PixelCount(), tile.fPlanes); }

bool IsFloatDepth(uint32_t bits) { return bits == 16 || bits == 24 || bits == 32; }

// Rearranging sub-tile blocks overwrites the scratch memory, so nothing still needed may be left
// there.
void PutPixels(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels, dng_image& image, TileBuffers& buffers) {
  if (ifd.fSubTileBlockRows > 1) UnpackSubTileBlocks(host, ifd, pixels, buffers.fScratch);
  image.Put(pixels);
}

/// Each row starts on a byte of its own.
template <class T>
void UnpackRows(const StoredTile& tile, dng_pixel_buffer& pixels, size_t rows) {
  // Both divisions come out even because ReadUncompressedTile has checked the tile's size against
  // the same number of rows. That number is not zero, since an empty area is turned away in
  // ReadTileData.
  const std::span<T> samples = SamplesOf<T>(pixels);
  const size_t rowSamples = samples.size() / rows;
  const size_t rowBytes = tile.fBytes.size() / rows;
  for (size_t row = 0; row < rows; ++row) {
    UnpackBits(tile.fBytes.subspan(row * rowBytes), BitDepth(tile), samples.subspan(row * rowSamples, rowSamples));
  }
}

/// `pixels` has the samples at the start of its memory, in the file's depth and byte order.
void RestoreSamples(dng_host& host, const StoredTile& tile, dng_pixel_buffer& pixels, TileBuffers& buffers) {
  const dng_ifd& ifd = tile.fIFD;
  const bool isPredicted = ifd.fCompression != kCompressionNone;
  // TIFF's floating-point predictor stores bytes by significance whatever the file's byte order.
  // Its data are therefore not swapped, and WidenFloats is told the same.
  const bool bigEndian = tile.fBigEndian && !(isPredicted && UsesFloatPredictor(ifd));

  // This describes the same memory at the file's depth, so what is done to it shows in `pixels`
  // when the floats are widened.
  dng_pixel_buffer stored = ifd.IsFloatingPoint() ? AsStoredFloats(pixels, BitDepth(tile)) : pixels;
  // Swapping comes before the predictor, which adds neighbouring samples and so needs them in the
  // host's byte order.
  if (bigEndian) ByteSwapBuffer(stored);
  if (isPredicted) ReversePredictor(host, ifd, stored, buffers.fScratch);
  if (ifd.IsFloatingPoint()) WidenFloats(pixels, BitDepth(tile), bigEndian);
}

void ReadUncompressedTile(dng_host& host, const StoredTile& tile, dng_image& image, TileBuffers& buffers) {
  const dng_ifd& ifd = tile.fIFD;
  const uint32_t bits = BitDepth(tile);
  RequireFormat(ifd.IsFloatingPoint() ? IsFloatDepth(bits) : bits >= 8 && bits <= 32, "Unsupported bit depth");
  const bool planeByPlane = ifd.fPlanarConfiguration == PlanarConfiguration::kRowInterleaved;
  const auto layout = planeByPlane ? PlanarConfiguration::kRowInterleaved : PlanarConfiguration::kInterleaved;
  // With interleaved rows, each plane has a row of its own: 100 rows of 3 planes count as 300.
  const size_t rows = size_t{tile.fArea.H()} * (planeByPlane ? tile.fPlanes : 1);
  // Rows are padded to whole bytes: 5 samples of 12 bits take 60 bits, hence 8 bytes. The size
  // must match exactly, as the unpacking and copying below rely on it.
  RequireFormat(tile.fBytes.size() == rows * CeilDivide(SampleCount(tile) / rows * bits, 8), "Bad size of tile");

  const PixelType type = ifd.GetPixelType();
  // Samples that fill their type are restored in place, so the tile's bytes no longer hold the
  // file's data afterwards. Others need the larger buffer.
  const bool fillsItsType = bits == 8 * PixelSize(type);
  dng_pixel_buffer pixels =
      fillsItsType ? dng_pixel_buffer(tile.fArea, tile.fPlane, tile.fPlanes, type, layout, tile.fBytes.data())
                   : buffers.fPixels.Pixels(host, tile.fArea, tile.fPlane, tile.fPlanes, type, layout);
  if (fillsItsType || ifd.IsFloatingPoint()) {
    // Narrow floats are copied still packed to the start of the buffer, where RestoreSamples
    // expects them before it widens them.
    if (!fillsItsType) std::ranges::copy(tile.fBytes, SamplesOf<uint8_t>(pixels).begin());
    RestoreSamples(host, tile, pixels, buffers);
  } else if (type == PixelType::kUint16) {
    UnpackRows<uint16_t>(tile, pixels, rows);
  } else {
    UnpackRows<uint32_t>(tile, pixels, rows);
  }

  // Brings down samples stored in the upper bits: a shift of 4 turns 0x1230 into 0x0123.
  if (ifd.fSampleBitShift != 0 && type == PixelType::kUint16) pixels.ShiftRight(ifd.fSampleBitShift);
  PutPixels(host, ifd, pixels, image, buffers);
}

void ReadCompressedTile(dng_host& host, const StoredTile& tile, dng_image& image, TileBuffers& buffers,
                        decltype(&Inflate) expand) {
  const dng_ifd& ifd = tile.fIFD;
  const uint32_t bits = BitDepth(tile);
  const PixelType type = ifd.GetPixelType();
  // Integers must fill their type here, since expanded data go straight to RestoreSamples without
  // any unpacking of bits.
  RequireFormat(ifd.IsFloatingPoint() ? IsFloatDepth(bits) : bits == 8 * PixelSize(type), "Unsupported bit depth");
  RequireFormat(IsPredictorSupported(ifd), "Unsupported predictor");
  const uint64_t expandedSize = SafeUnsignedMult64(SampleCount(tile), bits / 8);
  // Tested before the buffer is requested, so that a few bytes cannot claim a huge tile.
  RequireFormat(expandedSize <= kMaxByteExpansion * tile.fBytes.size(), "Too little data for a tile");

  dng_pixel_buffer pixels = buffers.fPixels.Pixels(host, tile.fArea, tile.fPlane, tile.fPlanes, type);
  // The expander gets room for just the stored samples, which for narrow floats is less than the
  // buffer: 1000 samples of 16 bits take its first 2000 bytes.
  expand(tile.fBytes, SamplesOf<uint8_t>(pixels).first(expandedSize));
  RestoreSamples(host, tile, pixels, buffers);
  PutPixels(host, ifd, pixels, image, buffers);
}

/// Pours samples into a tile, band by band. The frame may have any shape that holds as many.
class dng_image_spooler final : public dng_spooler {
 public:
  // The tile, image and buffers are held by reference and must outlive the spooler.
  dng_image_spooler(dng_host& host, const StoredTile& tile, dng_image& image, TileBuffers& buffers)
      : fHost(host),
        fTile(tile),
        fImage(image),
        fBuffers(buffers),
        fBandRows(RowsPerBand(tile.fIFD, tile.fArea, SafeUnsignedMult(tile.fPlanes, sizeof(uint16_t)))),
        fRest(tile.fArea) {}

  // Incoming rows need not match the tile's. If a band holds 100 samples and rows bring 60, the
  // second row gives 40 to complete the band and its other 20 begin the next.
  void Spool(std::span<const uint16_t> row) override {
    while (!row.empty()) {
      if (fRoom.empty()) BeginBand();
      const size_t count = std::min(row.size(), fRoom.size());
      std::copy_n(row.begin(), count, fRoom.begin());
      row = row.subspan(count);
      fRoom = fRoom.subspan(count);
      if (fRoom.empty()) PutPixels(fHost, fTile.fIFD, fBand, fImage, fBuffers);
    }
  }

 private:
  void BeginBand() {
    fHost.SniffForAbort();
    // Samples beyond the tile's area must fail here, before a band is begun below it.
    Require(fRest.NotEmpty());
    // The last band takes what rows remain: 1000 rows in bands of 256 end with one of 232.
    const dng_rect area = dng_rect::OfSize(std::min(fBandRows, fRest.H()), fRest.W()) + fRest.TL();
    fRest.t = area.b;
    // The memory of the previous band is reused, which is possible because Spool puts a band into
    // the image as soon as it is full.
    fBand = fBuffers.fPixels.Pixels(fHost, area, fTile.fPlane, fTile.fPlanes, PixelType::kUint16);
    fRoom = SamplesOf<uint16_t>(fBand);
  }

  dng_host& fHost;
  const StoredTile& fTile;
  dng_image& fImage;
  TileBuffers& fBuffers;
  uint32_t fBandRows;
  dng_rect fRest;  ///< Of the tile, below the band.
  dng_pixel_buffer fBand;
  std::span<uint16_t> fRoom;  ///< What the band still lacks.
};

void ReadLosslessJPEGTile(dng_host& host, const StoredTile& tile, dng_image& image, TileBuffers& buffers) {
  // Samples count as 16 bits whatever the directory's depth: 100 by 100 pixels of 2 planes make
  // 40000 bytes.
  const uint64_t size = SafeUnsignedMult64(SampleCount(tile), sizeof(uint16_t));
  dng_image_spooler spooler(host, tile, image, buffers);
  LosslessJPEGDecode(tile.fBytes, spooler, {size, size, tile.fIFD.fLosslessJPEGBug16});
}

/// The shared tables without their end marker, followed by the tile without its start marker.
std::span<const uint8_t> CompleteJPEGStream(dng_host& host, const StoredTile& tile, ReusedBlock& scratch) {
  constexpr size_t kMarkerSize = 2;
  std::span<uint8_t> jpeg = tile.fBytes;
  if (!tile.fJPEGTables.empty()) {
    // The tables need room for both of their markers and the tile for more than its first, or the
    // subtractions below would wrap.
    if (tile.fJPEGTables.size() < 2 * kMarkerSize || tile.fBytes.size() <= kMarkerSize) ThrowDngError(kErrorEndOfFile);
    const auto head = tile.fJPEGTables.first(tile.fJPEGTables.size() - kMarkerSize);
    const auto tail = tile.fBytes.subspan(kMarkerSize);
    // Tables of 300 bytes and a tile of 1000 join to 298 + 998 = 1296. The result lies in the
    // scratch memory and lasts until that is reserved again.
    jpeg = scratch.Reserve(host, head.size() + tail.size());
    std::ranges::copy(tail, std::ranges::copy(head, jpeg.begin()).out);
  }
  if (tile.fIFD.fPatchFirstJPEGByte && !jpeg.empty()) jpeg[0] = ZQJPEG::kMarkerPrefix;
  return jpeg;
}

int32_t DecodedColorSpace(const StoredTile& tile) {
  const uint32_t photometric = tile.fIFD.fPhotometricInterpretation;
  if (tile.fPlanes == 1) return eZQJPEGColorSpaceGrey;
  // The samples as they decode: the photometric names their model, not a transform that the coding undoes.
  if (photometric == kPhotometricCIELab || photometric == kPhotometricICCLab || photometric == kPhotometricRGB) {
    return eZQJPEGColorSpaceCopy3;
  }
  // For the remaining photometrics the number of planes picks the output: 3 gives RGB, 4 gives
  // CMYK, and 2 or 5 fail.
  RequireFormat(tile.fPlanes == 3 || tile.fPlanes == 4, "Unsupported number of JPEG components");
  return tile.fPlanes == 3 ? eZQJPEGColorSpaceRGB : eZQJPEGColorSpaceCMYK;
}

}  // namespace

void dng_read_image::ReadTileData(dng_host& host, const StoredTile& tile, dng_image& image,
                                  TileBuffers& buffers) const {
  if (tile.fArea.IsEmpty()) return;
  switch (tile.fIFD.fCompression) {
    case kCompressionNone: return ReadUncompressedTile(host, tile, image, buffers);
    case kCompressionLZW: return ReadCompressedTile(host, tile, image, buffers, ExpandLZW);
    case kCompressionDeflate:
    case kCompressionOldDeflate: return ReadCompressedTile(host, tile, image, buffers, Inflate);
    case kCompressionPackBits: return ReadCompressedTile(host, tile, image, buffers, ExpandPackBits);
    case kCompressionJPEG:
      // JPEG compression covers two codings: data that are not baseline are decoded as lossless,
      // and baseline data share the path of lossy JPEG.
      if (!tile.fIFD.IsBaselineJPEG()) return ReadLosslessJPEGTile(host, tile, image, buffers);
      [[fallthrough]];
    case kCompressionLossyJPEG:
      return DecodeLossyJPEG(host, tile, CompleteJPEGStream(host, tile, buffers.fScratch), image);
    default: ThrowBadFormat("Unsupported compression");
  }
}

void dng_read_image::DecodeLossyJPEG(dng_host&, const StoredTile&, std::span<const uint8_t>, dng_image&) const {
  ThrowProgramError("Missing lossy JPEG decoder");
}

void zv_read_image::ReadTileData(dng_host& host, const StoredTile& tile, dng_image& image, TileBuffers& buffers) const {
  // Comes first so that the error names the coding, where the base class would merely call the
  // compression unsupported.
  RequireDecodedCompression(tile.fIFD);
  dng_read_image::ReadTileData(host, tile, image, buffers);
}

void zv_read_image::DecodeLossyJPEG(dng_host& host, const StoredTile& tile, std::span<const uint8_t> jpeg,
                                    dng_image& image) const {
  dng_stream stream(jpeg);
  ZQJPEG::Decoder decoder(stream, host.PerformAreaTaskThreads());
  const ZQJPEGHeader header = decoder.ReadHeader();
  // Checked before any pixels are decoded, because the writer places bands by the tile's area and
  // planes, not by the header. std::cmp_equal keeps a negative value from matching a large
  // unsigned one.
  RequireFormat(std::cmp_equal(header.width, tile.fArea.W()) && std::cmp_equal(header.height, tile.fArea.H()) &&
                    std::cmp_equal(header.channelCount, tile.fPlanes),
                "A JPEG tile's header gives another size or number of components than its directory");

  const zv_TiledContentWriter write(image, tile.fArea, tile.fPlane);
  decoder.ReadTiledContent(DecodedColorSpace(tile), [&](const dng_pixel_buffer& band) {
    // Asked for each band, so a large tile can be cancelled midway; bands already written stay in
    // the image.
    host.SniffForAbort();
    write(band);
  });
}
