/*
 * Compares the lens corrections in the list at the watch's start with those at its end; one
 * present then and gone now counts as applied. The list and the negative must outlive the watch.
 */
#include "negative/opcodes/opcode_list_watch.h"

#include "negative/engine_negative.h"
#include "negative/opcodes/warp_opcodes.h"

zv_opcode_list_watch::~zv_opcode_list_watch() {
  const Corrections left = Examine(fList);
  zv_negative_facts& facts = fNegative.Facts();
  // Facts are set here and not cleared, so an earlier watch's finding survives.
  facts.fWarpOpcodeApplied |= fAtStart.fWarp && !left.fWarp;
  facts.fPlaneWarpOpcodeApplied |= fAtStart.fPlaneWarp && !left.fPlaneWarp;
  facts.fVignetteOpcodeApplied |= fAtStart.fVignette && !left.fVignette;
}

zv_opcode_list_watch::Corrections zv_opcode_list_watch::Examine(const dng_opcode_list& list) {
  Corrections found;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    found.fVignette |= list.Entry(i).ID() == kOpcodeFixVignetteRadial;
    if (const auto* warp = dynamic_cast<const dng_opcode_WarpRectilinear*>(&list.Entry(i))) {
      found.fWarp |= warp->AllPlanesWarped();
      found.fPlaneWarp |= warp->AnyPlaneWarped();
    }
  }
  return found;
}
