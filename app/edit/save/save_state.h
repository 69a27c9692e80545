#pragma once

#include "services/new_image_data.h"

namespace Kiravo {

struct SaveState {
  /// From the picker to the end of the copying.
  bool inProgress = false;
  /// The engine takes any full-size write for a save, but the last one went no further than the local folder: it was
  /// for printing, or could not be copied out.
  bool editsWrittenOnlyLocally = false;
  /// The picture from outside that waits for the user's answer about the open one.
  NewImageData activatedImage;
};

/// The answers to the question about unsaved edits, in the order of its buttons.
enum class SaveChoice { kSave, kDontSave, kCancel };

/// The analytics category of saving and sharing.
inline constexpr char kSaveShareCategory[] = "SaveShare";

}  // namespace Kiravo
