// Sign-in with an authorization code, account creation, and the renewal of the access token.

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>

#include "accounts/connection_ids.h"
#include "accounts/identity/credential_store.h"
#include "accounts/identity/identity_settings.h"
#include "accounts/identity/vxs_connection.h"
#include "accounts/identity/web_authentication_broker.h"
#include "platform/failures.h"
#include "platform/service_locator.h"
#include "services/app_utility.h"
#include "services/application_settings.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

constexpr char kGoogleChoice[] = "Google";
constexpr char kFacebookChoice[] = "facebook";
constexpr char kCreateAccountChoice[] = "CreateAccount";
constexpr char kScopeState[] = "scope";
constexpr char kValidatedTokenState[] = "validatedToken";
constexpr char kAccessDenied[] = "access_denied";
constexpr int kNonceBytes = 16;

/// The service's fixed state member, and a random one of the attempt that the return has to carry.
QString StateOf(const QString& nonce) {
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"ac", "rorurede"}, {"nonce", nonce}}).toJson(QJsonDocument::Compact));
}

QString NewNonce() {
  QByteArray bytes(kNonceBytes, Qt::Uninitialized);
  QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
  return VxsConnection::Base64UrlEncode(bytes);
}

QByteArray Escaped(const QString& text) { return QUrl::toPercentEncoding(text); }

/// The texts of a token reply that make a signed-in user; nothing unless every one is there.
std::optional<VxsUserInfo> ProfileOf(const QJsonObject& reply, bool withCountry) {
  QStringList required = {"access_token", "refresh_token", "userId", "name", "first_name", "email"};
  if (withCountry) required << "countryCode";
  for (const QString& key : required) {
    if (!reply[key].isString()) return std::nullopt;
  }
  VxsUserInfo user{.userId = reply["userId"].toString(),
                   .name = reply["name"].toString(),
                   .firstName = reply["first_name"].toString(),
                   .countryCode = withCountry ? reply["countryCode"].toString() : QString(),
                   .email = reply["email"].toString()};
  for (const QJsonValue tag : reply["tags"].toArray()) {
    if (tag.isString() && tag.toString().toLower().startsWith("agegroup")) {
      user.ageGroup = tag.toString();
      break;
    }
  }
  return user;
}

std::optional<QJsonObject> ObjectOf(const std::optional<HttpResponse>& reply) {
  if (!reply) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(reply->body);
  if (!document.isObject()) return std::nullopt;
  return document.object();
}

}  // namespace

Task<> VxsConnection::Authorize(QString choice) {
  co_await WhenRestored();
  if (!IdentitySettings::IsSignInConfigured() ||
      !AppUtility::IsInternetAvailable(AppUtility::WhenOffline::kStaySilent)) {
    emit SignInCompleted(QString());
    co_return;
  }
  if (fAccessToken) {
    LoadProfile(false, std::nullopt);
    co_return;
  }
  if (choice == kGoogleChoice) {
    SignInWithPkce();
    co_return;
  }
  if (choice == kFacebookChoice) {
    co_await SignInWithFacebook();
    co_return;
  }
  const QString nonce = NewNonce();
  const QByteArray start =
      fIdentityBaseUrl.toUtf8() + "/vxs/authorize/v1?client_id=" + Escaped(fClientId) +
      "&redirect_uri=" + Escaped(IdentitySettings::CallbackUri().toString()) + "&scope=" + Escaped(choice) +
      ",openid,orbel_sdk&force_marketing_permission=true&locale=" + Escaped(AppUtility::GetServerLocale()) +
      "&state=" + Escaped(StateOf(nonce));
  const std::optional<QString> code = co_await AuthorizationCodeFrom(QUrl::fromEncoded(start), nonce);
  if (!code) co_return;
  if (code->contains(kAccessDenied)) {
    emit SignInCompleted(QString());
    co_return;
  }
  ExchangeCodeForTokens(*code, choice);
}

