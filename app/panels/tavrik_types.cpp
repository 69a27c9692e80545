/*
 * Builds the table by which markup type names lead to the C++ classes of the shared panels and
 * controls. Rows lists them together with the system types they build on, and TavrikTypes keeps
 * the finished table for the life of the process and chains three further libraries to it.
 * TavrikRow looks a name up in that table and hands out a changed copy, so that another library
 * can list the type as its own non-local row. A new shared control needs a row in Rows before
 * either function can find it.
 */
#include "panels/tavrik_types.h"

#include "accounts/facebook/fb_component_types.h"
#include "accounts/identity/vxs_user_info_dialog.h"
#include "accounts/sign_in/sign_in_page_control.h"
#include "controls/converters.h"
#include "controls/extra_controls_types.h"
#include "controls/in_app_message.h"
#include "panels/main_tile_view.h"
#include "panels/onboarding/flip_view_control.h"
#include "panels/prompts/prompts.h"
#include "panels/settings/about_app_page.h"
#include "panels/settings/jpeg_quality_page.h"
#include "panels/settings/preferences.h"
#include "panels/settings/resize_image_page.h"
#include "panels/settings/settings_options_control.h"
#include "xaml/xaml_error.h"

namespace Kiravo {
namespace {

// These two names serve both as a base or member type and as a row of their own, so each is
// written once to keep the places equal.
constexpr char kButtonType[] = "Windows.UI.Xaml.Controls.Button";
constexpr char kBitmapImageType[] = "Windows.UI.Xaml.Media.Imaging.BitmapImage";

// Describes a control of this library: creatable, derived from UserControl and marked local.
// Members are chained onto the returned row.
template <class T>
XamlTypeRow Control(const QString& fullName) {
  return Creatable<T>(fullName, kUserControlType).Local();
}

// The names are those of the markup and do not follow from the C++ classes: AboutAppPage is under
// Tavrik.Pages.Settings, JpegQualityPage under Tavrik.Controls. Each base or member type that the
// list names has a row in it too, so a new member of another type may need one more. Images are
// held as a QUrl under the bitmap type's name.
std::vector<XamlTypeRow> Rows() {
  std::vector<XamlTypeRow> rows = {
      Control<BetaUserControl>("Tavrik.Controls.BetaUserControl"),
      SystemType<UserControl>(kUserControlType),
      Control<DownloadKvoControl>("Tavrik.Controls.DownloadKvoControl").Member("IconSource", kStringType),
      SystemType<QString>(kStringType),
      SystemType<bool>(kBooleanType),
      Creatable<BooleanToVisibilityConverter>("Kiravo.Common.BooleanToVisibilityConverter", kObjectType).Local(),
      Control<FlipViewControl>("Tavrik.Controls.FlipViewControl"),
      SystemType<QObject>(kObjectType),
      Control<InAppMessageControl>("Tavrik.Controls.InAppMessageControl")
          .Member("CampaignContent", kStringType)
          .Member("CampaignHeadline", kStringType)
          .Member("CancelButtonImageSource", kStringType)
          .Member("IsCancelButtonVisible", kBooleanType)
          .Member("DisplayedImagePath", kStringType),
      Control<InAppMessageControlDnm>("Tavrik.Controls.InAppMessageControlDnm")
          .Member("CampaignContent", kStringType)
          .Member("CampaignHeadline", kStringType)
          .Member("DisplayedImagePath", kStringType),
      Control<MainTileView>("Tavrik.Controls.MainTileView")
          .Member("TileTitle", kStringType)
          .Member("TileIconImagePath", kStringType),
      Control<MakeAppDefaultControl>("Tavrik.Controls.MakeAppDefaultControl"),
      Control<RateTheAppControl>("Tavrik.Controls.RateTheAppControl"),
      Control<SettingsOptionsControl>("Tavrik.Controls.SettingsOptionsControl"),
      // Kept by the control as the others are, but described as plain properties.
      Control<SignInPageControl>("Tavrik.Controls.SignInPageControl")
          .Member("IsFacebookSocialSignInEnabled", kBooleanType, MemberKind::kPlain)
          .Member("IsGoogleSocialSignInEnabled", kBooleanType, MemberKind::kPlain),
      Creatable<CustomButtonWithImage>("Tavrik.Common.CustomButtonWithImage", kButtonType)
          .Local()
          .Member("IconImage", kBitmapImageType),
      SystemType<Button>(kButtonType),
      SystemType<ContentControl>("Windows.UI.Xaml.Controls.ContentControl"),
      SystemType<QUrl>(kBitmapImageType),
      Control<AboutAppPage>("Tavrik.Pages.Settings.AboutAppPage"),
      Control<JpegQualityPage>("Tavrik.Controls.JpegQualityPage"),
      Control<ResizeImagePage>("Tavrik.Controls.ResizeImagePage"),
      Control<Preferences>("Tavrik.Pages.Settings.Preferences"),
  };
  // The rating rows are built elsewhere and join at the end, so TavrikRow finds them like the
  // others.
  std::ranges::move(RatingRows(), std::back_inserter(rows));
  return rows;
}

}  // namespace

const XamlTypeTable& TavrikTypes() {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid. C++ lets only one thread do the building, even when several call at once.
  static const XamlTypeTable table = {.types = Rows(),
                                      .chain = {ExtraControlsTypes, FbComponentTypes, YarrowComponentTypes}};
  return table;
}

// Searches this library's own rows only, by exact name. A type of a chained library is therefore
// not found and raises the error, just as a misspelt name does.
XamlTypeRow TavrikRow(const QString& fullName) {
  const std::vector<XamlTypeRow>& rows = TavrikTypes().types;
  const auto found = std::ranges::find(rows, fullName, &XamlTypeRow::fullName);
  if (found == rows.end()) throw XamlError(XamlError::Kind::kInvalidArgument, fullName + " is not a shared type");
  // A copy, so that clearing the flag does not change the shared table, where the type has to stay
  // local.
  XamlTypeRow row = *found;
  row.isLocal = false;
  return row;
}

}  // namespace Kiravo
