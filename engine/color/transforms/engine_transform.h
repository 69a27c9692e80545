#pragma once

#include <optional>

#include "color/core/colorimetry.h"
#include "color/core/options.h"
#include "color/core/scratch.h"
#include "color/routines/row_evaluation.h"
#include "color/steps/step.h"
#include "color/transforms/transform.h"
#include "foundation/core/fingerprint.h"

/// The darkest colours of a source and a destination, as L with 32768 for 100.
struct HuxBlackPoints {
  uint16_t fSrc = 0;
  uint16_t fDst = 0;

  bool operator==(const HuxBlackPoints&) const = default;
};

/// All that an engine transform was built from; while one lives, it serves every request with an equal key.
struct HuxReuseKey {
  HuxSide fSrc;
  HuxSide fDst;
  /// Of the header fields and tags that were read; null for a missing destination.
  dng_fingerprint fSrcDigest;
  dng_fingerprint fDstDigest;
  /// The source's and the destination's, for the absolute intent where they differ.
  std::optional<std::array<HuxFixedXYZ, 2>> fWhitePoints;
  HuxBlackPoints fBlackPoints;
  HuxBuildFlags fFlags;

  bool operator==(const HuxReuseKey&) const = default;
};

/// The general transform: it evaluates a chain of steps in floating point.
class HuxEngineTransform final : public HuxTransform {
 public:
  /// Also lists it with the engine, where it can be found by its key.
  static std::shared_ptr<HuxEngineTransform> Make(HuxGlobals& globals, const HuxReuseKey& key, ICCStepChain chain);

  const HuxReuseKey& Key() const { return fKey; }

  uint64_t PurgeableSize() const override { return fStepData ? fStepData->Size() : 0; }

  std::unique_ptr<HuxXYZToRGBRecord> ExtractXYZToRGB() const override;
  std::unique_ptr<HuxXYZToRGBFloatRecord> ExtractXYZToRGBFloat() const override;
  std::unique_ptr<HuxRGBToXYZRecord> ExtractRGBToXYZ() const override;
  std::unique_ptr<HuxRGBToRGBRecord> ExtractRGBToRGB() const override;
  std::unique_ptr<HuxRGBToRGBExtendedRecord> ExtractRGBToRGBExtended() const override;

 private:
  HuxEngineTransform(HuxGlobals& globals, const HuxReuseKey& key, ICCStepChain chain);

  void AddLayouts();
  void MakeInputTables();
  void PackStepData();

  void Restore() override;
  void Purge() noexcept override;
  bool ApplySpecial(const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows, uint32_t cols) const override;
  void ApplyPacked(const void* src, void* dst, size_t count, HuxLayout srcLayout, HuxLayout dstLayout) const override;

  HuxReuseKey fKey;
  ICCStepChain fChain;
  std::vector<HuxStepRecord> fRecords;

  /// For 8-bit sources the curves with which the chain begins are worked out in advance, and so many steps skipped.
  std::vector<HuxInputTable> fInputTables;
  size_t fStepsInTables = 0;

  /// A copy of the steps' tables, where the host offers a store for it.
  std::unique_ptr<HuxScratch> fStepData;
};
