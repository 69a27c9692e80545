#pragma once

#include "edit/edit_page_view_model.h"
#include "edit/panel/tool_table.h"
#include "edit/save/save_prompts.h"
#include "edit/settings/sign_in_gate.h"
#include "edit/share/share_commands.h"
#include "xaml/layout_aware_page.h"

namespace Kiravo {

class AboutAppPage;
class BetaUserControl;
class DownloadKvoControl;
class FBDialog;
class Preferences;
class SettingsOptionsControl;
class SignInPageControl;

/// The page on which a picture is edited. It opens the tools of the rail, hosts the panels that lie over it, such as
/// the sign-in and the settings, and gives its markup the objects of the commands that need them: the save button and
/// the ways out of a picture, and the shares. Each group of members is defined, with its rows of the connection table
/// and beside its markup, in the folder its heading names.
class EditPage : public Kiravo::KiravoLayoutAwarePage, public IPictureHost, private SignInGate {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Pages are made by navigation")
  Q_PROPERTY(Kiravo::EditPageViewModel* viewModel READ ViewModel CONSTANT)
  /// The tools have captions in place of tooltips.
  Q_PROPERTY(bool showsToolCaptions READ ShowsToolCaptions CONSTANT)
  Q_PROPERTY(Kiravo::SavePrompts* saving READ Saving CONSTANT)
  Q_PROPERTY(Kiravo::ShareCommands* sharing READ Sharing CONSTANT)
  /// Of the rail and the panel together, which the view model keeps clear of the picture.
  Q_PROPERTY(int sideWidth READ SideWidth CONSTANT)

 public:
  EditPage();

  EditPageViewModel* ViewModel() const { return &fViewModel; }
  static bool ShowsToolCaptions();
  static int SideWidth() { return kImageHolderHorizontalReserve; }
  SavePrompts* Saving() { return &fSaving; }
  ShareCommands* Sharing() { return &fSharing; }

  bool AllowsClosing() override { return fSaving.AllowsClosing(); }
  void OpenActivatedImage(const NewImageData& image) override { fSaving.OpenActivatedImage(image); }
  NewImageData CurrentImage() const override { return fViewModel.NavigationData(); }
  void UpdateNeighbours(const NewImageData& image) override { fViewModel.SetNavigationData(image); }

 protected:
  void OnNavigatedTo(const NavigationEventArgs& navigation) override;
  void OnNavigatedFrom(const NavigationEventArgs& navigation) override;

 private:
  ConnectionTable Connections();
  void Subscribe();
  void OnSizeChanged();
  void OnKeyDown(QKeyEvent* event);
  void OnBackRequested();
  void LeaveAfterCleanUp();
  void ShowBetaInvitation();
  Task<> ShowImageOpenErrorDialog();

  /// While this holds, commands do nothing.
  bool IsBusy() const { return fViewModel.Status()->ImageActivityInProgress(); }
  bool IsCovered() const { return fViewModel.Status()->PageCovered(); }

  // ---- panel/ ----

  ConnectionTable PanelConnections();
  /// A row for each tool of the rail, in its order.
  static std::vector<ToolRow> Tools(EditPageViewModel& model);
  /// Throws `std::out_of_range` for `EditTool::None`.
  const ToolRow& RowOf(EditTool::Id tool) const;
  /// A click on a button of the rail, or on an entry of the overview, which names its tool.
  Task<> ToolButtonClicked(int tool);
  /// Waits, asks for a sign-in where the tool needs one, leaves the open tool, reports the tool, shows its hint and
  /// opens it; unless it is open already or there is no picture.
  Task<> OpenRailTool(EditTool::Id tool);
  void LeaveActiveTool();
  void onGridTapped();

  // ---- lists/ ----

  ConnectionTable ListConnections();
  void ListItemTapHandler(ThumbListItemData* item);

  // ---- settings/ ----

  ConnectionTable SettingsConnections();
  void HandlePreferencesButtonClicked();
  void ClosePreferences();
  void HandleAboutAppButtonClicked();
  void HandleTryMarletteButtonClicked();
  void SettingsOptionsClicked();

  // ---- settings/: signing in ----

  void HandleSignInButtonClicked();
  void OnSignInPageClosed(int result);
  Task<> HandleSignOutButtonClicked();
  bool AskForSignInFirst(SignInAction action) override;
  void ShowMandatorySignUp();
  Task<> OnSignInCompleted(int result);
  void ResumeActionAfterSignIn();
  void HideSignInPage();

  EditPageViewModel& fViewModel;
  const std::vector<ToolRow> fTools;
  /// The context of what the page subscribes to while it is the current one.
  std::unique_ptr<QObject> fSubscriptions;

  AboutAppPage* fAboutPanel = nullptr;
  Preferences* fPreferencesPanel = nullptr;
  BetaUserControl* fBetaOverlay = nullptr;
  DownloadKvoControl* fDownloadBanner = nullptr;
  Flyout fSettingsFlyout;
  SettingsOptionsControl* fSettingsMenu = nullptr;
  SignInPageControl* fSignInPrompt = nullptr;
  FBDialog* fFacebookDialog = nullptr;
  /// The back button is there only for the preferences.
  bool fSettingsBackButtonShown = false;

  SavePrompts fSaving{fViewModel, *fViewModel.Hints(), *this};
  ShareCommands fSharing{fViewModel, *this};
};

}  // namespace Kiravo
