#pragma once

// The keys of the adjustments, at whatever level of a packet they stand.

#include <cstdint>

#include "settings/xmp/settings_xmp.h"

class zv_params_reader;
class zv_params_writer;

/// Of the method that finds the automatic white. A white that another version found is kept as a custom one.
inline constexpr uint32_t kAutoWhiteVersion = 0x08020000;

/// Whether any key of the adjustments is there, or a look.
bool HasDevelopSettings(const zv_params_reader& reader);

void ReadAdjustParams(const zv_params_reader& reader, zv_adjust_params& adjust, const zv_adjust_read_options& options);

/// Leaves out the values that have no effect, with the applied look or without it.
void WriteAdjustParams(const zv_params_writer& writer, const zv_adjust_params& adjust, uint32_t imageKind,
                       SettingsWriteMode mode, const zv_look_params* appliedLook = nullptr);
