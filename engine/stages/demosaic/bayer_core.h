#pragma once

class zv_pipe;

/// Makes red, green and blue of a log-encoded mosaic of the canonical form: green along the edges, the others from
/// their differences to it. The noise level is 1 for a typical camera at its base speed.
void AppendStage_BayerCore(zv_pipe& pipe, float noiseLevel, bool forPreview);
