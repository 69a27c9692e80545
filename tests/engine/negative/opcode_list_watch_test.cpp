/*
 * Checks that zv_opcode_list_watch records in the negative's facts the opcodes that left a list
 * during the watch's lifetime, and nothing while they remain.
 */
#include "negative/opcodes/opcode_list_watch.h"

#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/warp_opcodes.h"

namespace {

TEST(OpcodeListWatch, NotesOnlyWhatHasLeftTheList) {
  zv_host host;
  const auto negative = zv_negative::Make(host);
  const zv_negative_facts& facts = negative->Facts();
  dng_warp_params_rectilinear redOnly;
  redOnly.fPlanes = 3;
  // One plane is scaled differently from the others, so this counts as a plane warp and not as a
  // general warp.
  redOnly.fRadial[0][0] = 1.001;
  dng_opcode_list list(3);
  list.Append(std::make_unique<dng_opcode_WarpRectilinear>(redOnly));

  for (const bool consumed : {false, true}) {
    {
      // The inner scope ends the watch before the facts are read.
      const zv_opcode_list_watch watch(*negative, list);
      if (consumed) list.Clear();
    }
    EXPECT_EQ(facts.fPlaneWarpOpcodeApplied, consumed);
    EXPECT_FALSE(facts.fWarpOpcodeApplied || facts.fVignetteOpcodeApplied);
  }
}

}  // namespace
