/*
 * Posts a form, shows the HTML of the reply in a web view inside a popup, and watches its
 * navigations for the one that ends the exchange. ShowForAuthorization stays suspended on fClosed
 * until Close completes it, either from the navigation handler, which first stores the address in
 * fResultUri, or from the cancel button, which clears it. Both ways return true, so the caller has
 * to read ResultUri afterwards to tell them apart.
 */
#include "accounts/identity/vxs_user_info_dialog.h"

#include "accounts/connection_ids.h"
#include "accounts/facebook/fb_component_types.h"
#include "controls/dialogs.h"
#include "platform/http_client.h"
#include "xaml/app_window.h"

namespace Kiravo {

VxsUserInfoDialog::VxsUserInfoDialog() {
  PrepareWebEngine();
  InitializeComponent("accounts/identity/vxs_user_info_dialog.qml", Connections());
}

ConnectionTable VxsUserInfoDialog::Connections() {
  return {
      Store(UserInfoConnection::Popup, fPopup),
      Store(UserInfoConnection::Page, fWebView)
          .On("navigationRequested", &VxsUserInfoDialog::WebView_NavigationStarting),
      Wire<Button>(UserInfoConnection::Cancel).On("clicked", &VxsUserInfoDialog::CancelButtonClicked),
  };
}

Task<bool> VxsUserInfoDialog::ShowForAuthorization(QUrl startAddress, QString endMarker, QByteArray content) {
  fStartAddress = startAddress.toString();
  fEndMarker = endMarker;
  fResultUri.reset();

  HttpClient client;
  HttpRequest request{.address = startAddress, .method = "POST", .body = std::move(content)};
  request.headers["Content-Type"] = "application/x-www-form-urlencoded; charset=utf-8";
  const std::optional<HttpResponse> reply = co_await WhileAlive(this, client.Send(request));
  // A missing reply, a status such as 302 and a 200 with an empty body all end here, before
  // anything is shown.
  if (!reply || reply->status < 200 || reply->status > 299 || reply->body.isEmpty()) co_return false;

  // The page's own links and forms lead back to the service.
  fWebView.ShowHtml(QString::fromUtf8(reply->body), startAddress);
  // The lambda may run after the dialog is destroyed, so it holds a QPointer and throws instead of
  // calling into a dead object.
  const auto showPage = [dialog = QPointer(this)]() -> Task<> {
    if (!dialog) throw OwnerDestroyed();
    return dialog->ShowPage();
  };
  Task<> shown = ShowInDialogTurn(showPage);
  co_await WhileAlive(this, std::move(shown));
  co_return true;
}

Task<> VxsUserInfoDialog::ShowPage() {
  setParentItem(AppWindow::Current().contentItem());
  Completion<bool> closed;
  // Set before the popup is shown, so that Close finds something to complete and can end the wait
  // below.
  fClosed = closed;
  fPopup.Show();
  co_await closed;
}

bool VxsUserInfoDialog::IsEndOfAuthorization(const QUrl& target, const QString& endMarker) {
  // QUrl gives hosts in lower case, so the marker is lowered to match. Without the first test an
  // empty marker would equal the host of an address that has none.
  return !endMarker.isEmpty() && target.isValid() && target.scheme() == "https" && target.userInfo().isEmpty() &&
         target.host() == endMarker.toLower();
}

void VxsUserInfoDialog::WebView_NavigationStarting(QObject* request) {
  const NavigationRequest navigation(request);
  const QUrl target = navigation.Url();
  if (!IsEndOfAuthorization(target, fEndMarker)) return;
  // The redirect host is nobody's to be fetched: the address itself is the answer.
  navigation.Reject();
  fResultUri = target;
  Close();
}

void VxsUserInfoDialog::CancelButtonClicked() {
  fResultUri.reset();
  Close();
}

void VxsUserInfoDialog::Close() {
  fPopup.Hide();
  if (fClosed) fClosed->Complete(true);
}

const XamlTypeTable& YarrowComponentTypes() {
  constexpr char kContentDialogType[] = "Windows.UI.Xaml.Controls.ContentDialog";
  static const XamlTypeTable table = {
      .types = {Creatable<VxsUserInfoDialog>("YarrowComponent.VxsUserInfoDialog", kContentDialogType).Local(),
                SystemType<Flyout>(kContentDialogType),
                SystemType<ContentControl>("Windows.UI.Xaml.Controls.ContentControl")},
      .chain = {FbComponentTypes}};
  return table;
}

}  // namespace Kiravo
