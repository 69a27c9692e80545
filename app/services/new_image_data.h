#pragma once

#include <QMetaType>
#include <QStringList>

#include <optional>

namespace Kiravo {

/// A picture to open, as it travels to the edit page.
struct NewImageData {
  /// The file's name without its extension.
  QString DisplayName;
  /// An absolute path.
  QString File;
  /// The pictures of the file's folder; absent unless the picture was opened from outside the application.
  std::optional<QStringList> NeighbourFiles;
  /// The position of `File` among the neighbours, which hold it even when it is of another type or not there.
  int Index = 0;

  static NewImageData ForFile(const QString& path);
  /// With the supported pictures of the file's folder, in the order of their names. Reads the folder.
  static NewImageData WithNeighbours(const QString& path);

  bool operator==(const NewImageData&) const = default;
};

/// The extensions, in lower case and with their dots, that the picker lists and that count as neighbours.
const QStringList& SupportedFileTypes();
/// Ignores letter case.
bool IsSupportedFileType(const QString& extension);

/// What the edit page offers to activation while it is the current page.
class IPictureHost {
 public:
  /// Opens another picture, after asking about unsaved changes.
  virtual void OpenActivatedImage(const NewImageData& image) = 0;
  /// The picture that is shown now.
  virtual NewImageData CurrentImage() const = 0;
  /// The folder of the current picture has changed; `image` is the same picture with its new neighbours.
  virtual void UpdateNeighbours(const NewImageData& image) = 0;

 protected:
  ~IPictureHost() = default;
};

inline constexpr char kMainPageType[] = "Kiravo.MainPage";
/// Its navigation parameter is a `NewImageData`, and the page is an `IPictureHost`.
inline constexpr char kEditPageType[] = "Kiravo.EditPage";

}  // namespace Kiravo

Q_DECLARE_METATYPE(Kiravo::NewImageData)
