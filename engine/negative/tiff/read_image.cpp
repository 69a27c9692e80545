/*
 * Turns the strips or tiles of a TIFF directory into pixels, and works out beforehand whether it
 * can. dng_read_image::Read builds an ImageReading, whose constructor locates the stored tiles and
 * whose Run spreads them over threads that take the bytes under a lock and decode them in
 * parallel. ReadImageWithin first narrows the stream to the range that the image's data span. The
 * checks come in two kinds: functions named Unread return a reason, or an empty string when there
 * is none, and functions named Require throw. Both build on the same few helpers, so a change to
 * what is readable has to be made there.
 */
#include "negative/tiff/read_image.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/host/parallel_for.h"
#include "foundation/streams/stream.h"
#include "negative/codecs/byte_compression.h"
#include "negative/codecs/lossless_jpeg.h"
#include "negative/codecs/lossless_jpeg_header.h"
#include "negative/codecs/predictor.h"
#include "negative/codecs/tile_order.h"
#include "negative/jpeg_image.h"
#include "negative/picture_limits.h"
#include "negative/read_block.h"
#include "negative/tiff/ifd.h"
#include "negative/tiff/jpeg_frame.h"

namespace {

bool IsUncompressed(const dng_ifd& ifd) { return ifd.fCompression == kCompressionNone; }

// Compares the samples with the first, up to kMaxSamplesPerPixel of them, whatever count the
// directory claims. An image without samples is not uniform.
bool HasUniformSamples(const dng_ifd& ifd) {
  for (uint32_t i = 1; i < std::min(ifd.fSamplesPerPixel, kMaxSamplesPerPixel); ++i) {
    if (ifd.fBitsPerSample[i] != ifd.fBitsPerSample[0] || ifd.fSampleFormat[i] != ifd.fSampleFormat[0]) return false;
  }
  return ifd.fSamplesPerPixel != 0;
}

/// Of every plane where the planes lie apart; 0 where the count does not fit in 32 bits.
uint32_t TileCount(const dng_ifd& ifd) {
  const uint32_t planes = ifd.fPlanarConfiguration == PlanarConfiguration::kPlanar ? ifd.fSamplesPerPixel : 1;
  // Twelve tiles per plane and three samples give 36 where the planes lie apart, and 12 otherwise.
  // Callers take the 0 of an overflow as tiles that cannot be located.
  return SafeUnsignedMultChecked(ifd.TilesAcross(), ifd.TilesDown(), planes).value_or(0);
}

bool HasNamedLayout(const dng_ifd& ifd) {
  // The reader also takes the row-interleaved layout of its own images.
  return ifd.fPlanarConfiguration == PlanarConfiguration::kInterleaved ||
         ifd.fPlanarConfiguration == PlanarConfiguration::kPlanar ||
         ifd.fPlanarConfiguration == PlanarConfiguration::kRowInterleaved;
}

// RequireLocatedTiles explains a false result in words, so its cases have to follow any change
// made here.
bool LocatesEveryTile(const dng_ifd& ifd) {
  const uint32_t tiles = TileCount(ifd);
  // Equal flags mean that the directory uses both strips and tiles, or neither.
  if (ifd.fUsesStrips == ifd.fUsesTiles) return false;
  // A single tile is judged without the tags' counts. Uncompressed, its size follows from its
  // dimensions, while compressed data need a stored byte count.
  if (tiles <= 1) return tiles == 1 && (IsUncompressed(ifd) || ifd.fTileByteCount[0] != 0);
  return ifd.fTileOffsetsTag.fCount == tiles && (IsUncompressed(ifd) || ifd.fTileByteCountsTag.fCount == tiles);
}

/// The offsets or the byte counts of the tiles.
template <class T>
std::vector<T> ReadTileList(dng_stream& stream, const TagLocation& tag,
                            const std::array<T, dng_ifd::kMaxTileInfo>& kept, uint32_t count) {
  // Both counts must fit the array. A longer tag is read from the file even when a caller wants
  // just its first value.
  if (count <= kept.size() && tag.fCount <= kept.size()) return {kept.begin(), kept.begin() + count};

  RequireFormat(tag.fCount >= count && TagTypeSize(tag.fType) != 0, "Some tiles are not located");
  stream.SetReadPosition(tag.fOffset);
  // Comes before the vector is made, so a false count cannot demand memory for more values than
  // the stream has left.
  stream.RequireBytesLeft(count, TagTypeSize(tag.fType));
  std::vector<T> values(count);
  for (T& value : values) value = stream.TagValue_uint32(tag.fType);
  return values;
}

/// One reading of one image. The work is cut into pieces: whole tiles, or bands of rows of uncompressed ones. Threads
/// take turns at the stream, and decode side by side.
class ImageReading {
 public:
  // Finds the tiles and loads the shared JPEG tables before any thread starts, so a misplaced tile
  // fails here and not halfway through decoding.
  ImageReading(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_image& image)
      : fHost(host),
        fIFD(ifd),
        fStream(stream),
        fImage(image),
        fPlanesPerTile(ifd.fPlanarConfiguration == PlanarConfiguration::kPlanar ? 1 : ifd.fSamplesPerPixel),
        fTilesPerPlane(SafeUnsignedMult(ifd.TilesAcross(), ifd.TilesDown())),
        fBigEndian(stream.BigEndian()) {
    // These values serve as divisors later on, and LocateTiles already divides by the number of
    // tiles, so the check has to precede it.
    RequireFormat(fTilesPerPlane != 0 && ifd.fSamplesPerPixel != 0 && ifd.fBitsPerSample[0] != 0, "Empty image");
    RequireFormat(ifd.fSubTileBlockRows != 0 && ifd.fSubTileBlockCols != 0, "Empty sub-tile block");
    LocateTiles();
    // ImageDataWindow repeats this condition to include the tables in its range, so the two must
    // agree. An offset of 0 counts as having no tables.
    if (ifd.IsBaselineJPEG() && ifd.fJPEGTables.IsPresent() && ifd.fJPEGTables.fOffset != 0) {
      stream.SetReadPosition(ifd.fJPEGTables.fOffset);
      fJPEGTables = ReadBlock(host, stream, ifd.fJPEGTables.fCount);
    }
  }

