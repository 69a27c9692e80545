#pragma once

#include <QString>

#include <memory>

#include "platform/async.h"

namespace Kiravo {

class Camera {
 public:
  static std::unique_ptr<Camera> CreateDefault();
  virtual ~Camera() = default;

  /// Lets the user take a photo at the highest resolution. Yields the path of the JPEG file, or nothing when the user
  /// cancels or has been told that there is no camera.
  virtual Task<std::optional<QString>> CapturePhoto() = 0;
};

/// Shows the viewfinder over the window, whether or not a camera seems to be there.
Task<std::optional<QString>> ShowCameraDialog();

}  // namespace Kiravo
