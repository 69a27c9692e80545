#pragma once

#include <QString>
#include <QVariantMap>

#include "platform/async.h"

namespace Kiravo {

/// The variants of the interface experiments: fetched at every start and cached in the local settings.
class TargetExperiments {
 public:
  static constexpr char kSignUpCrossKey[] = "KVO_TARGET_SHOW_CROSS_BUTTON_ON_SIGNUP_PAGE_LOCAL_SETTINGS_KEY";
  static constexpr char kMakeDefaultKey[] = "KVO_TARGET_MAKE_KVO_APP_DEFAULT_LOCAL_SETTINGS_KEY";
  static constexpr char kToolLabelKey[] = "KVO_TARGET_SHOW_TEXT_WITH_ICON_IN_TOOL_LOCAL_SETTINGS_KEY";
  static constexpr char kBetaInvitationKey[] = "KVO_TARGET_SHOW_BETA_USERS_IAM_LOCAL_SETTINGS_KEY";
  static constexpr char kCampaignCrossKey[] = "KVO_TARGET_SHOW_CROSS_BUTTON_ON_MRQ_IAM_LOCAL_SETTINGS_KEY";

  static constexpr char kDefaultSignUpCross[] = "show_more_prominent_cross_button";
  static constexpr char kDefaultCampaignCross[] = "show_more_prominent_cross_MRQ_IAM";

  static TargetExperiments& GetInstance();

  /// Fetches, reports and caches every variant, without waiting for any.
  static void Start();

  static QString ReadCachedVariant(const QString& key, const QString& fallback);

  /// Each keeps its first answer for the whole run, so that the interface does not change under the user.
  bool IsMakeAppDefaultReorderEnabled();
  bool IsToolTextWithIconEnabled();

 private:
  std::optional<bool> fMakeAppDefaultReorder;
  std::optional<bool> fToolTextWithIcon;
};

}  // namespace Kiravo
