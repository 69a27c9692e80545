#pragma once

// The stored form of the crop, the lens profile and the perspective correction. The readers give nothing unless all
// that is required is there.

#include <optional>

#include "settings/geometry/crop_params.h"
#include "settings/geometry/lens_profile_setup.h"
#include "settings/geometry/truline_params.h"

class zv_params_reader;
class zv_params_writer;

std::optional<zv_crop_params> ReadCrop(const zv_params_reader& reader);
/// A crop that is not valid removes the keys.
void WriteCrop(const zv_crop_params& crop, const zv_params_writer& writer);

std::optional<zv_lens_profile_setup> ReadLensProfileSetup(const zv_params_reader& reader);
/// The profile's identity and the valid scales; nothing without a profile name.
std::optional<zv_lens_profile_selection> ReadLensProfileSelection(const zv_params_reader& reader);
/// Of the two selections, only the one in use is stored.
void WriteLensProfileSetup(const zv_lens_profile_setup& setup, const zv_params_writer& writer);

std::optional<zv_truline_params> ReadTruline(const zv_params_reader& reader);
void WriteTruline(const zv_truline_params& truline, const zv_params_writer& writer);

std::optional<zv_truline_four_segments> ReadTrulineSegments(const zv_params_reader& reader);
void WriteTrulineSegments(const zv_truline_four_segments& segments, const zv_params_writer& writer);
