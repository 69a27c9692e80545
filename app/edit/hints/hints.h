#pragma once

#include "xaml/elements.h"

namespace Kiravo {

/// The tips that are shown at the first use of a tool.
enum class CoachMarkKind { kQuickFix, kLooks, kAdjust, kCrop, kRedEye, kFrames, kCompare, kHeal, kUndo, kRedo };

struct CoachMark {
  /// Remembers that it was shown.
  const char* shownKey;
  const char* textKey;
};

/// By `CoachMarkKind`.
inline constexpr CoachMark kCoachMarks[] = {
    {"QuickFix_Coach_Mark_Shown", "COACHMARK_AUTO_ENHANCE"},
    {"Looks_Coach_Mark_Shown", "COACHMARK_LOOKS"},
    {"Adjust_Coach_Mark_Shown", "COACHMARK_CORRECTIONS"},
    {"Crop_Coach_Mark_Shown", "COACHMARK_CROP"},
    {"Redye_Coach_Mark_Shown", "COACHMARK_REDEYE"},
    {"Borders_Coach_Mark_Shown", "COACHMARK_BORDERS"},
    {"Compare_Coach_Mark_Shown", "COACHMARK_VIEW_ORIGINAL"},
    {"SpotHeal_Coach_Mark_Shown", "COACHMARK_SPOTHEAL"},
    {"Undo_Coach_Mark_Shown", "COACHMARK_UNDO"},
    {"Redo_Coach_Mark_Shown", "COACHMARK_REDO"},
};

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
