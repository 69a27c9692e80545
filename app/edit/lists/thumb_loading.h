#pragma once

#include <functional>

#include "edit/lists/thumb_list.h"
#include "edit/tool_context.h"

namespace Kiravo {

/// Builds `list` from the engine's catalogue unless it is built, calls `then`, and has the engine draw its
/// thumbnails anew.
void LoadThumbList(ToolContext& context, ThumbList& list, std::function<void()> then);

}  // namespace Kiravo
