#pragma once

#include <QtQml/qqmlregistration.h>
#include <QTimer>

#include "platform/async.h"
#include "services/new_image_data.h"
#include "xaml/frame.h"

namespace Kiravo {

class AboutAppPage;
class CampaignPresenter;
class SignInPageControl;
class BetaUserControl;
class DownloadKvoControl;
class FlipViewControl;
class MainTileView;
class MakeAppDefaultControl;
class Preferences;
class RateTheAppControl;
class SettingsOptionsControl;
class WebView;

/// The start page: it gets a picture from the library or the camera, and carries the settings menu and the prompts.
class MainPage : public Kiravo::Page {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Pages are made by navigation")

 public:
  MainPage();
  ~MainPage() override;

 protected:
  void OnNavigatedTo(const NavigationEventArgs& navigation) override;
  void OnNavigatedFrom(const NavigationEventArgs& navigation) override;
  bool IsCached() const override { return true; }

 private:
  ConnectionTable Connections();
  void OnSizeChanged();

  Task<> galleryImagePickerClick();
  Task<> cameraButtonClick();
  void SelectPicture(const NewImageData& image);
  void OpenEditPage();

  /// Shows the sign-in as it stands now in the menu that the settings button opens.
  void SettingsOptionsClicked();
  void HandleAboutAppButtonClicked();
  void HandlePreferencesButtonClicked();
  void OnPreferencesBackRequested();
  void HandleTryMarletteButtonClicked();
  void RateTheApp_WebView_ScriptNotify(const QString& answer);

  // Sign-in and campaigns.
  void HandleSignInButtonClicked();
  Task<> HandleSignOutButtonClicked();
  void CloseSignInPrompt();
  /// Shows the sign-in to a user who must sign in and has not.
  Task<> CheckMandatorySignUp();

  // The prompts, in launch_prompts.cpp.
  void ShowLaunchPrompts(NavigationMode mode);
  void ShowOnboardingOrPrivacyNotice();
  void ShowRateTheAppPromptIfDue();
  void ShowBetaInvitationIfDue();
  void ShowMakeAppDefaultPromptIfDue();
  Task<> RunMakeAppDefaultSequenceAsync();

  ScrollViewer fContentScroller;
  Panel fLayoutGrid;
  MakeAppDefaultControl* fMakeAppDefaultOverlay = nullptr;
  FlipViewControl* fOnboardingOverlay = nullptr;
  AboutAppPage* fAboutPanel = nullptr;
  Preferences* fPreferencesPanel = nullptr;
  RateTheAppControl* fRateTheAppOverlay = nullptr;
  WebView* fRateTheAppWebView = nullptr;
  BetaUserControl* fBetaOverlay = nullptr;
  DownloadKvoControl* fDownloadBanner = nullptr;
  MainTileView* fGalleryTile = nullptr;
  MainTileView* fCameraTile = nullptr;
  Flyout fSettingsFlyout;
  SettingsOptionsControl* fSettingsMenu = nullptr;
  SignInPageControl* fSignInPrompt = nullptr;
  std::unique_ptr<CampaignPresenter> fCampaigns;

  /// Lets the navigation that brought a picture end before the next one begins.
  QTimer fOpenEditPageTimer;
  NewImageData fSelectedImageData;
  /// Set while the picker or the camera is open.
  bool fPickerBusy = false;
};

}  // namespace Kiravo
