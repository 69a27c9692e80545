#pragma once

#include "foundation/resample/weights.h"

/// The Mitchell-Netravali family of cubics.
class dng_resample_bicubic_general final : public dng_resample_function {
 public:
  dng_resample_bicubic_general(double b, double c) : fB(b), fC(c) {}

  double Extent() const override { return 2.0; }
  double Evaluate(double x) const override;

 private:
  double fB;
  double fC;
};

/// Has a standard deviation of half a pixel.
class dng_resample_gaussian final : public dng_resample_function {
 public:
  double Extent() const override { return 2.0; }
  double Evaluate(double x) const override;
};

/// Has four lobes on either side.
class dng_resample_lanczos final : public dng_resample_function {
 public:
  static const dng_resample_lanczos& Get();

  double Extent() const override { return 4.0; }
  double Evaluate(double x) const override;
};

/// Catmull-Rom up to a twofold enlargement; softer from there to eightfold, where its ringing would show.
dng_resample_bicubic_general MakeBicubicKernelForScale(double scale);
