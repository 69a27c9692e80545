/*
 * Tests the dialog that shares a picture to Facebook, and the log-out of its connection. The
 * dialog is made by name through the application's type table, as markup would do it, and shown in
 * the window with the share's identifier. Whether a token lies in the credential store before the
 * start decides the path: without one the dialog closes by itself, with one it offers the caption
 * and the Share button.
 */
#include "accounts/facebook/fb_dialog.h"
#include "accounts/facebook/fb_connection.h"
#include "accounts/identity/credential_store.h"
#include "accounts/sharing/task_queue_manager.h"
#include "harness/app_test.h"
#include "platform/failures.h"
#include "services/application_settings.h"
#include "shell/kiravo_types.h"
#include "xaml/xaml_type.h"

namespace test {
namespace {

using namespace Kiravo;

class ShareDialog : public AppTest {
 protected:
  ShareDialog() {
    SkipFirstRun();
    SetApplicationSettingsForKey("privacy_dialog_seen", 1);
  }

  FBDialog& ShowDialog() {
    fDialog = Application().GetXamlType("FbComponent.FBDialog")->ActivateInstance();
    auto& dialog = dynamic_cast<FBDialog&>(*fDialog);
    // This sets the visual parent and not the owner. fDialog owns the dialog and, being a member,
    // destroys it before the AppTest base goes.
    dialog.setParentItem(Window().contentItem());
    dialog.setSize(Window().contentItem()->size());
    Detach(dialog.Show([this] { ++fClosed; }, {{"SHARE_ID", kShareId}, {"SHARE_RESOURCE", "LOCAL"}}), "Show");
    Settle();
    return dialog;
  }

  static constexpr char kShareId[] = "0123456789abcdef0123456789abcdef_";
  std::unique_ptr<QObject> fDialog;
  int fClosed = 0;
};

TEST_F(ShareDialog, ClosesAsCancelDoesWhenTheLogInFails) {
  Start();
  ShowDialog();
  EXPECT_FALSE(FBConnection::GetInstance().IsAvailable());
  ASSERT_TRUE(WaitUntil([&] { return fClosed == 1; }));
  EXPECT_FALSE(Shows("Connecting to Facebook…"));
  EXPECT_TRUE(fDesktop.actions.contains("Edit: SaveShare Menu: FacebookLogin"));
  EXPECT_TRUE(fDesktop.actions.contains("SaveShare: FacebookCancelClicked"));
  EXPECT_FALSE(fDesktop.actions.contains("Edit: SaveShare Menu: FacebookLoginSuccess"));
}

TEST_F(ShareDialog, QueuesTheShareWithItsCaptionAndPutsThePlaceholderBack) {
  // Stored before the start, so that the log-in finds a token and the dialog stays open.
  Await(Service<CredentialStore>().SaveCredential("FacebookInApp", "FacebookInApp", "fb-token"));
  Start();
  const FBDialog& dialog = ShowDialog();
  Find("Share");
  Screenshot("share_dialog");
  EXPECT_EQ(dialog.Caption(), "Add Caption");
  Click("Add Caption");
  EXPECT_EQ(dialog.Caption(), "");
  Type("Dawn");
  // A click clears the placeholder but must leave a typed caption alone.
  Click(PointIn("Dawn"));
  EXPECT_EQ(dialog.Caption(), "Dawn");
  Click("Share");
  EXPECT_EQ(fClosed, 1);
  EXPECT_EQ(dialog.Caption(), "Add Caption");
  // A share closes the dialog with the same action as Cancel, so this action alone does not tell
  // them apart.
  EXPECT_TRUE(fDesktop.actions.contains("SaveShare: FacebookCancelClicked"));
  // The picture was never written, so the queue says so and lets the task go.
  ASSERT_TRUE(WaitUntil([&] { return !fDesktop.toasts.isEmpty(); }));
  EXPECT_EQ(fDesktop.toasts[0].heading, "Upload Failed.");
}

TEST_F(ShareDialog, LoggingOutForgetsTheStoredTokenAndSaysSo) {
  Await(Service<CredentialStore>().SaveCredential("FacebookInApp", "FacebookInApp", "fb-token"));
  Start();
  FBConnection& facebook = FBConnection::GetInstance();
  int loggedOut = 0;
  QObject::connect(&facebook, &FBConnection::LogOutHandlerEvent, [&] { ++loggedOut; });
  ASSERT_TRUE(Await(facebook.IsLoggedIn()));
  Await(facebook.Logout());
  EXPECT_EQ(loggedOut, 1);
  EXPECT_FALSE(fDesktop.secrets.contains("FacebookInApp"));
  EXPECT_FALSE(Await(facebook.IsLoggedIn()));
}

}  // namespace
}  // namespace test
