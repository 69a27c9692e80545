#pragma once

#include <QString>
#include <QUrl>

#include "platform/desktop/toast_notifier.h"
#include "platform/http_client.h"

/// Small services that pages, controls and view models share.
namespace Kiravo::AppUtility {

enum class WhenOffline { kStaySilent, kShowToast };

/// Interface thread only.
bool IsInternetAvailable(WhenOffline whenOffline);

/// Safe on any thread.
void ShowToastNotification(const Toast& toast);

/// Major, minor and build, joined by points.
QString GetAppVersion();
/// The same with the revision.
QString GetFullPackageVersion();

/// The user's locale as the maker's services name it, such as "de_DE"; "en_US" for any they do not serve.
QString GetServerLocale();

bool MakeAppDefaultReorderEnabled();
bool ToolTextWithIconEnabled();

/// A GET request. When offline, which a toast tells the user, or when the exchange fails, the status is 500.
Task<HttpResponse> SendHttpRequestAsync(QUrl address, HttpHeaders headers);

/// Opens the maker's web editor in the browser and reports the page it was asked for on.
void LaunchWebEditor(const QString& sourcePage);
/// Opens the application's review page in the store.
void OpenStoreReview();

}  // namespace Kiravo::AppUtility
