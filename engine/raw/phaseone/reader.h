#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/core/rect.h"
#include "negative/engine_negative.h"
#include "raw/phaseone/calibration.h"

class dng_stream;
class zv_host;
class zv_info;
struct zv_phase_one_values;

/// Phase One's and Leaf's IIQ files: the raw mosaic, undecoded beyond its coding, with the back's corrections as
/// opcodes. Null for any other file, and for backs it does not know.
std::unique_ptr<zv_negative> ReadPhaseOne(zv_host& host, dng_stream& stream, zv_info& info);

/// What the reader knows of a back, in the mode the file was taken in.
struct zv_phase_one_model {
  PhaseOneGroup fGroup = PhaseOneGroup::kEarly;
  bool fBinned = false;  ///< Taken in the back's binned mode.
  dng_rect fActiveArea;  ///< In raw coordinates.
  uint32_t fPhase = 0;
  uint32_t fCropOrigin = 0;
  int32_t fCropAdjustment = 0;
  std::vector<int32_t> fRowSeams;
  std::vector<int32_t> fColumnSeams;
};

/// None for a code that is not a back it reads. Raises kErrorBadFormat for a raw size that the back does not write, and
/// where the active area of a back that records its own does not lie inside the raw image.
std::optional<zv_phase_one_model> PhaseOneModel(uint32_t code, const zv_phase_one_values& values);

/// The gain above the back's base sensitivity at the file's ISO, or 0 for none.
double PhaseOneISOGain(PhaseOneGroup group, uint32_t iso, const zv_phase_one_values& values);
