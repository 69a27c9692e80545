/*
 * Converts float samples between a linear scale and base-2 logarithms, in place. Both stages carry
 * a LogEncoding, which takes off the black level and adds the offset before the logarithm, and
 * undoes these steps in reverse order on the way back. The two directions cancel out only if they
 * are given the same offset and black level.
 */
#include "render/stages/log2.h"

#include <cmath>

#include "foundation/color/nonlinear.h"
#include "foundation/core/scalar.h"
#include "render/pipe/pipe.h"

namespace {

/// Keeps powers of two well within the range of a float.
constexpr float kLargestExponent = 120;
constexpr float kLargestValue = 0x1p120f;

class LogEncoding {
 public:
  LogEncoding(double offset, zv_nonlinear_curve_params black)
      : fOffset(static_cast<float>(offset)),
        fZero(std::log2(fOffset)),
        fToValue(black.InputMap()),
        fToSample(black.OutputMap()) {}

  float ToLog(float sample) const {
    const float value = fToValue(sample);
    // The limit keeps the logarithm finite for infinite samples. Taking the magnitude first means
    // that the sum is never less than the offset.
    const float stops = std::log2(Clamp(std::abs(value), 0, kLargestValue) + fOffset);
    // With an offset of 1/16, fZero is -4. A value of 3/16 gives log2(1/4) = -2, and -3/16 gives
    // -8 + 2 = -6, as far below -4 as the other is above.
    return value < 0 ? 2 * fZero - stops : stops;
  }

  float ToLinear(float stops) const {
    // Undoes the mirroring: -6 lies below an fZero of -4, so Magnitude gets -8 + 6 = -2, returns
    // 1/4 - 1/16 = 3/16, and the sign is put back.
    return fToSample(stops >= fZero ? Magnitude(stops) : -Magnitude(2 * fZero - stops));
  }

 private:
  float Magnitude(float stops) const {
    // Rounding could leave a result just below 0 near fZero, which would flip the sign that
    // ToLinear has settled.
    return std::max(std::exp2(Clamp(stops, -kLargestExponent, kLargestExponent)) - fOffset, 0.0f);
  }

  // Must be above 0, or fZero is not finite. It is declared before fZero because that is
  // initialised from it.
  float fOffset;
  float fZero;
  zv_nonlinear_curve_params::Affine<float> fToValue;
  zv_nonlinear_curve_params::Affine<float> fToSample;
};

class zv_stage_LinearToLog2 final : public zv_pipe_stage {
 public:
  zv_stage_LinearToLog2(uint32_t planes, const LogEncoding& encoding)
      : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true}), fEncoding(encoding) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    MapSamples(buffer.Samples(area), SizeOf(area), fPlanes,
               [encoding = fEncoding](float x) { return encoding.ToLog(x); });
  }

 private:
  LogEncoding fEncoding;
};

class zv_stage_Log2ToLinear final : public zv_pipe_stage {
 public:
  zv_stage_Log2ToLinear(uint32_t planes, const LogEncoding& encoding, bool clamp)
      : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true}), fEncoding(encoding), fClamp(clamp) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    MapSamples(buffer.Samples(area), SizeOf(area), fPlanes, [encoding = fEncoding, clamp = fClamp](float x) {
      const float sample = encoding.ToLinear(x);
      return clamp ? Clamp01(sample) : sample;
    });
  }

 private:
  LogEncoding fEncoding;
  bool fClamp;
};

}  // namespace

void AppendStage_LinearToLog2(zv_pipe& pipe, uint32_t planes, double offset, double blackLevel) {
  pipe.Append<zv_stage_LinearToLog2>(planes, LogEncoding(offset, zv_nonlinear_curve_params(blackLevel)));
}

void AppendStage_Log2ToLinear(zv_pipe& pipe, uint32_t planes, double offset, double blackLevel, bool clamp) {
  pipe.Append<zv_stage_Log2ToLinear>(planes, LogEncoding(offset, zv_nonlinear_curve_params(blackLevel)), clamp);
}
