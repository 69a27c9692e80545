#pragma once

#include <cstdint>
#include <functional>

#include "velmora/types.h"

namespace Velmora::FQManagerUtils {

/// What the application offers the engine. The engine keeps it, and at present calls neither method.
class IManagedAppCallback {
 public:
  virtual ~IManagedAppCallback() = default;
  virtual void RunOnUIThread(std::function<void()> handler) = 0;
  virtual uint64_t GetAppMemoryUsageLimit() = 0;
};

/// Receives pictures on the engine's threads. It must return soon and must not call the engine from there.
class IImageViewCallBackInterface {
 public:
  virtual ~IImageViewCallBackInterface() = default;

  /// For the application's own use: the engine reports loads through their results.
  virtual void imageLoadError(int32_t error) = 0;
  virtual void imageLoaded() = 0;

  /// One pass of a RenderImage, not yet turned by any orientation. `area` is the part of the full-size picture that
  /// it shows; for a straightened crop, the box around it, while the pixels are the crop itself.
  virtual void setImage(Pixels pixels, int32_t width, int32_t height, Rect area, FQLayerType layer,
                        FQStatusType status) = 0;

  /// One upright thumbnail of a RenderPreviews, for the item `index` of its list.
  virtual void setThumbImage(Pixels pixels, int32_t width, int32_t height, int32_t index, KVOPREVIEWTYPE type) = 0;
};

}  // namespace Velmora::FQManagerUtils
