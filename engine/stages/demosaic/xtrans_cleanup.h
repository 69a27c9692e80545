#pragma once

// The colour clean-up that follows the X-Trans demosaic. Each stage takes three float planes; the last two work on
// lightness and two colour differences, as the opponent-colour stages leave them.

class zv_pipe;

/// g x + b (1 - g) on all three planes: samples at the black level b stay there.
void AppendStage_ScaleAroundBlack(zv_pipe& pipe, double scale, double blackLevel);

/// Smooths the two colour planes along the row, the column and both diagonals, 8 samples each way, giving a neighbour
/// less weight the more its lightness and colour differ. Lightness passes unchanged.
void AppendStage_SmoothColor(zv_pipe& pipe);

/// Softens the lightness a little with a 9-tap kernel that also lifts the finest detail; the colours pass unchanged.
void AppendStage_CleanupYCC(zv_pipe& pipe);
