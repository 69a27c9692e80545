#pragma once

#include <QMetaObject>

#include <functional>

#include "platform/async.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// The panel on which a user signs in to the identity service, directly or through Google or Facebook, or creates
/// an account. Whoever shows it hides it again when it reports `SignInFinished`.
class SignInPageControl : public Kiravo::UserControl {
  Q_OBJECT
  Q_PROPERTY(bool isFacebookSocialSignInEnabled MEMBER fFacebookEnabled NOTIFY SocialSignInChanged)
  Q_PROPERTY(bool isGoogleSocialSignInEnabled MEMBER fGoogleEnabled NOTIFY SocialSignInChanged)
  Q_PROPERTY(QString headingText MEMBER fHeadingText NOTIFY TextsChanged)
  Q_PROPERTY(QString descriptionText MEMBER fDescriptionText NOTIFY TextsChanged)
  Q_PROPERTY(bool isCancelButtonProminent MEMBER fCrossProminent NOTIFY TextsChanged)
  Q_PROPERTY(bool isCancelButtonVisible MEMBER fCrossVisible NOTIFY TextsChanged)

 public:
  enum Result { kSucceeded = 0, kFailed = 1, kCancelled = 2 };

  SignInPageControl();

  void SetSocialSignIn(bool google, bool facebook);
  void SetTexts(const QString& heading, const QString& description);
  /// Shows the close button in the look of the variant that start-up chose.
  void SetCloseButtonVariant();
  /// A user who must sign in gets no close button, until a sign-in in the browser is under way.
  void CollapseCloseButton();
  void SetWorkflowSource(const QString& source) { fWorkflowSource = source; }

 signals:
  void SignInFinished(int result);
  void SocialSignInChanged();
  void TextsChanged();

 private:
  ConnectionTable Connections();

  void OnCorvaneButtonClicked();
  void OnGoogleButtonClicked();
  void OnFacebookButtonClicked();
  void OnSignUpButtonClicked();
  void OnButtonClicked(const QString& label, const QString& provider, const QString& analyticsValue);
  void CancelButton_Click();
  void OnWindowSizeChanged();
  void SignInWithProvider(const QString& provider);
  void FinishSignIn(int result);
  void SetBusy(bool busy);
  void SetButtonsEnabled(bool enabled);
  Task<> OnSignInCompleted(QString result);

  ScrollViewer fScroller;
  ProgressRing fProgressRing;
  Element fButtons;
  QMetaObject::Connection fCompletion;
  QMetaObject::Connection fSignOut;
  QString fProviderLabel;
  QString fWorkflowSource;
  QString fHeadingText;
  QString fDescriptionText;
  bool fFacebookEnabled = false;
  bool fGoogleEnabled = false;
  bool fCrossProminent = true;
  bool fCrossVisible = true;
};

/// Offers the social providers that the service and this installation both know, and shows the panel. Returns
/// before the user has chosen. A new user who sees it has to sign in from then on.
Task<> ShowSignInAsync(SignInPageControl& prompt, QString workflowSource, QString heading, QString description);
/// The panel that a user who has to sign in is shown.
Task<> ShowMandatorySignUpAsync(SignInPageControl& prompt);
/// Asks whether to sign out, and does so if the user agrees. Yields whether the user did.
Task<bool> ConfirmSignOutAsync();
/// Whether an account is required and nobody is signed in. Never without an identity service.
bool IsSignUpRequired();
QMetaObject::Connection AddSignInEventHandler(SignInPageControl& prompt, const QObject* receiver,
                                              std::function<void(int)> handler);

struct SignInPageControlByMarkup {
  KIRAVO_MARKUP_CONTROL(SignInPageControl);
};

}  // namespace Kiravo