  // Meant to be called once per object, since the kept tiles and the tables are moved out at the
  // end. The optional outputs are the compressed tiles, a digest of them, and a call after each
  // tile.
  void Run(const dng_read_image& reader, dng_jpeg_image* jpegImage, dng_fingerprint* jpegDigest,
           const zv_area_function* tileRead) {
    Require(!jpegDigest || !IsUncompressed(fIFD), "Only compressed tiles have a digest");
    // A piece is a whole tile only for compressed data, and it completes its area only if it
    // carries all of the image's planes.
    Require(!tileRead || (!IsUncompressed(fIFD) && fPlanesPerTile == fImage.Planes()), "Tiles are not read whole");
    fTileRead = tileRead;
    // For other compressions the caller's object is left untouched.
    if (!fIFD.IsBaselineJPEG()) jpegImage = nullptr;
    // Sized before the threads start, so each one writes to its own element and the vector does
    // not move under them.
    if (jpegImage) fKeptTiles.resize(fOffsets.size());
    if (jpegDigest) fDigests.resize(fOffsets.size());

    ReadPieces(reader);

    // Done after the threads have finished, over a list in tile order, so the order of decoding
    // does not affect the digest. It also has to precede the move of fJPEGTables below.
    if (jpegDigest) *jpegDigest = CombineTileDigests(fDigests, fJPEGTables.get());
    if (!jpegImage) return;
    jpegImage->fImageSize = fIFD.Bounds().Size();
    jpegImage->fTileSize = dng_rect::OfSize(fIFD.fTileLength, fIFD.fTileWidth).Size();
    jpegImage->fUsesStrips = fIFD.fUsesStrips;
    jpegImage->fTiles = std::move(fKeptTiles);
    jpegImage->fJPEGTables = std::move(fJPEGTables);
  }

 private:
  // Tile numbers run on from plane to plane while the areas repeat. With 4 tiles across and 3
  // down, tile 17 is number 5 of the second plane, at row 1 and column 1.
  dng_rect AreaOf(uint32_t tile) const {
    return fIFD.TileArea(tile % fTilesPerPlane / fIFD.TilesAcross(), tile % fIFD.TilesAcross());
  }

  void LocateTiles() {
    const uint32_t count = fIFD.TilesPerImage();
    fOffsets = ReadTileList(fStream, fIFD.fTileOffsetsTag, fIFD.fTileOffset, count);
    if (IsUncompressed(fIFD)) {
      // The sizes of uncompressed tiles come from their dimensions, and the file's own byte counts
      // are not consulted.
      for (uint32_t tile = 0; tile < count; ++tile) fByteCounts.push_back(fIFD.TileByteCount(AreaOf(tile)));
    } else {
      fByteCounts = ReadTileList(fStream, fIFD.fTileByteCountsTag, fIFD.fTileByteCount, count);
    }
    const uint64_t length = fStream.Length();
    for (uint32_t tile = 0; tile < count; ++tile) {
      // Comparing with what is left after the offset avoids a sum that could overflow. The offset
      // is tested first, so the subtraction cannot wrap either.
      RequireFormat(fByteCounts[tile] != 0 && fOffsets[tile] < length && fByteCounts[tile] <= length - fOffsets[tile],
                    "A tile lies outside the file");
    }
  }

