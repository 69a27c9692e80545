/*
 * Gathers the slots of every kernel family into one table held by value, so that a single
 * assignment resets them all. The set-up assigns an empty table to bring back the portable
 * routines, then lets the installers of each level overwrite slots through the members. Callers go
 * through a const reference per family, bound to a member here, so a later set-up changes what
 * they call without rebinding anything.
 */
#pragma once

#include "kernels/buffer/arithmetic.h"
#include "kernels/buffer/conversion.h"
#include "kernels/buffer/fill.h"
#include "kernels/buffer/interleave.h"
#include "kernels/buffer/statistics.h"
#include "kernels/color/camera.h"
#include "kernels/color/hue.h"
#include "kernels/color/hue_sat_table.h"
#include "kernels/color/matrix.h"
#include "kernels/color/table.h"
#include "kernels/color/white_balance.h"
#include "kernels/detail/blend.h"
#include "kernels/detail/edges.h"
#include "kernels/detail/local_contrast.h"
#include "kernels/detail/sharpen.h"
#include "kernels/detail/smooth.h"
#include "kernels/filter/bilateral_grid.h"
#include "kernels/filter/box.h"
#include "kernels/filter/convolution.h"
#include "kernels/filter/pyramid.h"
#include "kernels/filter/rank.h"
#include "kernels/filter/wavelet.h"
#include "kernels/geometry/aberration.h"
#include "kernels/geometry/downsample.h"
#include "kernels/geometry/resample.h"
#include "kernels/geometry/warp.h"
#include "kernels/mask/ellipse.h"
#include "kernels/mask/heal.h"
#include "kernels/mask/paint.h"
#include "kernels/mask/range.h"
#include "kernels/mosaic/bayer.h"
#include "kernels/mosaic/bayer_repair.h"
#include "kernels/mosaic/square.h"
#include "kernels/mosaic/staggered.h"
#include "kernels/tone/dehaze.h"
#include "kernels/tone/exposure.h"
#include "kernels/tone/grain.h"
#include "kernels/tone/tone_map.h"
#include "kernels/tone/vignette.h"

/// The kernel table as a whole. Only its set-up includes this header; a stage includes the families that it calls.
struct zv_kernel_suite {
  // The set-up's macros take these member names from the lists in kernels/kernel_forms.h, so a
  // member renamed here must be renamed there too.
  ArithmeticKernels fArithmetic;
  ConversionKernels fConversion;
  // Absent from those lists, so no installer touches it and it stays portable at every level.
  FillKernels fFill;
  InterleaveKernels fInterleave;
  StatisticsKernels fStatistics;
  CameraKernels fCamera;
  HueKernels fHue;
  HueSatTableKernels fHueSatTable;
  MatrixKernels fMatrix;
  TableKernels fTable;
  WhiteBalanceKernels fWhiteBalance;
  BlendKernels fBlend;
  EdgeKernels fEdge;
  LocalContrastKernels fLocalContrast;
  SharpenKernels fSharpen;
  SmoothKernels fSmooth;
  // Absent from the lists as well, like fFill.
  BilateralGridKernels fBilateralGrid;
  BoxKernels fBox;
  ConvolutionKernels fConvolution;
  PyramidKernels fPyramid;
  RankKernels fRank;
  WaveletKernels fWavelet;
  AberrationKernels fAberration;
  DownsampleKernels fDownsample;
  ResampleKernels fResample;
  WarpKernels fWarp;
  EllipseKernels fEllipse;
  HealKernels fHeal;
  PaintKernels fPaint;
  RangeMaskKernels fRangeMask;
  BayerKernels fBayer;
  BayerRepairKernels fBayerRepair;
  SquareMosaicKernels fSquareMosaic;
  StaggeredMosaicKernels fStaggeredMosaic;
  DehazeKernels fDehaze;
  ExposureKernels fExposure;
  GrainKernels fGrain;
  ToneMapKernels fToneMap;
  VignetteKernels fVignette;
};

// Counts the pointers held, not the highest slot number: the ellipse family alone has slots
// numbered 300 and 320.
constexpr size_t kKernelSlotCount = 288;
// A slot added without raising the count stops the build here.
static_assert(sizeof(zv_kernel_suite) == kKernelSlotCount * sizeof(void (*)()));
