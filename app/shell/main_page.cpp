/*
 * Runs the start page: it obtains a picture, passes it to the edit page, and opens the panels,
 * prompts and sign-in that lie over it. The connection table fills the element fields and routes
 * the markup's signals to the handlers. A picture from the picker, the camera or a navigation
 * parameter goes through SelectPicture into fSelectedImageData, from which OpenEditPage takes it.
 * Since the page is cached, its state outlives a visit, and OnNavigatedFrom closes what was left
 * open. Slow work runs in coroutines, which either are detached or wait through WhileAlive before
 * they touch the page again.
 */
#include "shell/main_page.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

#include "accounts/campaigns/campaign_presenter.h"
#include "accounts/campaigns/in_app_message_manager.h"
#include "accounts/identity/identity_settings.h"
#include "accounts/identity/vxs_connection.h"
#include "accounts/sign_in/sign_in_page_control.h"
#include "controls/dialogs.h"
#include "controls/web_view.h"
#include "panels/main_tile_view.h"
#include "panels/onboarding/flip_view_control.h"
#include "panels/prompts/prompts.h"
#include "panels/settings/about_app_page.h"
#include "panels/settings/preferences.h"
#include "panels/settings/settings_options_control.h"
#include "platform/desktop/file_picker.h"
#include "platform/failures.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/application_settings.h"
#include "services/localized_strings.h"
#include "shell/camera.h"
#include "shell/connection_ids.h"
#include "xaml/app_window.h"