  /// Fewer than the host has where pieces are so large that their buffers would add up to too much.
  uint32_t ThreadsFor(uint32_t pieces, uint64_t bytesPerPiece) const {
    constexpr uint64_t kBufferBudget = 256 << 20;
    // Pieces of 100 MiB leave room for 2 threads in the budget of 256 MiB. A piece larger than the
    // budget still gets one.
    const auto affordable = static_cast<uint32_t>(std::max<uint64_t>(kBufferBudget / bytesPerPiece, 1));
    return std::min({fHost.PerformAreaTaskThreads(), pieces, affordable});
  }

  void ReadPieces(const dng_read_image& reader) {
    const dng_rect first = AreaOf(0);
    const uint32_t pixelBytes = SafeUnsignedMult(fPlanesPerTile, PixelSize(fIFD.GetPixelType()));
    // Uncompressed rows can be fetched from the middle of a tile, so such tiles are split into
    // bands. A compressed tile is decoded from its start and stays whole.
    const uint32_t rows = IsUncompressed(fIFD) ? RowsPerBand(fIFD, first, pixelBytes) : first.H();
    // Taken from the first tile and used for them all. A shorter tile at the bottom has bands with
    // no rows, which ReadPiece skips.
    const uint32_t bands = CeilDivide(first.H(), rows);
    // Planes beyond those of the image are not read: four separate planes into an image of three
    // give 3. Where a tile holds all the samples, this is 1.
    const uint32_t wantedPlanes = std::min(fIFD.fSamplesPerPixel / fPlanesPerTile, fImage.Planes());
    // Pieces are numbered band by band within a tile. With 4 bands of 256 rows, piece 9 is tile 2
    // from row 256 on.
    const uint32_t pieces = SafeUnsignedMult(fTilesPerPlane, wantedPlanes, bands);
    const uint32_t threads = ThreadsFor(pieces, SafeUnsignedMult64(rows, first.W(), pixelBytes));

    // Takes the sniffer off the stream while the pieces are read. ParallelFor is given the host's
    // instead.
    const TempStreamSniffer onlyBetweenPieces(fStream, nullptr);
    std::vector<TileBuffers> buffers(threads);
    ParallelFor(threads, fHost.Sniffer(), pieces, [&](uint32_t piece, uint32_t thread) {
      // With several threads, each piece gets a host that has just the allocator, so the caller's
      // host is not shared among them.
      dng_host pieceHost(&fHost.Allocator());
      ReadPiece(threads > 1 ? pieceHost : fHost, reader, piece / bands, piece % bands * rows, rows, buffers[thread]);
      // Run has made sure that tiles are compressed here, so there is one band per tile and the
      // piece's number is the tile's. The area is clipped because edge tiles can reach beyond the
      // image.
      if (fTileRead) (*fTileRead)(AreaOf(piece) & fImage.Bounds(), thread);
    });
  }

  // Fetches one piece's bytes and has the reader decode them into fImage. It runs on several
  // threads at once, so apart from the stream it writes only to elements of its own tile and to
  // its thread's buffers.
  void ReadPiece(dng_host& host, const dng_read_image& reader, uint32_t tile, uint32_t firstRow, uint32_t rows,
                 TileBuffers& buffers) {
    const dng_rect whole = AreaOf(tile);
    if (firstRow >= whole.H()) return;
    // The rows of the tile before this band. Their byte count is the band's distance from the
    // tile's start.
    const dng_rect above = dng_rect::OfSize(firstRow, whole.W());
    // In a tile of 300 rows at 512, the band from row 256 on has 44 rows and begins at 768.
    const dng_rect area =
        dng_rect::OfSize(std::min(rows, whole.H() - firstRow), whole.W()) + dng_point(whole.t + above.b, whole.l);

    const uint32_t byteCount = IsUncompressed(fIFD) ? fIFD.TileByteCount(area) : fByteCounts[tile];
    // A kept tile needs memory of its own, because it outlives the reading. Otherwise the thread's
    // buffer is used again from piece to piece.
    if (!fKeptTiles.empty()) fKeptTiles[tile] = host.Allocate(byteCount);
    const auto bytes = fKeptTiles.empty() ? buffers.fCompressed.Reserve(host, byteCount) : fKeptTiles[tile]->Span();
    {
      // Held for the fetch alone, so that digests and decoding run side by side.
      const std::lock_guard lock(fStreamMutex);
      fStream.GetAt(fOffsets[tile] + fIFD.TileByteCount(above), bytes);
    }
    // The digest is of the stored bytes, so it is taken before the decoder gets them.
    if (!fDigests.empty()) fDigests[tile] = FingerprintOf(bytes);

    const auto tables = fJPEGTables ? fJPEGTables->Span() : std::span<uint8_t>();
    reader.ReadTileData(host, {fIFD, area, tile / fTilesPerPlane, fPlanesPerTile, bytes, fBigEndian, tables}, fImage,
                        buffers);
  }

