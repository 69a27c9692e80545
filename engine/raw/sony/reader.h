#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "foundation/core/point.h"
#include "foundation/core/rect.h"
#include "negative/engine_negative.h"

class dng_ifd;
class dng_stream;
class zv_host;
class zv_info;
class zv_shared;

/// The DSC-F828's and DSC-V3's files, whose raw data are enciphered at an offset that the maker note gives.
std::unique_ptr<zv_negative> ReadSonyVariant(zv_host& host, dng_stream& stream, zv_info& info);
/// The DSC-R1's and the DSLR-A100's files whose second directory is the mosaic, and the ILCE-7RM3's four-shot
/// composites.
std::unique_ptr<zv_negative> ReadSony(zv_host& host, dng_stream& stream, zv_info& info);
/// The DSLR-A100's ARW 1.0 files, whose raw data follow a header of Minolta's blocks.
std::unique_ptr<zv_negative> ReadModelCodeTIFFRaw(zv_host& host, dng_stream& stream, zv_info& info);
/// Every other ARW file, of Sony's models and of those that Hasselblad sold on Sony's bodies.
std::unique_ptr<zv_negative> ReadSonyBuiltModel(zv_host& host, dng_stream& stream, zv_info& info);

/// The sizes of raw data that a model writes: its full size, and the smaller one of a crop mode where it has one.
struct zv_sony_sizes {
  dng_point fPrimary;
  std::optional<dng_point> fAlternate;
};
std::optional<zv_sony_sizes> SonyRawSizes(uint32_t code);

/// The sizes among which the default user crop picks the shape of the picture; empty when a raw width of `rawWidth`
/// is too small for the model.
std::vector<dng_point> SonyAspectSizes(uint32_t code, uint32_t rawWidth);

/// The default user crop of the ILCE-9 and the DSC-RX10M4: the part of the default crop that the camera's crop tags
/// give, where it lies within it.
void SetSonyUserCrop(const zv_shared& shared, const dng_ifd& raw, zv_negative& negative);
