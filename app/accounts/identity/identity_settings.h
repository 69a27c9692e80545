#pragma once

#include <QString>
#include <QUrl>

/// Where the identity service and the sign-in providers are, and who the application is to them: all deployment
/// settings. While the identity host is empty, nothing of the sign-in shows and nothing is sent.
namespace Kiravo::IdentitySettings {

namespace Key {

inline constexpr char kIdentityHost[] = "identityHost";
inline constexpr char kIdentityStagingHost[] = "identityStagingHost";
inline constexpr char kApiHost[] = "apiHost";
/// The other API host that the service knows; only an override in the local settings reaches it.
inline constexpr char kSecondApiHost[] = "secondApiHost";
inline constexpr char kClientId[] = "identityClientId";
inline constexpr char kClientSecret[] = "identityClientSecret";
inline constexpr char kSecondHostClientId[] = "identitySecondHostClientId";
inline constexpr char kSecondHostClientSecret[] = "identitySecondHostClientSecret";
inline constexpr char kOtherHostsClientId[] = "identityOtherHostsClientId";
inline constexpr char kOtherHostsClientSecret[] = "identityOtherHostsClientSecret";
/// A host of the maker's that is never contacted: the service's own pages end by sending the browser there.
inline constexpr char kIdentityRedirectHost[] = "identityRedirectHost";
/// The client id of the web site that a jump token signs the user in to.
inline constexpr char kJumpTargetClientId[] = "jumpTargetClientId";
/// The scheme of the addresses that bring the browser back to the application.
inline constexpr char kRedirectScheme[] = "signInRedirectScheme";
inline constexpr char kGoogleClientId[] = "googleClientId";
inline constexpr char kGoogleAuthorizationEndpoint[] = "googleAuthorizationEndpoint";
inline constexpr char kGoogleTokenEndpoint[] = "googleTokenEndpoint";
inline constexpr char kGoogleSignOutAddress[] = "googleSignOutAddress";
inline constexpr char kFacebookAppId[] = "facebookAppId";
inline constexpr char kFacebookLogOutAddress[] = "facebookLogOutAddress";
inline constexpr char kFacebookHomeAddress[] = "facebookHomeAddress";

}  // namespace Key

/// Local settings that override the deployment for one installation.
inline constexpr char kApiHostOverride[] = "YARROW_SERVER_URL";
inline constexpr char kIdentityHostOverride[] = "VXS_SERVER_URL";
inline constexpr char kStagingStage[] = "STAGE";

struct Servers {
  /// Empty while no identity host is set.
  QString identityBaseUrl;
  QString clientId;
  QString clientSecret;
};

/// By the server stage and the overrides of the local settings.
Servers SelectServers();

/// Whether there is an identity service to sign in to, and a way back from the browser.
bool IsSignInConfigured();

/// "https://" and the host. A full address is taken as it stands when it is https, or http to this machine itself.
QString BaseAddressOf(const QString& hostOrAddress);

/// The address at which the browser hands a sign-in back to the application.
QUrl CallbackUri();
QUrl GoogleRedirectUri();

/// True for an address of the application's own scheme with that path.
bool IsRedirectTo(const QUrl& address, const QUrl& redirect);

}  // namespace Kiravo::IdentitySettings
