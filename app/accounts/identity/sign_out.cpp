// Sign-out, and the jump token that signs the user in to a page of the web site.

#include <QJsonDocument>
#include <QJsonObject>

#include "accounts/connection_ids.h"
#include "accounts/facebook/fb_connection.h"
#include "accounts/identity/credential_store.h"
#include "accounts/identity/identity_settings.h"
#include "accounts/identity/vxs_connection.h"
#include "accounts/identity/web_authentication_broker.h"
#include "platform/deployment.h"
#include "platform/failures.h"
#include "platform/service_locator.h"
#include "services/application_settings.h"

namespace Kiravo {
namespace {

/// A token that a user signed in to Facebook with, through the identity service's own pages.
constexpr char kFacebookResource[] = "Facebook";

/// Visits a provider's sign-out page in the background; what it answers does not matter.
Task<> VisitSilently(QUrl address) {
  if (address.isEmpty() || address.scheme() != "https") co_return;
  HttpClient client;
  const HttpRequest request{.address = address};
  co_await client.Send(request);
}

}  // namespace

void VxsConnection::Logout() {
  if (!fIdentityBaseUrl.isEmpty()) {
    const QByteArray address = fIdentityBaseUrl.toUtf8() + "/vxs/Logout/v1?redirect_uri=" +
                               QUrl::toPercentEncoding(IdentitySettings::CallbackUri().toString()) +
                               "&client_id=" + QUrl::toPercentEncoding(fClientId);
    const QString token = fAccessToken.value_or(QString());
    const StateInfo state = {{kAccessTokenState, fAccessToken ? QVariant(token) : QVariant()}};
    VxsRequestSender::GetInstance().PostForm(QUrl::fromEncoded(address), {{"access_token", token}}, nullptr, state);
  }

  fSignedOut = true;
  Service<WebAuthenticationBroker>().Cancel();
  emit SignInCleared();
  fAccessToken.reset();
  fRefreshToken.reset();
  fUserId.reset();
  fUserInfo.reset();
  CredentialStore& store = Service<CredentialStore>();
  for (const char* resource : {kAccessTokenResource, kRefreshTokenResource, kUserIdResource, kNameResource,
                               kFirstNameResource, kEmailResource, kAgeGroupResource}) {
    Detach(store.RemoveCredential(resource), "RemoveCredential, from VxsConnection::Logout");
  }

  const QVariant option = Service<LocalSettings>().Value(kSignInOptionKey);
  if (!option.isValid() || option.toString() == "facebook")
    Detach(SignOutOfFacebook(), "VxsConnection::SignOutOfFacebook");
  if (!option.isValid() || option.toString() == "Google") SignOutOfGoogle();
  emit SignedOut();
}

void VxsConnection::SignOutOfGoogle() const {
  Detach(VisitSilently(QUrl(DeploymentSetting(IdentitySettings::Key::kGoogleSignOutAddress))),
         "VxsConnection::VisitSilently");
}

Task<> VxsConnection::SignOutOfFacebook() {
  CredentialStore& store = Service<CredentialStore>();
  const std::optional<QString> token = co_await WhileAlive(this, store.GetCredential(kFacebookResource));
  Detach(store.RemoveCredential(kFacebookResource), "RemoveCredential, from VxsConnection::SignOutOfFacebook");
  // The Facebook connection keeps a token of its own, which has to go as well.
  FBConnection& facebook = FBConnection::GetInstance();
  Detach(facebook.DeleteAllCredentials(), "DeleteAllCredentials, from VxsConnection::SignOutOfFacebook");
  if (token && !token->isEmpty()) {
    QUrl address(DeploymentSetting(IdentitySettings::Key::kFacebookLogOutAddress));
    const QByteArray home = QUrl::toPercentEncoding(DeploymentSetting(IdentitySettings::Key::kFacebookHomeAddress));
    address.setQuery("next=" + home + "&confirm=1&&access_token=" + QUrl::toPercentEncoding(*token), QUrl::StrictMode);
    Detach(VisitSilently(address), "VxsConnection::VisitSilently");
  }
  co_await facebook.Logout();
}

bool VxsConnection::GetJumpToken(const QString& target) {
  const FormFields form = {{"bearer_token", fAccessToken.value_or(QString())},
                           {"target_client_id", DeploymentSetting(IdentitySettings::Key::kJumpTargetClientId)},
                           {"target_scope", "openid"},
                           {"target_redirect_uri", target}};
  // The token travels in the form only, and a replay after a refresh puts the new one there.
  VxsRequestSender::GetInstance().PostForm(QUrl(fIdentityBaseUrl + "/vxs/jumptoken/v1"), form,
                                           HandlerFor(&VxsConnection::HandleJumpTokenReply), std::nullopt,
                                           {"bearer_token"});
  return true;
}

Task<> VxsConnection::HandleJumpTokenReply(std::optional<HttpResponse> reply, StateInfo) {
  if (!reply) {
    emit JumpTokenReceived(NetworkResponse::NRNETWORKISSUE, {});
    co_return;
  }
  if (reply->status != kHttpOk) {
    emit JumpTokenReceived(NetworkResponse::NRFAILURE, {});
    co_return;
  }
  const QJsonValue jump = QJsonDocument::fromJson(reply->body).object()["jump"];
  const QUrl address(jump.toString(), QUrl::StrictMode);
  // A reply without an address is a refusal, so that whoever waits for it hears an answer.
  const bool isAddress = jump.isString() && address.isValid() && !address.isRelative();
  emit JumpTokenReceived(isAddress ? NetworkResponse::NRSUCCESS : NetworkResponse::NRFAILURE,
                         isAddress ? address : QUrl());
}

}  // namespace Kiravo
