/*
 * Joins platform services into helpers for the interface: a connectivity check, toasts, version
 * texts, a locale lookup, GET requests and links to web pages. The helpers keep no state of their
 * own; they look up the shared services at each call. Addresses of the web pages come from the
 * deployment settings.
 */
#include "services/app_utility.h"

#include <QUrlQuery>

#include "platform/deployment.h"
#include "platform/desktop/launcher.h"
#include "platform/device_info.h"
#include "platform/network_monitor.h"
#include "platform/package.h"
#include "platform/service_locator.h"
#include "services/analytics.h"
#include "services/localized_strings.h"
#include "services/target_experiments.h"

namespace Kiravo::AppUtility {
namespace {

/// Culture names and their locales. A name without a region serves the language everywhere.
constexpr std::pair<const char*, const char*> kServerLocales[] = {
    {"ja", "ja_JP"},    {"ko", "ko_KR"}, {"pt-BR", "pt_BR"}, {"zh-CN", "zh_CN"}, {"da", "da_DK"},    {"de-DE", "de_DE"},
    {"es-ES", "es_ES"}, {"pl", "pl_PL"}, {"nl-NL", "nl_NL"}, {"nb", "nb_NO"},    {"zh-TW", "zh_TW"}, {"it-IT", "it_IT"},
    {"fi", "fi_FI"},    {"tr", "tr_TR"}, {"fr-FR", "fr_FR"}, {"cs", "cs_CZ"},    {"ru", "ru_RU"},    {"sv-SE", "sv_SE"},
};

}  // namespace

bool IsInternetAvailable(WhenOffline whenOffline) {
  if (Service<NetworkMonitor>().HasInternetAccess()) return true;
  if (whenOffline == WhenOffline::kShowToast) {
    ShowToastNotification({.text = GetResourceString("INTERNET_UNAVAILABLE_NOTIFICATION")});
  }
  return false;
}

void ShowToastNotification(const Toast& toast) {
  // The toast is copied into the closure, which may run after the caller's own has gone.
  PostToUiThread([toast] { Service<ToastNotifier>().Show(toast); });
}

QString GetAppVersion() {
  const Package::Version version = Package::GetVersion();
  return QString("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.build);
}

QString GetFullPackageVersion() { return GetAppVersion() + '.' + QString::number(Package::GetVersion().revision); }

// "ja-JP" has no entry of its own, but its language "ja" does, giving "ja_JP". "de-AT" finds
// neither itself nor "de", as German is listed only as "de-DE", and gets "en_US".
QString GetServerLocale() {
  const QString culture = DeviceInfo::CultureName();
  const QString language = culture.section('-', 0, 0);
  for (const auto& [name, locale] : kServerLocales) {
    // Both forms are tried on each entry, so the first match wins. A bare "zh" placed ahead of
    // "zh-TW" would take over that culture.
    if (culture == name || language == name) return locale;
  }
  return "en_US";
}

bool MakeAppDefaultReorderEnabled() { return TargetExperiments::GetInstance().IsMakeAppDefaultReorderEnabled(); }

bool ToolTextWithIconEnabled() { return TargetExperiments::GetInstance().IsToolTextWithIconEnabled(); }

Task<HttpResponse> SendHttpRequestAsync(QUrl address, HttpHeaders headers) {
  // Stands for every exchange without a whole response; its body is empty. A status that the
  // server did send, such as 404, is passed on unchanged.
  const HttpResponse placeholder{.status = kHttpInternalServerError};
  if (!IsInternetAvailable(WhenOffline::kShowToast)) co_return placeholder;
  const HttpRequest request{.address = address, .headers = headers};
  const std::optional<HttpResponse> response = co_await Service<HttpClient>().Send(request);
  co_return response.value_or(placeholder);
}

void LaunchWebEditor(const QString& sourcePage) {
  QUrl address(DeploymentSetting(DeploymentKey::kWebEditorAddress));
  // `setQuery` replaces any query that the configured address already has. The source page is not
  // part of the link; it goes only into the tracked action.
  address.setQuery(QUrlQuery{{"referrer", "KVO_windows"},
                             {"code", DeploymentSetting(DeploymentKey::kWebEditorTrackingCode)},
                             {"medium", "app"},
                             {"source", "kvo"}});
  Service<Launcher>().LaunchUri(address);
  TrackAction("QX_banner_tapped", sourcePage);
}

void OpenStoreReview() {
  // An address ending in "id={0}" then ends in "id=kiravo"; one without the marker stays as it is.
  const QString address = DeploymentSetting(DeploymentKey::kStoreReviewAddress).replace("{0}", Package::kFamilyName);
  Service<Launcher>().LaunchUri(QUrl(address));
}

}  // namespace Kiravo::AppUtility
