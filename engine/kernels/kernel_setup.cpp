#include "kernels/kernel_setup.h"

#include <algorithm>
#include <vector>

#include "foundation/image/area_kernels.h"
#include "foundation/routines/reference_kernels.h"
#include "kernels/buffer/area_copies.h"
#include "kernels/kernel_forms.h"
#include "kernels/kernel_suite.h"

namespace {

constinit zv_kernel_suite gSuite;
constinit KernelLevel gLevel = KernelLevel::kPortable;

std::vector<KernelForm>& Forms() {
  static auto& forms = *new std::vector<KernelForm>;  // Kept for workers that outlive static objects.
  return forms;
}

/// Each level's build of a family installs its own forms; a higher level's form replaces a lower one's.
void InstallForms([[maybe_unused]] KernelLevel level) {
#if defined(__x86_64__)
#define KERNEL_INSTALL_SSE(member, Family) kernel_sse::InstallForms(gSuite.member);
#define KERNEL_INSTALL_AVX(member, Family) kernel_avx::InstallForms(gSuite.member);
#define KERNEL_INSTALL_AVX2(member, Family) kernel_avx2::InstallForms(gSuite.member);
#define KERNEL_INSTALL_AVX512(member, Family) kernel_avx512::InstallForms(gSuite.member);
  if (level >= KernelLevel::kSSE) {
    KERNEL_FAMILIES_WITH_FORMS(KERNEL_INSTALL_SSE)
  }
  if (level >= KernelLevel::kAVX) {
    KERNEL_FAMILIES_WITH_FORMS(KERNEL_INSTALL_AVX)
  }
  if (level >= KernelLevel::kAVX2) {
    KERNEL_FAMILIES_WITH_FORMS(KERNEL_INSTALL_AVX2)
  }
  if (level >= KernelLevel::kAVX512) {
    KERNEL_FAMILIES_WITH_AVX512_FORMS(KERNEL_INSTALL_AVX512)
  }
#undef KERNEL_INSTALL_SSE
#undef KERNEL_INSTALL_AVX
#undef KERNEL_INSTALL_AVX2
#undef KERNEL_INSTALL_AVX512
#endif
}

}  // namespace

constinit const ArithmeticKernels& gArithmeticKernels = gSuite.fArithmetic;
constinit const ConversionKernels& gConversionKernels = gSuite.fConversion;
constinit const FillKernels& gFillKernels = gSuite.fFill;
constinit const InterleaveKernels& gInterleaveKernels = gSuite.fInterleave;
constinit const StatisticsKernels& gStatisticsKernels = gSuite.fStatistics;
constinit const CameraKernels& gCameraKernels = gSuite.fCamera;
constinit const HueKernels& gHueKernels = gSuite.fHue;
constinit const HueSatTableKernels& gHueSatTableKernels = gSuite.fHueSatTable;
constinit const MatrixKernels& gMatrixKernels = gSuite.fMatrix;
constinit const TableKernels& gTableKernels = gSuite.fTable;
constinit const WhiteBalanceKernels& gWhiteBalanceKernels = gSuite.fWhiteBalance;
constinit const BlendKernels& gBlendKernels = gSuite.fBlend;
constinit const EdgeKernels& gEdgeKernels = gSuite.fEdge;
constinit const LocalContrastKernels& gLocalContrastKernels = gSuite.fLocalContrast;
constinit const SharpenKernels& gSharpenKernels = gSuite.fSharpen;
constinit const SmoothKernels& gSmoothKernels = gSuite.fSmooth;
constinit const BilateralGridKernels& gBilateralGridKernels = gSuite.fBilateralGrid;
constinit const BoxKernels& gBoxKernels = gSuite.fBox;
constinit const ConvolutionKernels& gConvolutionKernels = gSuite.fConvolution;
constinit const PyramidKernels& gPyramidKernels = gSuite.fPyramid;
constinit const RankKernels& gRankKernels = gSuite.fRank;
constinit const WaveletKernels& gWaveletKernels = gSuite.fWavelet;
constinit const AberrationKernels& gAberrationKernels = gSuite.fAberration;
constinit const DownsampleKernels& gDownsampleKernels = gSuite.fDownsample;
constinit const ResampleKernels& gResampleKernels = gSuite.fResample;
constinit const WarpKernels& gWarpKernels = gSuite.fWarp;
constinit const EllipseKernels& gEllipseKernels = gSuite.fEllipse;
constinit const HealKernels& gHealKernels = gSuite.fHeal;
constinit const PaintKernels& gPaintKernels = gSuite.fPaint;
constinit const RangeMaskKernels& gRangeMaskKernels = gSuite.fRangeMask;
constinit const BayerKernels& gBayerKernels = gSuite.fBayer;
constinit const BayerRepairKernels& gBayerRepairKernels = gSuite.fBayerRepair;
constinit const SquareMosaicKernels& gSquareMosaicKernels = gSuite.fSquareMosaic;
constinit const StaggeredMosaicKernels& gStaggeredMosaicKernels = gSuite.fStaggeredMosaic;
constinit const DehazeKernels& gDehazeKernels = gSuite.fDehaze;
constinit const ExposureKernels& gExposureKernels = gSuite.fExposure;
constinit const GrainKernels& gGrainKernels = gSuite.fGrain;
constinit const ToneMapKernels& gToneMapKernels = gSuite.fToneMap;
constinit const VignetteKernels& gVignetteKernels = gSuite.fVignette;

KernelLevel ProcessorKernelLevel() {
#ifdef __x86_64__
  // These report AVX and its successors only when the operating system saves their registers.
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx")) return KernelLevel::kSSE;
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return KernelLevel::kAVX;
  const bool hasAVX512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  return hasAVX512 ? KernelLevel::kAVX512 : KernelLevel::kAVX2;
#else
  return KernelLevel::kPortable;
#endif
}

// The forms run under the modes of the thread that calls them: none of them sets flush-to-zero or
// denormals-are-zero around its work. They keep denormal inputs and results as the portable routines do, so that
// every form gives the very bits of its slot's portable routine and a picture renders alike at every level; the
// engine's threads run under the default modes.
void SetupKernelSuite(bool useVector, int32_t levelCap) {
  // Nothing else writes the area table, so the first set-up still finds its portable routines there.
  static const AreaKernels kPortableAreaKernels = gAreaKernels;
  gAreaKernels = kPortableAreaKernels;
  InstallAreaCopies(gAreaKernels, kPortableAreaKernels);
  gReferenceKernels = {};
  gSuite = {};
  Forms().clear();
  const KernelLevel forms = useVector
                                ? std::clamp(KernelLevel{levelCap}, KernelLevel::kPortable, ProcessorKernelLevel())
                                : KernelLevel::kPortable;
  InstallForms(forms);
  gLevel = std::min(forms, KernelLevel::kAVX2);
}

void RecordKernelForm(int32_t slot, const char* family, const char* routine, KernelLevel level) {
  std::erase_if(Forms(), [&](const KernelForm& form) { return form.fSlot == slot; });
  Forms().push_back({slot, family, routine, level});
}

std::span<const KernelForm> InstalledKernelForms() { return Forms(); }

KernelLevel KernelSuiteLevel() { return gLevel; }

bool KernelSuiteVectorFlag() { return ProcessorKernelLevel() >= KernelLevel::kSSE; }
