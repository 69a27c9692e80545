#pragma once

#include "xaml/elements.h"

namespace Kiravo {

/// What the page needs on the ways out of a picture.
struct LeaveControls {
  /// Says why there is no picture to step to.
  TextBlock errorText;
  Storyboard errorStoryboard;
  /// There is never more than one question about unsaved edits.
  bool IsSavePromptOpen = false;
  /// A photo came from outside while the question was up; its answer leads there.
  bool handedInDuringPrompt = false;
};

}  // namespace Kiravo
