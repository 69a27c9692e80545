#pragma once

#include "xaml/observable_property.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// What a page shows of the accounts: the sign-in panel, the Facebook dialog, the panels of the photo-sharing
/// service's own account, and the invitation of beta users.
class AccountFlags : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("AccountFlags is made by the code")

 public:
  KIRAVO_PROPERTY(bool, SignInPageVisibility);
  KIRAVO_PROPERTY(bool, FbDialogVisibility);
  /// The panels of the photo-sharing service's own account, which this build does not offer.
  KIRAVO_PROPERTY(bool, OrrinLoginVisibility);
  KIRAVO_PROPERTY(bool, OrrinSignupVisibility);
  /// The picture came from the photo-sharing service.
  KIRAVO_PROPERTY(bool, IsOrrinImage);
  /// The message for beta users lies over the page.
  KIRAVO_PROPERTY(bool, BetaUserIAMVisibility);

  const RelayCommand CancelOrrinLoginCommand{[this] { CancelOrrinLoginClicked(); }};

 private:
  void CancelOrrinLoginClicked() {
    SetOrrinLoginVisibility(false);
    SetOrrinSignupVisibility(false);
  }
};

}  // namespace Kiravo
