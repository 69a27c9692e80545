#include "edit/retouch/repair.h"

#include "services/localized_strings.h"

namespace Kiravo {

Task<> RunRepair(ToolContext& context, Repair repair) {
  if (context.IsBusy() || !context.HasPicture()) co_return;
  context.SetBusy(true);
  context.ShowStatus(GetSharedResourceString(repair.runningKey));
  const auto attempt = [&context, &repair](IImageEditService& engine) {
    context.RecordUndoStep(engine);
    const bool repaired = repair.attempt(engine);
    if (!repaired) context.DropUndoStep(engine);
    return repaired;
  };
  const bool repaired = co_await context.Queue().Run(attempt);
  if (!context.HasPicture()) co_return;
  context.SetBusy(false);
  context.ShowStatus(GetResourceString(repaired ? repair.doneKey : repair.failedKey));
  context.HideStatusAfter(repair.outcomeTime);
  context.Render(true);
}

void CloseRetouching(ToolContext& context, bool keep) {
  if (!keep) {
    context.UndoOpenTool();
    context.RefreshAfterHistoryChange();
  }
  context.ShowStatus({});
  context.LeaveOriginalView();
  context.ClosePanels();
}

}  // namespace Kiravo