Task<> VxsConnection::CreateAccount() {
  co_await WhenRestored();
  if (fAccessToken) {
    LoadProfile(false, std::nullopt);
    co_return;
  }
  if (!IdentitySettings::IsSignInConfigured()) {
    emit SignInCompleted(QString());
    co_return;
  }
  const QString nonce = NewNonce();
  const QByteArray start = fIdentityBaseUrl.toUtf8() + "/vxs/authorize/v1?client_id=" + Escaped(fClientId) +
                           "&redirect_uri=" + Escaped(IdentitySettings::CallbackUri().toString()) +
                           "&idp_flow=create_account&scope=CorvaneID,openid,orbel_sdk&force_marketing_permission=true"
                           "&locale=" +
                           Escaped(AppUtility::GetServerLocale()) + "&state=" + Escaped(StateOf(nonce));
  const std::optional<QString> code = co_await AuthorizationCodeFrom(QUrl::fromEncoded(start), nonce);
  if (!code) co_return;
  if (code->contains(kAccessDenied)) {
    emit SignInCompleted(QString());
    co_return;
  }
  const StateInfo state = {{kAccessTokenState, fAccessToken ? QVariant(*fAccessToken) : QVariant()},
                           {kScopeState, kCreateAccountChoice}};
  const FormFields form = {{"code", *code},
                           {"client_id", fClientId},
                           {"client_secret", fClientSecret},
                           {"grant_type", "authorization_code"}};
  VxsRequestSender::GetInstance().PostForm(QUrl(fIdentityBaseUrl + "/vxs/token/v1"), form,
                                           HandlerFor(&VxsConnection::HandleTokenReply), state);
}

Task<std::optional<QString>> VxsConnection::AuthorizationCodeFrom(QUrl startAddress, QString nonce) {
  const WebAuthenticationResult result =
      co_await WhileAlive(this, Service<WebAuthenticationBroker>().AuthenticateAsync(startAddress, StateOf(nonce)));
  using Status = WebAuthenticationResult::Status;
  if (result.status != Status::kSuccess) {
    // A user who gave up needs no message; a page that failed does.
    emit SignInCompleted(result.status == Status::kErrorHttp ? QString() : QString(""));
    co_return std::nullopt;
  }
  co_return QUrlQuery(result.responseData).queryItemValue("code", QUrl::FullyDecoded);
}

void VxsConnection::ExchangeCodeForTokens(const QString& code, const QString& scope) {
  const StateInfo state = {{kAccessTokenState, fAccessToken ? QVariant(*fAccessToken) : QVariant()},
                           {kScopeState, scope}};
  const FormFields form = {
      {"code", code}, {"client_id", fClientId}, {"client_secret", fClientSecret}, {"grant_type", "authorization_code"}};
  VxsRequestSender::GetInstance().PostForm(QUrl(fIdentityBaseUrl + "/vxs/token/v1?"), form,
                                           HandlerFor(&VxsConnection::HandleTokenReply), state);
}

Task<> VxsConnection::HandleTokenReply(std::optional<HttpResponse> reply, StateInfo state) {
  const std::optional<QJsonObject> object = ObjectOf(reply);
  const std::optional<VxsUserInfo> user = object ? ProfileOf(*object, true) : std::nullopt;
  // Only a whole reply signs the user in: tokens without a profile would count as a sign-in that failed.
  if (!object || object->contains("error") || !user) {
    RaiseSignInFailed();
    co_return;
  }
  fSignedOut = false;
  fAccessToken = (*object)["access_token"].toString();
  fRefreshToken = (*object)["refresh_token"].toString();
  fUserId = user->userId;
  fUserInfo = user;
  SetApplicationSettingsForKey(kSignInOptionKey, state.value(kScopeState).toString());
  SaveSignIn();
  RaiseProfileEvents(user->name, user->email);
}

void VxsConnection::LoadProfile(bool force, const std::optional<QString>& replyText) {
  if (force || !fUserInfo) {
    const std::optional<QJsonObject> object =
        replyText ? ObjectOf(HttpResponse{.body = replyText->toUtf8()}) : std::nullopt;
    const std::optional<VxsUserInfo> user = object ? ProfileOf(*object, true) : std::nullopt;
    if (!user) {
      RaiseSignInFailed();
      return;
    }
    fSignedOut = false;
    fUserInfo = user;
    SaveSignIn();
  }
  RaiseProfileEvents(fUserInfo->name, fUserInfo->email);
}

void VxsConnection::SaveSignIn() {
  if (!fUserInfo || !fAccessToken || !fRefreshToken) return;
  CredentialStore& store = Service<CredentialStore>();
  const VxsUserInfo& user = *fUserInfo;
  if (!user.ageGroup.isEmpty())
    Detach(store.SaveCredential(kAgeGroupResource, user.email, user.ageGroup),
           "SaveCredential, from VxsConnection::SaveSignIn");
  const std::pair<const char*, QString> values[] = {
      {kAccessTokenResource, *fAccessToken}, {kRefreshTokenResource, *fRefreshToken},
      {kUserIdResource, user.userId},        {kNameResource, user.name},
      {kFirstNameResource, user.firstName},  {kEmailResource, user.email},
  };
  for (const auto& [resource, value] : values)
    Detach(store.SaveCredential(resource, user.email, value), "SaveCredential, from VxsConnection::SaveSignIn");
}

