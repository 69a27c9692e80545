#pragma once

#include <QObject>

#include "xaml/user_control.h"

namespace Kiravo::EditTool {
Q_NAMESPACE
QML_ELEMENT

/// The tools of the rail, by the names that the user sees; markup writes `EditTool.Crop`. The numbers are those of the
/// page's first design and never change.
enum Id { None = -1, Looks = 1, Adjust, Crop, RedEye, Frames, Heal = 7 };
Q_ENUM_NS(Id)

}  // namespace Kiravo::EditTool

namespace Kiravo {

/// What follows a save that succeeds.
enum class SaveWorkflowSource {
  kNone,
  kExportMenu,
  kBackButton,
  kOpenWith,
  kPrevNavigation,
  kNextNavigation,
  kCloseWindow
};

/// What waits for the user to sign in.
enum class SignInAction {
  kNone,
  kSave,
  kShare,
  kAdjustmentEntry,
  kShareToFacebook,
  kLooks,
  kAdjust,
  kCrop,
  kFrames,
  kRedEye,
  kHeal,
  kPrint
};

/// The tips that are shown at the first use of a tool or of a button of the bar.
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

/// The values of `EditPageViewModel::ImageLoadError`.
enum LoadError { kNoLoadError = -1, kGenericLoadError = 1, kImageTooLarge, kImageNotSupported };

/// What the rail with its panel, and the top bar, take from the window. The rest is the picture's holder.
inline constexpr int kImageHolderHorizontalReserve = 298;
inline constexpr int kImageHolderVerticalReserve = 48;
/// Kept free on each side of a picture that is fitted into the holder.
inline constexpr int kPictureMargin = 24;

/// The analytics category of the page's own actions.
inline constexpr char kEditCategory[] = "Edit";

}  // namespace Kiravo
