#pragma once

#include "foundation/math/matrix.h"

/// The real roots of a x^2 + b x + c. A double root is given twice.
dng_vector SolveQuadratic(double a, double b, double c);

/// The real roots of a x^3 + b x^2 + c x + d. Repeated roots are not listed again, and one that only touches the
/// axis may be missed.
dng_vector SolveCubic(double a, double b, double c, double d);
