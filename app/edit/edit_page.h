#pragma once

#include "edit/edit_page_view_model.h"
#include "edit/hints/hints.h"
#include "edit/panel/tool_table.h"
#include "edit/save/leave_controls.h"
#include "edit/zoom/zoom_controls.h"
#include "xaml/layout_aware_page.h"

namespace Kiravo {

class AboutAppPage;
class BetaUserControl;
class DownloadKvoControl;
class FBDialog;
class Preferences;
class SettingsOptionsControl;
class SignInPageControl;
struct NeighbourStep;

/// The page on which a picture is edited. It turns what the user does into calls of its view model. Each group of
/// members is defined, with its rows of the connection table and beside its markup, in the folder its heading names.
class EditPage : public Kiravo::KiravoLayoutAwarePage, public IPictureHost {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Pages are made by navigation")
  Q_PROPERTY(Kiravo::EditPageViewModel* viewModel READ ViewModel CONSTANT)
  /// The tools have captions in place of tooltips.
  Q_PROPERTY(bool showsToolCaptions READ ShowsToolCaptions CONSTANT)
  Q_PROPERTY(bool offersFacebookShare READ OffersFacebookShare CONSTANT)
  /// Of the rail and the panel together, which the view model keeps clear of the picture.
  Q_PROPERTY(int sideWidth READ SideWidth CONSTANT)

 public:
  EditPage();

  EditPageViewModel* ViewModel() const { return &fViewModel; }
  static bool ShowsToolCaptions();
  /// Only where a Facebook client can sign in.
  static bool OffersFacebookShare();
  static int SideWidth() { return kImageHolderHorizontalReserve; }

  bool AllowsClosing() override;
  void OpenActivatedImage(const NewImageData& image) override;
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
  /// Whether a panel lies over the whole page.
  bool IsCovered() const;
  /// Ends when no operation is running and the engine is free.
  Task<> WaitForImageActivityOnPageAsync();

  // ---- bar/ ----

  ConnectionTable BarConnections();
  void UndoButton_Click();
  void RedoButton_Click();
  Task<> AutoFixButton_Click();
  void CompareButton_Click();

  // ---- panel/ ----

  ConnectionTable PanelConnections();
  /// A row for each tool of the rail, in its order.
  static std::vector<ToolRow> Tools(EditPageViewModel& model);
  /// Throws `std::out_of_range` for `EditTool::None`.
  const ToolRow& RowOf(EditTool::Id tool) const;
  /// A click on a button of the rail, which names its tool.
  Task<> ToolButtonClicked(Button sender);
  /// Waits, asks for a sign-in where the tool needs one, leaves the open tool, reports the tool, shows its hint and
  /// opens it; unless it is open already or there is no picture.
  Task<> OpenRailTool(EditTool::Id tool);
  void LeaveActiveTool();
  void onGridTapped();

  // ---- lists/ ----

  ConnectionTable ListConnections();
  void ListItemTapHandler(Button sender);

  // ---- zoom/ ----

  ConnectionTable ZoomConnections();
  void SetUpZoom();
  void ZoomButton_Click();
  void ZoomSliderValueChanged(Slider sender);
  void ZoomSliderManipulatedCompleted();
  void RestartZoomPanelTimer();
  void OnZoomFactorOptionClicked(Button sender);
  void OnMouseWheelChanged();

  // ---- picture/ ----

  ConnectionTable GestureConnections();
  void editImage_Panned(QPointF shift);
  void editImage_Pinched(double factor, QPointF position);
  void editImage_ManipulationCompleted();

  // ---- save/ ----

  ConnectionTable SaveConnections();
  void SaveButton_Click();
  void SaveAndContinue(SaveWorkflowSource workflow);
  /// Goes on with `workflow`, but first asks about any unsaved edits and, if the user wishes, saves them.
  Task<SaveChoice> ConfirmSaveAndContinue(SaveWorkflowSource workflow, QString title, QString content);
  /// Opens the picture that came from outside, after the question about unsaved edits and after a save under way.
  Task<> ConfirmSaveAndOpenActivatedImage();
  void PromptSaveBeforeLeavingAsync(SaveWorkflowSource workflow);
  void NextImageButtonClicked();
  void PrevImageButtonClicked();
  Task<> StepToNeighbour(const NeighbourStep* step);
  void ShowImageNavigationError(const QString& message);

  // ---- share/ ----

  ConnectionTable ShareConnections();
  Task<> ShareButtonBottom_Click();
  void ShareOnFbButton_Click();
  Task<> ShareToFacebookAsync();
  Task<> PrintButton_Click();
  Task<> PrintPicture();

  // ---- hints/ ----

  ConnectionTable HintConnections();
  /// Only the first time for each kind.
  void ShowCoachMark(CoachMarkKind kind);
  void OnCoachMarkAnimationCompleted();
  void ShowImageNavigationHintIfDue();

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
  /// When the user has to sign in first, shows the sign-in, keeps `action` for after it and answers true.
  bool AskForSignInFirst(SignInAction action);
  void ShowMandatorySignUp();
  Task<> OnSignInCompleted(int result);
  void ResumeActionAfterSignIn();
  void HideSignInPage();

  EditPageViewModel& fViewModel;
  const std::vector<ToolRow> fTools;
  /// The context of what the page subscribes to while it is the current one.
  std::unique_ptr<QObject> fSubscriptions;

  Panel fOverlays;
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

  ZoomControls fZoom;
  LeaveControls fLeaving;
  HintControls fHints;
  bool fIsPrinting = false;
};

}  // namespace Kiravo
