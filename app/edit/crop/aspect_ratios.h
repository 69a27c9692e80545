#pragma once

#include <span>

namespace Kiravo {

struct AspectRatio {
  /// For analytics.
  const char* name;
  const char* labelKey;
  double width;
  double height;
};

/// The shapes that the crop box can be held to. The engine keeps a position in this list with the edits.
std::span<const AspectRatio> AspectRatios();

/// The two entries whose numbers say nothing: any shape, and that of the picture.
inline constexpr int kFreeAspectRatio = 0;
inline constexpr int kOriginalAspectRatio = 1;

}  // namespace Kiravo
