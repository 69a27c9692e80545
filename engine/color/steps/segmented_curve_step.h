#pragma once

#include "color/core/result.h"
#include "color/steps/step.h"

/// Maps one channel through formulas and tables that take turns at break points. It can be run as soon as it has one
/// segment; the latest then goes on for ever, unless it is sampled.
class ICCStepMPECurve final : public ICCEngineStep {
 public:
  /// The break points must rise.
  ICCStepMPECurve(uint32_t channel, std::vector<float> breakPoints)
      : fChannel(channel), fBreakPoints(std::move(breakPoints)) {
    RequireProfile(channel < kHuxMaxChannels);
  }

  /// Raises "bPro" for one too many, and for a sampled segment that is empty or lacks a break point on either side.
  void AppendSegment(ICCMPECurveSegment segment) {
    const size_t index = fSegments.size();
    const bool isSampled = segment.fKind == ICCMPECurveSegment::Kind::kSampled;
    RequireProfile(isSampled ? index > 0 && index < fBreakPoints.size() && !segment.fSamples.empty()
                             : index <= fBreakPoints.size());
    fSegments.push_back(std::move(segment));
  }

  HuxStepRecord Record() const override {
    RequireProfile(!fSegments.empty());
    return HuxSegmentedCurveBlock{fChannel, fBreakPoints, fSegments};
  }

 private:
  uint32_t fChannel;
  std::vector<float> fBreakPoints;
  std::vector<ICCMPECurveSegment> fSegments;
};
