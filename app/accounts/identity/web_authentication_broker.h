#pragma once

#include <QString>
#include <QUrl>

#include <optional>

#include "platform/async.h"

namespace Kiravo {

struct WebAuthenticationResult {
  enum class Status { kSuccess, kUserCancel, kErrorHttp };
  Status status = Status::kUserCancel;
  /// Where the service sent the browser back to, query included.
  QUrl responseData;
};

/// Runs a sign-in page of a service in the user's browser, which the service ends by sending the browser to the
/// application's callback address. Only a return that carries the state of the attempt under way counts; a newer
/// attempt ends the older one as cancelled. Interface thread only.
class WebAuthenticationBroker {
 public:
  /// The page gets `state` in its address, by the name "state", and has to give it back.
  Task<WebAuthenticationResult> AuthenticateAsync(QUrl startAddress, QString state);

  /// Hands a return to the attempt under way. False when the address is no callback or carries another state.
  bool ContinueWith(const QUrl& address);
  /// The user gave up, for instance by closing the sign-in panel.
  void Cancel();

  bool IsWaiting() const { return fPending.has_value(); }

 private:
  void Finish(WebAuthenticationResult result);

  std::optional<Completion<WebAuthenticationResult>> fPending;
  QString fState;
};

}  // namespace Kiravo
