#pragma once

#include <optional>

#include "settings/masks/range_mask.h"

class zv_params_reader;
class zv_structured_writer;

/// From within a correction. Raises kErrorBadFormat for a mask that is damaged or has more than can be evaluated.
zv_range_mask ReadRangeMask(const zv_params_reader& correction);
void WriteRangeMask(const zv_range_mask& mask, zv_structured_writer& correction);

/// Only statistics that are valid are read and written.
std::optional<zv_range_mask_map_info> ReadRangeMaskMapInfo(const zv_params_reader& reader);
void WriteRangeMaskMapInfo(const zv_range_mask_map_info& info, zv_structured_writer& writer);
