/*
 * Shares the edited picture by way of a file. SharePicture makes a unique path prefix, has the
 * engine's queue write the rendition there, and gives the finished file to the platform's sharing
 * service. A rendition that could not be written and a share that failed end in the same dialog; a
 * copy to the clipboard is confirmed by a status text for three seconds.
 */
#include "edit/share/sharing.h"

#include <QDir>

#include "accounts/facebook/fb_dialog.h"
#include "controls/dialogs.h"
#include "edit/edit_page_view_model.h"
#include "edit/settings/sign_in_gate.h"
#include "edit/share/share_commands.h"
#include "platform/desktop/file_sharing.h"
#include "platform/failures.h"
#include "platform/files.h"
#include "platform/package.h"
#include "platform/service_locator.h"
#include "services/analytics.h"
#include "services/localized_strings.h"

namespace Kiravo {

QString MakeShareRenditionName() { return Package::kPictureNamePrefix + UniqueNameDigits() + '_'; }

// The result is a prefix and not a folder: it ends in the underscore of the rendition name, and
// the caller appends "Edited.jpg" directly. Calling this again is fine, as mkpath accepts a folder
// that exists.
QString GetShareImagePath(const QString& shareRenditionName) {
  const QString folder = Package::LocalFolder() + "/Share/Images/";
  QDir().mkpath(folder);
  return folder + shareRenditionName;
}

// The strings are taken by value because the coroutine suspends, and a reference could outlive the
// caller's string.
Task<bool> EditPageViewModel::CreateCurrentRenditionForShare(QString directoryPath, QString fileName) {
  const auto write = [directoryPath, fileName](IImageEditService& engine) {
    return engine.SaveRenditionToFile(directoryPath, fileName);
  };
  fStatus->SetImageActivityInProgress(true);
  const bool written = co_await fQueue.Run(write);
  fStatus->SetImageActivityInProgress(false);
  co_return written;
}

Task<> ShareCommands::SharePicture() {
  // Sharing gives up on a busy page, where printing waits. This comes before the sign-in, so
  // nobody is asked to sign in for a share that cannot happen.
  if (fModel.Status()->ImageActivityInProgress() || !fModel.HasPicture()) co_return;
  if (fSignIn.AskForSignInFirst(SignInAction::kShare)) co_return;
  fModel.LeaveOriginalView();
  AnalyticsTracker::Count(AnalyticsTracker::Counter::kImageShared);
  const QString path = GetShareImagePath(MakeShareRenditionName());
  const bool isReady = co_await WhileAlive(this, fModel.CreateCurrentRenditionForShare(path, kEditedRendition));

  TrackAction(kSaveShareCategory, "ThirdParty");
  TrackAction("ShareCharm", "Open");
  // Starts as failed, so that a missing rendition needs no branch of its own.
  ShareOutcome outcome = ShareOutcome::kFailed;
  if (isReady) outcome = co_await WhileAlive(this, Service<FileSharing>().SharePicture(path + kEditedRendition));
  if (outcome == ShareOutcome::kCopiedToClipboard) {
    fModel.Status()->SetImageActivityStatusText(GetResourceString("SharedToClipboard"));
    fModel.Status()->HideImageActivityStatusTextAfter(std::chrono::seconds(3));
  } else if (outcome == ShareOutcome::kFailed) {
    Detach(ShowInfoDialog(GetResourceString("SHARE_CHARM_RENDITION_ERROR"),
                          GetResourceString("SHARE_CHARM_IMAGE_UNAVAILABLE_MSG")),
           "ShareCommands::ShowInfoDialog");
  }
}

}  // namespace Kiravo
