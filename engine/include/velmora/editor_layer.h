#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/export.h"
#include "velmora/listeners.h"
#include "velmora/types.h"

namespace Velmora {

inline constexpr char kEditorLayerClassName[] = "Velmora.KvoWinEditorLayer";

/// The engine's one door: opens, edits, shows and saves one picture at a time. All instances share that picture.
///
/// Any thread may call; calls take their turn, so one may wait behind a load or a save. Results are cleared first, and
/// stay so if the call fails or no picture is open. The order of the methods is part of the binary interface.
class IKvoWinEditorLayer {
 public:
  using IImageViewCallBackInterface = FQManagerUtils::IImageViewCallBackInterface;
  using IManagedAppCallback = FQManagerUtils::IManagedAppCallback;
  using KvoLocalCorrectionType = FQManagerUtils::KvoLocalCorrectionType;
  using KVOPREVIEWTYPE = FQManagerUtils::KVOPREVIEWTYPE;

  virtual ~IKvoWinEditorLayer() = default;

  // Listeners.

  /// Also forgets the image-view listener, so it comes first.
  virtual Result SetManagedAppCallback(std::shared_ptr<IManagedAppCallback> listener) noexcept = 0;
  /// Where renders and thumbnails go; null for nowhere.
  virtual Result SetImageViewCallback(std::shared_ptr<IImageViewCallBackInterface> listener) noexcept = 0;

  // Opening and rendering.

  /// Copies the bytes and loads them on another thread; gives 0 at once.
  virtual Result LoadImageFromBuffer(std::span<const uint8_t> bytes, int32_t& loadResult) noexcept = 0;
  /// Stops the running render or stream load. Never waits, and may be called at any time.
  virtual Result CancelRender() noexcept = 0;
  /// Opens a picture for editing, with an empty history.
  virtual Result LoadImageFromStream(IRandomAccessStream& stream, int32_t& loadResult) noexcept = 0;
  /// The same from a file; also resets the crop constraint.
  virtual Result LoadImageFromPath(std::string_view path, int32_t& loadResult) noexcept = 0;
  /// Asks for the picture, or its crop, at about `scale` times its full size or more. The next three are not used.
  virtual Result RenderImage(float scale, float secondScale, Rect viewArea, Rect visibleArea,
                             bool renderOnlyCropArea) noexcept = 0;
  /// Opens a file only to be asked about, not edited.
  virtual Result OpenImageFile(std::string_view path, int32_t& loadResult) noexcept = 0;
  /// The same from a stream.
  virtual Result ReadRawImage(IRandomAccessStream& stream, int32_t& loadResult) noexcept = 0;
  /// Whether the picture is a raw one whose colours do not rest on the file's own profile alone.
  virtual Result HasCameraProfile(bool& hasProfile) noexcept = 0;
  /// Of the picture last given to OpenImageFile or ReadRawImage, also when it could not be opened; empty when the file
  /// names no camera.
  virtual Result GetCameraModelName(std::string& name) noexcept = 0;

  // Blurs. An empty or absent id means the radial blur; places are fractions of the unturned, uncropped picture.

