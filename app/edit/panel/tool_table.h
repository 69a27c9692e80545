#pragma once

#include "edit/edit_types.h"
#include "edit/hints/hints.h"
#include "edit/tool_context.h"

namespace Kiravo {

/// A tool of the rail: the tool that a click on its button opens, the name that analytics hears, what waits if the
/// user must sign in first, and the hint that its first use shows. Its button names the tool
/// (`tool: EditTool.Crop`), and so does the panel that shows (`visible: viewModel.OpenTool === EditTool.Crop`).
struct ToolRow {
  EditTool::Id id;
  RailTool& tool;
  const char* action;
  SignInAction signIn;
  CoachMarkKind hint;
};

}  // namespace Kiravo
