// Sign-in through Google or Facebook: the provider's token becomes an authorization code of the identity service.

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>

#include "accounts/connection_ids.h"
#include "accounts/facebook/fb_connection.h"
#include "accounts/identity/credential_store.h"
#include "accounts/identity/identity_settings.h"
#include "accounts/identity/vxs_connection.h"
#include "accounts/identity/vxs_user_info_dialog.h"
#include "accounts/identity/web_authentication_broker.h"
#include "platform/deployment.h"
#include "platform/desktop/launcher.h"
#include "platform/failures.h"
#include "platform/service_locator.h"
#include "services/app_utility.h"
#include "xaml/app_window.h"
#include "xaml/xaml_error.h"

namespace Kiravo {
namespace {

using IdentitySettings::Key::kGoogleAuthorizationEndpoint;
using IdentitySettings::Key::kGoogleClientId;
using IdentitySettings::Key::kGoogleTokenEndpoint;

/// Where the attempt under way keeps what the browser's return must match, and what proves the code is ours.
constexpr char kStateResource[] = "state";
constexpr char kVerifierResource[] = "code_verifier";
// Thirty-two bytes are 256 bits, which base64url without padding writes as 43 characters, the
// shortest code verifier that PKCE allows. A smaller number here would give a verifier that is too
// short.
constexpr int kPkceRandomBytes = 32;

constexpr const char* kGoogleScopeAddresses[] = {
    "https://www.googleapis.com/auth/plus.me",
    "https://www.googleapis.com/auth/userinfo.profile",
    "https://www.googleapis.com/auth/userinfo.email",
    "https://www.googleapis.com/auth/plus.login",
};

// The result is already percent-encoded, with "%20" between the scopes, so it goes into a query or
// a form body as it is. Passing it through Escaped as well would turn each "%20" into "%2520".
QByteArray GoogleScopes() {
  QByteArrayList scopes = {"openid", "profile", "email"};
  for (const char* address : kGoogleScopeAddresses) scopes << QUrl::toPercentEncoding(address);
  return scopes.join("%20");
}

// Draws from the system's generator, because both the state and the verifier must be impossible to
// guess. The array may start uninitialized, since generate overwrites each byte of it.
QString RandomText() {
  QByteArray bytes(kPkceRandomBytes, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return VxsConnection::Base64UrlEncode(bytes);
}

QByteArray Escaped(const QString& text) { return QUrl::toPercentEncoding(text); }

bool IsSuccess(int status) { return status >= 200 && status <= 299; }

// Yields nothing when the deployment leaves the setting empty or when no base address comes out of
// it. Callers take that as "Google sign-in is not configured" and end the attempt.
std::optional<QUrl> EndpointOf(const char* key) {
  const QString address = IdentitySettings::BaseAddressOf(DeploymentSetting(key));
  if (address.isEmpty() || DeploymentSetting(key).isEmpty()) return std::nullopt;
  return QUrl(address);
}

// The body must already be form-encoded: names, values and separators go out as given.
HttpRequest FormPost(const QUrl& address, const QByteArray& body) {
  HttpRequest request{.address = address, .method = "POST", .body = body};
  request.headers["Content-Type"] = "application/x-www-form-urlencoded; charset=utf-8";
  return request;
}

}  // namespace

// Returns as soon as the browser has been asked to open. The attempt goes on in ContinueRedirect
// when the browser comes back, so success is not reported from here; only an attempt that cannot
// start ends at once, with a null name.
void VxsConnection::SignInWithPkce() {
  const std::optional<QUrl> endpoint = EndpointOf(kGoogleAuthorizationEndpoint);
  if (!endpoint || !AppUtility::IsInternetAvailable(AppUtility::WhenOffline::kStaySilent)) {
    emit SignInCompleted(QString());
    return;
  }
  const QString state = RandomText();
  const QString verifier = RandomText();
  CredentialStore& store = Service<CredentialStore>();
  // State and verifier go to the credential store, not to members, and ContinueOAuthRedirect reads
  // them back under the same two names. The verifier itself does not appear in the browser's
  // address; only its challenge does.
  Detach(store.SaveCredential(kStateResource, kStateResource, state),
         "SaveCredential, from VxsConnection::SignInWithPkce");
  Detach(store.SaveCredential(kVerifierResource, kVerifierResource, verifier),
         "SaveCredential, from VxsConnection::SignInWithPkce");

  // The "?" is appended directly, so the configured endpoint must carry no query of its own. State
  // and challenge need no escaping, as base64url uses only letters, digits, "-" and "_".
  const QByteArray address = endpoint->toEncoded() + "?response_type=code&scope=" + GoogleScopes() +
                             "&redirect_uri=" + Escaped(IdentitySettings::GoogleRedirectUri().toString()) +
                             "&client_id=" + Escaped(DeploymentSetting(kGoogleClientId)) +
                             "&state=" + state.toLatin1() + "&code_challenge=" + CodeChallengeOf(verifier).toLatin1() +
                             "&code_challenge_method=S256";
  Service<Launcher>().LaunchUri(QUrl::fromEncoded(address));
}

// The broker is asked first, and only an address that it does not take is compared with Google's
// redirect. True means that the address was recognized, not that the sign-in succeeded: the state
// is checked later, in the detached coroutine.
bool VxsConnection::ContinueRedirect(const QUrl& address) {
  if (Service<WebAuthenticationBroker>().ContinueWith(address)) return true;
  if (!IdentitySettings::IsRedirectTo(address, IdentitySettings::GoogleRedirectUri())) return false;
  Detach(ContinueOAuthRedirect(address), "VxsConnection::ContinueOAuthRedirect");
  return true;
}

Task<> VxsConnection::ContinueOAuthRedirect(QUrl address) {
  const QUrlQuery query(address);
  CredentialStore& store = Service<CredentialStore>();
  const std::optional<QString> state = co_await WhileAlive(this, store.GetCredential(kStateResource));
  const std::optional<QString> verifier = co_await WhileAlive(this, store.GetCredential(kVerifierResource));
  // A return that does not carry the state of the attempt under way is nobody's: the attempt goes on waiting.
  if (!state || !verifier || query.queryItemValue("state", QUrl::FullyDecoded) != *state) co_return;
  // Both values serve one return only, so they are dropped before the code is exchanged, whatever
  // the exchange then yields. This comes after the state check, so that a stray return does not
  // use up the attempt under way.
  Detach(store.RemoveCredential(kStateResource), "RemoveCredential, from VxsConnection::ContinueOAuthRedirect");
  Detach(store.RemoveCredential(kVerifierResource), "RemoveCredential, from VxsConnection::ContinueOAuthRedirect");
  const QString code = query.queryItemValue("code", QUrl::FullyDecoded);
  // A matching return without a code is what a refusal on Google's page looks like. The text is
  // empty but not null, which tells listeners to show no message.
  if (code.isEmpty()) {
    emit SignInCompleted(QString(""));
    co_return;
  }
  co_await ExchangeCode(code, *verifier);
}

Task<> VxsConnection::ExchangeCode(QString code, QString verifier) {
  const std::optional<QUrl> endpoint = EndpointOf(kGoogleTokenEndpoint);
  if (!endpoint) {
    emit SignInCompleted(QString());
    co_return;
  }
  // The redirect address must equal the one sent with the authorization request, or Google refuses
  // the code. The verifier goes out in plain form here, so that Google can hash it and compare the
  // result with the earlier challenge.
  const QByteArray body =
      "code=" + Escaped(code) + "&redirect_uri=" + Escaped(IdentitySettings::GoogleRedirectUri().toString()) +
      "&client_id=" + Escaped(DeploymentSetting(kGoogleClientId)) + "&code_verifier=" + Escaped(verifier) +
      "&scope=" + GoogleScopes() + "&grant_type=authorization_code";
  HttpClient client;
  const HttpRequest request = FormPost(*endpoint, body);
  const std::optional<HttpResponse> reply = co_await WhileAlive(this, client.Send(request));
  // A body that is not a JSON object parses to an empty one, so the type checks below reject it
  // without a separate parse error.
  const QJsonObject object = reply ? QJsonDocument::fromJson(reply->body).object() : QJsonObject();
  if (!reply || !IsSuccess(reply->status) || !object["access_token"].isString() || !object["id_token"].isString()) {
    emit SignInCompleted(QString());
    co_return;
  }
  co_await SignInWithSocialProvider(SocialProvider::GOOGLE, object["id_token"].toString());
}

Task<> VxsConnection::SignInWithFacebook() {
  FBConnection& facebook = FBConnection::GetInstance();
  if (!facebook.IsAvailable() || !AppUtility::IsInternetAvailable(AppUtility::WhenOffline::kStaySilent)) {
    emit SignInCompleted(QString());
    co_return;
  }
  // An expired token is dealt with before the login check, and Login runs only if that check still
  // says no. The outcome of Login is not looked at here; an empty token afterwards stands for any
  // login that did not work.
  co_await facebook.HandleExpiredToken();
  if (!co_await facebook.IsLoggedIn()) co_await facebook.Login();
  const QString token = facebook.GetAcessToken();
  if (token.isEmpty()) {
    emit SignInCompleted(QString());
    co_return;
  }
  co_await SignInWithSocialProvider(SocialProvider::FACEBOOK, token);
}

// Trades the provider's token for an authorization code. A 2xx reply carries the code in "token";
// otherwise "error_type" decides: "recoverable_sdk" logs in to Facebook afresh and tries again,
// "recoverable_user" lets the user confirm in a dialog, and anything else fails. With no reply the
// object is empty, so that case ends as a failure too.
Task<> VxsConnection::SignInWithSocialProvider(SocialProvider provider, QString providerToken) {
  const bool isGoogle = provider == SocialProvider::GOOGLE;
  const QByteArray body = "provider_id=" + QByteArray(isGoogle ? "google" : "facebook") +
                          "&client_secret=" + Escaped(fClientSecret) + "&idp_token=" + Escaped(providerToken) +
                          "&client_id=" + Escaped(fClientId) +
                          "&scope=openid,CorvaneID&response_type=code&force_marketing_permission=true";
  HttpClient client;
  const HttpRequest request = FormPost(QUrl(fIdentityBaseUrl + "/vxs/social/v1/native"), body);
  const std::optional<HttpResponse> reply = co_await WhileAlive(this, client.Send(request));
  const QJsonObject object = reply ? QJsonDocument::fromJson(reply->body).object() : QJsonObject();
  if (reply && IsSuccess(reply->status)) {
    const QString code = object["token"].toString();
    if (code.isEmpty()) {
      emit SignInCompleted(QString());
    } else {
      // This spelling is not the one of provider_id: Google is "google" in the request but
      // "Google" here, as in the values listed for kSignInOptionKey.
      ExchangeCodeForTokens(code, isGoogle ? "Google" : "facebook");
    }
    co_return;
  }
  const QString errorType = object["error_type"].toString();
  if (errorType == "recoverable_sdk" && !isGoogle && !fSocialRetried) {
    FBConnection& facebook = FBConnection::GetInstance();
    co_await facebook.DeleteAllCredentials();
    co_await facebook.Login();
    // Set before the recursive call, which keeps the recursion to one level: a second
    // "recoverable_sdk" skips this branch and ends as a failure below.
    fSocialRetried = true;
    co_await SignInWithSocialProvider(SocialProvider::FACEBOOK, facebook.GetAcessToken());
    co_return;
  }
  if (errorType != "recoverable_user") {
    emit SignInCompleted(QString());
    co_return;
  }
  const std::optional<QUrl> result =
      co_await WhileAlive(this, RecoverSocialSignInThroughDialog(providerToken, isGoogle ? "google" : "facebook"));
  // Nothing means that the user cancelled, hence the empty text. An empty address means that no
  // page could be shown; it yields no code and so is reported below with a null text.
  if (!result) {
    emit SignInCompleted(QString(""));
    co_return;
  }
  const QString code = CodeOfAuthorizationResult(*result);
  if (code.isEmpty() || code.contains("access_denied")) {
    emit SignInCompleted(QString());
    co_return;
  }
  ExchangeCodeForTokens(code, isGoogle ? "Google" : "facebook");
}

// Splits the encoded text first and decodes only the value found, so an escaped "&" or "=" inside
// the code cannot cut it short. For a query of "state=x&code=a%26b%3D#top" the fragment is
// dropped, the second pair matches and the result is "a&b=".
QString VxsConnection::CodeOfAuthorizationResult(const QUrl& result) {
  const QString text = result.toString(QUrl::FullyEncoded);
  const qsizetype question = text.indexOf('?');
  if (question < 0) return {};
  for (const QString& pair : text.mid(question + 1).section('#', 0, 0).split('&')) {
    if (pair.section('=', 0, 0) == "code") return QUrl::fromPercentEncoding(pair.section('=', 1).toUtf8());
  }
  return {};
}

Task<std::optional<QUrl>> VxsConnection::RecoverSocialSignInThroughDialog(QString providerToken, QString providerId) {
  const QString endMarker = DeploymentSetting(IdentitySettings::Key::kIdentityRedirectHost);
  if (endMarker.isEmpty() || fIdentityBaseUrl.isEmpty()) co_return QUrl();
  const QByteArray content = "provider_id=" + Escaped(providerId) +
                             "&idp_flow=social.native&idp_token=" + Escaped(providerToken) +
                             "&client_id=" + Escaped(fClientId) + "&locale=" + Escaped(AppUtility::GetServerLocale()) +
                             "&scope=openid,CorvaneID&response_type=code&device_id=kvodevice"
                             "&force_marketing_permission=true";
  VxsUserInfoDialog* dialog = nullptr;
  try {
    // Ownership moves to the window with the unique_ptr; the plain pointer only serves to reach
    // the dialog until its deletion is requested below.
    dialog = &static_cast<VxsUserInfoDialog&>(AppWindow::Current().AddOverlay(std::make_unique<VxsUserInfoDialog>()));
  } catch (const XamlError& error) {
    qWarning("The service's sign-in page cannot be shown: %s", error.what());
    co_return QUrl();
  }
  const bool shown = co_await WhileAlive(
      dialog, dialog->ShowForAuthorization(QUrl(fIdentityBaseUrl + "/vxs/authorize"), endMarker, content));
  // The inner QUrl() matters: a bare std::nullopt would make a page that failed to show look like
  // a cancellation.
  std::optional<QUrl> result = shown ? dialog->ResultUri() : std::optional<QUrl>(QUrl());
  // Deletion waits for the event loop, so the dialog is not destroyed beneath code of its own that
  // may still be running.
  dialog->deleteLater();
  co_return result;
}

}  // namespace Kiravo