  /// The strength of the full blur.
  virtual Result GetBlurValue(double& percent) noexcept = 0;
  /// The strength of the radial blur.
  virtual Result GetLocalCorrectionAmount(double& percent) noexcept = 0;
  /// Whether the radial blur is inside its ellipse rather than outside.
  virtual Result GetLocalCorrectionMaskFlag(bool& flipped) noexcept = 0;
  /// The softness of the ellipse's edge, 0 to 100.
  virtual Result GetLocalCorrectionMaskValue(double& feather) noexcept = 0;
  /// Half the ellipse's height.
  virtual Result GetLocalCorrectionRadiusY(double& radius) noexcept = 0;
  /// Half the ellipse's width.
  virtual Result GetLocalCorrectionRadiusX(double& radius) noexcept = 0;
  /// The ellipse's centre, from the left.
  virtual Result GetLocalCorrectionCenterX(double& x) noexcept = 0;
  /// The ellipse's centre, from the top.
  virtual Result GetLocalCorrectionCenterY(double& y) noexcept = 0;
  /// The whole ellipse of a correction.
  virtual Result GetLocalCorrection(double& centerX, double& centerY, double& radiusX, double& radiusY,
                                    int32_t& feather, std::string_view id, bool& exists) noexcept = 0;
  /// Makes or moves a correction's ellipse, keeping its blur.
  virtual Result SetCircularGradient(double centerX, double centerY, double radiusX, double radiusY, bool flipped,
                                     int32_t feather, std::string_view id, bool& succeeded) noexcept = 0;
  /// Whether the full blur is switched on.
  virtual Result IsFullBlurActive(bool& active) noexcept = 0;
  /// Whether the radial blur exists and is switched on.
  virtual Result IsLocalCorrectionActive(bool& active) noexcept = 0;
  /// Keeps the strength.
  virtual Result SetFullBlurActive(bool on) noexcept = 0;
  /// Switches the radial blur, keeping its ellipse and strength.
  virtual Result SetLocalCorrectionActive(bool on, bool& changed) noexcept = 0;
  /// Sets one value of a correction, such as KvoRadialBlur.
  virtual Result SetLocalCorrectionParam(int32_t parameter, double percent, bool reportAlways, std::string_view id,
                                         KvoLocalCorrectionType kind, bool& changed) noexcept = 0;

  // Adjustments, by their KvoAdjustments ids.

  /// Cropped and upright, as it would be saved.
  virtual Result GetImageSize(Size& size) noexcept = 0;
  /// The present value.
  virtual Result GetAdjustmentValue(int32_t id, double& value) noexcept = 0;
  /// The lower end of the slider.
  virtual Result GetAdjustmentMin(int32_t id, int32_t& value) noexcept = 0;
  /// The upper end of the slider.
  virtual Result GetAdjustmentMax(int32_t id, int32_t& value) noexcept = 0;
  /// Where the slider rests.
  virtual Result GetAdjustmentDefault(int32_t id, int32_t& value) noexcept = 0;
  /// Holds the value within the slider's ends.
  virtual Result SetAdjustmentValue(int32_t id, double value, bool reportAlways, bool& changed) noexcept = 0;
  /// The strength of the applied look, 0 to 200; each look remembers its own.
  virtual Result SetLookAmount(int32_t percent, bool& succeeded) noexcept = 0;
  /// The remembered strength of a look.
  virtual Result GetLookAmount(int32_t index, int32_t& percent) noexcept = 0;
  /// Neither cropped nor turned.
  virtual Result GetOriginalImageSize(Size& size) noexcept = 0;
  /// Whether tone and white balance are still as auto fix set them.
  virtual Result IsAutoFixOn(bool& on) noexcept = 0;
  /// Sets tone and white balance from the picture, or puts back what they were.
  virtual Result AutoFix(bool on) noexcept = 0;

  // Retouching; places are fractions of the unturned, uncropped picture.

  /// Searches the whole picture and repairs the red eyes in it.
  virtual Result AutoRedEye(bool& found) noexcept = 0;
  /// Repairs the eye near a place.
  virtual Result FixRedEyeAt(float x, float y, bool pet, bool& found) noexcept = 0;
  /// Repairs the red eyes near several places.
  virtual Result FixRedEyesInRegions(std::span<const double> xs, std::span<const double> ys,
                                     bool& foundAny) noexcept = 0;
  /// Searches without repairing.
  virtual Result SearchRedEyes(bool& found) noexcept = 0;
  /// What SearchRedEyes found.
  virtual Result GetRedEyeSpots(std::vector<Point>& centres) noexcept = 0;
  /// Changes what SearchRedEyes found; 0 keeps a value.
  virtual Result SetRedEyeParams(double pupilSize, double darken, int32_t& hasSpots) noexcept = 0;
  /// Heals a spot whose radius is `radius / scale` of the picture's long side.
  virtual Result FixBlemishAt(float x, float y, double radius, float scale, bool& succeeded) noexcept = 0;

  // Saving, as JPEG. A failure leaves any earlier file whole.

