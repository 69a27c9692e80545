/*
 * Evaluates a quadratic form at each pixel of an area and turns it into a mask, a falloff plane, a
 * gain applied to an image, or a blend of two images. The falloff and gain routines share one
 * path: a run of form values goes through the curve, and a body then consumes the gains. The mask
 * and the clone use the form directly. The list at the end names the levels at which each routine
 * has a vector form.
 */
#include "kernels/mask/ellipse.h"

#include "foundation/image/pixel_type.h"
#include "foundation/math/curves.h"
#include "kernels/support/curve.h"
#include "kernels/support/level.h"
#include "kernels/support/logarithm.h"

namespace KERNEL_NAMESPACE {
namespace {

/// The form's value by position in the area.
auto FormOver(QuadraticForm form, dng_point origin) {
  // Captures by value, so the closure does not depend on the caller's form. With fXX = 0.01 and
  // fXY = 0, a pixel 5 columns from the centre on its row gives 0.25. Regrouping the sum could
  // change its rounding, and all levels must give the same bits.
  return [=](Index row, Index col) {
    const float y = Coordinate(origin.v, row) + form.fOffsetY;
    const float x = Coordinate(origin.h, col) + form.fOffsetX;
    return (x * form.fXX + y * form.fXY) * x + y * form.fYY * y;
  };
}

/// `body(y, left, count, gains)` for each run, with the curve's values at the form's. The curve's fetches have a loop
/// of their own, so that the form and the gains stay in vectors.
template <typename Body>
void ForEachFalloffRun(dng_point origin, AreaSize size, const QuadraticForm& form, Curve curve, Body body) {
  ForEachRun(size, [&, formAt = FormOver(form, origin)](Index y, Index left, Index count) {
    Run<float> gains;
    ForEachColumn(count, [=, &gains](Index x) { gains[x] = formAt(y, left + x); });
    // Maps in place: the buffer holds form values before this call and gains after it.
    curve.MapRun(gains.data(), gains.data(), count);
    body(y, left, count, gains);
  });
}

template <typename T>
void Falloff(PlaneView<T> dst, dng_point origin, AreaSize size, const QuadraticForm& form, Curve curve) {
  ForEachFalloffRun(origin, size, form, curve, [&](Index y, Index left, Index count, const Run<float>& gains) {
    ForEachColumn(count, [&gains, to = &dst(y, left)](Index x) { to[x] = FromGain<T>(gains[x]); });
  });
}

}  // namespace

void EllipseMask8(PlaneView<uint8_t> mask, dng_point origin, AreaSize size, const QuadraticForm& form) {
  // The comparison is strict, so a value of exactly 1, on the rim, gives 0, as does NaN.
  ForEachPixel(size,
               [=, formAt = FormOver(form, origin)](Index y, Index x) { mask(y, x) = formAt(y, x) < 1 ? 255 : 0; });
}

void EllipseFalloff16(PlaneView<uint16_t> dst, dng_point origin, AreaSize size, const QuadraticForm& form,
                      const dng_1d_table& table) {
  Falloff(dst, origin, size, form, Curve(table));
}

void EllipseInverseGain16(PlaneSet<int16_t, 3> image, dng_point origin, AreaSize size, const QuadraticForm& form,
                          const dng_1d_table& table, uint32_t gainBits) {
  ForEachFalloffRun(origin, size, form, Curve(table), [&](Index y, Index left, Index count, const Run<float>& gains) {
    ForEachColumn(count, [&gains, gainBits, pixels = image.At(y, left)](Index x) {
      // Rounds the gain to 16 bits first, as EllipseFalloff16 does when it stores one; scaling by
      // the float gain could give other samples than the two-pass route.
      const auto scale = [=, g = FromGain<uint16_t>(gains[x])](int16_t sample) {
        return ScaleFromWhite(sample, g, gainBits);
      };
      pixels.Store(0, x, EachChannel(pixels.Load(0, x), scale));
    });
  });
}

void EllipseInverseGainLevels16(const Levels16& levels, dng_point origin, AreaSize size, const QuadraticForm& form,
                                const dng_1d_table& table, uint32_t gainBits) {
  // A sample of either form becomes signed, and a signed one goes back, by one flip of its top bit.
  const auto inFlip = static_cast<uint16_t>(levels.fSrcFlip ^ kSignBit16);
  // An unsigned source has a flip of 0, so its level 0 becomes -32768; a signed source's two flips
  // cancel and its samples pass unchanged.
  const auto outFlip = static_cast<uint16_t>(levels.fDstFlip ^ kSignBit16);
  ForEachFalloffRun(origin, size, form, Curve(table), [&](Index y, Index left, Index count, const Run<float>& gains) {
    ForEachColumn(count, [&gains, gainBits, inFlip, outFlip, from = levels.fSrc.At(y, left),
                          to = levels.fDst.At(y, left)](Index x) {
      const auto scale = [=, g = FromGain<uint16_t>(gains[x])](uint16_t level) {
        const int16_t scaled = ScaleFromWhite(static_cast<int16_t>(level ^ inFlip), g, gainBits);
        return static_cast<uint16_t>(static_cast<uint16_t>(scaled) ^ outFlip);
      };
      // A pixel is loaded whole before it is stored and no other pixel is read, so the destination
      // may be the source's memory.
      to.Store(0, x, EachChannel(from.Load(0, x), scale));
    });
  });
}

void EllipseFalloff32(PlaneView<float> dst, dng_point origin, AreaSize size, const QuadraticForm& form,
                      const dng_1d_table& table) {
  Falloff(dst, origin, size, form, Curve(table));
}

void EllipseClone32(StackView<const float> src, StackView<float> dst, dng_point origin, AreaSize size, uint32_t planes,
                    const QuadraticForm& form, float opacity, float feather) {
  const float exponent = ComputeFeatherExponent(feather).exponent;
  ForEachRun(size, [&, formAt = FormOver(form, origin)](Index y, Index left, Index count) {
    Run<float> shares;
    ForEachColumn(count, [=, &shares](Index x) {
      // Without the limit of 1, the square would bring the source back outside the rim: at
      // exponent 1, a form value of 2 would give the full opacity. Within it, a value of 0.25 at
      // opacity 0.8 gives 0.75 squared times 0.8, or 0.45.
      shares[x] = Square(1 - Pow(Min(formAt(y, left + x), 1.0f), exponent)) * opacity;
    });
    for (uint32_t plane = 0; plane < planes; ++plane) {
      ForEachColumn(count, [&shares, from = &src[plane](y, left), to = &dst[plane](y, left)](Index x) {
        const float blended = (1 - shares[x]) * to[x] + shares[x] * from[x];
        // Where the share is 0 the old sample is kept as it is, since 0 times an infinite or NaN
        // source sample would still spoil the sum.
        to[x] = shares[x] != 0 ? blended : to[x];
      });
    }
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(EllipseKernels) {
  KERNEL_FORM(EllipseFalloff16, kAVX, kAVX2);
  // The AVX-512 forms are installed only because this family is also in
  // KERNEL_FAMILIES_WITH_AVX512_FORMS; the routines without one keep their AVX2 form at that
  // level.
  KERNEL_FORM(EllipseInverseGain16, kAVX, kAVX2, kAVX512);
  KERNEL_FORM(EllipseInverseGainLevels16, kAVX, kAVX2, kAVX512);
  KERNEL_FORM(EllipseFalloff32, kAVX2);
  // This slot is separate from that of EllipseFalloff32, so it needs its own entry to leave the
  // portable routine.
  KERNEL_FORM_SHARING(EllipticalVignetteGain32, EllipseFalloff32, kAVX2);
  KERNEL_FORM(EllipseMask8, kAVX2);
  KERNEL_FORM(EllipseClone32, kAVX2);
}
