/*
 * Runs the Facebook share panel from sign-in to the queued share. Show hides the caption and the
 * share button, then SignInToFacebook either finds the user signed in or starts a log-in whose
 * signal decides between showing them and closing. Every way out passes through
 * CancelButton_Click, which calls the owner back, cuts the connections and resets the panel.
 * Whether its sender is empty tells it to keep the caption or to restore the placeholder.
 */
#include "accounts/facebook/fb_dialog.h"

#include "accounts/connection_ids.h"
#include "accounts/facebook/fb_connection.h"
#include "accounts/sharing/task_queue_manager.h"
#include "platform/failures.h"
#include "services/analytics.h"

namespace Kiravo {

FBDialog::FBDialog() { InitializeComponent("accounts/facebook/fb_dialog.qml", Connections()); }

// The caption box reports both presses and focus changes, so one click can reach two handlers;
// they share a counter to clear the text only once.
ConnectionTable FBDialog::Connections() {
  return {
      Store(FacebookConnection::Content, fLayout),
      Store(FacebookConnection::Buttons, fButtons),
      Store(FacebookConnection::Message, fMessageText),
      Store(FacebookConnection::Caption, fCaptionBox)
          .On("pressed", &FBDialog::EmptyTextTapped)
          .On("activeFocusChanged", &FBDialog::EmptyTextFocused),
      Store(FacebookConnection::Cancel, fCancelButton).On("clicked", &FBDialog::CancelButton_Click),
      Store(FacebookConnection::Share, fShareButton).On("clicked", &FBDialog::ShareButton_Click),
  };
}

Task<> FBDialog::Show(std::function<void()> closeCallback, QHash<QString, QString> shareParameters) {
  fCloseCallback = std::move(closeCallback);
  fShareParameters = std::move(shareParameters);
  // Set before the panel becomes visible, so that nothing can be shared while the sign-in state is
  // still unknown.
  ShowSignedIn(false);
  setVisible(true);
  co_await WhileAlive(this, SignInToFacebook());
}

Task<> FBDialog::SignInToFacebook() {
  FBConnection& facebook = FBConnection::GetInstance();
  // Called for its refresh; the result is not used, as IsLoggedIn below decides.
  co_await WhileAlive(this, facebook.HandleExpiredToken());
  // Old connections go first, since a repeated Show would otherwise have each signal handled
  // twice. The new ones are in place before Login starts, because its outcome comes only as a
  // signal.
  disconnect(fLoggedIn);
  fLoggedIn = connect(&facebook, &FBConnection::LoggedInHandlerEvent, this, &FBDialog::OnSignedIn);
  disconnect(fLoggedOut);
  fLoggedOut = connect(&facebook, &FBConnection::LogOutHandlerEvent, this, &FBDialog::OnLoggedOut);
  if (co_await WhileAlive(this, facebook.IsLoggedIn())) {
    TrackAction("Edit", "SaveShare Menu: FacebookLoginAuto");
    ShowSignedIn(true);
  } else {
    TrackAction("Edit", "SaveShare Menu: FacebookLogin");
    Detach(facebook.Login(), "Login, from FBDialog::SignInToFacebook");
  }
}

// Disconnecting first makes this answer one log-in only; a later one started elsewhere does not
// reach the panel.
void FBDialog::OnSignedIn(const QString& token) {
  disconnect(fLoggedIn);
  // A log-in that ends without a token ends the share as Cancel does.
  if (token.isEmpty()) {
    CancelButton_Click({});
    return;
  }
  TrackAction("Edit", "SaveShare Menu: FacebookLoginSuccess");
  ShowSignedIn(true);
}

// The message and the two sharing controls exclude each other.
void FBDialog::ShowSignedIn(bool signedIn) {
  fShareButton.SetVisible(signedIn);
  fCaptionBox.SetVisible(signedIn);
  fMessageText.SetVisible(!signedIn);
}

// The first touch clears the box whatever it holds; later ones clear it only while it shows the
// placeholder. If focus came first, the count is already 1 and the text empty, so nothing more
// happens, and a typed "Hello" survives another press.
void FBDialog::EmptyTextTapped() {
  if (sCaptionTouches == 0 || fCaptionBox.Text() == kCaptionPlaceholder) fCaptionBox.SetText({});
  ++sCaptionTouches;
}

// Losing the focus does not count as a touch. Unlike a press, gaining it again leaves even the
// placeholder in place.
void FBDialog::EmptyTextFocused(bool focused) {
  if (!focused) return;
  if (sCaptionTouches == 0) fCaptionBox.SetText({});
  ++sCaptionTouches;
}

void FBDialog::OnLoggedOut() { CancelButton_Click({}); }

// The callback runs first, while the panel is still visible and connected. Members are used after
// it, so it must not destroy the dialog.
void FBDialog::CancelButton_Click(Element sender) {
  if (fCloseCallback) fCloseCallback();
  disconnect(fLoggedOut);
  disconnect(fLoggedIn);
  Collapse();
  // A sign-out closes the panel without touching what the user wrote.
  if (sender) fCaptionBox.SetText(kCaptionPlaceholder);
  // Starts the count afresh, so the first touch at the next showing clears the box again.
  sCaptionTouches = 0;
  TrackAction("SaveShare", "FacebookCancelClicked");
}

void FBDialog::ShareButton_Click() {
  const QString caption = fCaptionBox.Text();
  // Without both values there is nothing to queue, and the panel simply stays open.
  if (!fShareParameters.contains("SHARE_ID") || !fShareParameters.contains("SHARE_RESOURCE")) return;
  // An untouched placeholder is sent as an empty caption, so the hint never becomes the user's
  // text.
  const TextDictionary parameters = {{"SHARE_ID", fShareParameters["SHARE_ID"]},
                                     {"SHARE_RESOURCE", fShareParameters["SHARE_RESOURCE"]},
                                     {"CAPTION", caption == kCaptionPlaceholder ? QString() : caption}};
  // The share's id also serves as the task's id.
  const TaskObject task{.mDictionary = parameters,
                        .mShareDestination = QString(TaskQueueManager::kFacebookDestination),
                        .mTaskId = fShareParameters["SHARE_ID"]};
  // The queue is not awaited, so the panel closes at once and does not learn how the share ends.
  Detach(TaskQueueManager::GetInstance().EnqueueTaskAsync(task, TaskType::KvoShare),
         "EnqueueTaskAsync, from FBDialog::ShareButton_Click");
  fCaptionBox.SetText({});
  // Passing the button gives a sender that is not empty, so the placeholder returns for the next
  // share.
  CancelButton_Click(fShareButton);
}

}  // namespace Kiravo
