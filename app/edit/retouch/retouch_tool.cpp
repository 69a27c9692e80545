/*
 * Passes a tap's place on to the engine's blemish repair, with the brush turned into a fraction.
 */
#include "edit/retouch/retouch_tool.h"

#include "edit/retouch/repair.h"

namespace Kiravo {

void RetouchTool::FixBlemishAt(QPointF position) {
  const QSizeF whole = fContext.OriginalImageSize();
  // Brush 10 at scale 0.5 is 20 pixels, or 0.01 of a longer side of 2000.
  const double radius =
      fState.BlemishRemovalBrushSizeValue() / fContext.ImageScale() / std::max(whole.width(), whole.height());
  Detach(RunRepair(fContext,
                   {.attempt = [=](auto& engine) { return engine.FixBlemishAt(position.x(), position.y(), radius, 1); },
                    .doneKey = "BlemishRemoved",
                    .failedKey = "NotFixed"}),
         "RetouchTool::FixBlemishAt");
}

}  // namespace Kiravo
