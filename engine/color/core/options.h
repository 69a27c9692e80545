#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "foundation/core/byte_order.h"

/// The names by which callers set the fields of `HuxOptions`.
enum class HuxOptionTag : uint32_t {
  kLanguage = FourCC("lang"),
  kCountry = FourCC("ctry"),
  kBlackPointCompensation = FourCC("kptc"),
  kNeutralMaximumBlack = FourCC("kprs"),
  kPreserveBlack = FourCC("ppok"),
  kPreservePureInks = FourCC("pall"),
  kGrayToBlack = FourCC("gr2k"),
  kOverRange = FourCC("ovrn"),
  kPreferFloatTags = FourCC("fppf"),
  kSceneRendering = FourCC("rndr"),
  kRunLength = FourCC("RLE "),
  kDither = FourCC("dth8"),
  kRestartDither = FourCC("RstD"),
  kOptimizationLevel = FourCC("optL"),
  kIdleBudget = FourCC("LCL "),
  kMultiProcessing = FourCC("MPS "),
  kMaxThreads = FourCC("mThr"),
  kThreads = FourCC("nThr"),
  kOptimizedRoutines = FourCC("pOpt"),  ///< Has no field: it switches the routine table of the whole process.

  // Stored and reported, without any effect.
  kMinVersion = FourCC("minV"),
  kMaxVersion = FourCC("maxV"),
  kImplicitProfiles = FourCC("impp"),
  kProfileLevel = FourCC("lpo "),
  kTransformLevel = FourCC("lto "),

  // Accepted and ignored.
  kAccuracyLevel = FourCC("aLev"),
  kExternalCMM = FourCC("xCMM"),
};

struct HuxOption {
  HuxOptionTag fTag;
  uint32_t fValue;
};
using HuxOptionList = std::initializer_list<HuxOption>;

/// What decides the steps of a transform, besides its profiles, intent and black points.
struct HuxBuildFlags {
  /// A CMYK source's solid black becomes neutral, whatever other ink lies under it.
  bool fNeutralMaximumBlack = false;
  /// Between two CMYK profiles, what is black ink alone stays so.
  bool fPreserveBlack = false;
  /// The same for each of the four inks.
  bool fPreservePureInks = false;
  /// Neutral colours reach a CMYK destination as black ink alone.
  bool fGrayToBlack = false;
  /// Values outside 0..1 are carried through.
  bool fOverRange = false;
  bool fPreferFloatTags = false;
  /// Between a video profile and an ordinary one, the encoded video values are taken for sRGB.
  bool fSceneRendering = false;
  /// Runs of equal pixels are converted once.
  bool fRunLength = true;

  bool operator==(const HuxBuildFlags&) const = default;
};

constexpr uint16_t TwoCC(const char (&text)[3]) { return static_cast<uint16_t>(text[0] << 8 | text[1]); }

struct HuxOptions : HuxBuildFlags {
  static constexpr uint32_t kHighLevel = 100;

  uint32_t fLanguage = TwoCC("en");
  uint32_t fCountry = TwoCC("US");
  bool fBlackPointCompensation = false;
  /// Applies to 8-bit output only.
  bool fDither = false;
  bool fRestartDither = false;
  bool fMultiProcessing = true;
  /// 0, or kHighLevel for the more exact optimised forms.
  uint32_t fOptimizationLevel = 0;
  /// The bytes of tables that unused transforms may keep in memory, where a host can store them elsewhere.
  uint32_t fIdleBudget = 512 * 1024;
  uint32_t fMaxThreads = 16;
  uint32_t fThreads = 16;

  uint32_t fMinVersion = 2;
  uint32_t fMaxVersion = 4;
  bool fImplicitProfiles = false;
  uint32_t fProfileLevel = 0;
  uint32_t fTransformLevel = 0;

  /// False for a tag that is not known here. Raises "parm", and changes nothing, for a value out of range.
  bool Set(HuxOption option);

  /// Nothing for kExternalCMM. Raises "uOpt" for other tags without a field, and for kMultiProcessing.
  std::optional<uint32_t> Get(HuxOptionTag tag) const;
};
