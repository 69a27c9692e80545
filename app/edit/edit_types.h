#pragma once

namespace Kiravo {

/// The tool whose panel is open.
enum class SelectedEdit { kNoEdit = -1, kLook = 1, kAdjust, kCrop, kRedEye, kBorder, kBlemishRemoval = 7 };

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
  kAdjustments,
  kCrop,
  kBorders,
  kRedEye,
  kBlemishRemoval,
  kPrint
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
