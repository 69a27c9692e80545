#pragma once

#include "edit/connection_ids.h"
#include "edit/edit_types.h"
#include "edit/hints/hints.h"
#include "platform/async.h"

namespace Kiravo {

class EditPage;

/// A tool of the rail: its button and what a click on it runs, the name that analytics hears, what waits if the user
/// must sign in first, and the hint that its first use shows. The panel that shows is the one whose markup names the
/// tool (`visible: viewModel.OpenTool === EditTool.Crop`).
struct ToolRow {
  EditTool::Id tool;
  EditConnection::Id button;
  /// Opens the tool, by way of `EditPage::SwitchToTool`.
  Task<> (EditPage::*open)();
  const char* action;
  SignInAction signIn;
  CoachMarkKind hint;
};

}  // namespace Kiravo
