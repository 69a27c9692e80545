// A share of the edited picture to Facebook, which the user confirms with a caption.

#include <QDir>

#include "accounts/facebook/fb_connection.h"
#include "accounts/facebook/fb_dialog.h"
#include "accounts/facebook/share_renditions.h"
#include "edit/edit_page.h"
#include "platform/failures.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/application_settings.h"

namespace Kiravo {

bool EditPage::OffersFacebookShare() { return FBConnection::GetInstance().IsAvailable(); }

void EditPage::ShareOnFbButton_Click() {
  if (IsBusy() || !fViewModel.HasPicture()) return;
  if (AskForSignInFirst(SignInAction::kShareToFacebook)) return;
  fViewModel.LeaveOriginalView();
  IncrementApplicationSetting("imageSaveCount");
  TrackAction(kSaveShareCategory, "Facebook");
  Detach(ShareToFacebookAsync(), "EditPage::ShareToFacebookAsync");
}

Task<> EditPage::ShareToFacebookAsync() {
  if (!AppUtility::IsInternetAvailable(AppUtility::WhenOffline::kShowToast)) co_return;
  const QString shareId = MakeShareId();
  QDir().mkpath(ShareRenditionFolder());
  // The engine puts the name right after the folder, which the dialog's share finds again by the id.
  co_await WhileAlive(this, fViewModel.CreateCurrentRenditionForShare(ShareRenditionFolder() + shareId,
                                                                      QString(kShareRendition) + ".jpg"));
  fViewModel.Account()->SetFbDialogVisibility(true);
  const QHash<QString, QString> parameters = {{"SHARE_ID", shareId}, {"SHARE_RESOURCE", "LOCAL"}};
  Detach(fFacebookDialog->Show([this] { fViewModel.Account()->SetFbDialogVisibility(false); }, parameters),
         "Show, from EditPage::ShareToFacebookAsync");
}

}  // namespace Kiravo
