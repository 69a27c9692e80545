/*
 * Brings the last sign-in back from the credential store when the connection is created, and
 * supplies what the sign-in paths share: reply handlers, profile events, the list of social
 * providers and the PKCE encodings. The constructor selects the servers and starts Restore in the
 * background, so tokens and profile may be absent until WhenRestored ends. Restore then wakes its
 * waiters and, where sign-in is configured, fetches the providers ahead of need.
 */
#include "accounts/identity/vxs_connection.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include "accounts/connection_ids.h"
#include "accounts/identity/credential_store.h"
#include "accounts/identity/identity_settings.h"
#include "platform/failures.h"
#include "platform/service_locator.h"
#include "services/analytics.h"

namespace Kiravo {
namespace {

constexpr char kAgeGroupAction[] = "age_group_info";
constexpr char kAgeGroupContextKey[] = "kvow.userage.demographics";

// A free coroutine with parameters by value, so that connection, reply and state live in its own
// frame. Were the handler's lambda the coroutine, its captures would be gone once the handler was
// destroyed. A reply for a deleted connection is dropped.
Task<> CallWhileAlive(QPointer<VxsConnection> connection, VxsConnection::ReplyMember member,
                      std::optional<HttpResponse> reply, StateInfo state) {
  if (connection) co_await std::invoke(member, connection.data(), std::move(reply), std::move(state));
}

}  // namespace

ReplyHandler VxsConnection::HandlerFor(ReplyMember member) {
  return [connection = QPointer(this), member](std::optional<HttpResponse> reply, StateInfo state) {
    return CallWhileAlive(connection, member, std::move(reply), std::move(state));
  };
}

VxsConnection& VxsConnection::GetInstance() { return Service<VxsConnection>(); }

VxsConnection::VxsConnection() {
  // Must come before Restore, which ends by asking for the providers and needs the base address
  // and client id for that.
  SelectServers();
  Detach(Restore(), "VxsConnection::Restore");
}

Task<> VxsConnection::WhenRestored() {
  if (fRestored) co_return;
  Completion<bool> restored;
  fRestoreWaiters << restored;
  co_await restored;
}

Task<> VxsConnection::Restore() {
  CredentialStore& store = Service<CredentialStore>();
  const std::optional<QString> accessToken = co_await WhileAlive(this, store.GetCredential(kAccessTokenResource));
  const std::optional<QString> refreshToken = co_await WhileAlive(this, store.GetCredential(kRefreshTokenResource));
  const std::optional<QString> userId = co_await WhileAlive(this, store.GetCredential(kUserIdResource));
  const std::optional<QString> name = co_await WhileAlive(this, store.GetCredential(kNameResource));
  const std::optional<QString> firstName = co_await WhileAlive(this, store.GetCredential(kFirstNameResource));
  const std::optional<QString> email = co_await WhileAlive(this, store.GetCredential(kEmailResource));
  const std::optional<QString> ageGroup = co_await WhileAlive(this, store.GetCredential(kAgeGroupResource));
  // A sign-in or a sign-out meanwhile is newer than the store.
  if (!fSignedOut && !fAccessToken && !fUserInfo) {
    fAccessToken = accessToken;
    fRefreshToken = refreshToken;
    fUserId = userId;
    // The profile needs id, name and email together; first name and age group may be missing and
    // become empty. The tokens above are taken regardless, so IsSignedIn can be true while
    // UserInfo holds nothing.
    if (userId && name && email) {
      fUserInfo = VxsUserInfo{.userId = *userId,
                              .name = *name,
                              .firstName = firstName.value_or(QString()),
                              .email = *email,
                              .ageGroup = ageGroup.value_or(QString())};
    }
  }
  fRestored = true;
  // The flag is set first and the list emptied before anyone wakes, so a waiter that calls
  // WhenRestored again returns at once and cannot alter the list being walked.
  for (const Completion<bool>& waiter : std::exchange(fRestoreWaiters, {})) waiter.Complete(true);
  if (IdentitySettings::IsSignInConfigured() && !fSocialProviders)
    Detach(GetSocialProvidersAsync(), "VxsConnection::GetSocialProvidersAsync");
}

void VxsConnection::SelectServers() {
  const IdentitySettings::Servers servers = IdentitySettings::SelectServers();
  fIdentityBaseUrl = servers.identityBaseUrl;
  fClientId = servers.clientId;
  fClientSecret = servers.clientSecret;
}

Task<QSet<QString>> VxsConnection::GetSocialProvidersAsync() {
  if (fSocialProviders) co_return *fSocialProviders;
  QSet<QString> providers;
  // Not cached, so a later call can still ask once a server is selected.
  if (fIdentityBaseUrl.isEmpty()) co_return providers;
  HttpRequest request{
      .address = QUrl(fIdentityBaseUrl + "/vxs/social/providers?client_id=" + QUrl::toPercentEncoding(fClientId))};
  request.headers["X-VXS-ClientId"] = fClientId.toUtf8();
  HttpClient client;
  const std::optional<HttpResponse> reply = co_await WhileAlive(this, client.Send(request));
  if (reply) {
    // Whatever the status: the body decides.
    for (const QJsonValue entry : QJsonDocument::fromJson(reply->body).array()) {
      const QJsonValue name = entry.toObject()["providerName"];
      // The first entry without a text name ends the reading, but the names before it stay: of
      // "google", an unnamed entry and "facebook", only "google" is kept.
      if (!name.isString()) break;
      providers.insert(name.toString());
    }
  }
  // Stored even when no reply came; the empty set then answers later calls.
  fSocialProviders = providers;
  co_return providers;
}

void VxsConnection::RaiseProfileEvents(const QString& name, const QString& email) {
  emit SignInCompleted(name);
  emit ProfileLoaded(name, email);
}

void VxsConnection::RaiseSignInFailed() {
  emit SignInCompleted(QString());
  emit ProfileLoaded(QString(), QString());
}

void VxsConnection::TrackUserAgeGroup() const {
  if (!fUserInfo || fUserInfo->ageGroup.isEmpty()) return;
  TrackActionWithData(kAgeGroupAction, {{kAgeGroupContextKey, fUserInfo->ageGroup}});
  TrackAction(kAgeGroupAction, fUserInfo->ageGroup);
}

// The bytes FB FF, "+/8=" in plain base64, become "-_8", which can stand in an address unescaped.
QString VxsConnection::Base64UrlEncode(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray VxsConnection::Sha256OfText(const QString& text) {
  return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

// Hashes the verifier's text, not the random bytes behind it, because the server sees only that
// text when it repeats the calculation.
QString VxsConnection::CodeChallengeOf(const QString& verifier) { return Base64UrlEncode(Sha256OfText(verifier)); }

}  // namespace Kiravo