  /// Quality 0 to 12; `size` bounds the long side, -1 or 0 for none. Marks the edits as saved.
  virtual Result SaveImageToFile(std::string_view unused, std::string_view path, int32_t quality, int32_t size,
                                 bool& saved) noexcept = 0;
  /// Saves nothing and gives false.
  virtual Result SaveImageAs(std::string_view unused, std::string_view alsoUnused, bool& saved) noexcept = 0;
  /// A copy of at most 2048 pixels for sharing, at the two texts joined as they are.
  virtual Result SaveRenditionToFile(std::string_view folder, std::string_view name, bool& saved) noexcept = 0;
  /// True sets the edits aside, to show the original; false brings them back.
  virtual Result SnapshotSettings(bool take) noexcept = 0;

  // The lists of looks, adjustments and borders.

  /// 0 when no look is applied.
  virtual Result GetCurrentLookIndex(int32_t& index) noexcept = 0;
  /// Needs InitializeLooks.
  virtual Result ApplyLook(int32_t index, bool& succeeded) noexcept = 0;
  /// The length of a list.
  virtual Result GetItemCount(KVOPREVIEWTYPE type, int32_t& count) noexcept = 0;
  /// Its built-in groups.
  virtual Result GetGroupCount(KVOPREVIEWTYPE type, int32_t& count) noexcept = 0;
  /// "Unknown" outside the list; a user look's is its file name without ".xmp".
  virtual Result GetItemName(int32_t index, KVOPREVIEWTYPE type, std::string& name) noexcept = 0;
  /// A look's KVOCATEGORYTYPE, an adjustment's id or a border's KVOBORDERSTYPE; -1 outside the list.
  virtual Result GetItemParamId(int32_t index, KVOPREVIEWTYPE type, int32_t& id) noexcept = 0;
  /// An adjustment's KVOCORRECTIONSTYPE; -1 outside the list.
  virtual Result GetItemGroup(int32_t index, int32_t& group) noexcept = 0;
  /// Stops a list's thumbnails.
  virtual Result CancelPreviews(KVOPREVIEWTYPE type) noexcept = 0;
  /// Also forgets which were delivered.
  virtual Result ReleasePreviews(KVOPREVIEWTYPE type) noexcept = 0;
  /// Takes a user look off the list; its file is the application's to delete.
  virtual Result DeleteCustomLook(int32_t index) noexcept = 0;
  /// The ".xmp" files in "MyLooks" under the application's data folder.
  virtual Result CountCustomLooks(int32_t& count) noexcept = 0;
  /// Since the last SaveImageToFile, or the load; a picture from a stream has never been saved.
  virtual Result HasUnsavedChanges(bool& changed) noexcept = 0;
  /// ISO 8601, or empty.
  virtual Result GetCaptureDate(std::string& date) noexcept = 0;

  // History. No edit records a step by itself.

  /// Whether a step has been recorded.
  virtual Result CanUndo(bool& possible) noexcept = 0;
  /// Whether a step has been undone since.
  virtual Result CanRedo(bool& possible) noexcept = 0;
  /// Marks the present state as one to come back to, so it comes before an edit.
  virtual Result AddUndoEntry(bool& succeeded) noexcept = 0;
  /// Forgets the newest mark.
  virtual Result RemoveLastUndoEntry(bool& removed) noexcept = 0;
  /// One step back or forth, if there is one.
  virtual Result UndoRedo(bool undo, bool& succeeded) noexcept = 0;

  // Crop and orientation.

