/*
 * Fills a card with the app's version, a sorted list of contributors, a link to the legal terms
 * and a panel for US users. The constructor joins the markup's elements to the fields through the
 * connection table and only then fills them, because the filling writes to those fields. The link
 * follows the server locale, while the panel follows the device's region or the signed-in user's
 * country. Pressing Close collapses the control.
 */
#include "panels/settings/about_app_page.h"

#include "accounts/identity/identity_settings.h"
#include "accounts/identity/vxs_connection.h"
#include "panels/settings/connection_ids.h"
#include "platform/deployment.h"
#include "platform/device_info.h"
#include "services/app_utility.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

/// The web site keeps a folder for every country but the United States.
QString LegalTermsAddress() {
  if (!IsConfigured(DeploymentKey::kWebsiteAddress)) return {};
  // The country is what follows the first underscore: "de_DE" gives "de" and the folder "de/",
  // "en_US" gives "us" and no folder.
  const QString country = AppUtility::GetServerLocale().section('_', 1).toLower();
  const QString folder = country == "us" ? QString() : country + '/';
  // No slash is added between the address and the folder, so the configured address has to end in
  // one.
  return DeploymentSetting(DeploymentKey::kWebsiteAddress) + folder + "legal/licenses-terms.html";
}

}  // namespace

AboutAppPage::AboutAppPage()
    : fContributors{"The Velmora engine team", "The Kiravo team", "Our beta testers",
                    "Intel Corporation, for the face and eye classifiers"} {
  InitializeComponent("panels/settings/about_app_page.qml", Connections());
  SetUpVersionAndLegalLinks();
}

ConnectionTable AboutAppPage::Connections() {
  return {
      Store(AboutConnection::UsOnlyPanel, fUsOnlyPanel),
      Store(AboutConnection::LegalTermsLink, fLegalTermsLink),
      Store(AboutConnection::Version, fVersionText),
      Store(AboutConnection::Credits, fCreditsText),
      Wire<Button>(AboutConnection::Close).On("clicked", &UserControl::Collapse),
  };
}

void AboutAppPage::SetUpVersionAndLegalLinks() {
  fVersionText.SetText(GetResourceString("ABOUT_APP_VERSION_TEXT") + ": " + AppUtility::GetAppVersion());
  // Sorts the field itself, so a repeated call gives the same text, and the order in the
  // constructor does not matter.
  std::sort(fContributors.begin(), fContributors.end(),
            [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });
  fCreditsText.SetText(fContributors.join(", "));
  fLegalTermsLink.SetNavigateUri(LegalTermsAddress());
  // Made for every region, but only where a service could have signed somebody in: it reads the credential store.
  if (IdentitySettings::IsSignInConfigured()) VxsConnection::GetInstance();
  fUsOnlyPanel.SetVisible(IsUsUser());
}

// The device's region is enough by itself; the account is asked only when that region is another
// one. The comparison is case-sensitive.
bool AboutAppPage::IsUsUser() {
  constexpr char kUnitedStates[] = "US";
  if (DeviceInfo::HomeRegion() == kUnitedStates) return true;
  // Without an identity service nobody is signed in.
  if (!IdentitySettings::IsSignInConfigured()) return false;
  const VxsConnection& connection = VxsConnection::GetInstance();
  const std::optional<VxsUserInfo>& user = connection.UserInfo();
  // The user info is optional even during a sign-in, so it is tested before its country is read.
  return connection.IsSignedIn() && user && user->countryCode == kUnitedStates;
}

}  // namespace Kiravo
