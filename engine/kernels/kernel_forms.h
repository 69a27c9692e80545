#pragma once

// Included by every build of a family source, through kernels/support/level.h, and by the set-up.

// The families whose sources list vector forms (`KERNEL_FORMS`), each as its member of the table and its type. Each of
// them is compiled once per level; the set-up calls the installer of every level up to the chosen one, in order.
#define KERNEL_FAMILIES_WITH_FORMS(FAMILY)         \
  FAMILY(fConversion, ConversionKernels)           \
  FAMILY(fStatistics, StatisticsKernels)           \
  FAMILY(fInterleave, InterleaveKernels)           \
  FAMILY(fArithmetic, ArithmeticKernels)           \
  FAMILY(fCamera, CameraKernels)                   \
  FAMILY(fWhiteBalance, WhiteBalanceKernels)       \
  FAMILY(fHue, HueKernels)                         \
  FAMILY(fHueSatTable, HueSatTableKernels)         \
  FAMILY(fMatrix, MatrixKernels)                   \
  FAMILY(fTable, TableKernels)                     \
  FAMILY(fExposure, ExposureKernels)               \
  FAMILY(fGrain, GrainKernels)                     \
  FAMILY(fToneMap, ToneMapKernels)                 \
  FAMILY(fDehaze, DehazeKernels)                   \
  FAMILY(fVignette, VignetteKernels)               \
  FAMILY(fResample, ResampleKernels)               \
  FAMILY(fDownsample, DownsampleKernels)           \
  FAMILY(fWarp, WarpKernels)                       \
  FAMILY(fEllipse, EllipseKernels)                 \
  FAMILY(fLocalContrast, LocalContrastKernels)     \
  FAMILY(fBayerRepair, BayerRepairKernels)         \
  FAMILY(fBayer, BayerKernels)                     \
  FAMILY(fSquareMosaic, SquareMosaicKernels)       \
  FAMILY(fStaggeredMosaic, StaggeredMosaicKernels) \
  FAMILY(fConvolution, ConvolutionKernels)         \
  FAMILY(fBox, BoxKernels)                         \
  FAMILY(fPyramid, PyramidKernels)                 \
  FAMILY(fWavelet, WaveletKernels)                 \
  FAMILY(fRank, RankKernels)                       \
  FAMILY(fEdge, EdgeKernels)                       \
  FAMILY(fSmooth, SmoothKernels)                   \
  FAMILY(fBlend, BlendKernels)                     \
  FAMILY(fSharpen, SharpenKernels)                 \
  FAMILY(fPaint, PaintKernels)                     \
  FAMILY(fRangeMask, RangeMaskKernels)             \
  FAMILY(fHeal, HealKernels)                       \
  FAMILY(fAberration, AberrationKernels)

// The few of them whose sources also list forms at the AVX-512 level, which only they are compiled for.
#define KERNEL_FAMILIES_WITH_AVX512_FORMS(FAMILY) \
  FAMILY(fHue, HueKernels)                        \
  FAMILY(fMatrix, MatrixKernels)                  \
  FAMILY(fExposure, ExposureKernels)              \
  FAMILY(fToneMap, ToneMapKernels)                \
  FAMILY(fDehaze, DehazeKernels)                  \
  FAMILY(fTable, TableKernels)                    \
  FAMILY(fEllipse, EllipseKernels)                \
  FAMILY(fRank, RankKernels)                      \
  FAMILY(fAberration, AberrationKernels)

#define KERNEL_DECLARE_FAMILY(member, Family) struct Family;
KERNEL_FAMILIES_WITH_FORMS(KERNEL_DECLARE_FAMILY)
#undef KERNEL_DECLARE_FAMILY

// A type cannot be enclosed in parentheses here.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define KERNEL_DECLARE_INSTALLER(member, Family) void InstallForms(Family& kernels);
namespace kernel_sse {
KERNEL_FAMILIES_WITH_FORMS(KERNEL_DECLARE_INSTALLER)
}
namespace kernel_avx {
KERNEL_FAMILIES_WITH_FORMS(KERNEL_DECLARE_INSTALLER)
}
namespace kernel_avx2 {
KERNEL_FAMILIES_WITH_FORMS(KERNEL_DECLARE_INSTALLER)
}
namespace kernel_avx512 {
KERNEL_FAMILIES_WITH_AVX512_FORMS(KERNEL_DECLARE_INSTALLER)
}
#undef KERNEL_DECLARE_INSTALLER
