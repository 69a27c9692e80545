/*
 * Builds the application's table of types, whose rows tie type names to the C++ classes behind
 * them. Rows makes the list, and KiravoTypes joins it to the libraries' tables in the chain, once,
 * on its first call. Callers share that one table by reference.
 */
#include "shell/kiravo_types.h"

#include "accounts/facebook/fb_component_types.h"
#include "accounts/identity/vxs_user_info_dialog.h"
#include "controls/extra_controls_types.h"
#include "edit/pellwick_types.h"
#include "edit/view_model_locator.h"
#include "panels/tavrik_types.h"
#include "services/localized_strings.h"
#include "shell/main_page.h"

namespace Kiravo {
namespace {

// Rows uses this both as the type of the LocalizedResources member and as the name of the
// AppResources row, so the two cannot drift apart.
constexpr char kAppResourcesType[] = "Tavrik.Resources.AppResources";

std::vector<XamlTypeRow> Rows() {
  return {
      // Making one registers the services of the edit page.
      Creatable<KvoServiceLocator>("Kiravo.ViewModel.KvoServiceLocator", kObjectType).Initializer([] {
        // The object goes away at once; only the effect of its constructor is wanted.
        const KvoServiceLocator registration;
      }),
      SystemType<QObject>(kObjectType),
      Creatable<LocalizedStrings>("Kiravo.Common.LocalizedStrings", kObjectType)
          .Member("LocalizedResources", kAppResourcesType, MemberKind::kReadOnly),
      UserType<AppResources>(kAppResourcesType, kObjectType).ReturnTypeStub(),
      SystemType<UserControl>(kUserControlType),
      SystemType<bool>(kBooleanType),
      TavrikRow("Tavrik.Controls.MakeAppDefaultControl"),
      TavrikRow("Tavrik.Controls.FlipViewControl"),
      TavrikRow("Tavrik.Pages.Settings.AboutAppPage"),
      TavrikRow("Tavrik.Pages.Settings.Preferences"),
      TavrikRow("Tavrik.Controls.RateTheAppControl"),
      TavrikRow("Tavrik.Controls.BetaUserControl"),
      TavrikRow("Tavrik.Controls.DownloadKvoControl"),
      SystemType<QString>(kStringType),
      TavrikRow("Tavrik.Controls.MainTileView"),
      TavrikRow("Tavrik.Controls.SettingsOptionsControl"),
      TavrikRow("Tavrik.Controls.SignInPageControl"),
      Creatable<MainPage>(kMainPageType, kPageType).Local(),
      SystemType<Page>(kPageType),
  };
}

}  // namespace

const XamlTypeTable& KiravoTypes() {
  // A local static is built once even if several threads make the first call at the same time.
  static const XamlTypeTable table = {
      .types = Rows(),
      .chain = {ExtraControlsTypes, TavrikTypes, PellwickTypes, FbComponentTypes, YarrowComponentTypes}};
  return table;
}

}  // namespace Kiravo
