#pragma once

#include "edit/retouch/retouch_state.h"
#include "edit/tool_context.h"

namespace Kiravo {

/// The heal tool, which repairs a spot where the picture is tapped.
class RetouchTool {
 public:
  explicit RetouchTool(ToolContext& context) : fContext(context) {}

  RetouchState& State() { return fState; }

  /// `position` is in fractions of the whole picture.
  void FixBlemishAt(QPointF position);

 private:
  ToolContext& fContext;
  RetouchState fState;
};

}  // namespace Kiravo
