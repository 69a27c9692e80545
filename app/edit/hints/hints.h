#pragma once

#include "edit/edit_types.h"
#include "xaml/elements.h"

namespace Kiravo {

/// True once for each installation.
bool ShouldShowCoachMark(CoachMarkKind kind);

/// The user has found the way to the other pictures of a folder, and needs no more telling.
void EndImageNavigationHint();

struct HintControls {
  TextBlock coachMarkText;
  Storyboard coachMarkStoryboard;
  /// Brings in the hint about the neighbouring pictures, and takes it away again.
  Storyboard navigationStoryboard;
};

}  // namespace Kiravo
