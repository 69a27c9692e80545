#pragma once

#include <QString>

#include "platform/async.h"

/// The camera profiles that the engine does not carry, fetched from the maker's service into the local folder.
namespace Kiravo::AppUtility {

/// The only kind of profile there is.
inline constexpr char kCameraProfileKind[] = "camera_profile";

QString CameraProfileFolder();

Task<bool> CameraProfileExistsAsync(QString kind, QString model);

/// Yields true only when a whole, valid profile has been stored.
Task<bool> DownloadCameraProfileAsync(QString kind, QString model);

/// Makes sure of the profile for a picture that names one. Yields false when it is missing and the service did not
/// deliver it, so that the user should be asked; with no service configured there is nothing to ask.
Task<bool> EnsureCameraProfileAsync(QString model);

}  // namespace Kiravo::AppUtility
