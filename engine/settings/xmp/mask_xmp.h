#pragma once

// The stored form of masks. The readers raise kErrorBadFormat for what they cannot use.

#include <string_view>

#include "settings/masks/mask_ref.h"

class zv_params_reader;
class zv_structured_writer;

zv_mask_ref ReadMask(const zv_params_reader& reader);
void WriteMask(const zv_mask& mask, zv_structured_writer& writer);

/// An array that is missing is empty.
zv_mask_list ReadMaskList(const zv_params_reader& reader, std::string_view key);
void WriteMaskList(const zv_mask_list& masks, zv_structured_writer& writer, std::string_view key);
