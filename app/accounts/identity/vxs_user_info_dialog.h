#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

#include "controls/web_view.h"
#include "platform/async.h"
#include "xaml/type_table.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// The identity service's own pages, on which the user confirms a sign-in through Google or Facebook, for instance
/// by accepting the terms. The service ends them by sending the page to its redirect host, which is never contacted:
/// that address, with the code in its query, is the dialog's result.
class VxsUserInfoDialog : public Kiravo::UserControl {
  Q_OBJECT

 public:
  VxsUserInfoDialog();

  /// Posts the form `content` to the start address, shows the page of the reply over the window and waits until
  /// the user is done with it. False when there was no page to show.
  Task<bool> ShowForAuthorization(QUrl startAddress, QString endMarker, QByteArray content);

  /// Where the service ended the dialog; nothing when the user cancelled it.
  const std::optional<QUrl>& ResultUri() const { return fResultUri; }

  /// True for an https address of exactly that host: an address that merely mentions it is another site's.
  static bool IsEndOfAuthorization(const QUrl& target, const QString& endMarker);

 private:
  ConnectionTable Connections();
  /// Over the window, until the user or the service ends it.
  Task<> ShowPage();
  void WebView_NavigationStarting(QObject* request);
  void CancelButtonClicked();
  void Close();

  QString fStartAddress;
  QString fEndMarker;
  std::optional<QUrl> fResultUri;
  Flyout fPopup;
  BrowserView fWebView;
  std::optional<Completion<bool>> fClosed;
};

/// What the sign-in component offers to markup: the dialog above.
const XamlTypeTable& YarrowComponentTypes();

struct VxsUserInfoDialogByMarkup {
  KIRAVO_MARKUP_CONTROL(VxsUserInfoDialog);
};

}  // namespace Kiravo
