/*
 * Builds and runs the transform that evaluates a chain of steps, and lets the steps' tables be
 * given up between uses. Construction adds the layouts, works out the leading curves for all 256
 * byte values and, if the host offers a store, copies the tables there. After Purge has dropped
 * the tables, Restore must bring them back before the next evaluation. Pixels go through
 * EvaluatePlanes where ApplySpecial accepts both buffers, and through EvaluateRow in ApplyPacked.
 */
#include "color/transforms/engine_transform.h"

#include "color/core/globals.h"
#include "color/routines/routine_table.h"
#include "color/routines/samples.h"
#include "color/steps/table_step.h"

namespace {

float ValueOfByte(HuxSpace space, uint32_t channel, uint8_t byte) {
  const uint16_t sample = space == HuxSpace::kCMYK                 ? kHuxOne16 - Widen8To15(byte)
                          : space == HuxSpace::kLab && channel > 0 ? WidenChroma(byte)
                                                                   : Widen8To15(byte);
  return static_cast<float>(sample) / kHuxOne16;
}

/// Calls `visit(step, offset)` for each step that has a table, and returns the bytes of all.
template <class Visit>
uint64_t ForEachTable(const ICCStepChain& chain, Visit visit) {
  uint64_t offset = 0;
  for (const auto& step : chain.Steps()) {
    if (step->DataSize() > 0) visit(*step, offset);
    // Each table starts at a multiple of 8: tables of 100 and 20 bytes lie at 0 and 104, and 128
    // is returned. Packing and restoring share this walk, so their offsets agree as long as the
    // sizes stay the same.
    offset += RoundUpToMultiple(step->DataSize(), 8);
  }
  return offset;
}

}  // namespace

std::shared_ptr<HuxEngineTransform> HuxEngineTransform::Make(HuxGlobals& globals, const HuxReuseKey& key,
                                                             ICCStepChain chain) {
  const std::shared_ptr<HuxEngineTransform> transform(new HuxEngineTransform(globals, key, std::move(chain)));
  globals.fEngineTransforms.Add(transform);
  return transform;
}

HuxEngineTransform::HuxEngineTransform(HuxGlobals& globals, const HuxReuseKey& key, ICCStepChain chain)
    : HuxTransform(globals, {.fSrc = key.fSrc, .fDst = key.fDst, .fExtendedRange = key.fFlags.fOverRange}),
      fKey(key),
      fChain(std::move(chain)),
      fRecords(RecordsOf(fChain.Steps())) {
  AddLayouts();
  MakeInputTables();
  PackStepData();
}

void HuxEngineTransform::AddLayouts() {
  fSrcLayouts[1] = LayoutOfSpace(SrcSpace(), HuxDepth::k8);
  fSrcLayouts[2] = LayoutOfSpace(SrcSpace(), HuxDepth::kFloat);
  const HuxLayout floats = LayoutOfSpace(DstSpace(), HuxDepth::kFloat);
  // HuxConcatTransform takes layout 0 for the pixels between its two transforms, so with extended
  // range these stay floats where the space has a packed float layout.
  if (floats != HuxLayout::kPlanar) fDstLayouts[IsExtendedRange() ? 0 : 1] = floats;
}

void HuxEngineTransform::MakeInputTables() {
  const ICCStepSpan steps = fChain.Steps();
  while (fStepsInTables < steps.size() && steps[fStepsInTables]->As<ICCStep1DTable>()) ++fStepsInTables;

  // The whole table passes through the steps as one row, in which pixel n holds byte n on each
  // channel. That works because the steps counted above are curves of single channels; a matrix
  // would mix them.
  static_assert(HuxRowBuffer::kPixels == std::tuple_size_v<HuxInputTable>);
  HuxRowBuffer row;
  for (uint32_t channel = 0; channel < HuxRowBuffer::kChannels; ++channel) {
    for (uint32_t byte = 0; byte <= UINT8_MAX; ++byte) {
      row[channel][byte] = ValueOfByte(SrcSpace(), channel, static_cast<uint8_t>(byte));
    }
  }
  HuxRunSteps(row, HuxRowBuffer::kPixels, std::span(fRecords).first(fStepsInTables));
  for (uint32_t channel = 0; channel < ChannelsOfSpace(SrcSpace()); ++channel) {
    fInputTables.push_back(std::to_array(row.fSamples[channel]));
  }
}

void HuxEngineTransform::PackStepData() {
  const uint64_t size = ForEachTable(fChain, [](ICCEngineStep&, uint64_t) {});
  if (size > 0) fStepData = HuxNewClientScratch(Globals(), size, 1);
  // Without a store the tables stay in memory: PurgeableSize is 0, and Purge and Restore do
  // nothing.
  if (!fStepData) return;
  ForEachTable(fChain,
               [this](ICCEngineStep& step, uint64_t at) { HuxWriteScratch(*fStepData, at, step.RestoreData()); });
}

void HuxEngineTransform::Restore() {
  if (!fStepData) return;
  ForEachTable(fChain,
               [this](ICCEngineStep& step, uint64_t at) { HuxReadScratch(*fStepData, at, step.RestoreData()); });
  // The earlier records may refer to tables that now lie elsewhere.
  fRecords = RecordsOf(fChain.Steps());
}

void HuxEngineTransform::Purge() noexcept {
  if (fStepData) ForEachTable(fChain, [](ICCEngineStep& step, uint64_t) { step.PurgeData(); });
}

bool HuxEngineTransform::ApplySpecial(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows,
                                      uint32_t cols) const {
  if (src.fSpace != SrcSpace() || dst.fSpace != DstSpace() || !HuxCanEvaluatePlanes(src) ||
      !HuxCanEvaluatePlanes(dst)) {
    return false;
  }
  HuxRoutines().EvaluatePlanes(src, dst, rows, cols, IsExtendedRange(), {fRecords, fKey.fFlags.fRunLength});
  return true;
}

void HuxEngineTransform::ApplyPacked(const void* src, void* dst, size_t count, HuxLayout srcLayout,
                                     HuxLayout dstLayout) const {
  // With three curves before a matrix, 8-bit pixels start at record 3, the matrix, as the input
  // tables already hold what the curves give.
  const size_t skipped = InfoOfLayout(srcLayout).fDepth == HuxDepth::k8 ? fStepsInTables : 0;
  HuxRoutines().EvaluateRow(src, dst, count, {srcLayout, IsExtendedRange(), fInputTables},
                            {std::span(fRecords).subspan(skipped), fKey.fFlags.fRunLength}, dstLayout);
}
