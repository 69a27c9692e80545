/*
 * Turns a tap and the brush's size into the engine's fractions of the whole picture and starts a
 * blemish repair there. Done and Cancel both close the panel, and Cancel first takes the repairs
 * back.
 */
#include "edit/retouch/heal_tool.h"

#include "edit/retouch/repair.h"
#include "services/analytics.h"

namespace Kiravo {

void HealTool::Open() {
  SetBrushShown(false);
  fContext.OpenEditPanel(EditTool::Heal, *this);
}

void HealTool::SizeBrush(double size) {
  SetBrushSize(qRound(size));
  SetBrushShown(true);
}

void HealTool::BrushSized() { TrackAction("BlemishRemovalBrushSize", QString::number(BrushSize())); }

void HealTool::FixAt(QPointF place) {
  if (fContext.LeaveOriginalView()) return;
  const QPointF position = fContext.Picture()->TransformToOriginalImageCoordinates(place);
  const QSizeF whole = fContext.Picture()->originalSize;
  // Brush 10 at scale 0.2 is 50 pixels; on a picture whose longer side is 4000 that is 0.0125.
  const double radius = BrushSize() / fContext.Picture()->GetImageScale() / std::max(whole.width(), whole.height());
  Detach(RunRepair(fContext, fRepairs,
                   {.attempt = [=](auto& engine) { return engine.FixBlemishAt(position.x(), position.y(), radius, 1); },
                    .doneKey = "BlemishRemoved",
                    .failedKey = "NotFixed"}),
         "HealTool::FixAt");
}

void HealTool::Commit() { CloseRetouching(fContext, /*keep=*/true); }

void HealTool::Cancel() { CloseRetouching(fContext, /*keep=*/false); }

}  // namespace Kiravo
