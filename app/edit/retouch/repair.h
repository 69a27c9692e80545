#pragma once

#include <chrono>
#include <functional>

#include "edit/tool_context.h"
#include "platform/async.h"

namespace Kiravo {

/// A repair of the picture where it was tapped. One that succeeds is one undo step; one that finds nothing to repair
/// leaves none.
struct Repair {
  /// Answers whether it changed the picture.
  std::function<bool(IImageEditService&)> attempt;
  /// The keys of the status texts; there need be none while it runs.
  const char* runningKey = "";
  const char* doneKey;
  const char* failedKey;
  std::chrono::seconds outcomeTime = std::chrono::seconds(3);
};

/// The repairs of one tool that were asked for and have not ended.
struct RepairsUnderWay {
  int count = 0;
};

/// Runs `repair` and says how it went. One that is asked for while others of `underWay` run takes its turn after
/// them, so that every tap repairs, and only the last to end says how it went; while any other operation is under way
/// it is not run.
Task<> RunRepair(ToolContext& context, RepairsUnderWay& underWay, Repair repair);

/// Done and Cancel of the tools that repair: closes the panel, after taking back the visit's repairs unless `keep`.
void CloseRetouching(ToolContext& context, bool keep);

}  // namespace Kiravo
