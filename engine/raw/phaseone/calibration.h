#pragma once

// The corrections that a Phase One or Leaf back records for its own sensor, as opcodes on the negative.

#include <cstdint>
#include <vector>

#include "foundation/core/rect.h"
#include "raw/camera_data/phase_one_bodies.h"

class dng_stream;
class zv_negative;
struct zv_phase_one_values;

/// Appends to opcode list 1 the defect lists, flat fields and output-balancing curves of the sensor-calibration
/// block, over `bounds` (the whole raw image). A block without its byte-order mark or with a directory outside it is
/// ignored, and so is each entry that leaves the block or whose values fail their tests.
void ReadPhaseOneSensorCalibration(zv_negative& negative, dng_stream& stream, const zv_phase_one_values& values,
                                   const dng_rect& bounds, uint32_t phase);

/// The camera calibration of the calibration block's colour entry, where it is plausible.
void ReadPhaseOneColorCalibration(zv_negative& negative, dng_stream& stream, const zv_phase_one_values& values,
                                  uint32_t code);

/// Appends to opcode list 2 the two stitches that blend the seams between the sections of the larger sensors, for
/// the groups whose backs need them. Nothing when there are no seams.
void AddPhaseOneStitchOpcodes(zv_negative& negative, PhaseOneGroup group, const std::vector<int32_t>& rowSeams,
                              const std::vector<int32_t>& columnSeams);
