#pragma once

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
#include "kernels/filter/bilateral_grid.h"
#include "kernels/filter/convolution.h"
#include "kernels/filter/pyramid.h"
#include "kernels/geometry/downsample.h"
#include "kernels/geometry/resample.h"

/// The kernel table as a whole. Only its set-up includes this header; a stage includes the families that it calls.
struct zv_kernel_suite {
  ConversionKernels fConversion;
  FillKernels fFill;
  InterleaveKernels fInterleave;
  StatisticsKernels fStatistics;
  CameraKernels fCamera;
  HueKernels fHue;
  HueSatTableKernels fHueSatTable;
  MatrixKernels fMatrix;
  TableKernels fTable;
  WhiteBalanceKernels fWhiteBalance;
  BilateralGridKernels fBilateralGrid;
  ConvolutionKernels fConvolution;
  PyramidKernels fPyramid;
  DownsampleKernels fDownsample;
  ResampleKernels fResample;
};