  // The host, directory, stream and image are held by reference and must outlive this object.
  dng_host& fHost;
  const dng_ifd& fIFD;
  dng_stream& fStream;
  dng_image& fImage;
  // 1 where the planes lie apart, and otherwise all the samples of a pixel.
  uint32_t fPlanesPerTile;
  uint32_t fTilesPerPlane;
  // The stream's order at construction, passed along with the bytes because the decoder does not
  // see the stream.
  bool fBigEndian;
  // Guards fStream while the pieces are read.
  std::mutex fStreamMutex;
  std::unique_ptr<dng_memory_block> fJPEGTables;
  const zv_area_function* fTileRead = nullptr;

  // By tile: plane after plane, row after row.
  std::vector<uint64_t> fOffsets;
  std::vector<uint32_t> fByteCounts;
  // Stays empty unless the caller wants the compressed tiles, and ReadPiece goes by that.
  std::vector<std::unique_ptr<dng_memory_block>> fKeptTiles;
  // Empty unless a digest is wanted.
  std::vector<dng_fingerprint> fDigests;
};

/// The window of `stream` that holds the directory's pixel data, as ReadImageWithin reads it.
dng_sub_stream ImageDataWindow(dng_stream& stream, const dng_ifd& ifd) {
  const uint32_t across = ifd.TilesAcross();
  const uint32_t perPlane = SafeUnsignedMult(across, ifd.TilesDown());
  const uint32_t count = ifd.TilesPerImage();
  RequireFormat(count != 0 && perPlane != 0, "Empty image");
  const uint64_t length = stream.Length();
  // The range starts out inverted, so the first thing taken sets both ends. Strips of 500 bytes at
  // 1000 and 200 bytes at 3000 then span 1000 to 3200.
  uint64_t first = UINT64_MAX;
  uint64_t end = 0;
  const auto take = [&](uint64_t offset, uint64_t bytes) {
    RequireFormat(offset < length && bytes <= length - offset, "A tile lies outside the file");
    first = std::min(first, offset);
    end = std::max(end, offset + bytes);
  };
  // The lists that the image's reading takes from the file rather than from the directory.
  const auto takeList = [&](const TagLocation& tag) {
    // The exact opposite of the test by which ReadTileList uses the directory's own copy. If the
    // two drifted apart, the reading could look for a list outside the window.
    if (count > dng_ifd::kMaxTileInfo || tag.fCount > dng_ifd::kMaxTileInfo) {
      take(tag.fOffset, SafeUnsignedMult64(count, TagTypeSize(tag.fType)));
    }
  };

  const std::vector<uint64_t> offsets = ReadTileList(stream, ifd.fTileOffsetsTag, ifd.fTileOffset, count);
  takeList(ifd.fTileOffsetsTag);
  std::vector<uint32_t> byteCounts;
  if (IsUncompressed(ifd)) {
    for (uint32_t tile = 0; tile < count; ++tile) {
      // The same mapping from number to area as ImageReading::AreaOf, so both arrive at the same
      // sizes.
      byteCounts.push_back(ifd.TileByteCount(ifd.TileArea(tile % perPlane / across, tile % across)));
    }
  } else {
    byteCounts = ReadTileList(stream, ifd.fTileByteCountsTag, ifd.fTileByteCount, count);
    takeList(ifd.fTileByteCountsTag);
  }
  for (uint32_t tile = 0; tile < count; ++tile) {
    RequireFormat(byteCounts[tile] != 0, "A tile lies outside the file");
    take(offsets[tile], byteCounts[tile]);
  }
  if (ifd.IsBaselineJPEG() && ifd.fJPEGTables.IsPresent() && ifd.fJPEGTables.fOffset != 0) {
    take(ifd.fJPEGTables.fOffset, ifd.fJPEGTables.fCount);
  }
  return stream.Window(first, end - first);
}

/// Whether so many stored bytes can hold the image, however well it were compressed.
bool HasRoomForImage(const dng_ifd& ifd, uint64_t storedBytes) {
  // The most bytes of samples that one stored byte can stand for.
  const bool isLosslessJPEG = ifd.fCompression == kCompressionJPEG && !ifd.IsBaselineJPEG();
  // An uncompressed image of 4000 by 3000 with three 16-bit samples needs 72,000,000 bytes.
  // Compressed data may be smaller by the factor chosen here.
  const uint64_t expansion = IsUncompressed(ifd) ? 1 : isLosslessJPEG ? kMaxLosslessJPEGExpansion : kMaxByteExpansion;
  // In floating point, since a directory's counts can overflow any integer.
  const double bits = static_cast<double>(ifd.fImageWidth) * ifd.fImageLength * ifd.fSamplesPerPixel *
                      std::max(ifd.fBitsPerSample[0], 1U);
  return bits / 8 <= static_cast<double>(storedBytes) * static_cast<double>(expansion);
}

}  // namespace

