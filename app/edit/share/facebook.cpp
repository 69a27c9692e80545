// A share of the edited picture to Facebook, which the user confirms with a caption.

#include <QDir>

#include "accounts/facebook/fb_connection.h"
#include "accounts/facebook/fb_dialog.h"
#include "accounts/facebook/share_renditions.h"
#include "edit/edit_page_view_model.h"
#include "edit/settings/sign_in_gate.h"
#include "edit/share/share_commands.h"
#include "platform/failures.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/application_settings.h"

namespace Kiravo {

void ShareCommands::SetFacebookDialog(FBDialog* dialog) { fFacebookDialog = dialog; }

bool ShareCommands::OffersFacebookShare() { return FBConnection::GetInstance().IsAvailable(); }

void ShareCommands::ShareOnFacebook() {
  if (fModel.Status()->ImageActivityInProgress() || !fModel.HasPicture()) return;
  if (fSignIn.AskForSignInFirst(SignInAction::kShareToFacebook)) return;
  fModel.LeaveOriginalView();
  IncrementApplicationSetting("imageSaveCount");
  TrackAction(kSaveShareCategory, "Facebook");
  ShareToFacebook();
}

Task<> ShareCommands::ShareToFacebookAsync() {
  if (!AppUtility::IsInternetAvailable(AppUtility::WhenOffline::kShowToast)) co_return;
  const QString shareId = MakeShareId();
  QDir().mkpath(ShareRenditionFolder());
  // The engine puts the name right after the folder, which the dialog's share finds again by the id.
  co_await WhileAlive(
      this, fModel.CreateCurrentRenditionForShare(ShareRenditionFolder() + shareId, QString(kShareRendition) + ".jpg"));
  fModel.Account()->SetFbDialogVisibility(true);
  const QHash<QString, QString> parameters = {{"SHARE_ID", shareId}, {"SHARE_RESOURCE", "LOCAL"}};
  Detach(fFacebookDialog->Show([this] { fModel.Account()->SetFbDialogVisibility(false); }, parameters),
         "Show, from ShareCommands::ShareToFacebookAsync");
}

}  // namespace Kiravo
