#pragma once

// A look or a preset as a file of its own: an XMP packet with the description and the settings side by side.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "settings/styles/style.h"

class zv_file;
struct zv_params;

enum class StyleFileKind {
  kAsMarked,  ///< A look if its "PresetType" says so, else a preset.
  kLook,
};

/// The default name serves when the packet has none. Raises kErrorBadFormat for bytes that are not XMP, and
/// kErrorNoAdjustParameters for a packet without settings.
zv_style ReadStyleFromPacket(std::span<const uint8_t> packet, std::string_view defaultName,
                             StyleFileKind kind = StyleFileKind::kAsMarked);
/// The default name is the file's, without its extension.
zv_style ReadStyleFromFile(const zv_file& file, StyleFileKind kind = StyleFileKind::kAsMarked);

/// As much of an edit as carries over to other pictures: its tone and colour, with the applied look blended in.
zv_look_params MakeLookFromSettings(const zv_params& params, const zv_negative& negative, std::string_view name);

/// The content of a look file.
std::string WriteLookPacket(const zv_look_params& look);