namespace Kiravo {
namespace {

constexpr QSizeF kRoomyWindow(720, 720);

/// Reads the file, so it runs beside the opening and not before it. A size that cannot be read is left out.
void ReportPictureProperties(const QString& path) {
  // A named pipe's reader would wait for a writer for ever.
  const QSize size = QFileInfo(path).isFile() ? QImageReader(path).size() : QSize();
  if (size.isValid()) TrackAction("ImageSizeOpened", QString("%1x%2").arg(size.width()).arg(size.height()));
  // MatchExtension goes by the file name alone, so this line does not open the file and also works
  // for a pipe.
  TrackAction("ImageFileType", QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name());
}

}  // namespace

MainPage::MainPage() {
  // This comes first because it sets the element pointers: they are null until then, and the lines
  // below dereference fSettingsMenu and fSignInPrompt.
  InitializeComponent("shell/main_page.qml", Connections());
  FollowWindowSize([this] { OnSizeChanged(); });

  fOpenEditPageTimer.setSingleShot(true);
  fOpenEditPageTimer.setInterval(std::chrono::milliseconds(1));
  connect(&fOpenEditPageTimer, &QTimer::timeout, this, &MainPage::OpenEditPage);
  Detach(fSettingsMenu->UpdateSignInState(), "UpdateSignInState, from the page's start");
  fCampaigns = std::make_unique<CampaignPresenter>(*fLayoutGrid.Item(), *fSignInPrompt, [this] {
    Detach(fSettingsMenu->UpdateSignInState(), "UpdateSignInState, from the page's start");
  });
}

// Defined here because the header only declares CampaignPresenter, and destroying the unique_ptr
// needs the complete type.
MainPage::~MainPage() = default;

// Store puts the element with that id into a field and can connect its signals as well; Wire
// connects an element for which the page keeps no field. An id here must match the one that the
// markup gives the element, and a signal name must match the element's signal.
ConnectionTable MainPage::Connections() {
  return {
      Store(MainConnection::ContentScroller, fContentScroller),
      Store(MainConnection::LayoutGrid, fLayoutGrid),
      Store(MainConnection::MakeAppDefaultOverlay, fMakeAppDefaultOverlay),
      Store(MainConnection::OnboardingOverlay, fOnboardingOverlay)
          .On("OnboardingFinished", &MainPage::RunMakeAppDefaultSequenceAsync),
      Store(MainConnection::AboutPanel, fAboutPanel),
      Store(MainConnection::PreferencesPanel, fPreferencesPanel),
      Store(MainConnection::RateTheAppOverlay, fRateTheAppOverlay),
      Store(MainConnection::RateTheAppPage, fRateTheAppWebView)
          .On("ScriptNotify", &MainPage::RateTheApp_WebView_ScriptNotify),
      Store(MainConnection::BetaOverlay, fBetaOverlay),
      Store(MainConnection::DownloadBanner, fDownloadBanner),
      Store(MainConnection::GalleryTile, fGalleryTile).On("Tapped", &MainPage::galleryImagePickerClick),
      Store(MainConnection::CameraTile, fCameraTile).On("Tapped", &MainPage::cameraButtonClick),
      Wire<Button>(MainConnection::Settings).On("clicked", &MainPage::SettingsOptionsClicked),
      Wire<Button>(MainConnection::WebEditorBanner).On("clicked", &MainPage::HandleTryMarletteButtonClicked),
      Wire<Button>(MainConnection::WebEditor).On("clicked", &MainPage::HandleTryMarletteButtonClicked),
      Store(MainConnection::SettingsFlyout, fSettingsFlyout),
      Store(MainConnection::SettingsMenu, fSettingsMenu)
          .On("AboutAppRequested", &MainPage::HandleAboutAppButtonClicked)
          .On("TryMarletteRequested", &MainPage::HandleTryMarletteButtonClicked)
          .On("PreferencesRequested", &MainPage::HandlePreferencesButtonClicked)
          .On("SignInRequested", &MainPage::HandleSignInButtonClicked)
          .On("SignOutRequested", &MainPage::HandleSignOutButtonClicked),
      Store(MainConnection::SignInPrompt, fSignInPrompt),
  };
}

void MainPage::SettingsOptionsClicked() {
  Detach(fSettingsMenu->UpdateSignInState(), "UpdateSignInState, from MainPage::SettingsOptionsClicked");
}

void MainPage::OnNavigatedTo(const NavigationEventArgs& navigation) {
  // Going back is left out, or a return from the edit page could open the same picture again and
  // the user would never get to stay here. The edit page is opened by the timer, after this
  // navigation has ended.
  if (navigation.mode != NavigationMode::kBack && navigation.parameter.canConvert<NewImageData>()) {
    SelectPicture(navigation.parameter.value<NewImageData>());
    fOpenEditPageTimer.start();
  }
  if (navigation.mode == NavigationMode::kNew && IdentitySettings::IsSignInConfigured()) {
    Detach(VxsConnection::GetInstance().ValidateToken(), "ValidateToken, from MainPage::OnNavigatedTo");
  }
  if (navigation.mode == NavigationMode::kNew) InAppMessageManager::GetInstance().FetchCampaign();
  ShowLaunchPrompts(navigation.mode);
  // A campaign waits for the user to come back from a picture; the prompts shown by now keep it for a later visit.
  if (navigation.mode == NavigationMode::kBack && AppUtility::IsInternetAvailable(AppUtility::WhenOffline::kStaySilent))
    Detach(fCampaigns->ShowCampaignIfDue(), "ShowCampaignIfDue, from MainPage::OnNavigatedTo");
  Detach(CheckMandatorySignUp(), "MainPage::CheckMandatorySignUp");
}

void MainPage::OnNavigatedFrom(const NavigationEventArgs&) {
  // A picture from outside can arrive at any moment, and the page that comes back should be a fresh one.
  fSettingsFlyout.Hide();
  // Does nothing unless the preferences are open. If they are, it also hides the window's back
  // button and drops the connection to BackRequested, both of which belong to the window and would
  // otherwise stay in force on the next page.
  OnPreferencesBackRequested();
  fAboutPanel->Collapse();
}

void MainPage::OnSizeChanged() { fContentScroller.AdaptToWindow(kRoomyWindow); }

Task<> MainPage::galleryImagePickerClick() {
  // The gallery and the camera share this flag, so a second tap on either tile ends here while one
  // of them is open.
  if (std::exchange(fPickerBusy, true)) co_return;
  const FilePickerOptions options{.title = GetResourceString("OpenPictureTitle"),
                                  .typeName = GetResourceString("PicturesFileType"),
                                  .extensions = SupportedFileTypes(),
                                  .allFilesName = GetResourceString("AllFilesType")};
  const std::optional<QString> path = co_await WhileAlive(this, Service<FilePicker>().PickFileToOpen(options));
  // Cleared before the result is looked at, so that cancelling also makes the tiles usable again.
  fPickerBusy = false;
  if (!path) co_return;

  TrackAction("SelectImage", "GalleryOption");
  // The lambda holds its own copy of the path, because this coroutine may have ended before the
  // pool gets to the report.
  StartOnThreadPool([path] { ReportPictureProperties(*path); });
  SelectPicture(NewImageData::ForFile(*path));
  OpenEditPage();
}

Task<> MainPage::cameraButtonClick() {
  if (std::exchange(fPickerBusy, true)) co_return;
  const std::optional<QString> path = co_await WhileAlive(this, Service<Camera>().CapturePhoto());
  fPickerBusy = false;
  if (!path) co_return;

  TrackAction("SelectImage", "CameraOption");
  SelectPicture(NewImageData::ForFile(*path));
  OpenEditPage();
}

void MainPage::SelectPicture(const NewImageData& image) {
  // There is one slot, and OpenEditPage reads it when it runs. If a second picture is selected
  // before the timer fires, the later one is opened.
  fSelectedImageData = image;
  SetApplicationSettingsForKey(SettingKey::kSelectedImageDisplayName, image.DisplayName);
}

void MainPage::OpenEditPage() {
  // While the picker was open, an activation may have brought up the edit page with another picture.
  Frame& frame = *AppWindow::Current().Content();
  // A page that can take pictures gets the new one directly, without a second edit page on the
  // stack. The cast yields null for another kind of page and for no page at all, and both lead to
  // a navigation.
  if (auto* host = dynamic_cast<IPictureHost*>(frame.CurrentPage())) {
    host->OpenActivatedImage(fSelectedImageData);
  } else {
    frame.Navigate(kEditPageType, QVariant::fromValue(fSelectedImageData));
  }
}

void MainPage::HandleAboutAppButtonClicked() {
  fSettingsFlyout.Hide();
  fAboutPanel->SetUpVersionAndLegalLinks();
  fAboutPanel->setVisible(true);
}

void MainPage::HandlePreferencesButtonClicked() {
  Detach(fPreferencesPanel->RefreshFacebookUserInfo(),
         "RefreshFacebookUserInfo, from MainPage::HandlePreferencesButtonClicked");
  fSettingsFlyout.Hide();
  fPreferencesPanel->setVisible(true);
  AppWindow& window = AppWindow::Current();
  window.SetBackButtonVisible(true);
  // Opening the preferences twice must not connect twice. Qt::UniqueConnection sees to that, but
  // it works only with a member function, not with a lambda.
  connect(&window, &AppWindow::BackRequested, this, &MainPage::OnPreferencesBackRequested, Qt::UniqueConnection);
}

void MainPage::OnPreferencesBackRequested() {
  // Called both for the window's back request and on leaving the page, so the panel may already be
  // closed.
  if (!fPreferencesPanel->isVisible()) return;
  fPreferencesPanel->Collapse();
  AppWindow& window = AppWindow::Current();
  window.SetBackButtonVisible(false);
  disconnect(&window, &AppWindow::BackRequested, this, &MainPage::OnPreferencesBackRequested);
}

void MainPage::HandleTryMarletteButtonClicked() {
  fSettingsFlyout.Hide();
  AppUtility::LaunchWebEditor("MainPage");
}

void MainPage::HandleSignInButtonClicked() {
  fSettingsFlyout.Hide();
  AddSignInEventHandler(*fSignInPrompt, this, [this](int) { CloseSignInPrompt(); });
  Detach(ShowSignInAsync(*fSignInPrompt, "MainPage", GetResourceString("SIGNIN_PAGE_CORVANEID_TEXT"),
                         GetResourceString("SIGNUP_PAGE_DESCRIPTION_TEXT")),
         "MainPage::ShowSignInAsync");
}

Task<> MainPage::CheckMandatorySignUp() {
  // Without an identity service nobody is asked, and the credential store stays closed.
  if (!IdentitySettings::IsSignInConfigured()) co_return;
  VxsConnection& connection = VxsConnection::GetInstance();
  // Whether the user is signed in is known only once the stored session has been restored; asking
  // earlier could put the sign-up before somebody who is signed in already. The visibility test
  // below keeps a prompt that is already open from getting a second handler and a second run.
  co_await WhileAlive(this, connection.WhenRestored());
  if (connection.IsSignedIn()) {
    connection.TrackUserAgeGroup();
  } else if (IsSignUpRequired() && !fSignInPrompt->isVisible()) {
    AddSignInEventHandler(*fSignInPrompt, this, [this](int) { CloseSignInPrompt(); });
    Detach(ShowMandatorySignUpAsync(*fSignInPrompt), "MainPage::ShowMandatorySignUpAsync");
  }
}

void MainPage::CloseSignInPrompt() {
  // The handlers are lambdas, which cannot be named here, so the null slot removes all connections
  // from this signal to the page. The next prompt then starts with just the handler it adds.
  disconnect(fSignInPrompt, &SignInPageControl::SignInFinished, this, nullptr);
  fSignInPrompt->Collapse();
  Detach(fSettingsMenu->UpdateSignInState(), "UpdateSignInState, from MainPage::CloseSignInPrompt");
  VxsConnection::GetInstance().TrackUserAgeGroup();
}

Task<> MainPage::HandleSignOutButtonClicked() {
  const bool signedOut = co_await WhileAlive(this, ConfirmSignOutAsync());
  if (!signedOut) co_return;
  fSettingsFlyout.Hide();
  Detach(fSettingsMenu->UpdateSignInState(), "UpdateSignInState, from MainPage::HandleSignOutButtonClicked");
  // Signing out can turn the user into one who must sign in, so the check made on arrival is
  // repeated.
  Detach(CheckMandatorySignUp(), "MainPage::CheckMandatorySignUp");
}

void MainPage::RateTheApp_WebView_ScriptNotify(const QString& answer) {
  // The web page may send other messages; they are neither tracked nor close it. "Yes" is tracked
  // as "Yes:Clicked" and opens the store review, "Cancel" is only tracked, and both close the
  // page.
  if (answer != "Yes" && answer != "Cancel") return;
  TrackAction(kRateTheAppCategory, answer + ":Clicked");
  if (answer == "Yes") AppUtility::OpenStoreReview();
  fRateTheAppWebView->Collapse();
}

}  // namespace Kiravo