void VxsConnection::RefreshAccessToken(std::optional<RetryRecord> record) {
  if (fSignedOut || !fRefreshToken) {
    if (record && record->callBack)
      Detach(record->callBack(std::nullopt, record->stateInfo.value_or(StateInfo())),
             "callBack, from VxsConnection::RefreshAccessToken");
    return;
  }
  if (record) fPendingRetries << *record;
  // One refresh at a time: the requests that meet a 401 meanwhile wait for its token too.
  if (std::exchange(fRefreshUnderWay, true)) return;
  const FormFields form = {{"grant_type", "refresh_token"},
                           {"refresh_token", *fRefreshToken},
                           {"client_id", fClientId},
                           {"client_secret", fClientSecret}};
  // The refresh carries no bearer token, and its own 401 is an answer, not a reason to refresh.
  VxsRequestSender::GetInstance().Send({.url = QUrl(fIdentityBaseUrl + "/vxs/token/v1"),
                                        .form = form,
                                        .callBack = HandlerFor(&VxsConnection::HandleRefreshReply),
                                        .stateInfo = StateInfo(),
                                        .replayed = true});
}

Task<> VxsConnection::HandleRefreshReply(std::optional<HttpResponse> reply, StateInfo) {
  fRefreshUnderWay = false;
  // A sign-out while the refresh was under way ended what it was for.
  if (fSignedOut) {
    FailPendingRetries();
    co_return;
  }
  const std::optional<QJsonObject> object = ObjectOf(reply);
  if (object && object->contains("error")) {
    AppUtility::ShowToastNotification({.text = GetResourceString("ACCOUNT_ACCESS_ERROR_NOTIFICATION")});
    FailPendingRetries();
    Logout();
    co_return;
  }
  const std::optional<VxsUserInfo> user = object ? ProfileOf(*object, false) : std::nullopt;
  if (!user) {
    FailPendingRetries();
    co_return;
  }
  fAccessToken = (*object)["access_token"].toString();
  fRefreshToken = (*object)["refresh_token"].toString();
  fUserId = user->userId;
  fUserInfo = user;
  SaveSignIn();
  const QList<RetryRecord> pending = std::exchange(fPendingRetries, {});
  if (pending.isEmpty()) LoadProfile(false, std::nullopt);
  for (const RetryRecord& record : pending) VxsRequestSender::GetInstance().Resend(record, *fAccessToken);
}

Task<> VxsConnection::ValidateToken() {
  co_await WhileAlive(this, WhenRestored());
  if (!fAccessToken || fIdentityBaseUrl.isEmpty()) co_return;
  const QByteArray address = fIdentityBaseUrl.toUtf8() + "/vxs/validate_token/v1?client_id=" + Escaped(fClientId);
  VxsRequestSender::GetInstance().PostForm(QUrl::fromEncoded(address), {{"token", *fAccessToken}},
                                           HandlerFor(&VxsConnection::HandleValidateTokenReply),
                                           StateInfo{{kValidatedTokenState, *fAccessToken}}, {"token"});
}

Task<> VxsConnection::HandleValidateTokenReply(std::optional<HttpResponse> reply, StateInfo state) {
  if (fSignedOut || !reply || reply->status != kHttpOk) co_return;
  // A verdict on a token that a refresh has replaced meanwhile says nothing of the sign-in.
  if (state.value(kValidatedTokenState).toString() != fAccessToken) co_return;
  const std::optional<QJsonObject> object = ObjectOf(reply);
  // Only a plain answer counts: anything else leaves the sign-in as it is.
  if (!object || object->contains("error") || !(*object)["valid"].isBool()) co_return;
  const bool valid = (*object)["valid"].toBool();
  emit TokenValidated(valid);
  if (!valid) RefreshAccessToken(std::nullopt);
}

void VxsConnection::FailPendingRetries() {
  for (const RetryRecord& record : std::exchange(fPendingRetries, {})) {
    if (record.callBack)
      Detach(record.callBack(std::nullopt, record.stateInfo.value_or(StateInfo())),
             "callBack, from VxsConnection::FailPendingRetries");
  }
}

}  // namespace Kiravo
