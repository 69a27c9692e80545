#pragma once

class zv_pipe;

/// The noise reduction of the first process version, on Y, Cr and Cb. The amounts are 0..1, and nothing is appended
/// while both are 0. The noise level is relative to an average camera at ISO 100.
void AppendStage_Wavelet(zv_pipe& pipe, double lumAmount, double colorAmount, double noiseLevel);
