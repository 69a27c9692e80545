#include "edit/share/sharing.h"

#include <QDir>

#include "accounts/facebook/fb_dialog.h"
#include "controls/dialogs.h"
#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "platform/desktop/file_sharing.h"
#include "platform/failures.h"
#include "platform/files.h"
#include "platform/package.h"
#include "platform/service_locator.h"
#include "services/analytics.h"
#include "services/localized_strings.h"

namespace Kiravo {

QString MakeShareRenditionName() { return Package::kPictureNamePrefix + UniqueNameDigits() + '_'; }

QString GetShareImagePath(const QString& shareRenditionName) {
  const QString folder = Package::LocalFolder() + "/Share/Images/";
  QDir().mkpath(folder);
  return folder + shareRenditionName;
}

Task<bool> EditPageViewModel::CreateCurrentRenditionForShare(QString directoryPath, QString fileName) {
  const auto write = [directoryPath, fileName](IImageEditService& engine) {
    return engine.SaveRenditionToFile(directoryPath, fileName);
  };
  fStatus->SetImageActivityInProgress(true);
  const bool written = co_await fQueue.Run(write);
  fStatus->SetImageActivityInProgress(false);
  co_return written;
}

ConnectionTable EditPage::ShareConnections() {
  return {
      Store(EditConnection::FacebookDialog, fFacebookDialog),
      Wire<Button>(EditConnection::Share).On("clicked", &EditPage::ShareButtonBottom_Click),
      Wire<Button>(EditConnection::Print).On("clicked", &EditPage::PrintButton_Click),
      Wire<Button>(EditConnection::ShareOnFacebook).On("clicked", &EditPage::ShareOnFbButton_Click),
  };
}

Task<> EditPage::ShareButtonBottom_Click() {
  if (IsBusy() || !fViewModel.HasPicture()) co_return;
  if (AskForSignInFirst(SignInAction::kShare)) co_return;
  fViewModel.LeaveOriginalView();
  AnalyticsTracker::Count(AnalyticsTracker::Counter::kImageShared);
  const QString path = GetShareImagePath(MakeShareRenditionName());
  const bool isReady = co_await WhileAlive(this, fViewModel.CreateCurrentRenditionForShare(path, kEditedRendition));

  TrackAction(kSaveShareCategory, "ThirdParty");
  TrackAction("ShareCharm", "Open");
  ShareOutcome outcome = ShareOutcome::kFailed;
  if (isReady) outcome = co_await WhileAlive(this, Service<FileSharing>().SharePicture(path + kEditedRendition));
  if (outcome == ShareOutcome::kCopiedToClipboard) {
    fViewModel.Status()->SetImageActivityStatusText(GetResourceString("SharedToClipboard"));
    fViewModel.Status()->HideImageActivityStatusTextAfter(std::chrono::seconds(3));
  } else if (outcome == ShareOutcome::kFailed) {
    Detach(ShowInfoDialog(GetResourceString("SHARE_CHARM_RENDITION_ERROR"),
                          GetResourceString("SHARE_CHARM_IMAGE_UNAVAILABLE_MSG")),
           "EditPage::ShowInfoDialog");
  }
}

}  // namespace Kiravo
