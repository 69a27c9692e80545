#pragma once

#include "edit/edit_types.h"

namespace Kiravo {

/// Holds an action back until the user has signed in, where the deployment makes signing up a condition.
class SignInGate {
 public:
  virtual ~SignInGate() = default;

  /// When the user has to sign in first, shows the sign-in, keeps `action` for after it and answers true.
  virtual bool AskForSignInFirst(SignInAction action) = 0;
};

}  // namespace Kiravo
