#pragma once

// What the colour engine's tests share: an engine, profiles made by Little CMS, and its verdict on a conversion.

#include <gtest/gtest.h>

#include <vector>

#include "color/interface.h"
#include "support/files.h"

namespace test {

/// Fails the test unless the call succeeded.
template <class T>
T Value(HuxOutcome<T> outcome) {
  if (outcome.fResult != HuxResult::kOK) throw HuxException(outcome.fResult);
  return std::move(outcome.fValue);
}

template <class Function>
HuxResult HuxResultOf(Function function) {
  try {
    function();
    return HuxResult::kOK;
  } catch (const HuxException& exception) {
    return exception.Result();
  }
}

/// Closes the Little CMS profile.
Bytes BytesOfJudgeProfile(void* profile);
Bytes JudgeSRGB();

/// Little CMS's conversion from sRGB to Lab and back as tables, of the 16-bit kind for version 2.
Bytes TabulatedSRGB(double version);

/// A profile of curves and a matrix whose curves are tables of gamma 2.2 with so many entries.
Bytes TabulatedCurvesRGB(uint32_t entries);

/// A profile from RGB to XYZ by a table tag: curves of so many entries, a grid that changes nothing, and curves again.
Bytes CurvesAroundGridRGB(uint32_t entries);

/// Random samples of 0..1, pixel after pixel; the first two pixels are all 0 and all 1.
std::vector<double> RandomColors(uint32_t channels, uint32_t count);

/// Takes colours through planes of 16 bits. CMYK is ink.
std::vector<double> Convert(HuxGlobals& engine, const HuxTransformRef& transform, const std::vector<double>& colors);

/// The same by Little CMS.
std::vector<double> JudgeConvert(std::span<const uint8_t> src, std::span<const uint8_t> dst, RenderingIntent intent,
                                 bool compensate, const std::vector<double>& colors);

/// The mean delta E between two lists of colours of a profile.
double MeanDeltaE(std::span<const uint8_t> profile, const std::vector<double>& a, const std::vector<double>& b);

}  // namespace test