// A cheap test that needs no tile to be located, since it compares the image with the length of
// the whole stream.
void RequireRoomForImage(const dng_ifd& ifd, dng_stream& stream) {
  RequireFormat(HasRoomForImage(ifd, stream.Length()), "The file is too short for its image");
}

// Holds just uncompressed images to the stream's length. The sides of compressed ones are still
// checked.
dng_point CheckedImageSize(const dng_ifd& ifd, dng_stream& stream) {
  if (IsUncompressed(ifd)) RequireRoomForImage(ifd, stream);
  return CheckedPictureSize(ifd.fImageLength, ifd.fImageWidth);
}

// Throws the most specific reason it can find. The order matters, as each message takes for
// granted that the earlier tests have passed.
void RequireLocatedTiles(const dng_ifd& ifd) {
  RequireFormat(HasNamedLayout(ifd), "The picture's arrangement of planes is not one that TIFF names");
  RequireFormat(ifd.fUsesStrips || ifd.fUsesTiles, "The picture is located by neither strips nor tiles");
  RequireFormat(!(ifd.fUsesStrips && ifd.fUsesTiles), "The picture is located by both strips and tiles");
  const std::string pieces = ifd.fUsesTiles ? "tiles" : "strips";
  // Without it, the one strip or tile of a picture would be read from the file's first byte.
  if (ifd.fTileOffsetsTag.fCount == 0) ThrowBadFormat("The offsets of the picture's " + pieces + " are lost");
  // From here on something is wrong, and the remaining cases between them end in a throw.
  if (LocatesEveryTile(ifd)) return;
  const uint32_t tiles = TileCount(ifd);
  if (tiles == 0) ThrowBadFormat("The picture has too many " + pieces + " to locate");
  // Gives, for example, "The file gives 1 offset for the picture's 12 strips".
  const auto throwGiven = [&](const TagLocation& tag, const char* what) {
    ThrowBadFormat("The file gives " + std::to_string(tag.fCount) + " " + what + (tag.fCount == 1 ? "" : "s") +
                   " for the picture's " + std::to_string(tiles) + " " + pieces);
  };
  if (tiles > 1 && ifd.fTileOffsetsTag.fCount != tiles) throwGiven(ifd.fTileOffsetsTag, "offset");
  // What is left is compressed, whose byte counts are needed.
  if (ifd.fTileByteCountsTag.fCount == 0) ThrowBadFormat("The byte counts of the picture's " + pieces + " are lost");
  // With several tiles and the right number of offsets, a wrong number of byte counts is the one
  // cause left.
  if (tiles > 1) throwGiven(ifd.fTileByteCountsTag, "byte count");
  // Dropping the last letter makes the singular, "strip" or "tile".
  ThrowBadFormat("The picture's one " + pieces.substr(0, pieces.size() - 1) + " has a byte count of 0");
}

namespace {

/// Strips or tiles that lie over one another, in a file that is long enough, span too few bytes.
void RequireWindowHolds(const dng_ifd& ifd, dng_stream& stream, uint64_t windowLength) {
  // Goes first so that a short file is reported as such, which leaves the second message to data
  // that overlap.
  RequireRoomForImage(ifd, stream);
  RequireFormat(HasRoomForImage(ifd, windowLength), "The strips or tiles of the image span too few bytes for it");
}

}  // namespace

// Makes the same checks as ReadImageWithin without decoding, so a caller can refuse an image
// early.
void RequireImageWithin(dng_stream& stream, const dng_ifd& ifd) {
  RequireWindowHolds(ifd, stream, ImageDataWindow(stream, ifd).Length());
}

void ReadImageWithin(dng_host& host, dng_stream& stream, const dng_ifd& ifd, dng_image& image) {
  dng_sub_stream window = ImageDataWindow(stream, ifd);
  RequireWindowHolds(ifd, stream, window.Length());
  // The reading sees nothing but the window, so whatever it fetches, lists and JPEG tables
  // included, must have been taken into the range by ImageDataWindow.
  ifd.ReadImage(host, window, image);
}

