/*
 * Checks the type tables PellwickTypes and TavrikTypes through XamlMetaDataProvider: a type is
 * looked up by its full name, activated, and its members are read and written through their
 * metadata. One test pins the order of a table's rows, and the last one covers the converters
 * without any table. The fixture is AppTest, used for its services and its warning check; no test
 * here starts the application.
 */
#include "controls/converters.h"
#include "edit/edit_test.h"
#include "edit/pellwick_types.h"
#include "panels/tavrik_types.h"
#include "xaml/metadata_provider.h"
#include "xaml/xaml_type.h"

namespace test {
namespace {

using namespace Kiravo;

using EditTypesTest = AppTest;

TEST_F(EditTypesTest, TheLocatorLeadsToTheOneViewModel) {
  XamlMetaDataProvider provider(PellwickTypes());
  const IXamlType* type = provider.GetXamlType("Kiravo.ViewModelLocatorDummy");
  const std::unique_ptr<QObject> locator = type->ActivateInstance();
  const XamlMember* member = type->GetMember("EditPage");
  // Compares addresses, so a second view model of the same class would fail the test.
  EXPECT_EQ(member->GetValue(*locator).value<QObject*>(), &Service<EditPageViewModel>());
  // The provider knows the type but cannot create it, so an instance has to come from a member
  // such as this one.
  EXPECT_FALSE(member->Type()->IsConstructible());
}

TEST_F(EditTypesTest, BothLibrariesReachTheAccountDialogsThroughTheirChains) {
  for (const XamlTypeTable* table : {&PellwickTypes(), &TavrikTypes()}) {
    XamlMetaDataProvider provider(*table);
    for (const char* name : {"FbComponent.FBDialog", "YarrowComponent.VxsUserInfoDialog"}) {
      const IXamlType* type = provider.GetXamlType(name);
      // Asserts instead of expecting, because the next line dereferences the pointer.
      ASSERT_TRUE(type) << name;
      EXPECT_TRUE(type->IsConstructible()) << name;
    }
  }
}

// The lists are compared whole, so a row added, removed, renamed or moved in the table needs the
// same change here.
TEST_F(EditTypesTest, TheEditPagesLibraryListsItsTypesInItsOrderAndTheView) {
  const QStringList names = {"Kiravo.Common.KiravoLayoutAwarePage",
                             "Kiravo.Common.LayoutAwarePage",
                             "Windows.UI.Xaml.Controls.Page",
                             "Windows.UI.Xaml.Controls.UserControl",
                             "Kiravo.ViewModelLocatorDummy",
                             "Object",
                             "Kiravo.ViewModel.EditPageViewModel",
                             "Kiravo.Common.ManagedViewModelBase",
                             "Kiravo.Common.ViewModelBase",
                             "Kiravo.Common.ObservableObject",
                             "Kiravo.Common.BooleanToVisibilityConverter",
                             "Kiravo.Common.BooleanToMainEditButtonStyleConverter",
                             "Kiravo.Common.BooleanToListButtonStyleConverter",
                             "Kiravo.Common.BooleanToSelectedEditListTextBlockStyleConverter",
                             "Tavrik.Controls.SignInPageControl",
                             "Boolean",
                             "Tavrik.Pages.Settings.AboutAppPage",
                             "Tavrik.Pages.Settings.Preferences",
                             "Tavrik.Controls.BetaUserControl",
                             "Tavrik.Controls.DownloadKvoControl",
                             "String",
                             "FbComponent.FBDialog",
                             "Kiravo.Common.CustomSlider",
                             "Windows.UI.Xaml.Controls.Slider",
                             "Tavrik.Controls.SettingsOptionsControl",
                             "Kiravo.EditPage",
                             "Kiravo.BitmapView"};
  QStringList listed;
  for (const XamlTypeRow& row : PellwickTypes().types) listed << row.fullName;
  EXPECT_EQ(listed, names);
}

TEST_F(EditTypesTest, TheSignInControlsSwitchesArePlainMembersThatStillSetIt) {
  for (const XamlTypeTable* table : {&PellwickTypes(), &TavrikTypes()}) {
    XamlMetaDataProvider provider(*table);
    const IXamlType* type = provider.GetXamlType("Tavrik.Controls.SignInPageControl");
    ASSERT_TRUE(type);
    const std::unique_ptr<QObject> control = type->ActivateInstance();
    for (const char* name : {"IsFacebookSocialSignInEnabled", "IsGoogleSocialSignInEnabled"}) {
      const XamlMember* member = type->GetMember(name);
      ASSERT_TRUE(member) << name;
      EXPECT_FALSE(member->IsDependencyProperty()) << name;
      EXPECT_EQ(member->Type()->FullName(), "Boolean");
      // Writing both values in turn catches a setter that does nothing, whatever the control's
      // initial value was.
      for (const bool on : {true, false}) {
        member->SetValue(*control, on);
        EXPECT_EQ(member->GetValue(*control), on) << name;
      }
    }
    // The counterpart to the check above: a member that is a dependency property, which shows that
    // the metadata tells the two kinds apart.
    EXPECT_TRUE(
        provider.GetXamlType("Tavrik.Controls.DownloadKvoControl")->GetMember("IconSource")->IsDependencyProperty());
  }
}

TEST_F(EditTypesTest, ConvertersInvertOnlyFlags) {
  const BooleanToVisibilityConverter visibility;
  EXPECT_EQ(visibility.convert(true), true);
  EXPECT_EQ(visibility.convert(true, "invert"), false);
  // A parameter of true inverts just as the text "invert" does: false becomes true.
  EXPECT_EQ(visibility.convert(false, true), true);
  // A value that is no flag gives false and is not inverted. Were it first read as false and then
  // inverted, the answer would be true.
  EXPECT_EQ(visibility.convert("no flag", "invert"), false);
  EXPECT_TRUE(visibility.convertBack(false, "invert"));
  // The same rule on the way back: only a real visibility value is inverted, anything else is
  // false.
  EXPECT_FALSE(visibility.convertBack("no visibility", "invert"));

  const BooleanToListButtonStyleConverter styles;
  // The round trip shows that convertBack recognises the very styles that convert hands out,
  // without the test naming them.
  EXPECT_TRUE(styles.convertBack(styles.convert(true)));
  EXPECT_FALSE(styles.convertBack(styles.convert(false)));
  // A number is no style, so the answer stays false in spite of the "invert" parameter.
  EXPECT_FALSE(styles.convertBack(1, "invert"));
  EXPECT_EQ(BooleanToSelectedEditListTextBlockStyleConverter().convert(true), "#2A99D0");
}

}  // namespace
}  // namespace test
