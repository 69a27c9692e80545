#include "services/prompt_schedule.h"

#include "platform/deployment.h"
#include "services/target_experiments.h"

namespace Kiravo {

bool IsInvitedToBeta() {
  return IsConfigured(DeploymentKey::kBetaSignUpAddress) && AppUtility::GetServerLocale() == "en_US" &&
         GetApplicationSettingsForKey(TargetExperiments::kBetaInvitationKey, kNo) == kYes;
}

}  // namespace Kiravo
