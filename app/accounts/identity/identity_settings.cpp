#include "accounts/identity/identity_settings.h"

#include <QHostAddress>

#include "platform/deployment.h"
#include "services/application_settings.h"

namespace Kiravo::IdentitySettings {
namespace {

constexpr char kCallbackPath[] = "/signin";
constexpr char kGoogleRedirectPath[] = "/oauth2redirect";

bool IsStaging() { return GetApplicationSettingsForKey(SettingKey::kServerStage, "") == kStagingStage; }

QString IdentityHost() {
  const QString fallback = DeploymentSetting(IsStaging() ? Key::kIdentityStagingHost : Key::kIdentityHost);
  if (fallback.isEmpty()) return {};
  return GetApplicationSettingsForKey(kIdentityHostOverride, fallback);
}

QUrl RedirectUri(const QString& path) {
  const QString scheme = DeploymentSetting(Key::kRedirectScheme);
  if (scheme.isEmpty()) return {};
  QUrl address;
  address.setScheme(scheme);
  address.setPath(path);
  return address;
}

}  // namespace

Servers SelectServers() {
  const QString apiHost =
      GetApplicationSettingsForKey(kApiHostOverride, IsStaging() ? QString() : DeploymentSetting(Key::kApiHost));
  const QString secondApiHost = DeploymentSetting(Key::kSecondApiHost);
  const QString productionApiHost = DeploymentSetting(Key::kApiHost);

  const char* idKey = Key::kOtherHostsClientId;
  const char* secretKey = Key::kOtherHostsClientSecret;
  if (!apiHost.isEmpty() && apiHost == secondApiHost) {
    idKey = Key::kSecondHostClientId;
    secretKey = Key::kSecondHostClientSecret;
  } else if (!apiHost.isEmpty() && apiHost == productionApiHost) {
    idKey = Key::kClientId;
    secretKey = Key::kClientSecret;
  }
  const QString host = IdentityHost();
  return {.identityBaseUrl = host.isEmpty() ? QString() : BaseAddressOf(host),
          .clientId = DeploymentSetting(idKey),
          .clientSecret = DeploymentSetting(secretKey)};
}

bool IsSignInConfigured() {
  const Servers servers = SelectServers();
  return !servers.identityBaseUrl.isEmpty() && !servers.clientId.isEmpty() && !CallbackUri().isEmpty();
}

QString BaseAddressOf(const QString& hostOrAddress) {
  if (!hostOrAddress.contains("://")) return "https://" + hostOrAddress;
  const QUrl address(hostOrAddress);
  const bool isLoopback = QHostAddress(address.host()).isLoopback();
  if (address.scheme() == "https" || (address.scheme() == "http" && isLoopback)) {
    return hostOrAddress.endsWith('/') ? hostOrAddress.chopped(1) : hostOrAddress;
  }
  return {};
}

QUrl CallbackUri() { return RedirectUri(kCallbackPath); }

QUrl GoogleRedirectUri() { return RedirectUri(kGoogleRedirectPath); }

bool IsRedirectTo(const QUrl& address, const QUrl& redirect) {
  return redirect.isValid() && !redirect.isEmpty() && address.scheme() == redirect.scheme() &&
         address.host().isEmpty() && address.path() == redirect.path();
}

}  // namespace Kiravo::IdentitySettings