  /// The application's choice of aspect ratio, which the history carries along.
  virtual Result GetSelectedConstraintIndex(int32_t& index) noexcept = 0;
  /// The engine never interprets it.
  virtual Result SetSelectedConstraintIndex(int32_t index) noexcept = 0;
  /// As SetCropValues takes them.
  virtual Result GetCropValues(double& top, double& left, double& bottom, double& right, double& angle) noexcept = 0;
  /// GetImageSize in whole pixels.
  virtual Result GetImageSizeInt(int32_t& width, int32_t& height) noexcept = 0;
  /// GetOriginalImageSize in whole pixels.
  virtual Result GetOriginalImageSizeInt(int32_t& width, int32_t& height) noexcept = 0;
  /// Two opposite corners of the crop, as fractions of the unturned picture, and its tilt in degrees.
  virtual Result SetCropValues(double top, double left, double bottom, double right, double angle) noexcept = 0;
  /// The finished, upright picture, at once; a bound of 0 does not limit.
  virtual Result RenderToBuffer(Pixels& pixels, int32_t maxWidth, int32_t maxHeight, int32_t& width,
                                int32_t& height) noexcept = 0;
  /// The file's own FQImageOrientation.
  virtual Result GetImageOrientation(int32_t& orientation) noexcept = 0;
  /// What the user added to it.
  virtual Result GetOrientation(int32_t& orientation) noexcept = 0;
  /// The user's, as the EXIF value 1 to 8.
  virtual Result GetExifOrientation(int32_t& orientation) noexcept = 0;
  /// The file's followed by the user's.
  virtual Result GetTotalOrientation(int32_t& orientation) noexcept = 0;
  /// Replaces the user's.
  virtual Result SetOrientation(int32_t orientation, bool& succeeded) noexcept = 0;
  /// kFlipLeftRight or kFlipTopBottom; anything else resets the user's orientation.
  virtual Result Flip(int32_t direction) noexcept = 0;
  /// kRotateCounterClockwise or kRotateClockwise; likewise.
  virtual Result Rotate(int32_t direction) noexcept = 0;

  // Thumbnails. A load undoes the three initialisations.

  /// Prepares a thumbnail for each adjustment, from the present edits.
  virtual Result InitializeAdjustments() noexcept = 0;
  /// Reads the built-in looks and the user's, and prepares a thumbnail for each.
  virtual Result InitializeLooks() noexcept = 0;
  /// Prepares the one thumbnail over which the application draws each border.
  virtual Result InitializeBorders() noexcept = 0;
  /// Asks for the square thumbnails of some items; those that are up to date are not sent again.
  virtual Result RenderPreviews(int32_t size, int32_t start, int32_t count, KVOPREVIEWTYPE type) noexcept = 0;
  /// The present edits as the content of a user look's file.
  virtual Result GetPresetXmp(std::string& xmp) noexcept = 0;
  /// Replaces the picture file at the path by a small, coarse copy of itself.
  virtual Result SaveReducedCopy(std::string_view path, double size, bool& saved) noexcept = 0;

  // Borders and miscellany.

  /// 0 for none.
  virtual Result ApplyBorder(int32_t index, bool& changed) noexcept = 0;
  /// 0 when there is none.
  virtual Result GetCurrentBorderIndex(int32_t& index) noexcept = 0;
  /// The border's internal name; GetItemName gives the one to show.
  virtual Result GetBorderName(int32_t index, std::string& name) noexcept = 0;
  /// Checks that the engine can run; the text is empty.
  virtual Result GetSnifferString(std::string& text) noexcept = 0;
  /// The same, but the text says why the last picture given to a load or open was refused: a sentence for the person,
  /// naming the kind, coding or camera that the engine does not read. Empty when it was not refused for such a reason.
  virtual Result GetSnifferInfo(std::string& text) noexcept = 0;
  /// Closes the picture. Nothing of it is delivered once this returns.
  virtual Result ClearForLoad() noexcept = 0;
  /// "image/DNG", "image/jpeg", "image/png" or "UnKnown".
  virtual Result GetMimeType(std::string& type) noexcept = 0;
  /// The tools in use, such as "Crop;Rotate;".
  virtual Result GetOperationsSummary(std::string& summary) noexcept = 0;
};

class IActivationFactory {
 public:
  virtual ~IActivationFactory() = default;
  /// Starts the engine if need be; fails if its options file is malformed.
  virtual Result ActivateInstance(std::shared_ptr<IKvoWinEditorLayer>& instance) noexcept = 0;
};

/// The library's activation entry. It knows only kEditorLayerClassName.
extern "C" VELMORA_EXPORT Result DllGetActivationFactory(const char* className,
                                                         std::shared_ptr<IActivationFactory>& factory) noexcept;

/// The environment variable of options that hold over the options files, written as on a command line and apart by
/// blanks, such as "-DuseVector=0 -DjpegUseSIMD=0". It is read as the engine starts, at its first activation.
inline constexpr char kEngineOptionsVariable[] = "VELMORA_OPTIONS";

}  // namespace Velmora
