#pragma once

#include <cstdint>
#include <vector>

class dng_stream;

/// A real function, as a rule from 0..1 to 0..1. Once set up, it may be evaluated from several threads.
class dng_1d_function {
 public:
  virtual ~dng_1d_function() = default;

  /// True lets the caller skip the function altogether.
  virtual bool IsIdentity() const { return false; }
  virtual double Evaluate(double x) const = 0;
  /// By default a secant search within 0..1.
  virtual double EvaluateInverse(double y) const;
};

class dng_1d_identity final : public dng_1d_function {
 public:
  static const dng_1d_identity& Get();

  bool IsIdentity() const override { return true; }
  double Evaluate(double x) const override { return x; }
  double EvaluateInverse(double y) const override { return y; }
};

/// The second function of the first, whose result is clamped to 0..1. Both must outlive it.
class dng_1d_concatenate final : public dng_1d_function {
 public:
  dng_1d_concatenate(const dng_1d_function& first, const dng_1d_function& second) : fFirst(first), fSecond(second) {}

  bool IsIdentity() const override { return fFirst.IsIdentity() && fSecond.IsIdentity(); }
  double Evaluate(double x) const override;
  double EvaluateInverse(double y) const override { return fFirst.EvaluateInverse(fSecond.EvaluateInverse(y)); }

 private:
  const dng_1d_function& fFirst;
  const dng_1d_function& fSecond;
};

/// The function must outlive its inverse.
class dng_1d_inverse final : public dng_1d_function {
 public:
  explicit dng_1d_inverse(const dng_1d_function& function) : fFunction(function) {}

  bool IsIdentity() const override { return fFunction.IsIdentity(); }
  double Evaluate(double x) const override { return fFunction.EvaluateInverse(x); }
  double EvaluateInverse(double y) const override { return fFunction.Evaluate(y); }

 private:
  const dng_1d_function& fFunction;
};

/// Straight lines through points, level beyond the first and the last. Evaluating it without points raises.
class dng_piecewise_linear : public dng_1d_function {
 public:
  /// In order of increasing x.
  void Add(double x, double y);
  void Reset();

  const std::vector<double>& X() const { return fX; }
  const std::vector<double>& Y() const { return fY; }

  bool IsIdentity() const override;
  double Evaluate(double x) const override;
  /// Needs two points and increasing y. Continues the first and the last segment outward.
  double EvaluateInverse(double y) const override;

  void PutFingerprintData(dng_stream& stream) const;
  bool operator==(const dng_piecewise_linear& other) const { return fX == other.fX && fY == other.fY; }

 private:
  std::vector<double> fX;
  std::vector<double> fY;
};

/// A quadratic Bezier arc as a function of x, level beyond its ends. x1 must lie strictly between x0 and x2.
class zv_quadratic_bezier final : public dng_1d_function {
 public:
  zv_quadratic_bezier(double x0, double y0, double x1, double y1, double x2, double y2);

  double Evaluate(double x) const override;

 private:
  double fX0, fY0, fX1, fY1, fX2, fY2;
};

/// Whether the function is within the tolerance of x at i / (count + 1) for i = 0..count.
bool Is1DNearIdentity(const dng_1d_function& function, double tolerance, uint32_t count);
