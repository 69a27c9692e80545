#pragma once

#include <QImage>

#include <mutex>
#include <optional>
#include <stop_token>

#include "edit/bridge/edit_snapshot.h"
#include "services/new_image_data.h"

namespace Kiravo {

struct PictureOpening {
  NewImageData navigation;
  /// Of the newest open; those before it have been cancelled.
  std::stop_source cancellation;
  bool engineInitialized = false;
  bool inProgress = false;
  bool loaded = false;
  bool firstRenderHandled = false;
  /// Why the last file did not open, where the engine said why it refused it or the system why it could not be read.
  QString failureReason;
};

struct Render {
  QImage picture;
  /// The part of the picture that it shows, in full-size pixels.
  QSizeF area;
  EditSnapshot snapshot;
  bool showsOnlyCropArea;
};

/// Carries renders to the interface thread. One that is overtaken on the way is never drawn.
class RenderMailbox {
 public:
  /// Says what the renders from now on will show.
  void Announce(const EditSnapshot& snapshot, bool onlyCropArea) {
    const std::lock_guard lock(fMutex);
    fSnapshot = snapshot;
    fOnlyCropArea = onlyCropArea;
  }

  /// Answers whether the box was empty, so that somebody has to be sent to it.
  bool Put(QImage picture, QSizeF area) {
    const std::lock_guard lock(fMutex);
    return !std::exchange(fRender, Render{std::move(picture), area, fSnapshot, fOnlyCropArea});
  }

  std::optional<Render> Take() {
    const std::lock_guard lock(fMutex);
    return std::exchange(fRender, std::nullopt);
  }

 private:
  std::mutex fMutex;
  EditSnapshot fSnapshot;
  bool fOnlyCropArea = true;
  std::optional<Render> fRender;
};

}  // namespace Kiravo
