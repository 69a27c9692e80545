#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "foundation/core/rect.h"
#include "foundation/host/parallel_for.h"
#include "negative/codecs/tile_buffers.h"

class dng_ifd;
class dng_image;
class dng_jpeg_image;
class dng_stream;
struct dng_fingerprint;

/// A tile or strip, or some rows of an uncompressed one, as the file holds it.
struct StoredTile {
  const dng_ifd& fIFD;
  dng_rect fArea;  ///< May reach beyond the image.
  uint32_t fPlane;
  uint32_t fPlanes;
  std::span<uint8_t> fBytes;  ///< Aligned for any sample. A decoder may work in them, unless they are JPEG data.
  bool fBigEndian;
  std::span<const uint8_t> fJPEGTables;  ///< A stream of the tables that all tiles share, or empty.
};

/// Turns the pixel data of a TIFF directory into an image, on all of the host's threads.
class dng_read_image {
 public:
  virtual ~dng_read_image() = default;

  virtual bool CanRead(const dng_ifd& ifd) const;

  /// For baseline JPEG data, `jpegImage` receives the compressed tiles; for any compressed data, `jpegDigest` receives
  /// their digest. `tileRead` is called on the thread that decoded a tile, with its area within the image, once it is
  /// in the image: only for compressed tiles that hold every plane of the image. After a failure the image holds some
  /// of the tiles. The caller has judged the stream's room for the image (`RequireRoomForImage`) before it allocated
  /// the image.
  virtual void Read(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_image& image,
                    dng_jpeg_image* jpegImage = nullptr, dng_fingerprint* jpegDigest = nullptr,
                    const zv_area_function* tileRead = nullptr) const;

  /// While tiles are decoded in parallel, `host` offers only one thread.
  virtual void ReadTileData(dng_host& host, const StoredTile& tile, dng_image& image, TileBuffers& buffers) const;

 protected:
  virtual bool CanReadTile(const dng_ifd& ifd) const;
  /// `jpeg` is a complete stream. Raises, unless a subclass has a decoder.
  virtual void DecodeLossyJPEG(dng_host& host, const StoredTile& tile, std::span<const uint8_t> jpeg,
                               dng_image& image) const;
};

/// Raises kErrorBadFormat where the stream is too short for the image that the directory describes, however well it
/// were compressed. Readers call it before they allocate the image, so that a few bytes cannot claim gigabytes.
void RequireRoomForImage(const dng_ifd& ifd, dng_stream& stream);

/// The size of the directory's image, checked as CheckedPictureSize checks it. Uncompressed strips or tiles that the
/// file cannot hold are damaged (kErrorBadFormat) before they are too large (kErrorUnsupportedSize): only compressed
/// data may stand for a picture of any size.
dng_point CheckedImageSize(const dng_ifd& ifd, dng_stream& stream);

/// Raises kErrorBadFormat, saying what is wrong, where the directory does not say how its image lies in the file, as
/// `dng_read_image::CanRead` needs it: planes arranged in a way that TIFF does not name, neither strips nor tiles or
/// both, offsets lost or fewer or more than the strips or tiles, or for compressed data their byte counts so.
void RequireLocatedTiles(const dng_ifd& ifd);

/// What of the depths and formats of the directory's samples the reader reads in no coding: "Samples of more than 32
/// bits are not supported"; empty where it reads them in some.
std::string UnreadSampleDepths(const dng_ifd& ifd);

/// Why `dng_read_image::CanRead` is false for a directory that `RequireLocatedTiles` passes, in words that name what
/// is not read: "LZW of 12-bit samples is not supported", "CCITT fax compression is not supported"; empty where the
/// image is read.
std::string UnreadCoding(const dng_ifd& ifd);

/// A TIFF compression that is read at no depth of samples, by name, "JPEG 2000 compression", or by number where it has
/// none that we know; empty for one that is read.
std::string UnreadCompression(uint32_t compression);

/// Raises kErrorUnsupportedCompression where the directory's LZW is of the first TIFF writers' bit order, as the first
/// bytes of its first strip or tile show; so that a read without pixels refuses it as the read of the image does.
void RequireReadableLZW(const dng_ifd& ifd, dng_stream& stream);

/// Raises kErrorUnsupportedCompression, naming it, for a compression that a DNG may hold but that the engine's reader
/// does not decode: VC-5. A read without pixels calls it, so that it refuses what the read of the pixels would.
void RequireDecodedCompression(const dng_ifd& ifd);

/// What a directory's JPEG data stand for.
enum class JPEGContent {
  kRawData,  ///< A DNG's raw data, which are read as lossless JPEG where they are not baseline.
  kPicture,  ///< A finished picture.
};

/// Raises kErrorUnsupportedCompression, naming the coding, where the directory's first JPEG strip or tile is of one
/// that the engine does not decode, as its frame header and tables show: arithmetic-coded, hierarchical, of 12-bit
/// samples, or DCT-coded where the directory's depth makes it lossless JPEG, with its tables in the strip or tile or in
/// the directory's JPEG tables; so that a read without pixels refuses it as the read of the image does. The DCT-coded
/// data of a finished picture are refused by their coding where the codec does not decode it, those of raw data as
/// DCT-coded. Damaged data are the read's to fail on.
void RequireDecodedJPEG(const dng_ifd& ifd, dng_stream& stream, JPEGContent content = JPEGContent::kRawData);

/// Reads the directory's image (`dng_ifd::ReadImage`) from the window of `stream` that holds its pixel data and nothing
/// else: from the least offset of its strips or tiles to the greatest offset plus its byte count, and the lists of
/// offsets and counts, and the JPEG tables, where the directory keeps them in the file. Raises kErrorBadFormat where a
/// strip or tile lies outside the file.
void ReadImageWithin(dng_host& host, dng_stream& stream, const dng_ifd& ifd, dng_image& image);

/// Raises what ReadImageWithin raises before it decodes: a read without pixels calls it, so that it refuses what the
/// read of the pixels would.
void RequireImageWithin(dng_stream& stream, const dng_ifd& ifd);

/// The engine's reader, which has the JPEG codec.
class zv_read_image : public dng_read_image {
 public:
  void ReadTileData(dng_host& host, const StoredTile& tile, dng_image& image, TileBuffers& buffers) const override;

 protected:
  void DecodeLossyJPEG(dng_host& host, const StoredTile& tile, std::span<const uint8_t> jpeg,
                       dng_image& image) const override;
};
