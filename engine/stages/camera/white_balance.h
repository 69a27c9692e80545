#pragma once

class dng_vector;
class zv_pipe;

struct zv_white_balance_options {
  /// Undoes the stage with the same options.
  bool fRemove = false;
  /// Multiplies the weaker channels up; otherwise the stronger ones down.
  bool fUpward = false;
  /// The samples are balanced already, and only their highlights are blended.
  bool fBalanced = false;
  double fBlackLevel = 0;
};

/// Balances three camera planes, and pulls a channel that nears its clip level toward the others, in a way that can be
/// undone. Raises kErrorProgram unless the neutral has three positive entries.
void AppendStage_WhiteBalance3(zv_pipe& pipe, const dng_vector& neutral, const zv_white_balance_options& options);
