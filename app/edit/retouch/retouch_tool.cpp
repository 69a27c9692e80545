#include "edit/retouch/retouch_tool.h"

#include "platform/failures.h"
#include "services/analytics.h"
#include "services/localized_strings.h"

namespace Kiravo {

using namespace std::chrono_literals;

Task<> RetouchTool::Run(Repair repair) {
  if (fContext.IsBusy() || !fContext.HasPicture()) co_return;
  fContext.SetBusy(true);
  fContext.ShowStatus(GetSharedResourceString(repair.runningKey));
  const auto attempt = [this, &repair](IImageEditService& engine) {
    fContext.RecordUndoStep(engine);
    const bool repaired = repair.attempt(engine);
    if (!repaired) fContext.DropUndoStep(engine);
    return repaired;
  };
  const bool repaired = co_await fContext.Queue().Run(attempt);
  if (!fContext.HasPicture()) co_return;
  fContext.SetBusy(false);
  fContext.ShowStatus(GetResourceString(repaired ? repair.doneKey : repair.failedKey));
  fContext.HideStatusAfter(repair.outcomeTime);
  fContext.Render(true);
}

void RetouchTool::FixRedEyeAt(QPointF position, bool isPetEyeMode) {
  Detach(Run({.attempt = [=](auto& engine) { return engine.FixRedEyeAt(position.x(), position.y(), isPetEyeMode); },
              .runningKey = "FixingRedEye",
              .doneKey = isPetEyeMode ? "PetEyeFixed" : "RedEyeFixed",
              .failedKey = isPetEyeMode ? "NoPetEye" : "NoRedEye"}),
         "RetouchTool::Run");
}

void RetouchTool::FixRedEyesEverywhere() {
  if (fContext.IsBusy()) return;
  TrackAction(kEditCategory, "RedEyeAutoDetect");
  fContext.LeaveOriginalView();
  Detach(Run({.attempt = &IImageEditService::AutoRedEye,
              .doneKey = "RedEyeFixed",
              .failedKey = "NoRedEye",
              .outcomeTime = 2s}),
         "RetouchTool::Run");
}

void RetouchTool::FixBlemishAt(QPointF position) {
  const QSizeF whole = fContext.OriginalImageSize();
  const double radius =
      fState.BlemishRemovalBrushSizeValue() / fContext.ImageScale() / std::max(whole.width(), whole.height());
  Detach(Run({.attempt = [=](auto& engine) { return engine.FixBlemishAt(position.x(), position.y(), radius, 1); },
              .doneKey = "BlemishRemoved",
              .failedKey = "NotFixed"}),
         "RetouchTool::Run");
}

}  // namespace Kiravo
