#include "services/target_experiments.h"

#include "platform/deployment.h"
#include "platform/failures.h"
#include "platform/telemetry.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/application_settings.h"

namespace Kiravo {
namespace {

struct Variant {
  const char* answer;
  /// Its name in the report.
  const char* label;
};

/// An experiment whose assignments are reported, and in which a user keeps a variant until the service names another.
struct ReportedExperiment {
  const char* baseName;
  const char* cacheKey;
  const char* noAssignment;
  Variant enabled;
  Variant disabled;
  const char* unknownLabel;
};

constexpr ReportedExperiment kMakeDefault = {
    .baseName = "kvow_new_make_kvo_app_default_iam_reorder",
    .cacheKey = TargetExperiments::kMakeDefaultKey,
    .noAssignment = "kvo_velisk_no_response_received_from_target",
    .enabled = {"make_kvo_app_default_reorder_enabled", "NEW_MAKE_KVO_APP_DEFAULT_REORDER_VARIANT"},
    .disabled = {"make_kvo_app_default_reorder_disabled", "NEW_MAKE_KVO_APP_DEFAULT_CONTROL_VARIANT"},
    .unknownLabel = "",
};

constexpr ReportedExperiment kToolLabel = {
    .baseName = "kvow_show_text_with_icons_in_tool",
    .cacheKey = TargetExperiments::kToolLabelKey,
    .noAssignment = "show_text_with_icon_in_tool_default",
    .enabled = {"show_text_with_icon_in_tool_enabled", "SHOW_TEXT_WITH_ICON_IN_TOOL_VARIANT"},
    .disabled = {"show_text_with_icon_in_tool_disabled", "SHOW_TEXT_WITH_ICON_IN_TOOL_CONTROL"},
    .unknownLabel = "SHOW_TEXT_WITH_ICON_IN_TOOL_DEFAULT",
};

constexpr char kSignUpCrossBaseName[] = "kvow_show_different_prominent_cross_button_on_signup_page";

QString GetLocationName(const QString& baseName) { return "prod_" + baseName + "_qSlot"; }

QString GetFirstInstalledVersion() {
  return GetApplicationSettingsForKey(SettingKey::kFirstInstalledVersion, kUnrecordedFirstVersion);
}

QVariantMap BuildRequestParameters() {
  return {{"qslotHost", DeploymentSetting(DeploymentKey::kTargetingHost)},
          {"kvowAppVersion", AppUtility::GetFullPackageVersion()},
          {"kvowFirstInstalledAppVersion", GetFirstInstalledVersion()}};
}

Task<QString> FetchVariantAsync(const char* baseName, const QString& defaultContent) {
  return Service<TargetingService>().LoadContent(GetLocationName(baseName), defaultContent, BuildRequestParameters());
}

Task<> UpdateSignUpCrossVariant() {
  const QString fallback = TargetExperiments::kDefaultSignUpCross;
  const QString answer = co_await FetchVariantAsync(kSignUpCrossBaseName, fallback);
  SetApplicationSettingsForKey(TargetExperiments::kSignUpCrossKey, answer.isEmpty() ? fallback : answer);
}

Task<> UpdateVariant(const ReportedExperiment& experiment) {
  const QString cached = TargetExperiments::ReadCachedVariant(experiment.cacheKey, experiment.noAssignment);
  const QString answer = co_await FetchVariantAsync(experiment.baseName, cached);
  if (answer.isEmpty() || answer == experiment.noAssignment) co_return;

  const char* label = experiment.unknownLabel;
  for (const Variant& variant : {experiment.enabled, experiment.disabled}) {
    if (answer == variant.answer) label = variant.label;
  }
  TrackActionWithData("target_based_experiment",
                      {{"target.activities", GetLocationName(experiment.baseName)}, {"target.variant", label}});
  SetApplicationSettingsForKey(experiment.cacheKey, answer);
}

bool IsEnabled(const ReportedExperiment& experiment, std::optional<bool>& firstAnswer) {
  if (!firstAnswer) firstAnswer = GetApplicationSettingsForKey(experiment.cacheKey, "") == experiment.enabled.answer;
  return *firstAnswer;
}

}  // namespace

TargetExperiments& TargetExperiments::GetInstance() { return Service<TargetExperiments>(); }

void TargetExperiments::Start() {
  Detach(UpdateSignUpCrossVariant(), "TargetExperiments::UpdateSignUpCrossVariant");
  for (const ReportedExperiment* experiment : {&kMakeDefault, &kToolLabel})
    Detach(UpdateVariant(*experiment), QString("TargetExperiments::UpdateVariant of ") + experiment->baseName);
  SetApplicationSettingsForKey(kBetaInvitationKey, kNo);
  SetApplicationSettingsForKey(kCampaignCrossKey, kDefaultCampaignCross);
}

QString TargetExperiments::ReadCachedVariant(const QString& key, const QString& fallback) {
  const QString variant = GetApplicationSettingsForKey(key, "");
  return variant.isEmpty() ? fallback : variant;
}

bool TargetExperiments::IsMakeAppDefaultReorderEnabled() { return IsEnabled(kMakeDefault, fMakeAppDefaultReorder); }

bool TargetExperiments::IsToolTextWithIconEnabled() { return IsEnabled(kToolLabel, fToolTextWithIcon); }

}  // namespace Kiravo
