#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "ingest/pixels/linearizer.h"

class dng_exif;
class dng_host;

enum class SourceModel {
  kGray,
  kRGB,
  kCMYK,          ///< 0 is no ink, as in TIFF.
  kInvertedCMYK,  ///< 0 is full ink, as in JPEG.
  kLab,           ///< 16 bits only; a and b are neutral at 32768.
};

constexpr uint32_t ChannelsOf(SourceModel model) {
  if (model == SourceModel::kCMYK || model == SourceModel::kInvertedCMYK) return 4;
  return model == SourceModel::kGray ? 1 : 3;
}

/// Of the negative that such samples make.
constexpr uint32_t NegativeChannelsOf(SourceModel model) { return model == SourceModel::kGray ? 1 : 3; }

struct zv_source_samples {
  SourceModel fModel = SourceModel::kRGB;
  PixelType fPixelType = PixelType::kUint8;
};

/// Null for a profile that is absent, damaged or of another colour model.
std::unique_ptr<zv_linearizer> MakeProfileLinearizer(dng_host& host, zv_source_samples samples,
                                                     std::span<const uint8_t> profile);

/// For CMYK that does not say what it is to be printed on.
std::unique_ptr<zv_linearizer> MakePressLinearizer(SourceModel model);

/// For a picture without a usable profile: sRGB, unless the EXIF record, which may be null, names a wider space.
std::unique_ptr<zv_linearizer> MakeUntaggedLinearizer(zv_source_samples samples, const dng_exif* exif);

/// The first of the two that there is.
std::unique_ptr<zv_linearizer> ChooseLinearizer(dng_host& host, zv_source_samples samples,
                                                std::span<const uint8_t> profile, const dng_exif* exif);
