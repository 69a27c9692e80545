#pragma once

class zv_pipe;

/// To luma and two chroma planes, in 16 bits, for the detail stages. `chromaScale` changes the saturation on the way.
void AppendStage_RGBtoYCC(zv_pipe& pipe, double chromaScale = 1.0);
void AppendStage_YCCtoRGB(zv_pipe& pipe);
/// The two above with nothing between them, as one stage.
void AppendStage_ScaleChroma(zv_pipe& pipe, double scale);
