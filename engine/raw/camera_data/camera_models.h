#pragma once

// What the engine knows of each camera model, by its camera code (camera_codes.h).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/point.h"
#include "foundation/core/rect.h"

class dng_exif;
class dng_shared;
class zv_host;
class zv_negative;

struct zv_camera_model {
  uint32_t fCode;
  std::string_view fMake;   ///< As the editor shows it: "Canon", "Nikon", ...
  std::string_view fModel;  ///< Without the make: "EOS 5D Mark II".
};

/// Null for a code that names no model, kNoCameraCode among them.
const zv_camera_model* FindCameraModel(uint32_t code);

/// The camera code of the model that the EXIF make and model name, or kNoCameraCode. Never fails. A maker note read
/// later may name the body itself (AssignCameraCodeOfModelId).
uint32_t NormalizeCameraName(const dng_exif& exif);

/// Gives the shared record the camera code of the make and model read so far, unless it has one; for
/// InstallCameraCodeAssigner too.
void AssignCameraCode(const dng_exif& exif, dng_shared& shared);

/// Once the maker note is read: gives a Sony file the code of the body that the note's model id names, in place of
/// the code of its names. A file whose id names none of the tables' bodies keeps the code of its names.
void AssignCameraCodeOfModelId(const dng_exif& exif, dng_shared& shared);

/// The codes of the models of `make` (as the editor shows it), in order.
std::vector<uint32_t> CodesOfMake(std::string_view make);

/// Make and model in one, as DNG's unique camera model has it: "Canon EOS 5D Mark II". Empty for an unknown code.
std::string UniqueCameraModelName(uint32_t code);

/// Whether a make or model that a file gives holds a byte that no camera writes in its name: every camera names
/// itself in plain ASCII, so DEL or a byte beyond ASCII is damage. Control characters are only dropped.
bool IsGarbledCameraName(std::string_view text);

/// A make or model as the editor shows it: without control characters and the blanks around it, and empty where it
/// is garbled, so that no window or message quotes the bytes of a damaged name.
std::string CameraNameText(std::string_view text);

/// The camera as the editor names it: the unique name of its code, or else the EXIF make and model as CameraNameText
/// gives them, the make only where the model does not begin with it. Empty when the file names no camera in text.
std::string CameraDisplayName(const dng_exif& exif, uint32_t code);

/// The make, as the editor shows it, that the EXIF make names ("Kodak" for "EASTMAN KODAK COMPANY"); empty for one
/// whose cameras the tables do not list.
std::string_view CameraMake(const dng_exif& exif);

/// Whether the EXIF model alone names a body that the tables list under some make, as a file that has lost its make
/// may: "NIKON D1".
bool NamesListedModel(const dng_exif& exif);

/// Whether the EXIF model alone names a listed body with its maker's name, as "NIKON D1" does, whatever the make.
bool ModelNamesListedBodyAndMaker(const dng_exif& exif);

/// Whether the EXIF make and model name the camera `model` of `make` (a make as the editor shows it), compared as the
/// camera codes are found: "EASTMAN KODAK COMPANY" and "KODAK DC50 ZOOM DIGITAL CAMERA" name Kodak's "DC50".
bool NamesCamera(const dng_exif& exif, std::string_view make, std::string_view model);

/// Gives a raw negative what the engine knows of its model: its unique name and the names it is also sold under, and
/// then its built-in camera profiles. `code` is a camera code, or the fixed kind of a reader that has one model.
/// Readers call it before they set their own geometry and levels. Raises kErrorBadFormat when a colour negative still
/// has no profile afterwards.
void ApplyCameraModelInfo(zv_host& host, zv_negative& negative, uint32_t code);

/// The index of the size whose shape is nearest to width / height (relative difference); the first wins a tie.
/// Raises kErrorProgram for an empty list.
size_t MatchAspectRatio(uint32_t width, uint32_t height, std::span<const dng_point> sizes);

/// Makes `area` (stage-1 pixels) the default crop. When the picture's own shape, width / height, is nearest to another
/// of `sizes` than the area's shape is, the default user crop becomes that size, centred in the area. Raises
/// kErrorProgram when that size is larger than the area.
void SetDefaultCropForAspectRatio(zv_negative& negative, const dng_rect& area, uint32_t width, uint32_t height,
                                  std::span<const dng_point> sizes);