namespace {

bool IsHorizontalPredictor(uint32_t predictor) {
  return predictor == kPredictorHorizontal || predictor == kPredictorHorizontalX2 ||
         predictor == kPredictorHorizontalX4;
}

// Returns an empty string for a supported predictor. The two mismatches of predictor and sample
// format get their own wording, and the rest are named by number.
std::string UnreadPredictor(const dng_ifd& ifd) {
  if (IsPredictorSupported(ifd)) return {};
  if (ifd.IsFloatingPoint() && IsHorizontalPredictor(ifd.fPredictor)) {
    return "The horizontal predictor over floating-point samples is not supported";
  }
  if (!ifd.IsFloatingPoint() && UsesFloatPredictor(ifd)) {
    return "The floating-point predictor over integer samples is not supported";
  }
  return "TIFF predictor " + std::to_string(ifd.fPredictor) + " is not supported";
}

/// "12-bit samples", "16-bit floating-point samples".
std::string DepthName(const dng_ifd& ifd) {
  return std::to_string(ifd.fBitsPerSample[0]) + "-bit " + (ifd.IsFloatingPoint() ? "floating-point " : "") + "samples";
}

/// What of the coding of one tile the tile decoders do not read.
std::string UnreadTileCoding(const dng_ifd& ifd) {
  // Looks at the first sample alone, so callers rule out mixed samples beforehand through
  // UnreadSampleDepths.
  const uint32_t bits = ifd.fBitsPerSample[0];
  const bool isFloat = ifd.IsFloatingPoint();
  if (!isFloat && ifd.fSampleFormat[0] != kSampleFormatUnsigned) {
    return ifd.fSampleFormat[0] == kSampleFormatSigned ? "Signed integer samples are not supported"
                                                       : "Its sample format is not supported";
  }
  // The depths that the byte-wise decoders take: 8, 16 and 32 bits for integers, but 16, 24 and 32
  // for floating point.
  const bool wholeBytes = bits == 16 || bits == 32 || bits == (isFloat ? 24 : 8);
  const auto unread = [&](const char* compression) {
    return std::string(compression) + " of " + DepthName(ifd) + " is not supported";
  };

  switch (ifd.fCompression) {
    case kCompressionNone:
      // Uncompressed integers may have odd depths such as 12 or 14 bits, whereas floating-point
      // samples must fill whole bytes.
      if (isFloat ? wholeBytes : bits >= 8 && bits <= 32) return {};
      return DepthName(ifd).insert(0, "Uncompressed ") + " are not supported";
    case kCompressionJPEG: return !isFloat && bits >= 8 && bits <= 16 ? std::string() : unread("JPEG");
    // Unlike LZW and Deflate, PackBits is refused for floating-point samples of any depth.
    case kCompressionPackBits: return !isFloat && wholeBytes ? UnreadPredictor(ifd) : unread("PackBits");
    case kCompressionLZW: return wholeBytes ? UnreadPredictor(ifd) : unread("LZW");
    case kCompressionDeflate:
    case kCompressionOldDeflate: return wholeBytes ? UnreadPredictor(ifd) : unread("Deflate");
    default: return UnreadCompression(ifd.fCompression) + " is not supported";
  }
}

}  // namespace

std::string UnreadSampleDepths(const dng_ifd& ifd) {
  if (ifd.fHasDeeperSamples) return "Samples of more than 32 bits are not supported";
  if (!HasUniformSamples(ifd)) return "Samples of different depths or formats are not supported";
  return {};
}

// Judges the code alone. An empty result does not yet mean that the depth or the predictor is
// supported.
std::string UnreadCompression(uint32_t compression) {
  struct Named {
    uint32_t fCode;
    const char* fName;
  };
  static constexpr Named kNames[] = {
      {kCompressionCCITTRLE, "CCITT fax compression"},
      {kCompressionCCITTFax3, "CCITT fax compression"},
      {kCompressionCCITTFax4, "CCITT fax compression"},
      {kCompressionCCITTRLEW, "CCITT fax compression"},
      {kCompressionOldJPEG, "Old-style JPEG compression"},
      {kCompressionVC5, "VC-5 compression"},
      {kCompressionNeXT, "NeXT's 2-bit compression"},
      {kCompressionThunderScan, "ThunderScan compression"},
      {kCompressionPixarFilm, "Pixar's film compression"},
      {kCompressionPixarLog, "Pixar's log compression"},
      {kCompressionJBIG, "JBIG compression"},
      {kCompressionLogLuv, "LogLuv compression"},
      {kCompressionLogLuv24, "LogLuv compression"},
      {kCompressionJPEG2000, "JPEG 2000 compression"},
      {kCompressionLossyJPEG, "DNG's lossy JPEG compression"},
      {kCompressionLZMA, "LZMA compression"},
      {kCompressionZstandard, "Zstandard compression"},
      {kCompressionWebP, "WebP compression"},
      {kCompressionJPEGXLDraft, "JPEG XL compression"},
      {kCompressionJPEGXL, "JPEG XL compression"},
  };

  // The same compressions that have a case of their own in UnreadTileCoding. One added there has
  // to be added here, or it would be reported as unread.
  switch (compression) {
    case kCompressionNone:
    case kCompressionLZW:
    case kCompressionJPEG:
    case kCompressionDeflate:
    case kCompressionPackBits:
    case kCompressionOldDeflate: return {};
    default: break;
  }
  const auto* named = std::ranges::find(kNames, compression, &Named::fCode);
  return named != std::end(kNames) ? named->fName : "TIFF compression " + std::to_string(compression);
}

