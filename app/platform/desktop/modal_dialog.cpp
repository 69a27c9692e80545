#include "platform/desktop/modal_dialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QWindow>

namespace Kiravo {

Task<bool> RunModalDialog(QDialog& dialog) {
  QWindow* parent = QGuiApplication::focusWindow();
  dialog.setWindowModality(Qt::ApplicationModal);
  // A dialog has no window to attach to the parent until it is asked for its identifier.
  dialog.winId();
  dialog.windowHandle()->setTransientParent(parent);

  Completion<bool> accepted;
  QObject::connect(&dialog, &QDialog::finished,
                   [accepted](int result) { accepted.Complete(result == QDialog::Accepted); });
  dialog.show();
  co_return co_await accepted;
}

}  // namespace Kiravo
