/*
 * Starts red eye repairs, either at a tapped place or over the whole picture, and picks the status
 * texts for each. Both kinds share one count of repairs under way, by which RunRepair lets taps
 * wait for each other.
 */
#include "edit/retouch/red_eye_tool.h"

#include "edit/retouch/repair.h"
#include "services/analytics.h"

namespace Kiravo {

using namespace std::chrono_literals;

void RedEyeTool::Open() { fContext.OpenEditPanel(EditTool::RedEye, *this); }

void RedEyeTool::ChooseEyes(bool pets) {
  TrackAction("RedEye", pets ? "PetEyeClicked" : "PeopleEyeClicked");
  SetIsPetEyeMode(pets);
}

void RedEyeTool::FixAt(QPointF place) {
  if (fContext.LeaveOriginalView()) return;
  const QPointF position = fContext.Picture()->TransformToOriginalImageCoordinates(place);
  // The mode is read at the tap, so a switch made while the repair waits changes neither the
  // repair nor its texts.
  const bool pets = IsPetEyeMode();
  Detach(RunRepair(fContext, fRepairs,
                   {.attempt = [=](auto& engine) { return engine.FixRedEyeAt(position.x(), position.y(), pets); },
                    .runningKey = "FixingRedEye",
                    .doneKey = pets ? "PetEyeFixed" : "RedEyeFixed",
                    .failedKey = pets ? "NoPetEye" : "NoRedEye"}),
         "RedEyeTool::FixAt");
}

void RedEyeTool::FixEverywhere() {
  // Unlike a tap, this does not wait its turn: it is ignored while anything runs, this tool's own
  // repairs included.
  if (fContext.Status()->ImageActivityInProgress()) return;
  TrackAction(kEditCategory, "RedEyeAutoDetect");
  // The answer is not needed, as no tapped place is involved and the search can go on.
  fContext.LeaveOriginalView();
  Detach(RunRepair(fContext, fRepairs,
                   {.attempt = &IImageEditService::AutoRedEye,
                    .doneKey = "RedEyeFixed",
                    .failedKey = "NoRedEye",
                    .outcomeTime = 2s}),
         "RedEyeTool::FixEverywhere");
}

void RedEyeTool::Commit() { CloseRetouching(fContext, /*keep=*/true); }

void RedEyeTool::Cancel() { CloseRetouching(fContext, /*keep=*/false); }

}  // namespace Kiravo
