/*
 * Puts a campaign card over a host item when one is due, and turns the user's answer into a
 * recorded response, a page in the browser and, where needed, a sign-in. The choice of campaign
 * lives in the InAppMessageManager: each later step reads its selection again, so a successful
 * SelectCampaignToShow has to come before any answer. After a Yes the work runs through signals:
 * an optional sign-in result first, then the jump token, whose status decides what is opened and
 * recorded. The two stored connections are cut as soon as their signal has arrived.
 */
#include "accounts/campaigns/campaign_presenter.h"

#include <QQmlProperty>

#include "accounts/campaigns/in_app_message_manager.h"
#include "accounts/connection_ids.h"
#include "accounts/identity/identity_settings.h"
#include "accounts/sign_in/sign_in_page_control.h"
#include "controls/dialogs.h"
#include "controls/in_app_message.h"
#include "platform/desktop/launcher.h"
#include "platform/failures.h"
#include "platform/package.h"
#include "platform/service_locator.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/application_settings.h"
#include "services/localized_strings.h"
#include "services/target_experiments.h"

namespace Kiravo {
namespace {

constexpr char kCategory[] = "InAppMessage";

QString SelectedName() {
  return InAppMessageManager::MemberName(InAppMessageManager::GetInstance().SelectedCampaign());
}

}  // namespace

CampaignPresenter::CampaignPresenter(QQuickItem& host, SignInPageControl& signInPrompt,
                                     std::function<void()> onSignInChanged)
    : fHost(&host), fSignInPrompt(&signInPrompt), fOnSignInChanged(std::move(onSignInChanged)) {}

// Defined here because the header only forward-declares CampaignCard, and destroying the
// unique_ptr to it needs the complete type.
CampaignPresenter::~CampaignPresenter() = default;

Task<> CampaignPresenter::ShowCampaignIfDue() {
  InAppMessageManager& manager = InAppMessageManager::GetInstance();
  co_await WhileAlive(this, manager.ParseCampaign());
  // The result of ParseCampaign is not asked for, since a campaign stored by an earlier run can be
  // due even when no new document came. The host is tested after the wait because it may have been
  // destroyed meanwhile, which sets the QPointer to null.
  if (fShownMessage || !fHost || !manager.SelectCampaignToShow()) co_return;
  if (AppUtility::MakeAppDefaultReorderEnabled()) co_return;
  // Another prompt has the page; an unanswered campaign is offered again at the next visit.
  const QList<QQuickItem*> overlays = fHost->childItems();
  if (std::ranges::any_of(overlays, &QQuickItem::isVisible)) co_return;

  std::unique_ptr<CampaignCard> card;
  // Only the MRQ card takes part in the close button experiment; the other card is shown as it is
  // built.
  if (manager.SelectedCampaign() == eIAMCampaignToShow::MRQ) {
    auto editorCard = std::make_unique<InAppMessageControl>();
    ApplyCloseButtonVariant(*editorCard);
    card = std::move(editorCard);
  } else {
    card = std::make_unique<InAppMessageControlDnm>();
  }
  card->SetCampaignHeadline(manager.GetSelectedHeadline());
  card->SetCampaignContent(manager.GetSelectedContent());
  connect(card.get(), &CampaignCard::YesButtonClicked, this, &CampaignPresenter::IAMYesButtonClicked);
  connect(card.get(), &CampaignCard::NoButtonClicked, this, &CampaignPresenter::IAMNoButtonClicked);
  // This sets the visual parent only. The unique_ptr stays the owner, so the card has to leave
  // through RemoveCampaignMessage.
  card->setParentItem(fHost);
  QQmlProperty(card.get(), "anchors.fill").write(QVariant::fromValue(fHost.data()));
  fShownMessage = std::move(card);
}

// One experiment value hides the close button and one makes it less prominent; every other value,
// an unknown one included, gives the more prominent image.
void CampaignPresenter::ApplyCloseButtonVariant(InAppMessageControl& card) {
  const QString variant = GetApplicationSettingsForKey(TargetExperiments::kCampaignCrossKey, "");
  card.SetCancelButtonVisible(variant != "show_no_cross_MRQ_IAM");
  if (variant == "show_no_cross_MRQ_IAM") return;
  const bool lessProminent = variant == "show_less_prominent_cross_MRQ_IAM";
  card.SetCancelButtonImageSource(
      Package::ResourceUrl(lessProminent ? "pictures/cross_less_prominent.svg" : "pictures/cross_more_prominent.svg")
          .toString());
}

// QUrl keeps the scheme in lower case, so comparing with "https" is enough. A refused address is
// dropped silently, and the callers still record the response and remove the card.
void CampaignPresenter::OpenInBrowser(const QUrl& address) {
  // The server names the page; nothing but a web page may come of it.
  if (address.scheme() != "https" || address.host().isEmpty()) return;
  Service<Launcher>().LaunchUri(address);
}

// Recording the answer also sets the last show date to now, so a No starts the waiting time of the
// next campaign.
void CampaignPresenter::IAMNoButtonClicked() {
  InAppMessageManager::GetInstance().RecordCampaignResponse(InAppMessageManager::kNegativeResponse);
  TrackAction(kCategory, "Decision-No,Campaign-" + SelectedName());
  RemoveCampaignMessage();
}

void CampaignPresenter::IAMYesButtonClicked() {
  // Further clicks are ignored while an accepted campaign is being followed up, so that one answer
  // does not ask for several tokens or sign-ins.
  if (std::exchange(fAcceptInProgress, true)) return;
  TrackAction(kCategory, "Decision-Yes,Campaign-" + SelectedName());
  const QUrl target = InAppMessageManager::GetInstance().GetSelectedRedirectUri();
  if (!IdentitySettings::IsSignInConfigured()) {
    // Without an identity service there is nobody to sign in: the page opens as it is.
    Detach(OnJumpTokenReceived(NetworkResponse::NRFAILURE, {}), "CampaignPresenter::OnJumpTokenReceived");
    return;
  }
  VxsConnection& connection = VxsConnection::GetInstance();
  // An earlier connection is dropped first, or one token would run the handler twice. The new one
  // is made before GetJumpToken is called, here or after a sign-in, so that the answer cannot
  // arrive unheard.
  disconnect(fJumpToken);
  fJumpToken =
      connect(&connection, &VxsConnection::JumpTokenReceived, this,
              Detaching(this, &CampaignPresenter::OnJumpTokenReceived, "CampaignPresenter::OnJumpTokenReceived"));
  if (connection.IsSignedIn()) {
    TrackAction(kCategory, "LoggedIn");
    connection.GetJumpToken(target.toString());
    return;
  }
  TrackAction(kCategory, "NotLoggedIn");
  // The card makes room for the sign-in panel. The manager keeps its selection, so the redirect
  // address and the response key remain known after the card has gone.
  RemoveCampaignMessage();
  if (!fSignInPrompt) return;
  disconnect(fSignInFinished);
  fSignInFinished =
      AddSignInEventHandler(*fSignInPrompt, this, [this](int result) { OnCampaignSignInFinished(result); });
  Detach(ShowSignInAsync(*fSignInPrompt, kCategory, GetResourceString("SIGNIN_PAGE_CORVANEID_TEXT"),
                         GetResourceString("SIGNUP_PAGE_DESCRIPTION_TEXT")),
         "CampaignPresenter::ShowSignInAsync");
}

// Success only asks for the jump token: the connection made on the Yes click is still in place and
// leads to OnJumpTokenReceived, which records the response. Failure ends the matter here, so that
// connection is cut and a negative response stored.
void CampaignPresenter::OnCampaignSignInFinished(int result) {
  disconnect(fSignInFinished);
  if (result == SignInPageControl::kSucceeded) {
    VxsConnection::GetInstance().GetJumpToken(InAppMessageManager::GetInstance().GetSelectedRedirectUri().toString());
    TrackAction(kCategory, "Login success");
  } else {
    TrackAction(kCategory, "Login failure");
    fAcceptInProgress = false;
    disconnect(fJumpToken);
    InAppMessageManager::GetInstance().RecordCampaignResponse(InAppMessageManager::kNegativeResponse);
  }
  if (fSignInPrompt) fSignInPrompt->Collapse();
  // Runs for a failed sign-in as well, so the receiver has to look up the actual state itself.
  if (fOnSignInChanged) fOnSignInChanged();
  VxsConnection::GetInstance().TrackUserAgeGroup();
}

// The parameters are taken by value because this is a coroutine, and references could dangle once
// it suspends.
Task<> CampaignPresenter::OnJumpTokenReceived(NetworkResponse status, QUrl jumpAddress) {
  disconnect(fJumpToken);
  InAppMessageManager& manager = InAppMessageManager::GetInstance();
  switch (status) {
    case NetworkResponse::NRSUCCESS:
      manager.RecordCampaignResponse(InAppMessageManager::kPositiveResponse);
      OpenInBrowser(jumpAddress);
      RemoveCampaignMessage();
      break;
    // Without a token the campaign's own page is opened, unsigned. The negative response keeps the
    // campaign eligible, so it can be offered again once the gap has passed.
    case NetworkResponse::NRFAILURE:
      OpenInBrowser(manager.GetSelectedRedirectUri());
      manager.RecordCampaignResponse(InAppMessageManager::kNegativeResponse);
      RemoveCampaignMessage();
      break;
    case NetworkResponse::NRNETWORKISSUE:
      manager.RecordCampaignResponse(InAppMessageManager::kNegativeResponse);
      // A card that is still up stays, so the user can press Yes again. The flag is lowered before
      // the wait, so this does not depend on the dialog being closed.
      fAcceptInProgress = false;
      co_await WhileAlive(this, ShowInfoDialog({}, GetResourceString("INTERNET_UNAVAILABLE_NOTIFICATION")));
      break;
  }
  fAcceptInProgress = false;
}

// Mostly called from a signal of the card itself, so deleting the card at once would destroy the
// sender during its own call. It leaves the scene immediately and dies later in the event loop.
// Releasing the pointer makes a second call do nothing and lets a new card be shown.
void CampaignPresenter::RemoveCampaignMessage() {
  if (!fShownMessage) return;
  fShownMessage->setParentItem(nullptr);
  fShownMessage.release()->deleteLater();
}

}  // namespace Kiravo
