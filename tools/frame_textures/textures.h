#pragma once

#include <filesystem>

#include "picture.h"

namespace frame_textures {

/// The textures of the frames, as the engine finds them under "borders/": the pieces of the edge sets in their
/// folders, and the woods and papers that repeat both ways.
void WriteFrameTextures(const std::filesystem::path& folder);

}  // namespace frame_textures
