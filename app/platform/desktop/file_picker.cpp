#include "platform/desktop/file_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include "platform/desktop/modal_dialog.h"
#include "platform/package.h"

namespace Kiravo {
namespace {

constexpr QSize kDialogSize(860, 540);

/// ".jpg" becomes "*.[jJ][pP][gG]", since some desktops' pickers compare letter case.
QString CaseBlindPattern(const QString& extension) {
  QString pattern = "*";
  for (const QChar c : extension) pattern += c.isLetter() ? QString("[%1%2]").arg(c.toLower()).arg(c.toUpper()) : c;
  return pattern;
}

QStringList NameFilters(const FilePickerOptions& options) {
  QStringList patterns;
  for (const QString& extension : options.extensions) patterns << CaseBlindPattern(extension);
  QStringList filters = {QString("%1 (%2)").arg(options.typeName, patterns.join(' '))};
  if (!options.allFilesName.isEmpty()) filters << options.allFilesName + " (*)";
  return filters;
}

/// Qt's own dialog gives each column of its detailed list a fixed width, which cuts sizes, types and dates short.
/// Their columns take the room that their texts need, and the names the rest. A desktop's dialog has no such list.
void FitColumns(QFileDialog& dialog) {
  auto* files = dialog.findChild<QTreeView*>();
  if (!files) return;
  QHeaderView& header = *files->header();
  header.setStretchLastSection(false);
  header.setSectionResizeMode(QHeaderView::ResizeToContents);
  header.setSectionResizeMode(0, QHeaderView::Stretch);
}

class DesktopFilePicker : public FilePicker {
  Task<std::optional<QString>> Pick(Mode mode, FilePickerOptions options) override {
    QFileDialog dialog(nullptr, options.title, StartFolder(options));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(NameFilters(options));
    dialog.resize(kDialogSize);
    FitColumns(dialog);
    if (mode == Mode::kOpen) {
      dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setDefaultSuffix(options.extensions.value(0));
      dialog.selectFile(options.suggestedName);
    }
    const bool accepted = co_await RunModalDialog(dialog);
    if (!accepted || dialog.selectedFiles().isEmpty()) co_return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    fFolder = QFileInfo(path).path();
    co_return path;
  }

  QString StartFolder(const FilePickerOptions& options) const {
    if (!fFolder.isEmpty()) return fFolder;
    const QString otherwise = options.folderWithoutLibrary;
    return Package::PicturesFolder(!otherwise.isEmpty() && QDir(otherwise).exists() ? otherwise : QDir::homePath());
  }

  // The last that was used; none at first.
  QString fFolder;
};

}  // namespace

std::unique_ptr<FilePicker> FilePicker::CreateDefault() { return std::make_unique<DesktopFilePicker>(); }

}  // namespace Kiravo
