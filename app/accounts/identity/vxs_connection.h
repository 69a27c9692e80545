#pragma once

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

#include "accounts/identity/vxs_request_sender.h"
#include "platform/async.h"

namespace Kiravo {

enum class NetworkResponse { NRSUCCESS = 0, NRFAILURE = 1, NRNETWORKISSUE = 2 };
enum class SocialProvider { FACEBOOK = 0, GOOGLE = 1 };

/// The signed-in user, as the identity service describes them.
struct VxsUserInfo {
  QString userId;
  QString name;
  QString firstName;
  QString countryCode;
  QString email;
  /// The profile's tag that begins with "agegroup"; empty when it has none.
  QString ageGroup;
};

/// The application's one connection to the identity service: who the application is to it, the signed-in user's
/// tokens and profile, and the events through which pages learn of sign-in and sign-out. A user stays signed in
/// across runs through the credential store. Interface thread only.
///
/// `SignInCompleted` ends every sign-in attempt: with the user's name on success, an empty text for a failure that
/// needs no message, and a null text for a failure of the network or the service.
class VxsConnection : public QObject {
  Q_OBJECT

 public:
  /// The values of the credential store, by resource.
  static constexpr char kAccessTokenResource[] = "KVO_YARROW";
  static constexpr char kRefreshTokenResource[] = "KVO_YARROW_REFRESH";
  static constexpr char kUserIdResource[] = "KVO_YARROW_USER_ID";
  static constexpr char kNameResource[] = "name";
  static constexpr char kFirstNameResource[] = "first_name";
  static constexpr char kEmailResource[] = "email";
  static constexpr char kAgeGroupResource[] = "ageGroup";
  /// How the user last signed in: "CorvaneID", "Google", "facebook" or "CreateAccount".
  static constexpr char kSignInOptionKey[] = "SSO_OPTION";

  using ReplyMember = Task<> (VxsConnection::*)(std::optional<HttpResponse>, StateInfo);

  static VxsConnection& GetInstance();

  VxsConnection();

  /// Ends once the last sign-in has been read back from the credential store.
  Task<> WhenRestored();

  bool IsSignedIn() const { return fAccessToken.has_value(); }
  std::optional<QString> AccessToken() const { return fAccessToken; }
  const std::optional<VxsUserInfo>& UserInfo() const { return fUserInfo; }
  QString IdentityBaseUrl() const { return fIdentityBaseUrl; }
  QString ClientId() const { return fClientId; }

  /// Takes the client and the identity host from the settings.
  void SelectServers();
  /// The names of the social providers that the service offers; asked once per run.
  Task<QSet<QString>> GetSocialProvidersAsync();

  /// Signs in with "CorvaneID" on the service's page in the browser, or through "Google" or "facebook".
  Task<> Authorize(QString choice);
  Task<> CreateAccount();
  void ExchangeCodeForTokens(const QString& code, const QString& scope);
  /// Reports the profile: from the reply text when forced or when none is held.
  void LoadProfile(bool force, const std::optional<QString>& replyText);

  /// Asks for a new access token; the request that met a 401, if any, is then sent again with it.
  void RefreshAccessToken(std::optional<RetryRecord> record);
  /// Once the last sign-in is read back, asks the service whether its access token still holds, and renews it when
  /// it does not. The answer comes as `TokenValidated`.
  Task<> ValidateToken();

  /// Clears the sign-in here at once; the service and the providers hear of it in the background.
  void Logout();

  /// Asks for an address that signs the user in to a page of the web site; the answer comes as `JumpTokenReceived`.
  bool GetJumpToken(const QString& target);
  void TrackUserAgeGroup() const;

  /// The first half of the sign-in with Google: opens its page in the browser.
  void SignInWithPkce();
  /// The browser came back to the application with an address of its own scheme. False when it was none that a
  /// sign-in waits for.
  bool ContinueRedirect(const QUrl& address);

  Task<> SignInWithSocialProvider(SocialProvider provider, QString providerToken);
  /// Shows the service's page on which the user confirms a sign-in with the provider's token. Yields where the page
  /// ended, an empty address when there was no page to show, and nothing when the user cancelled.
  Task<std::optional<QUrl>> RecoverSocialSignInThroughDialog(QString providerToken, QString providerId);
  /// The value of the first "code" of the query of the address where the service's page ended; empty when there is
  /// none.
  static QString CodeOfAuthorizationResult(const QUrl& result);

  /// "Base64url" without padding.
  static QString Base64UrlEncode(const QByteArray& bytes);
  static QByteArray Sha256OfText(const QString& text);
  /// The code challenge of a code verifier, by the S256 method.
  static QString CodeChallengeOf(const QString& verifier);

 signals:
  void SignInCompleted(const QString& name);
  void TokenValidated(bool valid);
  void JumpTokenReceived(Kiravo::NetworkResponse status, const QUrl& address);
  void SignInCleared();
  void ProfileLoaded(const QString& name, const QString& email);
  void SignedOut();

 private:
  Task<> Restore();
  Task<> SignInWithFacebook();
  Task<> ContinueOAuthRedirect(QUrl address);
  Task<> ExchangeCode(QString code, QString verifier);
  Task<> HandleTokenReply(std::optional<HttpResponse> reply, StateInfo state);
  Task<> HandleRefreshReply(std::optional<HttpResponse> reply, StateInfo state);
  Task<> HandleJumpTokenReply(std::optional<HttpResponse> reply, StateInfo state);
  Task<> HandleValidateTokenReply(std::optional<HttpResponse> reply, StateInfo state);
  /// The member, for as long as this connection lives.
  ReplyHandler HandlerFor(ReplyMember member);
  /// Runs the service's page in the browser and takes the code from where it sends the browser back.
  Task<std::optional<QString>> AuthorizationCodeFrom(QUrl startAddress, QString nonce);
  void StoreUserProfile(const QJsonObject& reply);
  void SaveSignIn();
  void RaiseProfileEvents(const QString& name, const QString& email);
  void RaiseSignInFailed();
  void FailPendingRetries();
  void SignOutOfGoogle() const;
  Task<> SignOutOfFacebook();

  QString fClientId;
  QString fClientSecret;
  QString fIdentityBaseUrl;
  std::optional<QString> fAccessToken;
  std::optional<QString> fRefreshToken;
  std::optional<QString> fUserId;
  std::optional<VxsUserInfo> fUserInfo;
  bool fSignedOut = false;
  bool fSocialRetried = false;
  /// The requests that wait for the token refresh that is under way.
  QList<RetryRecord> fPendingRetries;
  bool fRefreshUnderWay = false;
  std::optional<QSet<QString>> fSocialProviders;
  bool fRestored = false;
  QList<Completion<bool>> fRestoreWaiters;
};

}  // namespace Kiravo
