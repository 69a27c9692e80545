#pragma once

#include "edit/retouch/retouch_state.h"
#include "edit/tool_context.h"
#include "platform/async.h"

namespace Kiravo {

/// The tools that repair the picture where it is tapped: red eye and heal. A repair that succeeds is one undo step;
/// one that finds nothing to repair leaves none.
class RetouchTool {
 public:
  explicit RetouchTool(ToolContext& context) : fContext(context) {}

  RetouchState& State() { return fState; }

  /// Positions are fractions of the whole picture.
  void FixRedEyeAt(QPointF position, bool isPetEyeMode);
  void FixBlemishAt(QPointF position);
  void FixRedEyesEverywhere();

 private:
  struct Repair {
    /// Answers whether it changed the picture.
    std::function<bool(IImageEditService&)> attempt;
    /// The keys of the status texts; there need be none while it runs.
    const char* runningKey = "";
    const char* doneKey;
    const char* failedKey;
    std::chrono::seconds outcomeTime = std::chrono::seconds(3);
  };

  Task<> Run(Repair repair);

  ToolContext& fContext;
  RetouchState fState;
};

}  // namespace Kiravo
