/*
 * Opens a sign-in address in the browser and suspends the caller until the browser's return, a
 * cancel or a newer attempt settles it. AuthenticateAsync leaves its completion in fPending,
 * ContinueWith checks a returned address against the callback address and fState, and Finish hands
 * over the result.
 */
#include "accounts/identity/web_authentication_broker.h"

#include <QUrlQuery>

#include "accounts/identity/identity_settings.h"
#include "platform/desktop/launcher.h"
#include "platform/service_locator.h"

namespace Kiravo {

Task<WebAuthenticationResult> WebAuthenticationBroker::AuthenticateAsync(QUrl startAddress, QString state) {
  Finish({.status = WebAuthenticationResult::Status::kUserCancel});
  Completion<WebAuthenticationResult> result;
  if (!Service<Launcher>().LaunchUri(startAddress)) {
    result.Complete({.status = WebAuthenticationResult::Status::kErrorHttp});
  } else {
    // Stored only once the browser was launched, so a failed launch leaves IsWaiting false.
    fPending = result;
    fState = state;
  }
  co_return co_await result;
}

bool WebAuthenticationBroker::ContinueWith(const QUrl& address) {
  if (!fPending || !IdentitySettings::IsRedirectTo(address, IdentitySettings::CallbackUri())) return false;
  if (QUrlQuery(address).queryItemValue("state", QUrl::FullyDecoded) != fState) return false;
  Finish({.status = WebAuthenticationResult::Status::kSuccess, .responseData = address});
  return true;
}

void WebAuthenticationBroker::Cancel() { Finish({.status = WebAuthenticationResult::Status::kUserCancel}); }

void WebAuthenticationBroker::Finish(WebAuthenticationResult result) {
  // Emptied before completing, so an attempt completes once and a second Finish finds nothing to
  // do.
  if (const std::optional<Completion<WebAuthenticationResult>> pending = std::exchange(fPending, std::nullopt)) {
    pending->Complete(std::move(result));
  }
}

}  // namespace Kiravo
