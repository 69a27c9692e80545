#pragma once

// Stages that scale samples or bring them back into 0..1.

#include <cstdint>

class zv_pipe;

/// Makes the pipe pin float samples to 0..1 at this point.
void AppendStage_PinOverrange(zv_pipe& pipe, uint32_t planes);

/// These multiply every sample, without a limit.
void AppendStage_ScaleReal32(zv_pipe& pipe, uint32_t planes, float scale);
void AppendStage_SimpleExposure(zv_pipe& pipe, uint32_t planes, double stops);

/// Maps [blackLevel, 1] onto 0..1.
void AppendStage_AffineToLinear(zv_pipe& pipe, uint32_t planes, double blackLevel, bool clamp);

/// Settles what a render has put off: subtracts a black level above 0, then pins. Clears both, so that a second call
/// appends nothing.
void AppendPendingStages(zv_pipe& pipe, double& pendingBlack, bool& pendingPin, uint32_t planes);
