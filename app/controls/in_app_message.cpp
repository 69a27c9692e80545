#include "controls/in_app_message.h"

#include "xaml/app_window.h"

namespace Kiravo {

CampaignCard::CampaignCard() {
  FollowWindowSize([this] { WindowSizeChanged(); });
}

void CampaignCard::WindowSizeChanged() {
  const AppWindow& window = AppWindow::Current();
  fStates.Set("state", window.width() >= window.height() ? "FullScreenLandscape" : "FullScreenPortrait");
}

InAppMessageControl::InAppMessageControl() {
  InitializeComponent("controls/in_app_message.qml", {
                                                         Store(2, fStates),
                                                         Wire<Button>(6).On("clicked", &CampaignCard::NoButtonClicked),
                                                         Wire<Button>(8).On("clicked", &CampaignCard::NoButtonClicked),
                                                         Wire<Button>(9).On("clicked", &CampaignCard::YesButtonClicked),
                                                     });
}

InAppMessageControlDnm::InAppMessageControlDnm() {
  InitializeComponent("controls/in_app_message_dnm.qml",
                      {
                          Store(2, fStates),
                          Wire<Button>(9).On("clicked", &CampaignCard::NoButtonClicked),
                          Wire<Button>(10).On("clicked", &CampaignCard::YesButtonClicked),
                      });
}

}  // namespace Kiravo
