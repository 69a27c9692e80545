#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace Kiravo {

struct Toast {
  /// The bold line; optional.
  QString heading;
  QString text;
  /// The path of a picture to show beside the text; optional.
  QString imagePath;
};

/// Shows short notices outside the window. Interface thread only.
class ToastNotifier : public QObject {
  Q_OBJECT

 public:
  static std::unique_ptr<ToastNotifier> CreateDefault();

  virtual void Show(const Toast& toast) = 0;

 signals:
  /// The user clicked a toast of this application.
  void Activated(const QString& arguments);
  /// The desktop shows no notifications, so the window has to.
  void Undelivered(const Kiravo::Toast& toast);
};

}  // namespace Kiravo
