/*
 * Decides whether the usage data notice is due and shows it. Both functions share one stored
 * setting, which is written when the user confirms or when tracking is found to be off.
 */
#include "panels/onboarding/privacy_dialog.h"

#include "controls/dialogs.h"
#include "platform/deployment.h"
#include "services/analytics.h"
#include "services/application_settings.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

constexpr char kSeenKey[] = "privacy_dialog_seen";
constexpr int kSeen = 1;

QString NoticeText() {
  // The dialog shows styled text, so each localised part is escaped to keep characters such as <
  // and & from being read as markup.
  QString text = GetResourceString("PRIVACY_DATA_DIALOG_PART1_TEXT").toHtmlEscaped();
  const QString address = GetResourceString("LEARN_MORE_TRACKING_URL").toHtmlEscaped();
  if (address.isEmpty()) return text;
  // One call with all three values, so a "%2" inside the first text is not replaced in turn.
  return QString("%1 <a href=\"%2\">%3</a>")
      .arg(text, address, GetResourceString("PRIVACY_DATA_DIALOG_PART2_TEXT").toHtmlEscaped());
}

}  // namespace

bool IsPrivacyNoticeDue() {
  // The mark is stored, so switching tracking on later does not make the notice due.
  if (!AnalyticsTracker::IsTrackingEnabled()) SetApplicationSettingsForKey(kSeenKey, kSeen);
  return GetApplicationSettingsForKey(kSeenKey, 0) != kSeen && IsConfigured(DeploymentKey::kAnalyticsAddress);
}

Task<bool> ShowPrivacyDataDialog() {
  const DialogOptions options{.title = GetResourceString("PRIVACY_DATA_DIALOG_HEADING_TEXT"),
                              .text = NoticeText(),
                              .textIsStyled = true,
                              .buttons = {GetResourceString("Continue")}};
  const int button = co_await ShowDialog(options);
  // Dismissal leaves the mark unset, and the notice can come up again.
  if (button == kDialogDismissed) co_return false;
  SetApplicationSettingsForKey(kSeenKey, kSeen);
  co_return true;
}

}  // namespace Kiravo