// Sample depths come first, because UnreadTileCoding would judge mixed samples by the first of
// them.
std::string UnreadCoding(const dng_ifd& ifd) {
  std::string depths = UnreadSampleDepths(ifd);
  return depths.empty() ? UnreadTileCoding(ifd) : depths;
}

// Judges by the first two bytes of the first tile, or by fewer if the file ends there, and so
// before anything is decoded.
void RequireReadableLZW(const dng_ifd& ifd, dng_stream& stream) {
  if (ifd.fCompression != kCompressionLZW || TileCount(ifd) == 0) return;
  const uint64_t first = ReadTileList(stream, ifd.fTileOffsetsTag, ifd.fTileOffset, 1).front();
  // Data beyond the file are the read's to fail on.
  if (first >= stream.Length()) return;
  const uint64_t length = std::min<uint64_t>(stream.Length() - first, 2);
  RequireLZWOfTodaysBitOrder(stream.SubStream(first, length).GetBytes(length));
}

void RequireDecodedCompression(const dng_ifd& ifd) {
  if (ifd.fCompression == kCompressionVC5) {
    ThrowDngError(kErrorUnsupportedCompression, "VC-5 compression is not supported");
  }
}

namespace {

/// Whether the directory's JPEG tables hold a table that only DCT-coded data use: a quantiser, or a Huffman table of
/// AC coefficients. Tables that cannot be read hold none.
bool HasDCTTables(const dng_ifd& ifd, dng_stream& stream) {
  constexpr uint32_t kCoefficientTableClass = 1;
  constexpr uint32_t kCodeLengths = 16;
  const TagLocation& tables = ifd.fJPEGTables;
  if (!tables.IsPresent() || tables.fOffset >= stream.Length()) return false;
  dng_sub_stream data =
      stream.SubStream(tables.fOffset, std::min<uint64_t>(tables.fCount, stream.Length() - tables.fOffset));
  // JPEG segments store their lengths big-endian, whatever the order of the TIFF file around them.
  const TempBigEndian bigEndian(data);
  // Asked before the reads, so tables that are cut off give false instead of an exception.
  const auto has = [&](uint64_t bytes) { return data.Position() + bytes <= data.Length(); };
  while (has(2) && data.Get_uint8() == ZQJPEG::kMarkerPrefix) {
    const uint8_t marker = data.Get_uint8();
    // This marker stands alone, with no length after it.
    if (marker == ZQJPEG::kMarkerSOI) continue;
    if (marker == ZQJPEG::kMarkerDQT) return true;
    if (marker == ZQJPEG::kMarkerEOI || !has(2)) return false;
    const uint64_t lengthAt = data.Position();
    // A segment's length includes its own two bytes, so the end counts from where the length
    // begins. A length of 67 at position 4 ends at 71.
    const uint64_t end = lengthAt + data.Get_uint16();
    if (end > data.Length()) return false;
    // A segment of Huffman tables may hold several, each its class and slot, its counts of codes and its values.
    while (marker == ZQJPEG::kMarkerDHT && data.Position() + 1 + kCodeLengths <= end) {
      // The upper four bits are the class and the lower four the slot: 0x11 is a table of AC
      // coefficients in slot 1.
      if (data.Get_uint8() >> 4 == kCoefficientTableClass) return true;
      uint64_t codes = 0;
      // The sixteen counts add up to the number of value bytes that follow, which is how far to
      // skip to the next table.
      for (uint32_t length = 0; length < kCodeLengths; ++length) codes += data.Get_uint8();
      if (data.Position() + codes > end) return false;
      data.Skip(codes);
    }
    data.SetReadPosition(end);
  }
  return false;
}

/// Raises kErrorUnsupportedCompression where the data of a sequential or lossless frame are DCT-coded. Lossless data
/// may lie in a sequential frame too, and only the tables tell them apart: those that the directory's JPEG tables hold,
/// where TIFF writers keep the tables of abbreviated strips, and those that follow the frame in `tile`, which the
/// lossless decoder's own reading refuses. Damaged tables are the read's to fail on.
void RequireLosslessCoding(const dng_ifd& ifd, dng_stream& stream, const JPEGFrame& frame, dng_stream& tile) {
  // A SOF3 frame is lossless by its marker, so just the other frames are judged by their tables.
  if (frame.fMarker != ZQJPEG::kMarkerSOF3 && HasDCTTables(ifd, stream)) {
    ThrowDngError(kErrorUnsupportedCompression, "DCT-coded JPEG is not supported in raw data");
  }
  try {
    // The header is read for the error it may raise, and the result is dropped.
    LosslessJPEGHeader::Read(tile);
  } catch (const dng_exception& error) {
    if (error.ErrorCode() == kErrorUnsupportedCompression) throw;
  }
}

}  // namespace

