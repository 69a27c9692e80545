#pragma once

#include "platform/async.h"
#include "xaml/user_control.h"

namespace Kiravo {

class JpegQualityPage;
class ResizeImagePage;

/// The preferences, laid over a whole page. Its back button and Escape raise the window's back request, on which the
/// page closes it.
class Preferences : public Kiravo::UserControl {
  Q_OBJECT

 public:
  Preferences();

 private:
  ConnectionTable Connections();

  void OnLoaded();
  void OnWindowSizeChanged();
  void ServerStageSwitchToggleEvent();
  void TrackingSwitchToggleEvent();

 public:
  /// Shows the Facebook account while the user is logged in to it.
  Task<> RefreshFacebookUserInfo();

 private:
  void FacebookLogoutButtonClickHandler();
  void ShowFacebookUser(const QString& name);

  ScrollViewer fScroller;
  /// Switches for those who test the services; never shown to users.
  Panel fServicePanel;
  JpegQualityPage* fJpegQualityPage = nullptr;
  ResizeImagePage* fResizeImagePage = nullptr;
  ToggleSwitch fServerStageSwitch;
  HyperlinkButton fLearnMoreLink;
  ToggleSwitch fTrackingSwitch;
  Panel fFacebookPanel;
  TextBlock fFacebookUserText;
};

struct PreferencesByMarkup {
  KIRAVO_MARKUP_CONTROL(Preferences);
};

}  // namespace Kiravo
