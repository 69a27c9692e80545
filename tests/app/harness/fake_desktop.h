#pragma once

#include <QHash>
#include <QImage>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

#include "platform/desktop/file_picker.h"
#include "platform/desktop/file_sharing.h"
#include "platform/desktop/toast_notifier.h"

namespace test {

/// Stands in for everything outside the window: a test says what the desktop will answer and reads what it was asked.
struct FakeDesktop {
  /// Registers the stand-ins with the service locator. They refer to this object.
  void Install();

  /// The paths that the pickers and the camera will give, in turn; with none left the user cancels.
  QStringList pickedFiles;
  QList<Kiravo::FilePickerOptions> pickersShown;

  QList<QUrl> launched;
  int defaultAppsSettingsOpened = 0;
  QList<Kiravo::Toast> toasts;

  /// The PDF file that printing writes; while it is empty the user cancels.
  QString printToPdf;
  QList<QImage> printed;
  /// The PDF files that the print dialogs offered.
  QStringList printFilesOffered;

  Kiravo::ShareOutcome shareOutcome = Kiravo::ShareOutcome::kOffered;
  QStringList sharedFiles;
  QHash<QString, QString> filesByToken;

  bool online = true;
  QHash<QString, QString> secrets;
  /// The resources whose secrets were asked for, in order.
  QStringList secretsRead;

  /// The analytics actions in order, and the values last sent with each.
  QStringList actions;
  QHash<QString, QVariantMap> actionData;
  /// The targeting service's answers by location; any other location gets its default.
  QHash<QString, QString> variants;
  /// While set, the targeting service fails with it.
  QString targetingFailure;
};

}  // namespace test
