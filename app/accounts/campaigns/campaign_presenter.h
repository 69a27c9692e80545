#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QUrl>

#include <functional>
#include <memory>

#include "accounts/identity/vxs_connection.h"
#include "platform/async.h"

namespace Kiravo {

class CampaignCard;
class InAppMessageControl;
class SignInPageControl;

/// Shows the campaign that is due on a page, and follows the user's answer: a positive one opens the campaign's page
/// in the browser, signed in through a jump token when possible, after offering the sign-in to a user who is not.
class CampaignPresenter : public QObject {
  Q_OBJECT

 public:
  /// The card goes into `host`; `signInPrompt` is the page's sign-in panel; `onSignInChanged` tells the page that
  /// the user may have signed in.
  CampaignPresenter(QQuickItem& host, SignInPageControl& signInPrompt, std::function<void()> onSignInChanged);
  ~CampaignPresenter() override;

  /// Waits for the campaign document, and shows the card if a campaign is due.
  Task<> ShowCampaignIfDue();

  CampaignCard* ShownMessage() const { return fShownMessage.get(); }

  static void ApplyCloseButtonVariant(InAppMessageControl& card);
  /// Opens a page of the web only.
  static void OpenInBrowser(const QUrl& address);

 private:
  void IAMYesButtonClicked();
  void IAMNoButtonClicked();
  void OnCampaignSignInFinished(int result);
  Task<> OnJumpTokenReceived(NetworkResponse status, QUrl jumpAddress);
  void RemoveCampaignMessage();

  QPointer<QQuickItem> fHost;
  QPointer<SignInPageControl> fSignInPrompt;
  std::function<void()> fOnSignInChanged;
  std::unique_ptr<CampaignCard> fShownMessage;
  bool fAcceptInProgress = false;
  QMetaObject::Connection fJumpToken;
  QMetaObject::Connection fSignInFinished;
};

}  // namespace Kiravo
