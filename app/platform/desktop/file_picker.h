#pragma once

#include <QStringList>

#include <memory>

#include "platform/async.h"

namespace Kiravo {

struct FilePickerOptions {
  QString title;
  /// What the listed files are called in the picker's filter.
  QString typeName;
  /// With their dots; they match in any letter case. When saving, the first is added to a name that has none.
  QStringList extensions;
  /// The label of a second filter that lists every file; none when empty.
  QString allFilesName;
  QString suggestedName;
  /// Where to start, while no folder has been used, on a desktop without a picture library; else the home folder.
  QString folderWithoutLibrary;
};

/// Asks the user for a file, starting in the picture library and from then on in the folder last used.
/// Both operations yield the file's path, or nothing when the user cancels.
class FilePicker {
 public:
  static std::unique_ptr<FilePicker> CreateDefault();
  virtual ~FilePicker() = default;

  Task<std::optional<QString>> PickFileToOpen(const FilePickerOptions& options) { return Pick(Mode::kOpen, options); }
  /// Has the user confirm an existing file; creates nothing.
  Task<std::optional<QString>> PickFileToSave(const FilePickerOptions& options) { return Pick(Mode::kSave, options); }
  void PickFileToOpen(FilePickerOptions&&) = delete;
  void PickFileToSave(FilePickerOptions&&) = delete;

 protected:
  enum class Mode { kOpen, kSave };
  virtual Task<std::optional<QString>> Pick(Mode mode, FilePickerOptions options) = 0;
};

}  // namespace Kiravo
