#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/core/errors.h"
#include "metadata/records/tag_values.h"
#include "negative/codecs/tile_buffers.h"
#include "negative/writer/directory.h"

class dng_basic_tag_set;
class dng_host;
class dng_ifd;
class dng_image;
class dng_metadata;
class dng_negative;
class dng_pixel_buffer;
class dng_preview_list;
struct dng_jpeg_preview;
struct dng_rect;

inline constexpr std::string_view kMIMETypeDNG = "image/dng";
inline constexpr std::string_view kMIMETypeTIFF = "image/tiff";

/// How much of a picture's metadata a saved file keeps.
enum dng_metadata_subset : uint32_t {
  metadata_subset_copyright,
  metadata_subset_copyright_and_contact,
  metadata_subset_all_but_camera,  ///< Nor the develop settings.
  metadata_subset_all,
  metadata_subset_all_but_location,
  metadata_subset_all_but_camera_and_location,
  metadata_subset_all_but_raw_settings,
  metadata_subset_all_but_raw_settings_and_location,
};

struct dng_clean_up_options {
  dng_metadata_subset fSubset = metadata_subset_all;
  std::string_view fMIMEType = {};  ///< Of the file to be written.
  std::string_view fSoftware = {};  ///< Empty leaves the name that the metadata has.
  bool fKeepOrientation = false;    ///< In the XMP.
};

struct dng_write_options {
  const dng_preview_list* fPreviews = nullptr;
  /// The newest version that the file may ask of its readers, where there is a choice.
  uint32_t fMaxBackwardVersion = kDNGVersionCurrent;
  bool fUncompressed = false;
};

/// Whatever is null or empty is left out of the file.
struct dng_tiff_options {
  uint32_t fPhotometricInterpretation = kPhotometricRGB;
  uint32_t fCompression = kCompressionNone;
  const dng_metadata* fMetadata = nullptr;
  dng_metadata_subset fSubset = metadata_subset_all;
  std::span<const uint8_t> fICCProfile = {};
  const dng_resolution* fResolution = nullptr;
  const dng_jpeg_preview* fThumbnail = nullptr;
  std::span<const uint8_t> fImageResources = {};
  bool fHasTransparency = false;  ///< The first plane after the colours is premultiplied alpha.
};

/// Writes DNG and TIFF files from the start of a stream, in the stream's byte order. The header comes last, so a
/// failed write leaves nothing that passes for a picture. Holds no state: one writer may serve many threads.
class dng_image_writer {
 public:
  virtual ~dng_image_writer() = default;

  /// Changes a copy of the metadata, and notes in the negative the digests that it computes.
  virtual void WriteDNG(dng_host& host, dng_stream& stream, const dng_negative& negative, const dng_metadata& metadata,
                        const dng_write_options& options = {});
  void WriteDNGFromNegative(dng_host& host, dng_stream& stream, const dng_negative& negative,
                            const dng_write_options& options = {});
  virtual void WriteTIFF(dng_host& host, dng_stream& stream, const dng_image& image, const dng_tiff_options& options);

  /// Readies metadata for a new file: notes the save, leaves to EXIF what EXIF can hold, and drops what the subset
  /// excludes or the file's own tags describe.
  virtual void CleanUpMetadata(dng_host& host, dng_metadata& metadata, const dng_clean_up_options& options);
  /// EXIF can only tell whether the profile is sRGB.
  virtual void UpdateExifColorSpace(dng_metadata& metadata, std::span<const uint8_t> iccProfile);

  /// Raises, unless a subclass has an encoder.
  virtual void EncodeJPEGPreview(dng_host& host, const dng_image& image, dng_jpeg_preview& preview, int32_t quality);

  /// Writes all tiles at the stream's position. Lossless JPEG takes `folding` neighbouring pixels for one, so that
  /// each colour of a mosaic is predicted from its own kind.
  virtual void WriteImage(dng_host& host, const dng_ifd& ifd, dng_basic_tag_set& tags, dng_stream& stream,
                          const dng_image& image, uint32_t folding = 1);
  /// One tile, or some rows of an uncompressed one.
  virtual void WriteTile(dng_host& host, const dng_ifd& ifd, dng_stream& stream, const dng_image& image,
                         const dng_rect& area, uint32_t folding, TileBuffers& buffers);

 protected:
  /// Compresses the tiles on all threads, and writes them in order.
  virtual void DoWriteTiles(dng_host& host, const dng_ifd& ifd, dng_basic_tag_set& tags, dng_stream& stream,
                            const dng_image& image, uint32_t folding);
  virtual void EncodePredictor(dng_host& host, const dng_ifd& ifd, dng_pixel_buffer& pixels, TileBuffers& buffers);
  /// Compresses and writes interleaved pixels. While tiles are written in parallel, `host` offers only one thread.
  virtual void WriteData(dng_host& host, const dng_ifd& ifd, dng_stream& stream, dng_pixel_buffer& pixels,
                         TileBuffers& buffers);
};

/// Ends a file whose data has been written: cuts the stream there, and returns to the start to put the header.
void BeginTIFFDirectories(dng_stream& stream, dng_error_code errorIfTooLarge);
