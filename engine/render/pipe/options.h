#pragma once

#include <cstdint>

#include "foundation/core/point.h"

/// What the options file says about pipes.
struct zv_pipe_options {
  static constexpr uint32_t kDefaultBufferMultiplier = 384;

  /// The search for a tile size starts from a square of this side. Loading the options file sets it to 256.
  int32_t fBaseTileSide = 512;
  /// "pipeBufferBytes": what one tile buffer may take, in KiB. 0 stands for 400.
  uint32_t fBufferKilobytes = 0;
  /// "pipeBlockSizeY" and "pipeBlockSizeX": with both set, the tile size from which the search starts.
  dng_point fBlockSize = {};
  /// "pipeBufferMultiplier": the side of a full-quality render's tiles, in the pixels that its stages work on. Large
  /// tiles spend less on the margins of wide filters. 0 leaves the size to the byte budget.
  uint32_t fBufferMultiplier = kDefaultBufferMultiplier;
  /// "printStages": times every run.
  bool fPrintStages = false;
};

/// Process-wide; a pipe reads them when it is prepared.
zv_pipe_options PipeOptions();
void SetPipeOptions(const zv_pipe_options& options);
