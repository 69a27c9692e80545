#pragma once

#include <QUrl>

#include "xaml/user_control.h"

namespace Kiravo {

/// Shows one of the simple pages that ship in `resources/pages`. A page answers through links of the form
/// "notify:<text>"; nothing is fetched and no script runs.
class WebView : public UserControl {
  Q_OBJECT
  Q_PROPERTY(QUrl source READ Source WRITE Navigate)

 public:
  WebView();

  QUrl Source() const { return fSource; }
  /// With "?locale=de_DE", "Page.de_DE.html" is shown in place of "Page.html" if it exists.
  void Navigate(const QUrl& source);

 signals:
  void ScriptNotify(const QString& value);

 private:
  void OnLinkActivated(const QString& link);

  QUrl fSource;
  TextBlock fPage;
};

}  // namespace Kiravo
