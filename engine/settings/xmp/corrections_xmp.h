#pragma once

// The stored form of local corrections and retouch spots. Each writer is positioned at the array that it fills, and
// the readers of lists raise kErrorBadFormat for one that is damaged.

#include <cstdint>
#include <optional>
#include <string_view>

#include "settings/masks/local_corrections.h"
#include "settings/retouch/retouch_params.h"

class zv_params_reader;
class zv_structured_writer;

zv_local_correction_list ReadLocalCorrections(const zv_params_reader& reader, std::string_view key);
void WriteLocalCorrections(const zv_local_correction_list& list, zv_structured_writer& writer);

/// `writerVersion` is that of the software that wrote the settings, four numbers of a byte each.
zv_retouch_params ReadRetouchAreas(const zv_params_reader& reader, std::string_view key,
                                   std::optional<uint32_t> writerVersion);
void WriteRetouchAreas(const zv_retouch_params& retouch, zv_structured_writer& writer);
