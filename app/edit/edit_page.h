#pragma once

#include "edit/edit_page_view_model.h"
#include "edit/zoom/zoom_controls.h"
#include "xaml/layout_aware_page.h"

namespace Kiravo {

class AboutAppPage;
class BetaUserControl;
class DownloadKvoControl;
class Preferences;
class SettingsOptionsControl;

/// The page on which a picture is edited. It turns what the user does into calls of its view model. Each group of
/// members is defined, with its rows of the connection table and beside its markup, in the folder its heading names.
class EditPage : public KiravoLayoutAwarePage, public IPictureHost {
  Q_OBJECT
  Q_PROPERTY(Kiravo::EditPageViewModel* viewModel READ ViewModel CONSTANT)
  /// The tools have captions in place of tooltips.
  Q_PROPERTY(bool showsToolCaptions READ ShowsToolCaptions CONSTANT)

 public:
  EditPage();

  EditPageViewModel* ViewModel() const { return &fViewModel; }
  static bool ShowsToolCaptions();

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
  Task<> ShowImageOpenErrorDialog();

  /// While this holds, commands do nothing.
  bool IsBusy() const { return fViewModel.ImageActivityInProgress(); }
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
  Task<> LooksButtonClicked();
  Task<> AdjustButtonClicked();
  Task<> BordersButtonClicked();
  /// What every tool button does first: waits, leaves the open tool and reports `action`. Yields false if `tool` is
  /// open already or there is no picture.
  Task<bool> SwitchToTool(SelectedEdit tool, QString action);
  void LeaveActiveTool();
  void onGridTapped();

  // ---- lists/ ----

  ConnectionTable ListConnections();
  void ListItemTapHandler(Button sender);
  void CategoryButtonClicked(Button sender);
  void Slider_ValueChanged(Slider sender);
  void SecondSlider_ValueChanged(Slider sender);
  void LooksSlider_ValueChanged(Slider sender);
  Task<> CustomLooksCategoryAdd_Tap();
  void CustomLooksCategoryDelete_Tap();

  // ---- zoom/ ----

  ConnectionTable ZoomConnections();
  void SetUpZoom();
  void ZoomButton_Click();
  void ZoomSliderValueChanged(Slider sender);
  void ZoomSliderManipulatedCompleted();
  void RestartZoomPanelTimer();
  void OnZoomFactorOptionClicked(Button sender);
  void OnMouseWheelChanged();

  // ---- crop/ ----

  // ---- radial/ ----

  // ---- retouch/ ----

  // ---- save/ ----

  // ---- share/ ----

  // ---- hints/ ----

  // ---- settings/ ----

  EditPageViewModel& fViewModel;
  /// The context of what the page subscribes to while it is the current one.
  std::unique_ptr<QObject> fSubscriptions;

  Panel fOverlays;
  AboutAppPage* fAboutPanel = nullptr;
  Preferences* fPreferencesPanel = nullptr;
  BetaUserControl* fBetaOverlay = nullptr;
  DownloadKvoControl* fDownloadBanner = nullptr;
  Flyout fSettingsFlyout;
  SettingsOptionsControl* fSettingsMenu = nullptr;

  ZoomControls fZoom;
};

}  // namespace Kiravo
