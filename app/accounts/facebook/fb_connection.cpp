/*
 * Keeps the Facebook sign-in state in two places, a replaceable client session and the credential
 * store, and reports changes through signals. The session is asked first; the stored token counts
 * when the session has none. Login and Logout keep the store in step with the session, while the
 * user's name is cached until a logout or until no credential is found. With the default session
 * each log-in attempt ends in the failure signal.
 */
#include "accounts/facebook/fb_connection.h"

#include <QFile>

#include "accounts/connection_ids.h"
#include "accounts/facebook/share_renditions.h"
#include "accounts/identity/credential_store.h"
#include "accounts/identity/identity_settings.h"
#include "platform/deployment.h"
#include "platform/service_locator.h"

namespace Kiravo {
namespace {

// Stands in where no client exists. Its missing token sends FBConnection down the branches for a
// signed-out user, so callers need no special case: Login reports a null token and
// HandleExpiredToken returns true.
class UnavailableSession : public FacebookSession {
 public:
  bool CanLogIn() const override { return false; }
  std::optional<QString> AccessToken() const override { return std::nullopt; }
  bool IsLoggedIn() const override { return false; }
  QString UserName() const override { return {}; }
  Task<bool> LogIn(QString, QStringList) override { co_return false; }
  Task<> LogOut() override { co_return; }
  Task<> RefreshAccessToken() override { co_return; }
};

}  // namespace

std::unique_ptr<FacebookSession> FacebookSession::CreateDefault() { return std::make_unique<UnavailableSession>(); }

FBConnection& FBConnection::GetInstance() { return Service<FBConnection>(); }

FBConnection::FBConnection() : fSession(FacebookSession::CreateDefault()) {}

bool FBConnection::IsAvailable() const {
  return IsConfigured(IdentitySettings::Key::kFacebookAppId) && Session().CanLogIn();
}

QString FBConnection::GetAcessToken() const { return Session().AccessToken().value_or(QString()); }

Task<> FBConnection::Login() {
  FacebookSession& session = Session();
  // A session that already has a token needs no new log-in, only the user's name.
  if (session.AccessToken()) {
    co_await LoadLoggedInUserInfo();
    co_return;
  }
  // The old token goes before the attempt, so a log-in that fails leaves none behind for
  // IsLoggedIn to find.
  co_await DeleteAllCredentials();
  bool loggedIn = false;
  if (IsAvailable()) {
    const QString applicationId = DeploymentSetting(IdentitySettings::Key::kFacebookAppId);
    const QStringList permissions = {"public_profile"};
    loggedIn = co_await session.LogIn(applicationId, permissions);
  }
  // An unavailable client, a refused log-in and a log-in that brought no token all end in the same
  // null text, so listeners have one failure to handle.
  const QString token = loggedIn ? session.AccessToken().value_or(QString()) : QString();
  if (token.isEmpty()) {
    emit LoggedInHandlerEvent(QString());
    co_return;
  }
  // Saved before the signal, so that the token is already in the store when the listeners run.
  co_await Service<CredentialStore>().SaveCredential(kTokenResource, kTokenResource, token);
  emit LoggedInHandlerEvent(token);
}

Task<> FBConnection::Logout() {
  // The token goes even when the client fails to log out, so that no later run finds it signed in.
  try {
    co_await Session().LogOut();
  } catch (const std::exception& error) {
    qInfo("The Facebook client did not log out: %s", error.what());
  }
  // The clean-up follows the handler instead of standing in it, because co_await is not allowed
  // inside a catch block.
  fUserName.clear();
  co_await DeleteAllCredentials();
  emit LogOutHandlerEvent();
}

// A session with a token has the last word, even if it says no. Otherwise any stored text that is
// not empty counts as signed in, without a check that Facebook still accepts it.
Task<bool> FBConnection::IsLoggedIn() {
  if (Session().AccessToken()) co_return Session().IsLoggedIn();
  const std::optional<QString> stored = co_await Service<CredentialStore>().GetCredential(kTokenResource);
  if (!stored) fUserName.clear();
  co_return stored && !stored->isEmpty();
}

// When the refresh leaves no token, only the session is logged out: the stored credential stays
// and LogOutHandlerEvent is not sent, so open dialogs are not closed by this check.
Task<bool> FBConnection::HandleExpiredToken() {
  FacebookSession& session = Session();
  co_await session.RefreshAccessToken();
  if (!session.AccessToken()) {
    co_await session.LogOut();
    co_return true;
  }
  co_return !session.IsLoggedIn();
}

// The name is fetched once and then served from the cache. The session is refreshed first only if
// a credential is stored, and without a name no signal is sent.
Task<> FBConnection::LoadLoggedInUserInfo() {
  if (fUserName.isEmpty()) {
    if (co_await Service<CredentialStore>().GetCredential(kTokenResource)) co_await Session().RefreshAccessToken();
    fUserName = Session().UserName();
  }
  if (!fUserName.isEmpty()) emit LoggedInUserInfoEvent(fUserName);
}

Task<> FBConnection::DeleteAllCredentials() { co_await Service<CredentialStore>().RemoveCredential(kTokenResource); }

Task<> FBConnection::UploadImageToFBCreateAsset(QString shareId) {
  const QString path = GetShareRenditionPath(shareId, kShareRendition);
  QFile file(path);
  // The id is checked before the file is opened, so a text that is no share id never leads to a
  // file access. A bad id and a missing picture are reported alike.
  if (!IsShareId(shareId) || !file.open(QIODevice::ReadOnly)) {
    emit FBShareCompletionHandlerEvent(shareId, kFileNotAvailable);
    co_return;
  }
  // Nothing can send the picture, so the user must never hear that it was sent.
  emit FBShareCompletionHandlerEvent(shareId, kSharingUnavailable);
}

}  // namespace Kiravo
