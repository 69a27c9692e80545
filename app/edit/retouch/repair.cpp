#include "edit/retouch/repair.h"

#include "services/localized_strings.h"

namespace Kiravo {

Task<> RunRepair(ToolContext& context, RepairsUnderWay& underWay, Repair repair) {
  const bool otherWork = context.Status()->ImageActivityInProgress() && underWay.count == 0;
  if (otherWork || !context.HasPicture()) co_return;
  ++underWay.count;
  context.Status()->SetImageActivityInProgress(true);
  context.Status()->SetImageActivityStatusText(GetSharedResourceString(repair.runningKey));
  const auto attempt = [&context, &repair](IImageEditService& engine) {
    context.History()->RecordUndoStep(engine);
    const bool repaired = repair.attempt(engine);
    if (!repaired) context.History()->DropUndoStep(engine);
    return repaired;
  };
  // The queue runs the repairs in the order of the taps.
  const bool repaired = co_await context.Queue().Run(attempt);
  --underWay.count;
  if (!context.HasPicture()) co_return;
  // A repair tapped while this one ran is running now: the line keeps the text that its tap put there, and says how a
  // repair went only once the last has ended.
  if (underWay.count == 0) {
    context.Status()->SetImageActivityInProgress(false);
    context.Status()->SetImageActivityStatusText(GetResourceString(repaired ? repair.doneKey : repair.failedKey));
    context.Status()->HideImageActivityStatusTextAfter(repair.outcomeTime);
  }
  context.RenderFitToScreen(true);
}

void CloseRetouching(ToolContext& context, bool keep) {
  if (!keep) {
    context.UndoOpenTool();
    context.RefreshAfterHistoryChange();
  }
  context.Status()->SetImageActivityStatusText({});
  context.LeaveOriginalView();
  context.CollapsedState();
}

}  // namespace Kiravo
