#pragma once

#include <QObject>
#include <QPointer>

#include "platform/async.h"
#include "xaml/user_control.h"

namespace Kiravo {

class EditPageViewModel;
class FBDialog;
class SignInGate;

/// The bar's commands that give the edited picture to others: share it with another application, print it, or share
/// it on Facebook with a caption. Each does nothing while the page is busy or has no picture. The bar calls it as
/// `page.owner.sharing`.
class ShareCommands : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("ShareCommands is made by the edit page")
  /// Only where a Facebook client can sign in.
  Q_PROPERTY(bool OffersFacebookShare READ OffersFacebookShare CONSTANT)

 public:
  ShareCommands(EditPageViewModel& model, SignInGate& signIn) : fModel(model), fSignIn(signIn) {}

  /// The page's dialog, once its markup has been loaded.
  void SetFacebookDialog(FBDialog* dialog);
  static bool OffersFacebookShare();

  Q_INVOKABLE void Share() { Detach(SharePicture(), "ShareCommands::SharePicture"); }
  Q_INVOKABLE void Print() { Detach(PrintOnce(), "ShareCommands::PrintOnce"); }
  Q_INVOKABLE void ShareOnFacebook();

  /// After a sign-in, without its checks.
  void ShareToFacebook() { Detach(ShareToFacebookAsync(), "ShareCommands::ShareToFacebookAsync"); }

 private:
  Task<> SharePicture();
  /// Waits for the operation under way, unless a print is being made already.
  Task<> PrintOnce();
  Task<> PrintPicture();
  Task<> ShareToFacebookAsync();

  EditPageViewModel& fModel;
  SignInGate& fSignIn;
  QPointer<FBDialog> fFacebookDialog;
  bool fIsPrinting = false;
};

}  // namespace Kiravo
