/*
 * Lists the types that the edit page's markup can name, each with its name and, where given, the
 * name of its base. Bases are linked by text, so a name must be spelled alike in its own row and
 * in the rows that derive from it. PellwickTypes builds the table once and adds a chain of other
 * libraries to it.
 */
#include "edit/pellwick_types.h"

#include "accounts/facebook/fb_component_types.h"
#include "accounts/facebook/fb_dialog.h"
#include "accounts/identity/vxs_user_info_dialog.h"
#include "controls/converters.h"
#include "controls/extra_controls_types.h"
#include "edit/edit_page.h"
#include "edit/picture/bitmap_view.h"
#include "edit/view_model_locator.h"
#include "panels/tavrik_types.h"

namespace Kiravo {
namespace {

// These names serve both as a type's own name and as the base or member type in other rows;
// sharing the constants keeps the two from drifting apart.
constexpr char kKiravoPageType[] = "Kiravo.Common.KiravoLayoutAwarePage";
constexpr char kLayoutAwarePageType[] = "Kiravo.Common.LayoutAwarePage";
constexpr char kViewModelType[] = "Kiravo.ViewModel.EditPageViewModel";
constexpr char kManagedViewModelType[] = "Kiravo.Common.ManagedViewModelBase";
constexpr char kViewModelBaseType[] = "Kiravo.Common.ViewModelBase";
constexpr char kObservableType[] = "Kiravo.Common.ObservableObject";
// Used twice: for the slider's own row and as the base of CustomSlider.
constexpr char kSliderType[] = "Windows.UI.Xaml.Controls.Slider";

// The order of the rows matters, so a new type belongs at the end. One line of bases runs from
// EditPageViewModel through ManagedViewModelBase, ViewModelBase and ObservableObject to the object
// type, and each of them has its own row. The locator's read-only EditPage member has the view
// model's type. Rows made by TavrikRow give just a name here, without a C++ type.
std::vector<XamlTypeRow> Rows() {
  return {
      Creatable<KiravoLayoutAwarePage>(kKiravoPageType, kLayoutAwarePageType),
      Creatable<LayoutAwarePage>(kLayoutAwarePageType, kPageType),
      SystemType<Page>(kPageType),
      SystemType<UserControl>(kUserControlType),
      Creatable<ViewModelLocatorDummy>("Kiravo.ViewModelLocatorDummy", kObjectType)
          .Local()
          .Member("EditPage", kViewModelType, MemberKind::kReadOnly),
      SystemType<QObject>(kObjectType),
      UserType<EditPageViewModel>(kViewModelType, kManagedViewModelType).ReturnTypeStub().Local(),
      UserType<ManagedViewModelBase>(kManagedViewModelType, kViewModelBaseType),
      UserType<ViewModelBase>(kViewModelBaseType, kObservableType),
      Creatable<ObservableObject>(kObservableType, kObjectType),
      TavrikRow("Kiravo.Common.BooleanToVisibilityConverter"),
      Creatable<BooleanToMainEditButtonStyleConverter>("Kiravo.Common.BooleanToMainEditButtonStyleConverter",
                                                       kObjectType),
      Creatable<BooleanToListButtonStyleConverter>("Kiravo.Common.BooleanToListButtonStyleConverter", kObjectType),
      Creatable<BooleanToSelectedEditListTextBlockStyleConverter>(
          "Kiravo.Common.BooleanToSelectedEditListTextBlockStyleConverter", kObjectType),
      TavrikRow("Tavrik.Controls.SignInPageControl"),
      SystemType<bool>(kBooleanType),
      TavrikRow("Tavrik.Pages.Settings.AboutAppPage"),
      TavrikRow("Tavrik.Pages.Settings.Preferences"),
      TavrikRow("Tavrik.Controls.BetaUserControl"),
      TavrikRow("Tavrik.Controls.DownloadKvoControl"),
      SystemType<QString>(kStringType),
      Creatable<FBDialog>("FbComponent.FBDialog", kUserControlType),
      Creatable<CustomSlider>("Kiravo.Common.CustomSlider", kSliderType),
      SystemType<Slider>(kSliderType),
      TavrikRow("Tavrik.Controls.SettingsOptionsControl"),
      Creatable<EditPage>(kEditPageType, kKiravoPageType).Local(),
      // The view that the page's markup shows the picture in, after the others so that theirs keep their places.
      Creatable<BitmapView>("Kiravo.BitmapView", kObjectType).Local(),
  };
}

}  // namespace

const XamlTypeTable& PellwickTypes() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference. Initialisation of a local static is thread-safe, and later calls return the same
  // table.
  static const XamlTypeTable table = {
      .types = Rows(), .chain = {ExtraControlsTypes, TavrikTypes, FbComponentTypes, YarrowComponentTypes}};
  return table;
}

}  // namespace Kiravo
