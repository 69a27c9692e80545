#pragma once

#include <string_view>

/// Starts the DNG private data that our own writers produce. Five letters; a zero byte follows it in the file.
inline constexpr std::string_view kPrivateDataSignature = "Kirvo";

/// Marks our own calibration data. A camera's calibration matrices apply only to a profile with the same signature.
inline constexpr std::string_view kCalibrationSignature = "example.kiravo";
