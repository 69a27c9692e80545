#pragma once

// What every reader of a camera maker's raw files shares.
//
// A reader takes the host, the stream over the whole file and the file's parsed description. It returns null, having
// allocated nothing, for a file that is not of its kind, so that the next reader may try; for one that is, it raises
// when the data are bad, and otherwise returns the negative. The order of its work:
//   1. recognise the file from the description alone (kind, camera code, directories, sizes);
//   2. MakeRawNegative;
//   3. its geometry (default crop, scales, user crop), then SetBaseOrientation;
//   4. its exposure values, and its lens warp where the make records one;
//   5. where the host accepts a camera-made preview, offer the candidates and return if one was read;
//   6. where the host wants pixels: NeedsRawPixels, MakeStage1Image, decode, levels, AdoptStage1Image, mosaic and
//      active area.
// Default crops are whole stage-1 pixels, and every size that a file gives passes CheckedRawSize before anything is
// allocated for it.

#include <cstdint>
#include <memory>

#include "foundation/core/point.h"
#include "foundation/core/rect.h"
#include "negative/engine_negative.h"

class dng_ifd;
class dng_image;
class dng_stream;
class zv_host;
class zv_info;
class zv_shared;

using zv_raw_reader = std::unique_ptr<zv_negative> (*)(zv_host& host, dng_stream& stream, zv_info& info);

/// The kinds of file, beside TIFF, that hold a camera's raw data in a container of the maker's own. A reader tests
/// `zv_info::fMagic` against these, or against kMagicTIFF.
enum RawContainer : uint32_t {
  kMagicCanonCIFF = 0x40000,
  kMagicContax = 0x40001,
  kMagicCanonCR3 = 0x4000A,
  kMagicFujiRAF = 0x40003,
  kMagicMinoltaMRW = 0x40008,
};

/// A new negative of the file's kind, with its EXIF record, and what the engine knows of its model
/// (ApplyCameraModelInfo with `code`). The model's profiles are chosen for `colorChannels`: 4 for a sensor of four
/// colours, whose colour matrices have a row for each.
std::unique_ptr<zv_negative> MakeRawNegative(zv_host& host, zv_info& info, const char* mimeType, uint32_t code,
                                             uint32_t colorChannels = 3);

/// The base orientation from the first directory's Orientation tag, where it is a valid one.
void SetBaseOrientation(zv_negative& negative, const zv_info& info);

/// A size that a file gives, checked: at most 65000 a side and no more pixels than the engine is configured for
/// (kErrorUnsupportedSize), and not empty (kErrorBadFormat).
dng_point CheckedRawSize(uint64_t height, uint64_t width);

/// The same for a directory's image, and also that its data have room in the stream (kErrorBadFormat).
dng_point CheckedRawSize(const dng_ifd& ifd, dng_stream& stream);

/// Raises kErrorBadFormat when `bytes` from `offset` on run past the end of the stream.
void RequireRoom(dng_stream& stream, uint64_t offset, uint64_t bytes);

/// Raises kErrorBadFormat unless the negative's default crop is non-empty and lies within `size`.
void RequireCropWithin(const zv_negative& negative, dng_point size);

/// Whether the reader must decode: the host wants pixels and the raw cache did not have them.
bool NeedsRawPixels(zv_host& host, zv_negative& negative);

/// A stage-1 image: 16-bit samples, bounds from (0, 0), the size checked as CheckedRawSize does.
std::unique_ptr<dng_image> MakeStage1Image(zv_host& host, dng_point size, uint32_t planes = 1);

/// The largest sample of plane 0 within `area`, limited to 4095 and raised to at least `floor`, as the white level of
/// every plane.
void SetWhiteLevelFromMaximum(zv_host& host, zv_negative& negative, const dng_image& image, const dng_rect& area,
                              uint32_t floor);

/// Reads the best of the finished pictures that the directories of the file hold, where the host accepts one in place
/// of the raw data. `options` are those of ReadPreviewFromIFD.
struct zv_preview_options;
bool ReadPreviewFromDirectories(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_info& info,
                                const zv_preview_options& options);

/// The Canon crop from the sensor's border as the maker note gives it, within `activeArea`. False, having changed
/// nothing, when the maker note gives no border or one that does not fit.
bool SetDefaultCropFromSensorInfo(zv_negative& negative, const zv_shared& shared, const dng_rect& activeArea);
