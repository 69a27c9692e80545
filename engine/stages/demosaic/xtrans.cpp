#include "stages/demosaic/xtrans.h"

#include "foundation/math/matrix.h"
#include "negative/engine_negative.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/lab.h"
#include "stages/camera/white_balance.h"
#include "stages/demosaic/log_gamma.h"
#include "stages/demosaic/xtrans_cleanup.h"
#include "stages/demosaic/xtrans_core.h"
#include "stages/noise/rank_filters.h"

void InterpolateFuji6x6(dng_host& host, const zv_negative& negative, const dng_image& src, dng_image& dst,
                        uint32_t srcPlane, const dng_vector& neutral) {
  const double black = negative.Stage3BlackLevelNormalized();
  // Brings the balanced channels back within range for the opponent-colour stages.
  const double rangeScale = neutral.MinEntry();
  // The demosaic balances the channels; the clean-up compares colours in that balance, and the end undoes it.
  const zv_white_balance_options balanced{.fUpward = true, .fBalanced = true, .fBlackLevel = black};
  const zv_white_balance_options unbalance{.fRemove = true, .fUpward = true, .fBlackLevel = black};
  // The opponent planes are rank-filtered against stray colours; lightness keeps its detail.
  constexpr double kRanks[] = {0, 4, 4};

  zv_pipe pipe("InterpolateFuji6x6");
  AppendStage_GetMosaic(pipe, src, srcPlane, 1, {6, 6});
  AppendStage_XTransCore(pipe, negative, neutral, black);
  AppendStage_WhiteBalance3(pipe, neutral, balanced);
  AppendStage_ScaleAroundBlack(pipe, rangeScale, black);
  AppendStage_XYZToLab(pipe, black, zv_encode_log_gamma_cfa_fuji::Get());
  AppendStage_Rank(pipe, kRanks);
  AppendStage_SmoothColor(pipe);
  AppendStage_CleanupYCC(pipe);
  AppendStage_LabToXYZ(pipe, black, zv_decode_log_gamma_cfa_fuji::Get());
  AppendStage_ScaleAroundBlack(pipe, 1 / rangeScale, black);
  AppendStage_WhiteBalance3(pipe, neutral, unbalance);
  AppendStage_PutImage(pipe, dst);
  pipe.PrepareAndRun(host, dst.Bounds(), BufferType::k32);
}
