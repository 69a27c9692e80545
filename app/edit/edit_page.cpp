#include "edit/edit_page.h"

#include <algorithm>

#include "accounts/facebook/fb_dialog.h"
#include "controls/dialogs.h"
#include "edit/connection_ids.h"
#include "edit/view_model_locator.h"
#include "panels/prompts/prompts.h"
#include "panels/settings/about_app_page.h"
#include "panels/settings/preferences.h"
#include "panels/settings/settings_options_control.h"
#include "platform/failures.h"
#include "services/app_utility.h"
#include "services/localized_strings.h"
#include "xaml/app_window.h"

namespace Kiravo {
namespace {

const char* LoadErrorTextKey(int error) {
  if (error == kImageTooLarge) return "LargeImageText";
  return error == kImageNotSupported ? "NonSupportedImageText" : "GenericImageOpenErrorText";
}

/// The engine's refusal with the camera that it names in parentheses at its end kept whole where the line wraps, which
/// would otherwise part a model such as "ZV-E10" at its hyphen.
QString RefusalAsShown(QString refusal) {
  constexpr QChar kNonBreakingHyphen(0x2011);
  const qsizetype camera = refusal.lastIndexOf('(');
  if (camera >= 0) std::replace(refusal.begin() + camera, refusal.end(), QChar('-'), kNonBreakingHyphen);
  return refusal;
}

}  // namespace

EditPage::EditPage() : fViewModel(*ViewModelLocatorDummy().EditPage()), fTools(Tools(fViewModel)) {
  InitializeComponent("edit/edit_page.qml", Connections());
  fSharing.SetFacebookDialog(fFacebookDialog);
  Detach(fSettingsMenu->UpdateSignInState(), "UpdateSignInState, from the page's start");
}

bool EditPage::ShowsToolCaptions() { return AppUtility::ToolTextWithIconEnabled(); }

ConnectionTable EditPage::Connections() {
  ConnectionTable table = {
      Store(EditConnection::AboutPanel, fAboutPanel),
      Store(EditConnection::PreferencesPanel, fPreferencesPanel),
      Store(EditConnection::BetaOverlay, fBetaOverlay),
      Store(EditConnection::DownloadBanner, fDownloadBanner),
      Store(EditConnection::FacebookDialog, fFacebookDialog),
  };
  const auto add = [&table](ConnectionTable rows) { std::ranges::move(rows, std::back_inserter(table)); };
  add(PanelConnections());
  add(ListConnections());
  add(SettingsConnections());
  return table;
}

void EditPage::OnNavigatedTo(const NavigationEventArgs& navigation) {
  fViewModel.SetNavigationData(navigation.parameter.value<NewImageData>());
  fViewModel.Picture()->SetCurrentHeightWidth();
  fViewModel.LoadViewModelState(navigation.parameter, {}, navigation);
  Subscribe();
  AppWindow::Current().SetBackButtonVisible(true);
  Detach(fViewModel.OpenAndInitializeImage(), "OpenAndInitializeImage, from EditPage::OnNavigatedTo");
  fViewModel.Hints()->ShowImageNavigationHintIfDue();
}

void EditPage::OnNavigatedFrom(const NavigationEventArgs&) {
  fSubscriptions.reset();
  AppWindow::Current().SetBackButtonVisible(false);
  fViewModel.UpdateTitleBarImageName({});
}

void EditPage::Subscribe() {
  fSubscriptions = std::make_unique<QObject>();
  const auto subscribe = [this](const auto& sender, auto signal, auto handler) {
    connect(&sender, signal, fSubscriptions.get(), std::bind_front(handler, this));
  };
  const AppWindow& window = AppWindow::Current();
  subscribe(window, &AppWindow::SizeChanged, &EditPage::OnSizeChanged);
  subscribe(window, &AppWindow::BackRequested, &EditPage::OnBackRequested);
  connect(&window, &AppWindow::screenChanged, fSubscriptions.get(), [this] { OnSizeChanged(); });
  connect(&window, &AppWindow::KeyDown, fSubscriptions.get(), [this](QKeyEvent* event) { OnKeyDown(event); });
  connect(&fViewModel, &EditPageViewModel::ImageLoadErrorChanged, fSubscriptions.get(),
          Detaching(this, &EditPage::ShowImageOpenErrorDialog, "EditPage::ShowImageOpenErrorDialog"));
  subscribe(*fViewModel.Status(), &EditStatus::IsCleanupDoneCompletedChanged, &EditPage::LeaveAfterCleanUp);
  subscribe(*fViewModel.Account(), &AccountFlags::BetaUserIAMVisibilityChanged, &EditPage::ShowBetaInvitation);
}

void EditPage::OnSizeChanged() {
  fViewModel.Picture()->SetCurrentHeightWidth();
  fViewModel.RescaleImage();
  fViewModel.Crop()->FollowHolder();
  fViewModel.Zoom()->SharpenLater();
}

void EditPage::OnKeyDown(QKeyEvent* event) {
  if (IsCovered()) return;
  if (event->modifiers() & Qt::ControlModifier) {
    if (event->key() == Qt::Key_S) fSaving.Save();
    if (event->key() == Qt::Key_P) fSharing.Print();
  } else {
    if (event->key() == Qt::Key_Left) fSaving.Previous();
    if (event->key() == Qt::Key_Right) fSaving.Next();
  }
}

void EditPage::OnBackRequested() {
  if (fPreferencesPanel->isVisible()) return ClosePreferences();
  if (IsBusy() || IsCovered() || fViewModel.LeaveOriginalView()) return;
  fSaving.PromptSaveBeforeLeaving(SaveWorkflowSource::kBackButton);
}

void EditPage::ShowBetaInvitation() { fBetaOverlay->setVisible(fViewModel.Account()->BetaUserIAMVisibility()); }

void EditPage::LeaveAfterCleanUp() {
  if (!fViewModel.Status()->IsCleanupDoneCompleted()) return;
  const bool byBack = std::exchange(fViewModel.LeavingByBack, false);
  if (GetFrame()->GoBack()) return;
  // The page was opened from outside, and has no page before it: Back leads to the main page. After a picture that
  // could not be opened the page stays while its folder has other pictures to go on to.
  if (byBack || (!fViewModel.HasPreviousImage() && !fViewModel.HasNextImage())) GetFrame()->Navigate(kMainPageType);
}

Task<> EditPage::ShowImageOpenErrorDialog() {
  const int error = fViewModel.ImageLoadError();
  if (error == kNoLoadError) co_return;
  // So that the next failure is a change again.
  fViewModel.SetImageLoadError(kNoLoadError);
  QString text = GetResourceString(LoadErrorTextKey(error));
  const QString& reason = fViewModel.LoadFailureReason();
  // The engine's own words on what it does not read: a coding, or a camera, by name.
  if (error == kImageNotSupported && !reason.isEmpty()) text += "\n" + RefusalAsShown(reason);
  // What the system said of a file that it would not open, which is no sign of damage.
  if (error == kGenericLoadError && !reason.isEmpty()) text = reason;
  co_await WhileAlive(this, ShowInfoDialog(GetResourceString("CoreErrorTitle"), text));
  // Another picture may have arrived from outside while the dialog was up.
  if (!fViewModel.HasPicture() && !IsBusy()) fViewModel.BackButtonCommand.Execute();
}

}  // namespace Kiravo