// Looks into the first tile alone, and returns quietly wherever that tile cannot be found or has
// no frame header.
void RequireDecodedJPEG(const dng_ifd& ifd, dng_stream& stream, JPEGContent content) {
  if (ifd.fCompression != kCompressionJPEG || ifd.fTileOffsetsTag.fCount == 0 || !LocatesEveryTile(ifd)) return;
  const uint64_t first = ReadTileList(stream, ifd.fTileOffsetsTag, ifd.fTileOffset, 1).front();
  const uint32_t byteCount = ReadTileList(stream, ifd.fTileByteCountsTag, ifd.fTileByteCount, 1).front();
  // Data beyond the file, or with no frame header, are the read's to fail on.
  if (first >= stream.Length()) return;
  dng_sub_stream data = stream.SubStream(first, std::min<uint64_t>(byteCount, stream.Length() - first));
  const auto frame = FindJPEGFrame(data, data.Length(), !ifd.fPatchFirstJPEGByte);
  if (!frame) return;
  const std::string coding = UnreadJPEGCoding(*frame, ifd.fUsesTiles ? "tiles" : "strips");

  // Leaves SOF0, SOF1 and SOF3, the sequential and lossless frames, in a directory that does not
  // count as baseline JPEG.
  if (!ifd.IsBaselineJPEG() && frame->fMarker <= ZQJPEG::kMarkerSOF3 && frame->fMarker != ZQJPEG::kMarkerSOF2) {
    // A second stream over the same bytes, because FindJPEGFrame has already moved through `data`.
    dng_sub_stream tile = stream.SubStream(first, data.Length());
    try {
      RequireLosslessCoding(ifd, stream, *frame, tile);
    } catch (const dng_exception& error) {
      // A finished picture's DCT-coded data are refused by their coding, where the codec does not decode it.
      if (content == JPEGContent::kPicture && !coding.empty()) ThrowDngError(error.ErrorCode(), coding);
      throw;
    }
    // The lossless decoder takes this frame, so what `coding` says against it no longer matters.
    return;
  }
  if (!coding.empty()) ThrowDngError(kErrorUnsupportedCompression, coding);
}

// The tests of layout and uniform samples go first, since CanReadTile judges by the first sample.
bool dng_read_image::CanRead(const dng_ifd& ifd) const {
  return HasNamedLayout(ifd) && LocatesEveryTile(ifd) && UnreadSampleDepths(ifd).empty() && CanReadTile(ifd);
}

bool dng_read_image::CanReadTile(const dng_ifd& ifd) const { return UnreadTileCoding(ifd).empty(); }

void dng_read_image::Read(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_image& image,
                          dng_jpeg_image* jpegImage, dng_fingerprint* jpegDigest,
                          const zv_area_function* tileRead) const {
  // Checked before ImageReading computes areas and counts from these sides.
  RequireFormat(ifd.fImageWidth <= dng_image::kMaxSide && ifd.fImageLength <= dng_image::kMaxSide,
                "The picture is too large to be read");
  if (!HasInterleavedRows(ifd)) {
    return ImageReading(host, ifd, stream, image).Run(*this, jpegImage, jpegDigest, tileRead);
  }
  Require(!tileRead, "Interleaved rows are not read as tiles");
  // Stands between the decoder and the image, so that tiles are written in their stored row order
  // and end up in the rows they belong to. A stored tile's rows are scattered over the image,
  // which is why tileRead is refused above.
  dng_row_interleaved_image interleaved(image, ifd.fRowInterleaveFactor);
  ImageReading(host, ifd, stream, interleaved).Run(*this, jpegImage, jpegDigest, nullptr);
}
