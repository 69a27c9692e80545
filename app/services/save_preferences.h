#pragma once

/// How the user wants saved pictures written.
namespace Kiravo::SavePreferences {

inline constexpr int kDefaultJpegQuality = 85;
/// The size that keeps the picture's own.
inline constexpr int kOriginalSize = -1;

/// In percent, 0 to 100.
int JpegQuality();
void SetJpegQuality(int percent);

/// The engine's quality level, 0 to 12.
constexpr int JpegQualityLevel(int percent) { return percent * 12 / 100; }

/// The side in pixels of the square that the saved picture fits into, or `kOriginalSize`.
int Size();
void SetSize(int pixels);

}  // namespace Kiravo::SavePreferences
