/*
 * Connects the two campaign cards to their markup. The shared base follows the window's size,
 * while each card's constructor loads its own markup and stores that markup's states element in
 * the shared fStates. Clicks are passed on directly as the signals of CampaignCard.
 */
#include "controls/in_app_message.h"

#include "controls/connection_ids.h"
#include "xaml/app_window.h"

namespace Kiravo {

CampaignCard::CampaignCard() {
  FollowWindowSize([this] { WindowSizeChanged(); });
}

void CampaignCard::WindowSizeChanged() {
  const AppWindow& window = AppWindow::Current();
  // A square window counts as landscape: 800 by 800 gives "FullScreenLandscape", 600 by 800
  // "FullScreenPortrait".
  fStates.Set("state", window.width() >= window.height() ? "FullScreenLandscape" : "FullScreenPortrait");
}

// Close and No raise the same signal, so a listener can't tell them apart.
InAppMessageControl::InAppMessageControl() {
  InitializeComponent("controls/in_app_message.qml",
                      {
                          Store(CampaignConnection::States, fStates),
                          Wire<Button>(CampaignConnection::Close).On("clicked", &CampaignCard::NoButtonClicked),
                          Wire<Button>(CampaignConnection::No).On("clicked", &CampaignCard::NoButtonClicked),
                          Wire<Button>(CampaignConnection::Yes).On("clicked", &CampaignCard::YesButtonClicked),
                      });
}

InAppMessageControlDnm::InAppMessageControlDnm() {
  InitializeComponent("controls/in_app_message_dnm.qml",
                      {
                          Store(DoNotMissConnection::States, fStates),
                          Wire<Button>(DoNotMissConnection::No).On("clicked", &CampaignCard::NoButtonClicked),
                          Wire<Button>(DoNotMissConnection::Yes).On("clicked", &CampaignCard::YesButtonClicked),
                      });
}

}  // namespace Kiravo
