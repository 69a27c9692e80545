/*
 * Renders quantised blocks with the decoder's own RowRenderer, so that the preview shows the loss
 * of quantisation. The constructor fixes one plan of transform, colour conversion and
 * dequantisers, and makes a renderer per task. Calls of FeedPreview that overlap need different
 * task indices, because a task's renderer is reused.
 */
#include "jpeg/encode/preview_generator.h"

#include <algorithm>

namespace ZQJPEG::Impl {

EncodePreviewGenerator::EncodePreviewGenerator(const Frame& frame, int32_t colorSpace,
                                               std::span<const JPEGQuantTable> tables,
                                               const ZQJPEGEncoderLocalControl& control, uint32_t taskCount)
    : fPlan{
          .frame = frame,
          .transform = SelectInverseTransform(control.useVector, control.useFastTransform),
          .conversion = OutputConversion(frame.componentCount, ColorTransform::kYCbCr, colorSpace, control.useVector)} {
  for (const Component& component : frame.Components()) {
    fPlan.tables[component.id] = DecoderQuantTable(tables[component.quantTable].Values());
  }
  fRenderers.reserve(taskCount);
  for (uint32_t task = 0; task < taskCount; ++task) fRenderers.emplace_back(fPlan);
}

void EncodePreviewGenerator::FeedPreview(uint32_t task, BlockStore& store, uint32_t mcuRow,
                                         const ZQJPEGImageContent& target) {
  for (const Component& component : fPlan.frame.Components()) {
    for (uint32_t y = 0; y < component.v; ++y) {
      // Gives the blocks of this MCU row the full count of 64, so that no coefficient is taken as
      // absent. With v = 2, MCU row 3 covers block rows 6 and 7.
      std::fill_n(store.Counts(component.id, mcuRow * component.v + y), component.BlockColumns(), kBlockSize);
    }
  }
  fRenderers[task].Render(store, mcuRow, {mcuRow, mcuRow + 1}, target);
}

}  // namespace ZQJPEG::Impl
